// What the compare window's start decides and asks its tasks, apart from
// the window: whether a task is too busy to answer, reading the two items
// on their tasks' workers, and whether an item read can be compared.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace kovawin {

class APLTask;
struct EditorLoad;

inline constexpr const char* COMPARE_INVALID_VARIABLE = "Could not open %1 - invalid name or item is of wrong type";
inline constexpr const char* COMPARE_WRONG_TYPE = "Could not compare %1 - Item is of wrong type";

// The name of the first item whose task cannot answer now (the source's
// first), or empty when both can.
QString BusyComparedItem(const APLTask& source, const QString& sourceName, const APLTask& destination,
                         const QString& destinationName);
// Reads the source by its task's worker, then the destination by its own
// (the same worker when both are of one task); `loaded` hears both on the
// GUI thread while `receiver` lives.
void LoadComparePair(APLTask& source, APLTask& destination, const QString& sourceName,
                     const QString& destinationName, QObject* receiver,
                     std::function<void(const EditorLoad& source, const EditorLoad& destination)> loaded);
// The message format (with %1 for the name) that refuses an item read
// for a comparison, or null: it must exist and be a function, a text
// variable or a class's method or property.
const char* RefusalOf(const EditorLoad& item, bool textVariables);
// A class's method or property.
bool IsMemberKind(int kind);

}  // namespace kovawin
