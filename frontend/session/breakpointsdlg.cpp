// The breakpoints dialog: its rows, the clears held back, and OK.
#include "frontend/session/breakpointsdlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>

#include <algorithm>
#include <set>
#include <utility>

#include "common/apl_chars.h"
#include "frontend/core/array_values.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/baseshellwin.h"
#include "frontend/session/editorwin.h"

namespace kovawin {

namespace {

constexpr int CLASS_MASK = 0x7F;
constexpr char LINE_ENDS[] = {char(APL_CARRIAGE_RETURN), '\n', 0};
constexpr int LOCKED_FLAG = 0x80;
constexpr int DEFINED_CLASSES[] = {0, 1, 2, 11, 12, 13, 14};

// The lines of a function's text (host text, lines ended by CR or LF).
std::vector<std::string> text_lines(const std::string& text) {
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

// On the worker: every stopped line of the defined functions and
// operators that are not locked, in the order of the interpreter's names.
std::vector<BreakpointRow> gather_rows(APLTask& task) {
    std::vector<BreakpointRow> rows;
    NameCount names = task.count_names(0);
    if (names.count <= 0 || names.longest <= 0) return rows;
    std::string block = task.get_text_block(0, names.count, names.longest);
    for (int r = 0; r < names.count; ++r) {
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

}  // namespace

QString BreakpointRowText(const QString& name, int line, const QString& line_text) {
    QString row = QString("%1[%2] ").arg(name).arg(line);
    if (row.size() < BREAKPOINT_ROW_PREFIX_WIDTH) row = row.leftJustified(BREAKPOINT_ROW_PREFIX_WIDTH, u' ');
    return (row + line_text).left(BREAKPOINT_ROW_LIMIT);
}

TAPLBreakpointsDlg::TAPLBreakpointsDlg(QWidget* owner, APLShell* shell_of_owner)
    : TAPLStdDialog(owner), shell(shell_of_owner) {
    setWindowTitle("Breakpoints");
    setMinimumSize(320, 240);
    ListBoxBreaks = new QListView(ContentFrame);
    BreaksModel = new QStringListModel(ListBoxBreaks);
    ListBoxBreaks->setModel(BreaksModel);
    ListBoxBreaks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBoxBreaks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBoxBreaks->setFont(TextWindowFont());
    ClearBtn = new QPushButton("&Clear", ContentFrame);
    ClearAllBtn = new QPushButton("C&lear All", ContentFrame);
    auto* grid = new QGridLayout(ContentFrame);
    grid->addWidget(ListBoxBreaks, 0, 0, 3, 1);
    grid->addWidget(ClearBtn, 0, 1);
    grid->addWidget(ClearAllBtn, 1, 1);
    grid->setRowStretch(2, 1);
    disconnect(Buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TAPLBreakpointsDlg::OKBtnClick);
    connect(ClearBtn, &QPushButton::clicked, this, &TAPLBreakpointsDlg::ClearBtnClick);
    connect(ClearAllBtn, &QPushButton::clicked, this, &TAPLBreakpointsDlg::ClearAllBtnClick);
    connect(ListBoxBreaks->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TAPLBreakpointsDlg::UpdateButtons);
    UpdateButtons();
    Gather();
}

void TAPLBreakpointsDlg::Gather() {
    if (!shell || !shell->task) return;
    APLTask* task = shell->task;
    QPointer<TAPLBreakpointsDlg> self(this);
    task->PostErrand([task, self] {
        std::vector<BreakpointRow> found = gather_rows(*task);
        PostToGuiThread([self, found]() mutable {
            if (self) self->SetRows(std::move(found));
        });
    });
}

// A fix goes to the worker as an errand, so the rows asked for after it
// are read from the fixed definition.
bool TAPLBreakpointsDlg::FixModifiedEditors(const std::vector<BreakpointRow>& found) {
    if (!shell) return false;
    bool fixing = false;
    std::set<std::string> asked;
    for (const BreakpointRow& row : found) {
        if (!asked.insert(row.name).second) continue;
        QString name = UnicodeOfApl(row.name);
        for (TAPLShellWindow* w = shell->firstWindow; w; w = w->nextWindow) {
            auto* editor = qobject_cast<TAPLEditWin*>(w);
            int kind = w->WindowKind;
            if (!editor || (kind != KIND_FUNCTION_EDITOR && kind != KIND_SEARCH_RESULTS && kind != KIND_DEBUGGER) ||
                editor->objectName != name || !editor->GetModified())
                continue;
            if (AskEditorBox(this, WARNING_BOX_TITLE, QString(BREAKPOINT_MODIFIED_QUESTION).arg(name),
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
                editor->FixInWorkspace();
                fixing = true;
            }
            break;
        }
    }
    return fixing;
}

void TAPLBreakpointsDlg::SetRows(std::vector<BreakpointRow> found) {
    if (!std::exchange(editorsAsked, true) && FixModifiedEditors(found)) {
        Gather();
        return;
    }
    rows = std::move(found);
    rowsArrived = true;
    ShowRows();
}

void TAPLBreakpointsDlg::ShowRows() {
    QStringList texts;
    for (const BreakpointRow& row : rows) texts << row.text;
    BreaksModel->setStringList(texts);
    UpdateButtons();
}

void TAPLBreakpointsDlg::UpdateButtons() {
    ClearAllBtn->setEnabled(!rows.empty());
    ClearBtn->setEnabled(ListBoxBreaks->selectionModel()->hasSelection());
}

void TAPLBreakpointsDlg::ClearBtnClick() {
    for (int r = int(rows.size()) - 1; r >= 0; --r)
        if (ListBoxBreaks->selectionModel()->isRowSelected(r)) {
            heldBack.push_back(rows[size_t(r)]);
            rows.erase(rows.begin() + r);
        }
    ShowRows();
}

void TAPLBreakpointsDlg::ClearAllBtnClick() {
    heldBack.insert(heldBack.end(), rows.begin(), rows.end());
    rows.clear();
    ShowRows();
}

void TAPLBreakpointsDlg::OKBtnClick() {
    APLTask* task = shell ? shell->task : nullptr;
    while (!heldBack.empty()) {
        BreakpointRow row = heldBack.front();
        if (row.name.empty() || row.name.size() > BREAKPOINT_NAME_LIMIT) {
            QMessageBox::critical(this, ERROR_BOX_TITLE, CANNOT_CLEAR_BREAKPOINTS);
            return;
        }
        heldBack.erase(heldBack.begin());
        if (task) task->PostErrand([task, row] { task->set_stop_line(AplToHost(row.name).c_str(), row.line, false); });
        QString name = UnicodeOfApl(row.name);
        if (shell) shell->SendShellMessage(KIND_NONE, SM_BREAKPOINTS_CHANGED, row.line, reinterpret_cast<intptr_t>(&name));
    }
    done(Accepted);
}

void OpenBreakpointsDialog(QWidget* owner) {
    auto* window = dynamic_cast<TAPLShellWindow*>(owner);
    TAPLBreakpointsDlg dialog(owner, window ? window->shell : nullptr);
    dialog.exec();
}

}  // namespace kovawin
