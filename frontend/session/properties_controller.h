// The description of a name that the properties window shows, apart from
// the window: its kind, a function's header and leading comments and when
// it was last saved, a variable's type, shape and first values, a system
// name's description, a class's members, each run in its colour.
//
// The description is read by the task's worker (`DescribeName`); the
// answer comes back to the GUI thread, which never waits.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kovawin {

class APLTask;

inline constexpr int PROPERTIES_COMMENT_LIMIT = 5;
inline constexpr int PROPERTIES_TEXT_LIMIT = 2000;
inline constexpr const char* LAST_SAVED_TEXT = "\r\nLast saved ";
// A class's member line ends with "..." once it passes this many
// characters.
inline constexpr int PROPERTIES_MEMBER_LINE_LIMIT = 80;
inline constexpr const char* PROPERTIES_FAILURE = "Cannot display properties";

// One run of the description in its colour.
struct ColouredRun {
    QString text;
    QColor colour;
};

// On the task's worker: the description of a name of the class the
// context menu found (`item` the name's entry, 0 when it has none).
std::vector<ColouredRun> DescribeName(APLTask& task, const QString& name, uint32_t item, int nameClass);

// The runs' text, line ends as "\n".
QString PlainTextOf(const std::vector<ColouredRun>& runs);

// Has the worker describe the name; `answer` runs on the GUI thread with
// the description.  Nothing is asked without a task or a name.
void AskProperties(APLTask* task, const QString& name, uint32_t item, int nameClass,
                   std::function<void(const std::vector<ColouredRun>&)> answer);

}  // namespace kovawin
