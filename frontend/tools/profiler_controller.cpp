/*
 * Moves requests and answers between the GUI and a task. LoadProfile runs on the worker and
 * gathers everything the window needs, so that the window can work from its own copy. The two
 * posting functions queue an errand on the task and send its answer back to the GUI thread, where
 * it is dropped if the receiver has gone.
 */
#include "frontend/tools/profiler_controller.h"

#include <QPointer>
#include <QStringList>

#include "frontend/app/gui_thread.h"
#include "frontend/app/session_services.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/task_remote.h"

namespace kovawin {

namespace {

constexpr int LINE_TEXT_LIMIT = 498;
constexpr char16_t APL_LINE_SEPARATOR = 13;

}  // namespace

std::unique_ptr<LoadedProfile> LoadProfile(APLTaskRemote& task) {
    auto loaded = std::make_unique<LoadedProfile>();
    ProfileState state = task.get_profile_state();
    std::vector<ProfileEntry> nodes;
    for (int i = 0; i < state.nodes; ++i) {
        std::optional<ProfileEntry> node = task.get_profile_entry(i);
        // One entry that cannot be read fails the whole load: the caller gets null, not a partial
        // profile.
        if (!node) return nullptr;
        nodes.push_back(std::move(*node));
    }
    loaded->data.Load(state, nodes);
    loaded->task_name = UnicodeOfHost(task.task_name);
    loaded->session_caption = UnicodeOfHost(task.get_session_caption());
    for (ProfileRecord* f = loaded->data.functions; f; f = f->link3) {
        if (f->id < 1 || f->lines.empty()) continue;
        DefinitionText text = task.lookup_name(f->name.c_str(), false);
        if (text.kind != DEFINITION_KIND_FUNCTION) continue;
        QStringList pieces = UnicodeOfApl(text.text).split(QChar(APL_LINE_SEPARATOR));
        std::vector<QString>& lines = loaded->line_texts[f->name];
        // The piece before the first separator is skipped, so a text of three pieces stores two
        // lines and element 0 is the second piece.
        for (qsizetype i = 1; i < pieces.size(); ++i) lines.push_back(pieces[i].left(LINE_TEXT_LIMIT));
    }
    return loaded;
}

bool NextProfileSort(ProfileSort& sort, int column, int key) {
    if (column < 0 || key == PROFILE_NO_KEY) return false;
    int direction = key == SORT_BY_NAME ? SORT_ASCENDING : SORT_DESCENDING;
    // A click on the column already sorted ignores the key's usual direction and reverses the last
    // one: a time column goes descending, ascending, descending.
    if (column == sort.column) direction = -sort.direction;
    sort = {column, key, direction};
    return true;
}

ProfilerController::ProfilerController(QObject* parent) : QObject(parent) {}

bool ProfilerController::CanOpen(const ProfileRecord* record) { return record && !record->Level() && record->id >= 0; }

void ProfilerController::OpenEditor(const ProfileRecord& record, uint32_t line) const {
    if (!CanOpen(&record) || !openEditor_) return;
    openEditor_(UnicodeOfHost(record.name), int(line) + 1);
}

void ReadProfileTotals(APLTask& task, QObject* receiver, std::function<void(const ProfileTotals&)> answer) {
    APLTask* t = &task;
    QPointer<QObject> target(receiver);
    task.PostErrand([t, target, answer] {
        ProfileTotals totals = t->get_profile_totals();
        // The receiver is tested inside the posted call, on the GUI thread, because it may be
        // destroyed while the answer is waiting in the queue.
        PostToGuiThreadQueued([target, answer, totals] {
            if (target) answer(totals);
        });
    });
}

void StartProfiling(APLTask& task, int clock, QObject* receiver, std::function<void(int status)> started) {
    APLTask* t = &task;
    QPointer<QObject> target(receiver);
    task.PostErrand([t, clock, target, started] {
        t->control_profiler(PROFILE_ACTION_STOP, 0);
        t->control_profiler(PROFILE_ACTION_START, clock);
        // Read after the start request, so it reflects that request; the task keeps it even when
        // nobody asked for an answer.
        int status = t->profile_status = t->get_profile_status();
        if (started)
            PostToGuiThreadQueued([target, started, status] {
                if (target) started(status);
            });
    });
}

}  // namespace kovawin
