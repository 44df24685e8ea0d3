// The profiler's talks with its task and its decisions, apart from the
// profiler window and the setup dialog: reading a profile (with the text
// of its functions' lines) on the task's worker, the sort a heading click
// gives, which row opens an editor, and the setup dialog's requests (the
// clocks, then stop and start with the chosen clock).
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/apl_task.h"
#include "frontend/tools/profile_data.h"

namespace kovawin {

class APLTask;
class APLTaskRemote;

// A profile as the worker reads it: the data, the task's name and
// caption, and the text of every line of its functions (Unicode).
struct LoadedProfile {
    ProfileData data;
    QString task_name;
    QString session_caption;
    std::map<std::string, std::vector<QString>> line_texts;  // by function name
};

// Reads the task's profile (requests 1062 and 1063) and its functions'
// lines; on the task's worker.
std::unique_ptr<LoadedProfile> LoadProfile(APLTaskRemote& task);

// A list's sort: the heading column, its key and direction.
struct ProfileSort {
    int column = -1;
    int key = PT_SELF;
    int direction = SORT_DESCENDING;
};
// A column without a sort key.
inline constexpr int PROFILE_NO_KEY = -1;
// The sort after a click on a column with the key: names ascend, times
// descend, and a second click on the same column turns the order round.
// False (the sort unchanged) for a column without a key.
bool NextProfileSort(ProfileSort& sort, int column, int key);

class ProfilerController : public QObject {
    Q_OBJECT
public:
    explicit ProfilerController(QObject* parent = nullptr);

    // How the window layer opens a function's editor at a line (from 1).
    using EditorOpener = std::function<void(const QString& name, int line)>;
    void SetEditorOpener(EditorOpener open) { openEditor_ = std::move(open); }
    // A record's line can be opened in the editor: a defined function, not
    // an execution level nor the system functions' level.
    static bool CanOpen(const ProfileRecord* record);
    // Opens the function's editor at the line (from 0) through the opener;
    // nothing without one.
    void OpenEditor(const ProfileRecord& record, uint32_t line) const;

private:
    EditorOpener openEditor_;
};

// The setup dialog's requests, each on the task's worker with its answer
// on the GUI thread while `receiver` lives: the clocks and the current
// one; then, after OK, stop (discarding the profile) and start with the
// chosen clock, answered with the interpreter's profiler status.
void ReadProfileTotals(APLTask& task, QObject* receiver, std::function<void(const ProfileTotals&)> answer);
void StartProfiling(APLTask& task, int clock, QObject* receiver, std::function<void(int status)> started);

}  // namespace kovawin
