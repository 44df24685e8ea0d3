// The breakpoints dialog's controller (see breakpoints_controller.h).
#include "frontend/session/breakpoints_controller.h"

#include <QPointer>
#include <QStringListModel>

#include <algorithm>
#include <utility>

#include "common/apl_chars.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/core/task.h"
#include "frontend/session/aplshell.h"

namespace kovawin {

namespace {

// Collects the stopped lines of a workspace and keeps two lists, the rows still shown and those
// waiting to be cleared. `Gather` posts an errand, the worker reads the interpreter, and `SetRows`
// takes the result back on the GUI thread. Clearing only moves rows between the lists;
// `ApplyClears` posts the actual changes to the worker. Each change to `rows` ends in `ShowRows`,
// so a row number in the list view is also an index into `rows`.
constexpr int CLASS_MASK = 0x7F;
constexpr char LINE_ENDS[] = {char(APL_CARRIAGE_RETURN), '\n', 0};
constexpr int LOCKED_FLAG = 0x80;
constexpr int DEFINED_CLASSES[] = {0, 1, 2, 11, 12, 13, 14};

// The lines of a function's text (host text, lines ended by CR or LF).
std::vector<std::string> text_lines(const std::string& text) {
    // A CR LF pair counts as one end, so "A\r\nB" gives "A" and "B". Text that finishes with a
    // line end yields an empty last line, and empty text yields one empty line.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find_first_of(LINE_ENDS, at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        at = end + 1;
    }
    return lines;
}

}  // namespace

QString BreakpointRowText(const QString& name, int line, const QString& line_text) {
    QString row = QString("%1[%2] ").arg(name).arg(line);
    // "FOO[3] " is 7 characters and gets 7 more blanks, which lines up the texts of short names. A
    // longer prefix is left whole.
    if (row.size() < BREAKPOINT_ROW_PREFIX_WIDTH) row = row.leftJustified(BREAKPOINT_ROW_PREFIX_WIDTH, u' ');
    return (row + line_text).left(BREAKPOINT_ROW_LIMIT);
}

std::vector<BreakpointRow> GatherBreakpointRows(APLTask& task) {
    std::vector<BreakpointRow> rows;
    NameCount names = task.count_names(0);
    if (names.count <= 0 || names.longest <= 0) return rows;
    std::string block = task.get_text_block(0, names.count, names.longest);
    for (int r = 0; r < names.count; ++r) {
        // The block holds names in fixed-width slots: with a longest name of 8, name 2 starts at
        // offset 16. The blank padding is cut off below.
        size_t start = size_t(r) * size_t(names.longest);
        if (start >= block.size()) break;
        std::string name = block.substr(start, std::min<size_t>(size_t(names.longest), BREAKPOINT_NAME_LIMIT));
        name = name.substr(0, name.find(char(APL_BLANK)));
        std::string host = AplToHost(name);
        uint32_t entry = name.empty() ? 0 : task.find_name(host.c_str());
        if (entry == 0) continue;
        int name_class = task.get_item_class(entry) & CLASS_MASK;
        if (std::find(std::begin(DEFINED_CLASSES), std::end(DEFINED_CLASSES), name_class) == std::end(DEFINED_CLASSES))
            continue;
        if (task.get_item_flags(entry) & LOCKED_FLAG) continue;
        auto stops = task.get_stop_lines(host.c_str(), STOP_LINE_LIMIT);
        if (!stops.ok() || stops.value.empty()) continue;
        DefinitionText text = task.lookup_name(host.c_str(), false);
        if (text.kind == DEFINITION_KIND_NONE || text.text.empty()) continue;
        std::vector<std::string> lines = text_lines(text.text);
        std::vector<int32_t> stopped = stops.value;
        std::sort(stopped.begin(), stopped.end());
        for (int32_t line : stopped) {
            std::string line_text = line >= 0 && size_t(line) < lines.size() ? lines[size_t(line)] : std::string();
            rows.push_back({name, line, BreakpointRowText(UnicodeOfApl(name), line, UnicodeOfApl(line_text))});
        }
    }
    return rows;
}

BreakpointsController::BreakpointsController(APLShell* shell_of_owner, QObject* parent)
    : QObject(parent), shell(shell_of_owner), model(new QStringListModel(this)) {}

void BreakpointsController::Gather() {
    if (!shell || !shell->task) return;
    APLTask* task = shell->task;
    // The dialog may close before the worker answers, so the pointer is tested again on the GUI
    // thread.
    QPointer<BreakpointsController> self(this);
    task->PostErrand([task, self] {
        std::vector<BreakpointRow> found = GatherBreakpointRows(*task);
        PostToGuiThread([self, found]() mutable {
            if (self) self->SetRows(std::move(found));
        });
    });
}

// A fix goes to the worker as an errand, so the rows asked for after it
// are read from the fixed definition.
void BreakpointsController::SetRows(std::vector<BreakpointRow> found) {
    // The flag is set before the question is asked, so the second gathering cannot ask again. When
    // a fix is started, these rows are dropped and `rowsArrived` stays false until the new ones
    // come.
    if (!std::exchange(editorsAsked, true) && fixModified && fixModified(found)) {
        Gather();
        return;
    }
    rows = std::move(found);
    rowsArrived = true;
    ShowRows();
}

void BreakpointsController::ShowRows() {
    QStringList texts;
    for (const BreakpointRow& row : rows) texts << row.text;
    model->setStringList(texts);
    emit RowsChanged();
}

void BreakpointsController::Clear(const std::function<bool(int row)>& selected) {
    // Going backwards keeps the lower indices valid while rows are erased. With rows 1 and 3
    // selected, 3 is held back first, then 1. The model must not change before the loop ends,
    // since `selected` answers by its row numbers.
    for (int r = int(rows.size()) - 1; r >= 0; --r)
        if (selected(r)) {
            heldBack.push_back(rows[size_t(r)]);
            rows.erase(rows.begin() + r);
        }
    ShowRows();
}

void BreakpointsController::ClearAll() {
    heldBack.insert(heldBack.end(), rows.begin(), rows.end());
    rows.clear();
    ShowRows();
}

bool BreakpointsController::ApplyClears() {
    APLTask* task = shell ? shell->task : nullptr;
    while (!heldBack.empty()) {
        BreakpointRow row = heldBack.front();
        // The check comes before the row is removed, so a refused row stays at the head of
        // `heldBack`. Without a task the row is still removed and announced.
        if (row.name.empty() || row.name.size() > BREAKPOINT_NAME_LIMIT) return false;
        heldBack.erase(heldBack.begin());
        if (task) task->PostErrand([task, row] { task->set_stop_line(AplToHost(row.name).c_str(), row.line, false); });
        emit Cleared(UnicodeOfApl(row.name), row.line);
    }
    return true;
}

}  // namespace kovawin
