// The function editor window.
#include "frontend/session/editorwin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <optional>

#include "frontend/core/array_values.h"
#include "frontend/app/preferences.h"
#include "frontend/app/print_lock.h"
#include "frontend/app/session_services.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/breakpointsdlg.h"
#include "frontend/session/class_creation.h"
#include "frontend/session/classeditwin.h"
#include "frontend/session/editdialog.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/print_services.h"
#include "frontend/session/scrapbook.h"
#include "frontend/session/sessionwin.h"
#include "frontend/session/shell_popup.h"
#include "frontend/session/tool_windows.h"
#include "frontend/session/wsexplorer.h"

namespace kovawin {

// Runs the window in which a function, a variable's text or a class member is edited, from loading
// it to fixing it back in the workspace. A load reaches ShowEditor or EditNamesLater, and
// OpenObject fills the text. Each edit then goes through TextChanged, which moves the markers at
// once and queues a single ProcessChange for header, labels, indentation and colours. Fixes,
// breakpoints and closing first ask the Controller for a decision, and answers come back through
// callbacks. shadow_, lineCount_ and the dirty range tie these steps together and have to stay in
// step with the text.
EditorBoxes editor_boxes;

namespace {

constexpr int WINDOW_FAILURE = 68;
constexpr int ALL_WINDOW_KINDS = 0xFFFF;
constexpr char16_t LINE_END = u'\n';
// Joins the lines of a fix only; inside the window lines end with LINE_END, which TextChanged
// counts to follow line numbers.
constexpr char16_t APL_LINE_END = u'\r';
// A new editor's size (each opens a cascade step from the last).
constexpr int EDITOR_WIDTH = 640, EDITOR_HEIGHT = 438;
// Lines above the bottom at which a refused line is shown.
constexpr int ERROR_LINE_MARGIN = 3;

QString choose_file(QWidget* owner, bool save, const QString& proposed) {
    QFileDialog dialog(owner);
    dialog.setNameFilter(TEXT_FILE_FILTER);
    dialog.setDefaultSuffix(TEXT_FILE_EXTENSION);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) dialog.selectFile(proposed);
    // Cancelling gives an empty string, which the callers take as nothing chosen.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

// The margin's digit cells for a number of lines.
int margin_digits(int lines) {
    // The highest label of 100 lines is [99], four characters, so five cells leave one over; at
    // 101 lines [100] needs five and the margin grows to six. Above 100000 lines the width stays
    // at nine.
    if (lines <= 100) return 5;
    if (lines <= 1000) return 6;
    if (lines <= 10000) return 7;
    if (lines <= 100000) return 8;
    return 9;
}

QStringList lines_of(const MRichEdit* text) {
    QStringList lines;
    for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
    return lines;
}

// Loads the object first and then hands the window work to the GUI thread. The lambda fills result
// and closed by reference, so it has to be finished before they are read below. Result starts as
// WINDOW_FAILURE and stays so when the task has no session window.
int open_editor_request(APLTask& task, const std::string& host_name, int kind, bool modal) {
    int defaultKind = kind == EDIT_CHARACTERS ? EDIT_CHARACTERS : EDIT_FUNCTION;
    int refusal = 0;
    EditorLoad load = LoadCreatingClass(task, UnicodeOfHost(host_name), defaultKind, true, AskCreateClass, refusal);
    if (refusal != 0) return refusal;
    int result = WINDOW_FAILURE;
    // Shared with the window, so the flag can still be read after the window has deleted itself on
    // closing.
    std::shared_ptr<std::atomic<bool>> closed;
    RunOnGuiThread([&] {
        if (!task.shell || !task.shell->sessionWindow) return;
        if (load.array) {
            if (tool_windows.show_array_editor)
                tool_windows.show_array_editor(task, load, modal, result, modal ? &closed : nullptr);
            return;
        }
        TAPLEditWin* window = ShowEditor(task, load, defaultKind, modal, result);
        if (window && modal && result == EDIT_OPENED) closed = window->closed;
    });
    // The interpreter waits for this editor: its fixes and breakpoints are
    // served here until it closes.
    if (closed) ServeUntilClosed(task, *closed);
    return result;
}

}  // namespace

// ---- The margin ----

LineNumberMargin::LineNumberMargin(MRichEdit* text, QWidget* parent) : QWidget(parent), text_(text) {
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette menu = palette();
    menu.setColor(QPalette::Window, menu.color(QPalette::Button));
    setPalette(menu);
    // The text sends updateRequest when it scrolls or repaints, which keeps the labels level with
    // their lines.
    connect(text, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int) { update(); });
}

QSize LineNumberMargin::sizeHint() const { return {width(), 0}; }

// With 120 lines, no extra cell and an m 8 pixels wide this gives 6 * 8 + 4 + 2 = 54 pixels. It
// has to run again when the line count or the font changes.
void LineNumberMargin::SizeToLines(int extra) {
    int digits = margin_digits(text_->GetLineCount()) + extra;
    int w = QFontMetrics(text_->font()).horizontalAdvance(u'm');
    setFixedWidth(digits * w + w / 2 + 2);
}

QString LineNumberMargin::Label(int line) const { return QString("[%1]").arg(line); }

bool LineNumberMargin::IsRed(int) const { return false; }

void LineNumberMargin::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(text_->font());
    int lineHeight = text_->fontMetrics().height();
    int offset = text_->viewport()->y() + text_->frameWidth();
    for (auto [line, top] : text_->VisibleLines()) {
        painter.setPen(IsRed(line) ? Qt::red : Qt::black);
        painter.drawText(QRect(2, top + offset - text_->frameWidth(), width() - 2, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, Label(line));
    }
}

// Looks at the visible lines only and gives -1 below the last one. The x position plays no part,
// so callers test that themselves.
int LineNumberMargin::LineAt(int y) const {
    int lineHeight = text_->fontMetrics().height();
    for (auto [line, top] : text_->VisibleLines())
        if (y >= top && y < top + lineHeight) return line;
    return -1;
}

EditorMargin::EditorMargin(TAPLEditWin* editor) : LineNumberMargin(editor->Contents, editor), editor_(editor) {}

QString EditorMargin::Label(int line) const {
    QString label = editor_->LineLabel(line);
    if (editor_->IsLineMarked(line)) label += BREAKPOINT_MARK;
    return label;
}

bool EditorMargin::IsRed(int line) const { return editor_->IsLineMarked(line) || line == editor_->errorLine; }

void EditorMargin::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressLine_ = LineAt(event->position().toPoint().y());
}

void EditorMargin::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    int line = LineAt(event->position().toPoint().y());
    bool inside = rect().contains(event->position().toPoint());
    if (line > 0 && line == std::exchange(pressLine_, -1) && inside) editor_->ToggleBreakpoint(line);
}

// ---- The window ----

TAPLEditWin::TAPLEditWin(QWidget* owner) : TAPLShellText(owner) {
    // The window is deleted once closed, so callbacks that may run later hold it through a
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // The task is looked up at each use instead of being passed in, because OpenObject sets shell
    // only after construction.
    Controller = new EditorController([this] { return shell ? shell->task : nullptr; }, this);
    resize(EDITOR_WIDTH, EDITOR_HEIGHT);
    QWidget* frame = new QWidget(this);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    LineNums = new EditorMargin(this);
    row->addWidget(LineNums);
    // Contents is taken out of the main window before it moves into the frame, since
    // setCentralWidget deletes the widget it replaces.
    takeCentralWidget();
    row->addWidget(Contents, 1);
    setCentralWidget(frame);
    Contents->setFrameShape(QFrame::NoFrame);
    QPalette base = Contents->palette();
    base.setColor(QPalette::Base, ColourFromPreference(Prefs.values.syntax_background_color));
    base.setColor(QPalette::Text, ColourFromPreference(Prefs.values.syntax_unknown_color));
    Contents->setPalette(base);

    StatusHdr = new QLabel(this);
    StatusLine = new QLabel(this);
    statusBar()->addWidget(StatusHdr, 1);
    statusBar()->addPermanentWidget(StatusLine);

    FileMenu = new QMenu("&File", this);
    EditFixItem = FileMenu->addAction("&Save (fix) in Workspace", QKeySequence(Qt::CTRL | Qt::Key_S));
    EditFixItem->setStatusTip("Copies the edited item back into the workspace (does not save to disk)");
    FileMenu->addSeparator();
    InserttextfileItem = FileMenu->addAction("&Insert Text File...");
    SaveTextFileItem = FileMenu->addAction("&Save as Text File...");
    FileMenu->addSeparator();
    PrintWindowItem = FileMenu->addAction("&Print Window...", QKeySequence(Qt::CTRL | Qt::Key_P));
    FileMenu->addSeparator();
    Closewindow = FileMenu->addAction("&Close", QKeySequence(Qt::CTRL | Qt::Key_W));
    Closewindow->setStatusTip("Close window and end edit");
    // Ctrl+W is File > Close's here: one action per key in a window.
    WindowCloseItem->setShortcut({});
    menuBar()->insertMenu(menuBar()->actions().value(0), FileMenu);
    for (QAction* item : {EditFixItem, PrintWindowItem, Closewindow}) addAction(item);
    // Worked out each time the menu opens, as the interpreter's state and the print lock can
    // change in between.
    connect(FileMenu, &QMenu::aboutToShow, this, [this] {
        EditFixItem->setEnabled(Controller->CanSend(engineWaits));
        PrintWindowItem->setEnabled(!IsPrintLocked());
    });
    connect(EditFixItem, &QAction::triggered, this, [this] { FixInWorkspace(); });
    connect(InserttextfileItem, &QAction::triggered, this, &TAPLEditWin::InserttextfileItemClick);
    connect(SaveTextFileItem, &QAction::triggered, this, &TAPLEditWin::SaveTextFileItemClick);
    connect(PrintWindowItem, &QAction::triggered, this, &TAPLEditWin::PrintWindowItemClick);
    connect(Closewindow, &QAction::triggered, this, &QWidget::close);

    // The Tools menu opens the task's explorer and control browser too.
    SpecialWSExplorerItem = new QAction(EXPLORER_MENU_CAPTION, this);
    SpecialCtrlBrowserItem = new QAction(CONTROL_BROWSER_MENU_CAPTION, this);
    OptionsMenu->insertActions(OptionsMenu->actions().value(0), {SpecialWSExplorerItem, SpecialCtrlBrowserItem});
    // The two actions just inserted are at 0 and 1, so index 2 is the entry that used to be first.
    OptionsMenu->insertSeparator(OptionsMenu->actions().value(2));
    connect(SpecialWSExplorerItem, &QAction::triggered, this, [this] {
        if (shell) ShowExplorer(shell, this);
    });
    connect(SpecialCtrlBrowserItem, &QAction::triggered, this, [this] {
        if (OpenControlBrowser) OpenControlBrowser(shell, this);
    });
    connect(OptionsMenu, &QMenu::aboutToShow, this, [this] {
        SpecialWSExplorerItem->setEnabled(TaskIdleForNames());
        SpecialCtrlBrowserItem->setEnabled(OpenControlBrowser != nullptr);
    });
    EditMenu->addSeparator();
    EditIndentItem = EditMenu->addAction("Clean up &indentation", QKeySequence(Qt::CTRL | Qt::Key_I));
    addAction(EditIndentItem);
    connect(EditIndentItem, &QAction::triggered, this, &TAPLEditWin::CleanUpIndentation);

    BuildAttributesMenu(this, [this] { AttributesMenuClick(); });

    connect(PopUp->EditPopLocaliseItem, &QAction::triggered, this, [this] {
        QString name = PopUp->Facts().name;
        if (PopUp->Facts().isLocalised) UnlocaliseName(name);
        else LocaliseName(name);
    });
    connect(PopUp->EditPopBreakpoint, &QAction::triggered, this, [this] { ToggleBreakpoint(PopUp->Line()); });

    // Also runs while OpenObject sets the text; loading_ is what makes TextChanged ignore that.
    Contents->OnChange = [this](int start, int removed, int added) { TextChanged(start, removed, added); };
    Contents->OnSelectionChange = [this] { UpdateCaretStatus(); };
    SetUndoEnabled(true);

    QRect area = WorkArea();
    int left = Prefs.values.edit_win_default_x, top = Prefs.values.edit_win_default_y;
    // A preferred place outside the work area, or within 50 pixels of its right or bottom edge,
    // falls back to the left or top edge. With a right edge of 1919, a left of 1880 is too far and
    // the window goes to the area's left.
    if (left < area.left() || left >= area.right() - 50) left = area.left();
    if (top < area.top() || top >= area.bottom() - 50) top = area.top();
    move(left, top);
    // A preferred width above 0 replaces the built-in size, and the preferred height is taken with
    // it.
    if (Prefs.values.edit_win_default_w > 0) resize(Prefs.values.edit_win_default_w, Prefs.values.edit_win_default_h);
}

// Covers a window destroyed without a close event, such as one refused by OpenObject, so that
// nobody waits on the flag for ever.
TAPLEditWin::~TAPLEditWin() { closed->store(true); }

// A handler in editor_boxes.ask answers in place of the message box, which lets questions be
// answered without showing a window.
int AskEditorBox(QWidget* owner, const QString& title, const QString& text, int buttons) {
    if (editor_boxes.ask) return editor_boxes.ask(owner, title, text, buttons);
    QMessageBox::Icon icon = title == ERROR_BOX_TITLE ? QMessageBox::Critical : QMessageBox::Warning;
    QMessageBox box(icon, title, QString(text).replace("\r\n", "\n"), QMessageBox::StandardButtons(buttons), owner);
    return box.exec();
}

// Returns true when the close may go on. On Yes the event is ignored even though the user wants to
// close: the fix is answered later by callback, and fixThenClose closes the window again once it
// has succeeded. Cancel ignores the event and does nothing more.
bool ConfirmCloseWithChanges(QWidget* owner, QCloseEvent* event, CloseDecision decision, const QString& saveQuestion,
                             const QString& name, const std::function<void()>& fixThenClose) {
    if (decision == CloseDecision::Close) return true;
    if (decision == CloseDecision::AskSave) {
        int answer = AskEditorBox(owner, WARNING_BOX_TITLE, saveQuestion,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::No) return true;
        event->ignore();
        if (answer == QMessageBox::Yes) fixThenClose();
        return false;
    }
    if (AskEditorBox(owner, WARNING_BOX_TITLE, QString(CLOSE_ABANDON_QUESTION).arg(name),
                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
        return true;
    event->ignore();
    return false;
}

bool TAPLEditWin::InterpreterReady() const { return Controller->CanSend(false); }

int TAPLEditWin::Ask(const QString& title, const QString& text, int buttons) {
    return AskEditorBox(this, title, text, buttons);
}

// A definition counts its header as [0], so its labels match the function's line numbers; the text
// of a variable starts at 1:.
QString TAPLEditWin::LineLabel(int line) const {
    return HoldsDefinition() ? QString("[%1]").arg(line) : QString("%1:").arg(line + 1);
}

void TAPLEditWin::SizeLineNumberMargin() {
    LineNums->SizeToLines(WindowKind == KIND_DEBUGGER ? 1 : 0);
}

void TAPLEditWin::ApplyTitle() {
    SetTitle(QString(EDIT_TITLE_FORMAT).arg(Controller->WorkspaceName(), objectName));
}

// Returns EDIT_OPENED, or a refusal after telling the user. The order counts: the kind is settled
// before the text, the text before the header, labels and breakpoints read from it, and the
// modified flag, dirty range and undo list are reset after the text is in place, so that the load
// itself does not count as an edit.
int TAPLEditWin::OpenObject(const EditorLoad& load, int defaultKind, APLShell* owner) {
    shell = owner;
    objectName = load.name;
    if (load.kind == DEFINITION_KIND_NONE) {
        Ask(ERROR_BOX_TITLE, QString(COULD_NOT_OPEN_FORMAT).arg(load.name), QMessageBox::Ok);
        return EDIT_NO_OBJECT;
    }
    // A member of a class opens as a method or a member variable.
    const int dot = static_cast<int>(load.name.indexOf(u'.'));
    if (dot >= 0) defaultKind = defaultKind == EDIT_FUNCTION ? EDIT_METHOD : EDIT_MEMBER_VARIABLE;
    // An empty text is a new object and takes the caller's default kind; otherwise a load kind
    // that is none of the three listed opens as a function.
    objectKind = load.text.isEmpty() ? defaultKind
                 : load.kind == EDIT_CHARACTERS || load.kind == EDIT_MEMBER_VARIABLE || load.kind == EDIT_METHOD
                     ? load.kind
                     : EDIT_FUNCTION;
    isClassMember = load.kind == EDIT_METHOD || load.kind == EDIT_MEMBER_VARIABLE;
    memberAttributes = isClassMember ? load.attributes : 0;
    attributesChanged = false;
    members = load.members;
    AttributesMenu->setEnabled(isClassMember);
    QStringList lines = load.text.split(LINE_END);
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].size() > EDIT_LINE_LIMIT + (i == lines.size() - 1 ? 1 : 0)) {
            Ask(ERROR_BOX_TITLE, QString(LINE_TOO_WIDE_FORMAT).arg(load.name), QMessageBox::Ok);
            return EDIT_LINE_TOO_WIDE;
        }
    if (load.text.isEmpty() && HoldsDefinition()) {
        // A new definition starts with its bare name as header and one empty line: C.FOO opens as
        // FOO, without the class before the dot.
        lines = QStringList{dot < 0 ? load.name : load.name.mid(dot + 1), QString()};
    } else if (!HoldsDefinition()) {
        // The first line of a variable's load is not shown; one empty line stands in when nothing
        // else is left.
        lines.removeFirst();
        if (lines.isEmpty()) lines << QString();
    }
    names = load.names;
    loading_ = true;
    Contents->setPlainText(lines.join(LINE_END));
    // The copy has to equal the text as loaded, because TextChanged finds the next edit by
    // comparing against it.
    shadow_ = Contents->GetText();
    lineCount_ = Contents->GetLineCount();
    // The debugger and the search results keep no place of their own under
    // the object's name.
    const bool followsName =
        !embedded && WindowKind != KIND_DEBUGGER && WindowKind != KIND_SEARCH_RESULTS && !memberPane_;
    // Replaces WindowKind, so followsName above has to be worked out before this line.
    WindowKind = HoldsDefinition() ? KIND_FUNCTION_EDITOR : KIND_VARIABLE_EDITOR;
    if (HoldsDefinition()) {
        header = ParseHeader(lines.value(0));
        labels = CollectLabels(lines);
        for (int stop : load.stops)
            if (stop > 0 && stop < lineCount_) breakpoints.insert(stop);
        ColourLines(0, lineCount_ - 1);
    }
    loading_ = false;
    int caretLine = !HoldsDefinition() || lineCount_ > 2 ? 0 : 1;
    Contents->SetSel(Contents->LineToChar(caretLine), 0);
    SizeLineNumberMargin();
    SetModified(false);
    errorLine = -1;
    dirtyFirst_ = dirtyLast_ = -1;
    addedLines_ = 0;
    UpdateStatusHeader();
    UpdateCaretStatus();
    ClearUndo();
    // A member pane stops here: it takes no title, no saved place and no entry in the shell's list
    // of windows.
    if (memberPane_) return EDIT_OPENED;
    ApplyTitle();
    if (followsName && Prefs.values.edit_win_default_shrink && !load.text.isEmpty()) ShrinkToText();
    // Comes after shrinking, so a place saved under the object's name has the last word.
    if (followsName) RestorePosition(HostOfUnicode(objectName).c_str());
    if (!embedded) shell->AddWindow(this);
    return EDIT_OPENED;
}

int TAPLEditWin::HeaderClassOf(const QString& name, int given) const {
    if (!HoldsDefinition()) return given;
    return ClassifyHeaderName(name, given, header, labels, isClassMember);
}

const MemberTable* TAPLEditWin::NameMembers() const {
    bool code_window = WindowKind == KIND_FUNCTION_EDITOR || WindowKind == KIND_SEARCH_RESULTS ||
                       WindowKind == KIND_DEBUGGER || WindowKind == KIND_CLASS_EDITOR;
    return isClassMember && code_window ? &members : nullptr;
}

void TAPLEditWin::ColourLine(int line) {
    QTextBlock block = Contents->document()->findBlockByNumber(line);
    if (!block.isValid()) return;
    // The colours are extra formats on the block's layout, not part of the document, so the text
    // itself stays as it is. ColourLines repaints afterwards.
    block.layout()->setFormats(
        SyntaxFormats(block.text(), &names, isClassMember ? &members : nullptr, header, labels, isClassMember));
}

// Colours from and to inclusive. With onlyWith set, a line is skipped unless it contains one of
// those strings; a plain substring is enough, so a few lines too many may be coloured but none
// that uses the name is missed. Lines in the dirty range are coloured in either case.
void TAPLEditWin::ColourLines(int from, int to, const QStringList& onlyWith) {
    if (!HoldsDefinition()) return;
    int coloured = 0;
    for (int line = std::max(from, 0); line <= to && line < lineCount_; ++line) {
        bool dirty = line >= dirtyFirst_ && line <= dirtyLast_;
        if (!onlyWith.isEmpty() && !dirty) {
            QString text = Contents->document()->findBlockByNumber(line).text();
            if (std::none_of(onlyWith.begin(), onlyWith.end(), [&](const QString& n) { return text.contains(n); }))
                continue;
        }
        ColourLine(line);
        ++coloured;
    }
    lastColouredLines = coloured;
    Contents->viewport()->update();
}

// Asks only about names in these lines that have no answer yet. The reply comes by callback, is
// stored for each asked name, and then recolours the lines throughout the text that contain one of
// them.
void TAPLEditWin::AskForNames(int from, int to) {
    if (!Controller->HasTask() || !HoldsDefinition()) return;
    QStringList missing;
    for (int line = from; line <= to && line < lineCount_; ++line)
        for (const QString& name : NameClassCache::NamesOf(Contents->document()->findBlockByNumber(line).text()))
            if (!names.Has(name) && !missing.contains(name)) missing << name;
    if (missing.isEmpty()) return;
    // A member is asked about by its class's answer: the classes known
    // already go with the question.
    NameClassCache known;
    for (const QString& name : missing)
        if (int dot = static_cast<int>(name.indexOf(u'.')); dot > 0 && names.Has(name.left(dot)))
            known.Set(name.left(dot), names.ClassOf(name.left(dot)));
    ++namesAsked_;
    Controller->AskNameClasses(missing, known, [this, missing](const NameClassCache& answer) {
        for (const QString& name : missing) names.Set(name, answer.ClassOf(name));
        ColourLines(0, lineCount_ - 1, missing);
    });
}

// Unlike AskForNames this asks again about every name in the text, known or not, and recolours
// only the lines with names whose class has changed.
void TAPLEditWin::RefreshNames() {
    if (!Controller->HasTask() || !HoldsDefinition()) return;
    namesStale_ = false;
    QStringList asked = NameClassCache::NamesOf(Contents->GetText());
    if (asked.isEmpty()) return;
    Controller->AskNameClasses(asked, {}, [this](const NameClassCache& fresh) {
        QStringList changed = names.Update(fresh);
        if (!changed.isEmpty()) ColourLines(0, lineCount_ - 1, changed);
    });
}

// Before the change's lines are recoloured: markers follow their lines,
// the margin follows the line count, and the window is modified.  The
// document also announces new colours as changes; the copy of the text
// tells them from changes of the text, and narrows a change to the
// characters that differ.
void TAPLEditWin::TextChanged(int start, int removed, int added) {
    if (loading_) return;
    QString text = Contents->GetText();
    int oldLength = static_cast<int>(shadow_.size()), newLength = static_cast<int>(text.size());
    // Keeps the reported range inside both texts, so the views below and the index arithmetic on
    // them stay in bounds.
    start = std::clamp(start, 0, oldLength);
    removed = std::clamp(removed, 0, oldLength - start);
    added = std::clamp(added, 0, std::max(newLength - start, 0));
    QStringView was = QStringView(shadow_).mid(start, removed), now = QStringView(text).mid(start, added);
    // The common start and end are taken off the change, the end limited so the two cannot
    // overlap. For AA becoming AAA the prefix is 2 and the suffix 0, which leaves nothing cut and
    // one character put in.
    int prefix = 0, common = static_cast<int>(std::min(was.size(), now.size()));
    while (prefix < common && was[prefix] == now[prefix]) ++prefix;
    int suffix = 0;
    while (suffix < common - prefix && was[was.size() - 1 - suffix] == now[now.size() - 1 - suffix]) ++suffix;
    int cut = removed - prefix - suffix, put = added - prefix - suffix;
    // Nothing differs, so only colours were announced; going on would mark the window as modified.
    if (cut == 0 && put == 0) return;
    // Counted before shadow_ is replaced below, because was is a view into its old text.
    int removedEnds = static_cast<int>(was.mid(prefix, cut).count(LINE_END));
    int addedEnds = static_cast<int>(now.mid(prefix, put).count(LINE_END));
    shadow_ = std::move(text);
    int at = start + prefix;
    QTextDocument* doc = Contents->document();
    int lineTotal = doc->blockCount();
    QTextBlock first = doc->findBlock(at);
    int s = first.blockNumber();
    int a = first.position() == at ? s : s + 1;
    int delta = addedEnds - removedEnds;
    std::set<int> moved;
    for (int n : breakpoints) {
        if (n >= a && n <= s + removedEnds - 1) continue;
        if (n < a) moved.insert(n);
        else if (n + delta > 0 && n + delta < lineTotal) moved.insert(n + delta);
    }
    breakpoints = std::move(moved);
    // The mark belongs to the text that was refused, so an edit takes it away.
    if (errorLine >= 0) MarkErrorLine(-1);
    int last = s + addedEnds;
    // After lines were removed, the neighbours on both sides count as changed too.
    if (delta < 0) {
        s = std::max(s - 1, 0);
        last = std::min(last + 1, lineTotal - 1);
    }
    // Several changes can arrive before ProcessChange runs, so the range grows to cover them all
    // until it is reset there.
    dirtyFirst_ = dirtyFirst_ < 0 ? s : std::min(dirtyFirst_, s);
    dirtyLast_ = std::max(dirtyLast_, last);
    addedLines_ += delta;
    lineCount_ = lineTotal;
    // Cleaning up the indentation replaces many lines but is not to mark the window as modified.
    if (!indenting_) SetModified(true);
    if (delta != 0) SizeLineNumberMargin();
    LineNums->update();
    // The flag keeps a burst of edits to one queued call, and the queue lets the current change
    // finish before ProcessChange edits the document.
    if (!std::exchange(changeQueued_, true))
        QMetaObject::invokeMethod(this, &TAPLEditWin::ProcessChange, Qt::QueuedConnection);
}

// After a change: re-indent on Enter, read the header again when it
// changed, and recolour the changed lines (every line, or the lines naming
// a replaced local or label, when the header or the labels changed).
void TAPLEditWin::ProcessChange() {
    // Cleared first, so that edits made by AutoIndent can queue a further run. If nothing new is
    // dirty by then, that run ends at the test below.
    changeQueued_ = false;
    if (dirtyLast_ < 0 || !HoldsDefinition()) {
        dirtyFirst_ = dirtyLast_ = -1;
        addedLines_ = 0;
        return;
    }
    int caretLine = Contents->CharToLineNum(Contents->SelStart());
    // Only a net gain of one line since the last run counts as Enter; pasting three lines leaves
    // the indentation alone.
    if (autoIndent && addedLines_ == 1 && caretLine > 0) AutoIndent(caretLine);
    addedLines_ = 0;
    // Read after AutoIndent, whose own edits may widen the range.
    int from = dirtyFirst_, to = dirtyLast_;
    QStringList onlyWith;
    QStringList lines = lines_of(Contents);
    QStringList oldLabels = std::exchange(labels, CollectLabels(lines));
    bool allLines = false;
    if (from == 0) {
        // The old parts are kept for the comparison below, which decides how much has to be
        // recoloured.
        HeaderParts old = std::exchange(header, ParseHeader(lines.value(0)));
        UpdateStatusHeader();
        if (header.valid() && header.name != old.name) {
            // A method keeps its class: the part after the dot follows.
            int dot = static_cast<int>(objectName.indexOf(u'.'));
            // A changed name in the header renames the object being edited, so the next fix goes
            // to that name: C.FOO with the header BAR becomes C.BAR. While the header is invalid
            // the old name stays.
            objectName = objectKind == EDIT_METHOD && dot >= 0 ? objectName.left(dot + 1) + header.name : header.name;
            ApplyTitle();
        }
        // Old parts with the new locals: if this equals the new header, nothing but the locals has
        // changed. When exactly one of them was replaced, as B by C in FOO;A;B, only lines
        // containing B or C need new colours. An empty onlyWith means every line.
        HeaderParts sameLocals = old;
        sameLocals.locals = header.locals;
        if (!(old == header)) {
            allLines = true;
            if (sameLocals == header && old.locals.size() == header.locals.size() && oldLabels == labels) {
                int changed = 0;
                for (int i = 0; i < old.locals.size(); ++i)
                    if (old.locals[i] != header.locals[i]) {
                        ++changed;
                        onlyWith = QStringList{old.locals[i], header.locals[i]};
                    }
                if (changed != 1) onlyWith.clear();
            }
        }
    }
    if (oldLabels != labels) {
        allLines = true;
        // A header change may have filled the list, but it would not cover the labels, so it is
        // emptied and set again only when a single label was replaced.
        onlyWith.clear();
        if (oldLabels.size() == labels.size()) {
            int changed = 0;
            for (int i = 0; i < labels.size(); ++i)
                if (oldLabels[i] != labels[i]) {
                    ++changed;
                    onlyWith = QStringList{oldLabels[i], labels[i]};
                }
            if (changed != 1) onlyWith.clear();
        }
    }
    // Has to come before the dirty range is reset, because ColourLines uses it to include the
    // edited lines that contain none of the names.
    if (allLines) ColourLines(0, lineCount_ - 1, onlyWith);
    else ColourLines(from, to);
    AskForNames(from, to);
    dirtyFirst_ = dirtyLast_ = -1;
    LineNums->update();
}

void TAPLEditWin::SetLineText(int line, const QString& text) {
    QTextBlock block = Contents->document()->findBlockByNumber(line);
    // An unchanged line is left alone, so it causes no change signal and no undo step.
    if (!block.isValid() || block.text() == text) return;
    QTextCursor cursor(block);
    // The selection stops before the line's end, so the replacement cannot join or split lines and
    // the line numbers hold.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

// Indents the line above the caret and then the caret's line, each from the nearest line above it
// that is not blank. With the line before at 2 and no deltas, an opening keyword with deltas 0/2
// is put at 2 and the caret at 4; a closing one with -2/0 goes to 0, as does the caret.
void TAPLEditWin::AutoIndent(int c) {
    // Finds the nearest line at or above from that is not blank. It stops at the header and
    // returns 0 with empty deltas, so the header never sets the indentation.
    auto previous = [this](int from, LineIndent& found) {
        int p = from;
        while (p > 0) {
            found = GetLineIndent(Contents->GetLine(p, EDIT_LINE_LIMIT + 3));
            if (found.indent >= 0) return p;
            --p;
        }
        found = {};
        return 0;
    };
    LineIndent pi, qi;
    int p = previous(c - 1, pi);
    int base = 0;
    if (p > 1 && previous(p - 1, qi) > 0) base = qi.indent + qi.nextDelta;
    if (p > 0) SetLineText(p, WithIndent(Contents->GetLine(p, EDIT_LINE_LIMIT + 3), base + pi.thisDelta));
    base += pi.thisDelta + pi.nextDelta;
    QString caretText = Contents->GetLine(c, EDIT_LINE_LIMIT + 3);
    LineIndent ci = GetLineIndent(caretText);
    int column = std::max(base + ci.thisDelta, 0);
    SetLineText(c, WithIndent(caretText, column));
    Contents->SetSel(Contents->LineToChar(c) + column, 0);
}

void TAPLEditWin::CleanUpIndentation() {
    if (!HoldsDefinition()) return;
    int caret = Contents->SelStart();
    int line = Contents->CharToLineNum(caret);
    // The caret is kept by its distance from the line's end, since only the start of the line
    // changes. With X←1 and the caret at offset 1 the distance is 2; indented by two blanks the
    // line is 5 long and the caret lands at 3.
    int fromEnd = Contents->LineLength(line) - (caret - Contents->LineToChar(line));
    bool modified = GetModified();
    QString warning;
    QStringList lines = lines_of(Contents);
    // The qualified name is needed because this method hides the free function of the same name.
    QStringList indented = kovawin::CleanUpIndentation(lines, warning);
    indenting_ = true;
    for (int i = 0; i < lines.size(); ++i) SetLineText(i, indented[i]);
    indenting_ = false;
    SetModified(modified);
    Contents->SetSel(Contents->LineToChar(line) + std::max(Contents->LineLength(line) - fromEnd, 0), 0);
    if (!warning.isEmpty()) Ask(WARNING_BOX_TITLE, warning, QMessageBox::Ok);
}

void TAPLEditWin::UpdateStatusHeader() {
    QPalette colour = StatusHdr->palette();
    // Set on each call, so the text turns black again once an invalid header has been corrected.
    colour.setColor(QPalette::WindowText, Qt::black);
    if (WindowKind == KIND_VARIABLE_EDITOR) {
        StatusHdr->setText(STATUS_VARIABLE);
    } else {
        if (!header.valid()) colour.setColor(QPalette::WindowText, Qt::red);
        StatusHdr->setText(StatusHeaderText(header));
    }
    StatusHdr->setPalette(colour);
}

void TAPLEditWin::UpdateCaretStatus() {
    int caret = Contents->SelStart();
    int line = Contents->CharToLineNum(caret);
    // The line counts from 0, like the labels of a definition, but the column from 1.
    StatusLine->setText(QString(LINE_COLUMN_FORMAT).arg(line).arg(caret - Contents->LineToChar(line) + 1));
}

void TAPLEditWin::MarkErrorLine(int line) {
    errorLine = line;
    LineNums->update();
}

void TAPLEditWin::GoToLine(int line) {
    if (line <= 0 || line >= Contents->GetLineCount()) return;
    Contents->SetSel(Contents->LineToChar(line), 0);
    // The scroll bar of a plain text edit counts lines, so this brings the line to the top as far
    // as the text's length allows.
    Contents->verticalScrollBar()->setValue(line);
}

// The file is read completely before the text is touched, so a failure to open or to read leaves
// the selection as it was. Its bytes are taken as UTF-8.
void InsertTextFileInto(QWidget* owner, MRichEdit& text) {
    if (text.isReadOnly()) return;
    QString path = (editor_boxes.chooseFile ? editor_boxes.chooseFile : choose_file)(owner, false, {});
    if (path.isEmpty()) return;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        AskEditorBox(owner, ERROR_BOX_TITLE, QString(CANNOT_READ_FILE_FORMAT).arg(path), QMessageBox::Ok);
        return;
    }
    text.ReplaceSel(WithLineEnds(QString::fromUtf8(bytes)));
}

void SaveTextToChosenFile(QWidget* owner, const MRichEdit& text, const QString& name) {
    qsizetype dot = name.indexOf(u'.');
    QString path = (editor_boxes.chooseFile ? editor_boxes.chooseFile : choose_file)(owner, true,
                                                                                     dot < 0 ? name : name.mid(dot + 1));
    if (path.isEmpty()) return;
    QFile file(path);
    QByteArray bytes = text.GetText().toUtf8();
    // The flush is part of the test because writes are buffered, and a full disk may show only
    // then.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        AskEditorBox(owner, ERROR_BOX_TITLE, QString(CANNOT_WRITE_FILE_FORMAT).arg(path), QMessageBox::Ok);
}

void TAPLEditWin::InserttextfileItemClick() { InsertTextFileInto(this, *Contents); }

void TAPLEditWin::SaveTextFileItemClick() { SaveTextToChosenFile(this, *Contents, objectName); }

void TAPLEditWin::PrintWindowItemClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool numbered = Prefs.values.print_line_numbers && HoldsDefinition();
    bool coloured = Prefs.values.print_syntax_color && HoldsDefinition();
    PrintResult result = PrintEditorWindow(*Contents, GetTitle(), numbered, coloured);
    // Restored before the question below, so the message box does not show the wait cursor.
    QApplication::restoreOverrideCursor();
    if (result == PRINT_PRINTER_IN_USE) Ask(WARNING_BOX_TITLE, PRINTER_IN_USE, QMessageBox::Ok);
}

namespace {
TAPLEditWin* find_open_editor(APLShell* shell, const QString& name);
}  // namespace

// Sends the text to the interpreter; the result arrives later in FixDone. The callback done gets 0
// for success, FIX_NOT_SENT when the interpreter is busy, or the code of a refusal, but it is not
// called when the decision is Hold.
void TAPLEditWin::FixInWorkspace(std::function<void(int)> done) {
    switch (Controller->DecideFix(engineWaits)) {
    case FixDecision::Hold: return;
    case FixDecision::Busy:
        Ask(ERROR_BOX_TITLE, FIX_REFUSED_EXECUTING, QMessageBox::Ok);
        if (done) done(FIX_NOT_SENT);
        return;
    case FixDecision::Send: break;
    }
    // The explorer's pane fixes an object that an editor of its own may
    // hold as well.
    if (embedded && find_open_editor(shell, objectName))
        Ask(WARNING_BOX_TITLE, EXPLORER_ALREADY_EDITED_WARNING, QMessageBox::Ok);
    QStringList lines = lines_of(Contents);
    // The interpreter takes the lines in its own character code.
    FixRequest request;
    request.text = AplOfUnicode(lines.join(APL_LINE_END));
    request.name = HostOfUnicode(objectName);
    request.mode = objectKind;
    // The breakpoints go to the function's lines: blank lines are not
    // function lines unless white space is kept.
    int k = 0;
    for (int n = 1; n < lines.size(); ++n) {
        if (!Prefs.values.retain_white_space && lines[n].trimmed().isEmpty()) continue;
        ++k;
        if (breakpoints.count(n)) request.stops.push_back(k);
    }
    // A member's attributes chosen in the menu go with a successful fix.
    request.attributes = isClassMember && attributesChanged ? memberAttributes : -1;
    Controller->SendFix(std::move(request), [this, done](int code, int line) { FixDone(code, line, done); });
}

// On success the change marks are cleared before the other windows hear of the fix. On refusal the
// text stays modified, and a line at fault that lies in the text is brought into view, marked and
// given the caret, except for codes 4 and EDIT_NO_OBJECT.
void TAPLEditWin::FixDone(int code, int line, const std::function<void(int)>& done) {
    if (code == 0) {
        SetModified(false);
        attributesChanged = false;
        MarkErrorLine(-1);
        if (shell) shell->SendShellMessage(ALL_WINDOW_KINDS, SM_FIXED, 0, reinterpret_cast<intptr_t>(this));
    } else {
        Ask(ERROR_BOX_TITLE, FixErrorText(code, line), QMessageBox::Ok);
        if (HoldsDefinition() && line >= 0 && line < Contents->GetLineCount() &&
            code != 4 && code != EDIT_NO_OBJECT) {
            int first = Contents->GetFirstVisibleLine(), last = Contents->GetLastVisibleLine();
            QScrollBar* bar = Contents->verticalScrollBar();
            if (line < first) bar->setValue(line);
            else if (line > last) bar->setValue(bar->value() + line + ERROR_LINE_MARGIN - last);
            MarkErrorLine(line);
            Contents->SetSel(Contents->LineToChar(line), 0);
            Contents->setFocus();
        }
    }
    // Runs last, because the callbacks given in this window close it or toggle a breakpoint, and
    // both look at the modified state settled above.
    if (done) done(code);
}

// Collects the facts and lets the Controller decide. With unsaved changes the function is fixed
// first, and this method is called again for the same line when the fix has succeeded; by then the
// text is no longer modified.
void TAPLEditWin::ToggleBreakpoint(int line) {
    BreakpointFacts facts;
    facts.holdsDefinition = HoldsDefinition();
    facts.line = line;
    facts.lineCount = Contents->GetLineCount();
    facts.engineWaits = engineWaits;
    facts.headerValid = header.valid();
    facts.modified = GetModified();
    switch (Controller->DecideBreakpoint(facts)) {
    case BreakpointDecision::Ignore: return;
    case BreakpointDecision::Busy: Ask(ERROR_BOX_TITLE, BREAKPOINT_BUSY, QMessageBox::Ok); return;
    case BreakpointDecision::HeaderInvalid: Ask(ERROR_BOX_TITLE, BREAKPOINT_HEADER_INVALID, QMessageBox::Ok); return;
    case BreakpointDecision::SaveFirst: {
        if (Ask(WARNING_BOX_TITLE, QString(BREAKPOINT_SAVE_FIRST).arg(header.name),
                QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return;
        // The answer may come after the window has closed; the pointer is null then and nothing is
        // done.
        QPointer<TAPLEditWin> self(this);
        FixInWorkspace([self, line](int code) {
            if (self && code == 0) self->ToggleBreakpoint(line);
        });
        return;
    }
    case BreakpointDecision::Toggle: break;
    }
    bool on = breakpoints.count(line) == 0;
    if (on) breakpoints.insert(line);
    else breakpoints.erase(line);
    LineNums->update();
    // The marker has already changed at this point, and the interpreter is told afterwards.
    Controller->SetStop(objectName, line, on);
}

void TAPLEditWin::ReplaceHeader(const QString& text) {
    int caret = Contents->SelStart();
    int oldLength = Contents->LineLength(0);
    int scroll = Contents->verticalScrollBar()->value();
    SetLineText(0, text);
    int grown = Contents->LineLength(0) - oldLength;
    // A caret below the header moves with the text: when the header grows from 5 to 7 characters,
    // position 12 becomes 14. A caret inside the header stays, or goes to its end if the header is
    // now shorter.
    if (caret > oldLength) Contents->SetSel(caret + grown, 0);
    else Contents->SetSel(std::min(caret, Contents->LineLength(0)), 0);
    // Setting the selection can scroll the text, so the view is put back last.
    Contents->verticalScrollBar()->setValue(scroll);
}

void TAPLEditWin::LocaliseName(const QString& name) {
    // Labels are refused here because LocaliseHeader works from the header line alone.
    if (!HoldsDefinition() || labels.contains(name)) return;
    QString line = Contents->GetLine(0, EDIT_LINE_LIMIT + 3);
    QString localised = LocaliseHeader(line, name);
    // Compared first, so a name already in the header does not touch the text or the scroll
    // position.
    if (localised != line) ReplaceHeader(localised);
}

void TAPLEditWin::UnlocaliseName(const QString& name) {
    if (!HoldsDefinition() || !header.locals.contains(name)) return;
    QString line = Contents->GetLine(0, EDIT_LINE_LIMIT + 3);
    int removedAt = -1;
    QString shorter = UnlocaliseHeader(line, name, removedAt);
    if (removedAt >= 0) ReplaceHeader(shorter);
}

void TAPLEditWin::AttributesMenuClick() {
    // Access and storage belong to member variables only.
    ShowAttributes(isClassMember && InterpreterReady(), WindowKind == KIND_VARIABLE_EDITOR);
}

void TAPLEditWin::EditMenuClick() {
    EditIndentItem->setEnabled(HoldsDefinition());
    TAPLShellText::EditMenuClick();
}

void TAPLEditWin::ShellMessage(int code, intptr_t argument1, intptr_t argument2) {
    switch (code) {
    case SM_SYNTAX_COLOURS: {
        QPalette base = Contents->palette();
        base.setColor(QPalette::Base, ColourFromPreference(Prefs.values.syntax_background_color));
        Contents->setPalette(base);
        ColourLines(0, lineCount_ - 1);
        break;
    }
    case SM_TEXT_FONT:
        // The base class goes first, as the margin is measured with the text's font.
        TAPLShellText::ShellMessage(code, argument1, argument2);
        SizeLineNumberMargin();
        break;
    case SM_NAME_CHANGED:
        ApplyTitle();
        // The names in the text may mean something else in the workspace now, so their classes are
        // asked again at the next ready message.
        namesStale_ = true;
        break;
    // Names may change while a line runs and when an object is fixed: their
    // classes are asked again at the next prompt, and after a fix at once.
    case SM_BUSY:
        namesStale_ = true;
        TAPLShellText::ShellMessage(code, argument1, argument2);
        break;
    case SM_READY:
        TAPLShellText::ShellMessage(code, argument1, argument2);
        if (namesStale_) RefreshNames();
        break;
    case SM_FIXED: RefreshNames(); break;
    case SM_BREAKPOINTS_CHANGED: {
        // A breakpoint cleared elsewhere (the interpreter's stop is already
        // off): an unchanged window of that function drops its marker.
        const auto* name = reinterpret_cast<const QString*>(argument2);
        int line = static_cast<int>(argument1);
        // A modified window is left out, since its line numbers may no longer be those of the
        // function.
        if (name && !GetModified() && header.valid() && *name == header.name && IsLineMarked(line)) {
            breakpoints.erase(line);
            LineNums->update();
        }
        break;
    }
    default: TAPLShellText::ShellMessage(code, argument1, argument2); break;
    }
}

// Changed attributes count like changed text. After Yes the window stays until the fix succeeds;
// close() then comes back here with nothing left to save. A refused fix leaves it open.
void TAPLEditWin::closeEvent(QCloseEvent* event) {
    QPointer<TAPLEditWin> self(this);
    if (!ConfirmCloseWithChanges(this, event, Controller->DecideClose(GetModified() || attributesChanged, engineWaits),
                                 QString(CLOSE_SAVE_QUESTION).arg(objectName), objectName, [self] {
                                     self->FixInWorkspace([self](int code) {
                                         if (self && code == 0) self->close();
                                     });
                                 }))
        return;
    // Set only once the close is certain, because an interpreter serving this editor goes on as
    // soon as it sees the flag.
    closed->store(true);
    Controller->Closed(engineWaits);
    if (WindowKind != KIND_DEBUGGER && WindowKind != KIND_SEARCH_RESULTS)
        SavePosition(HostOfUnicode(memberPane_ ? objectName.section(u'.', 0, 0) : objectName).c_str());
    TAPLShellText::closeEvent(event);
}

namespace {

// Returns the first match in the shell's list. A class editor is a TAPLEditWin too, so it is
// tested first and compared by its class name instead of objectName.
TAPLEditWin* find_open_editor(APLShell* shell, const QString& name) {
    for (TAPLShellWindow* w = shell->firstWindow; w; w = w->nextWindow)
        // The debugger is an editor too, of the stopped function only.
        if (auto* editor = qobject_cast<TAPLEditWin*>(w)) {
            if (auto* classEditor = qobject_cast<TAPLClassOrGeneralEditWin*>(editor)) {
                if (classEditor->EditedClassName == name) return editor;
            } else if (editor->WindowKind != KIND_DEBUGGER && editor->objectName == name) {
                return editor;
            }
        }
    return nullptr;
}

// A new editor of the session on the object, at `place` when given, else
// where its constructor puts it (a position saved under the object's name
// wins), or null when it could not be opened (`result` says why).
TAPLEditWin* open_new_editor(APLTask& task, const EditorLoad& load, int defaultKind, bool engineWaits, int& result,
                             std::optional<QPoint> place = std::nullopt) {
    // A window refused before it is shown goes with its pointer.
    if (load.classLoad) {
        auto window = std::make_unique<TAPLClassOrGeneralEditWin>(task.shell->sessionWindow);
        // An interpreter waiting for the editor is woken when it closes.
        window->engineWaits = engineWaits;
        // Moved before it is opened, because opening may restore a saved place that is to win.
        if (place) window->move(*place);
        result = window->OpenClass(task.shell, *load.classLoad);
        return result == EDIT_OPENED ? window.release() : nullptr;
    }
    auto window = std::make_unique<TAPLEditWin>(task.shell->sessionWindow);
    window->engineWaits = engineWaits;
    if (place) window->move(*place);
    // On a refusal the window is destroyed on return; on success release() leaves it to delete
    // itself when closed.
    result = window->OpenObject(load, defaultKind, task.shell);
    return result == EDIT_OPENED ? window.release() : nullptr;
}

}  // namespace

TAPLEditWin* ShowEditor(APLTask& task, const EditorLoad& load, int defaultKind, bool engineWaits, int& result) {
    result = WINDOW_FAILURE;
    APLShell* shell = task.shell;
    if (!shell || !shell->sessionWindow) return nullptr;
    // An object already open is brought to the front and its window returned with EDIT_OPENED; the
    // fresh load is not used, so unsaved edits there stay.
    if (TAPLEditWin* open = find_open_editor(shell, load.name)) {
        result = EDIT_OPENED;
        ActivateForm(open);
        return open;
    }
    TAPLEditWin* last = nullptr;
    for (TAPLShellWindow* w = shell->firstWindow; w; w = w->nextWindow)
        if (auto* editor = qobject_cast<TAPLEditWin*>(w); editor && editor->WindowKind != KIND_DEBUGGER) last = editor;
    std::optional<QPoint> place;
    if (last) place = last->pos() + QPoint(CASCADE_STEP, CASCADE_STEP);
    TAPLEditWin* window = open_new_editor(task, load, defaultKind, engineWaits, result, place);
    if (!window) return nullptr;
    // Has to come before show(), as Qt does not apply a new modality to a window already visible.
    if (engineWaits) window->setWindowModality(Qt::ApplicationModal);
    window->show();
    ActivateForm(window);
    return window;
}

// The windows are opened when the loads arrive, after this function has returned, so the task is
// kept by pointer and has to be alive then.
void EditNamesLater(APLTask& task, const QStringList& names, int defaultKind) {
    APLTask* t = &task;
    auto open = [t, defaultKind](const std::vector<EditorLoad>& loads) {
        APLShell* shell = t->shell;
        if (!shell || !shell->sessionWindow) return;
        // Each new window takes the preferred place, which moves on by one
        // step per window and is put back afterwards.
        int& x = Prefs.values.edit_win_default_x;
        int& y = Prefs.values.edit_win_default_y;
        const int keptX = x, keptY = y;
        const QRect area = WorkArea();
        for (const EditorLoad& load : loads) {
            if (load.array) {
                int result = 0;
                if (tool_windows.show_array_editor) tool_windows.show_array_editor(*t, load, false, result, nullptr);
                continue;
            }
            if (TAPLEditWin* open = find_open_editor(shell, load.name)) {
                ActivateForm(open);
                continue;
            }
            // Once the cascade is within a step of the edge it starts again at the top or the
            // left, each direction by itself.
            if (y < area.top() || y > area.bottom() - CASCADE_STEP) y = area.top();
            if (x < area.left() || x > area.right() - CASCADE_STEP) x = area.left();
            int result = 0;
            TAPLEditWin* window = open_new_editor(*t, load, defaultKind, false, result);
            if (!window) continue;
            window->show();
            ActivateForm(window);
            x += CASCADE_STEP;
            y += CASCADE_STEP;
        }
        x = keptX;
        y = keptY;
    };
    LoadObjectsLater(task, names, AskCreateClass, open, defaultKind);
}

void EditNameLater(APLTask& task, const QString& name, int defaultKind, int line) {
    APLTask* t = &task;
    LoadObjectsLater(task, {name}, AskCreateClass, [t, defaultKind, line](const std::vector<EditorLoad>& loads) {
        // Nothing was loaded, so there is no front element to read.
        if (loads.empty()) return;
        int result = 0;
        if (TAPLEditWin* window = ShowEditor(*t, loads.front(), defaultKind, false, result); window && line > 0)
            window->GoToLine(line);
    });
}

// Fills in the function pointers through which other parts of the program reach the editors, so
// those parts need not know the window classes. It has to run before the first request to edit.
void InstallEditorServices() {
    session_services.open_editor = open_editor_request;
    editor_opening.edit_name = EditNameLater;
    editor_opening.edit_names = EditNamesLater;
    class_creation_dialogs.ask_parent = AskNewClassParent;
    class_creation_dialogs.report_failure = ReportClassNotCreated;
    name_commands.chooseToEdit = [](TAPLShellText& window) {
        TAPLEditDialog dialog(&window, window.shell);
        dialog.exec();
    };
    name_commands.scrapbook = [](TAPLShellText& window) { TAPLScrapbook::Open(window.shell); };
    name_commands.edit = [](TAPLShellText& window, const NameFacts& facts, int) {
        if (facts.name.isEmpty()) return;
        // Name class 3 opens as text; every other class goes to the function editor.
        ShellController(window.shell).EditName(facts.name, facts.nameClass == 3 ? EDIT_CHARACTERS : EDIT_FUNCTION);
    };
}

}  // namespace kovawin
