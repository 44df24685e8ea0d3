/*
 * Reads two items on their tasks' workers, one after the other, and judges whether each can be
 * compared. The source's worker reads first, its result goes to the GUI thread, and from there the
 * destination's read is posted. No state is kept here: the loads and names travel in the lambdas'
 * captures.
 */
#include "frontend/tools/compare_win_controller.h"

#include <QPointer>

#include "frontend/core/task.h"
#include "frontend/session/editor_controller.h"
#include "frontend/tools/compare_results_controller.h"

namespace kovawin {

QString BusyComparedItem(const APLTask& source, const QString& sourceName, const APLTask& destination,
                         const QString& destinationName) {
    if (!TaskCanList(source)) return sourceName;
    if (!TaskCanList(destination)) return destinationName;
    return {};
}

void LoadComparePair(APLTask& source, APLTask& destination, const QString& sourceName,
                     const QString& destinationName, QObject* receiver,
                     std::function<void(const EditorLoad& source, const EditorLoad& destination)> loaded) {
    QPointer<QObject> target(receiver);
    APLTask* s = &source;
    APLTask* d = &destination;
    // Called on the GUI thread once the source is read, so the two reads never overlap, even with
    // two workers.
    auto readDestination = [d, target, destinationName, loaded](EditorLoad first) {
        d->PostErrand([d, target, first, destinationName, loaded] {
            EditorLoad second = LoadEditorObject(*d, destinationName);
            PostToGuiThread([target, first, second, loaded] {
                // Tested on the GUI thread just before the call: a receiver destroyed during
                // either read makes the result drop silently.
                if (target) loaded(first, second);
            });
        });
    };
    source.PostErrand([s, sourceName, readDestination] {
        EditorLoad first = LoadEditorObject(*s, sourceName);
        PostToGuiThread([first, readDestination] { readDestination(first); });
    });
}

bool IsMemberKind(int kind) { return kind == EDIT_METHOD || kind == EDIT_MEMBER_VARIABLE; }

const char* RefusalOf(const EditorLoad& item, bool textVariables) {
    if (item.kind == DEFINITION_KIND_NONE) return textVariables ? COMPARE_INVALID_VARIABLE : COULD_NOT_OPEN_FORMAT;
    const bool comparable = item.kind == EDIT_FUNCTION || item.kind == EDIT_CHARACTERS || IsMemberKind(item.kind);
    return comparable ? nullptr : COMPARE_WRONG_TYPE;
}

}  // namespace kovawin
