// The debugger window and the stopped dialog.
#include "frontend/session/debugwin.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStringListModel>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/apl_chars.h"
#include "frontend/app/app_texts.h"
#include "frontend/app/array_values.h"
#include "frontend/app/preferences.h"
#include "frontend/app/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/breakpointsdlg.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/sessionwin.h"
#include "frontend/session/watchwin.h"

namespace kovawin {

namespace {

constexpr int DEBUG_WIDTH = 600, DEBUG_HEIGHT = 444, DEBUG_MIN_WIDTH = 360;
constexpr int CALL_STACK_WIDTH = 80;
constexpr int MARGIN_CHARS = 6;

QColor colour(int32_t value) { return ColourFromPreference(value); }

void set_base(QWidget* widget, const QColor& base) {
    QPalette palette = widget->palette();
    if (palette.color(QPalette::Base) == base) return;
    palette.setColor(QPalette::Base, base);
    widget->setPalette(palette);
}

QToolButton* tool_button(QWidget* parent, QStyle::StandardPixmap icon, const char* hint) {
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

StackEntry ParseStackEntry(const std::string& entry) {
    StackEntry parsed;
    const char cuts[] = {char(APL_CARRIAGE_RETURN), '\n', char(APL_LEFT_BRACKET), 0};
    size_t cut = entry.find_first_of(cuts);
    parsed.name = entry.substr(0, cut);
    while (!parsed.name.empty() && uint8_t(parsed.name.back()) == APL_BLANK) parsed.name.pop_back();
    if (cut != std::string::npos && uint8_t(entry[cut]) == APL_LEFT_BRACKET) {
        parsed.line = 0;
        for (size_t i = cut + 1; i < entry.size() && entry[i] >= '0' && entry[i] <= '9'; ++i)
            parsed.line = parsed.line * 10 + (entry[i] - '0');
    }
    return parsed;
}

TAPLDebugWin::TAPLDebugWin(QWidget* owner) : TAPLShellWindow(owner) {
    WindowKind = KIND_DEBUGGER;
    SetTitle("Debug");
    resize(DEBUG_WIDTH, DEBUG_HEIGHT);
    setMinimumWidth(DEBUG_MIN_WIDTH);
    const PreferenceRecord& p = Prefs.values;
    if (p.debug_win_default_w >= 1)
        SetFrameGeometry(FrameGeometryFor(
            {p.debug_win_default_x, p.debug_win_default_y, p.debug_win_default_w, p.debug_win_default_h}));
    else {
        QRect area = WorkArea();
        QRect frame = FitInside(FrameGeometryFor(QRect(QPoint(0, 0), size())), area);
        frame.moveCenter(area.center());
        SetFrameGeometry(frame);
    }

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    auto* bar = new QHBoxLayout;
    DialogIcon = new QLabel(central);
    ErrorMsg = new QLabel(central);
    ErrorMsg->setFont(TextWindowFont());
    ErrorMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    BtnRun = tool_button(central, QStyle::SP_MediaPlay, "Run to next breakpoint or error");
    BtnStep = tool_button(central, QStyle::SP_ArrowDown, "Step one line, stepping over APL functions called");
    BtnStepIn = tool_button(central, QStyle::SP_ArrowRight, "Step one line, tracing into next APL function");
    BtnStepOut = tool_button(central, QStyle::SP_ArrowUp, "Step out (run until this function has finished)");
    BtnQuit = tool_button(central, QStyle::SP_DialogCloseButton,
                          "Quit debug session and clear the execution stack");
    BtnStop = tool_button(central, QStyle::SP_MediaStop, "Stop APL execution");
    ResumeLabel = new QLabel("Resume at line:", central);
    LineSpinEdit = new QSpinBox(central);
    LineSpinEdit->setToolTip("The line number at which execution will resume in the function at the top of the stack");
    LineSpinEdit->setRange(0, 0);
    LineSpinEdit->setKeyboardTracking(false);
    ResumeLabel->setBuddy(LineSpinEdit);
    bar->addWidget(DialogIcon);
    bar->addWidget(ErrorMsg, 1);
    for (QToolButton* b : {BtnRun, BtnStep, BtnStepIn, BtnStepOut, BtnQuit, BtnStop}) bar->addWidget(b);
    bar->addSpacing(8);
    bar->addWidget(ResumeLabel);
    bar->addWidget(LineSpinEdit);
    column->addLayout(bar);

    auto* splitter = new QSplitter(central);
    CallStack = new QListView(splitter);
    CallStackModel = new QStringListModel(CallStack);
    CallStack->setModel(CallStackModel);
    CallStack->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CallStack->setSelectionMode(QAbstractItemView::SingleSelection);
    CallStack->setFont(TextWindowFont());
    set_base(CallStack, colour(CALL_STACK_COLOUR));
    auto* text = new QWidget(splitter);
    auto* row = new QHBoxLayout(text);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    LineNums = new QPlainTextEdit(text);
    Contents = new QPlainTextEdit(text);
    for (QPlainTextEdit* edit : {LineNums, Contents}) {
        edit->setFont(TextWindowFont());
        edit->setReadOnly(true);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setFrameShape(QFrame::NoFrame);
    }
    LineNums->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LineNums->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LineNums->setFixedWidth(QFontMetrics(LineNums->font()).horizontalAdvance(QString(MARGIN_CHARS, u'0')) +
                            2 * LineNums->document()->documentMargin());
    LineNums->viewport()->installEventFilter(this);
    LineNums->viewport()->setMouseTracking(true);
    row->addWidget(LineNums);
    row->addWidget(Contents, 1);
    splitter->addWidget(CallStack);
    splitter->addWidget(text);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({CALL_STACK_WIDTH, DEBUG_WIDTH - CALL_STACK_WIDTH});
    column->addWidget(splitter, 1);
    setCentralWidget(central);
    connect(Contents->verticalScrollBar(), &QScrollBar::valueChanged, LineNums->verticalScrollBar(),
            &QScrollBar::setValue);

    DebugMenu = new QMenu("&Debug", this);
    DebugInterruptItem = DebugMenu->addAction("&Interrupt");
    DebugResumeItem = DebugMenu->addAction("&Resume Execution", QKeySequence(Qt::Key_F5));
    DebugSIClearItem = DebugMenu->addAction("&Clear Execution Stack");
    DebugMenu->addSeparator();
    DebugStepOverItem = DebugMenu->addAction("&Step Over", QKeySequence(Qt::Key_F10));
    DebugStepInItem = DebugMenu->addAction("Step &In", QKeySequence(Qt::Key_F11));
    DebugRunEndItem = DebugMenu->addAction("Run to &End", QKeySequence(Qt::Key_F12));
    DebugMenu->addSeparator();
    DebugBreakpoint = DebugMenu->addAction("&Breakpoints...");
    DebugWatchItem = DebugMenu->addAction("&Watch...");
    AddMenu(DebugMenu);
    // Step Over takes F10 here, which elsewhere opens the menu bar.
    MenuBarKey->setShortcut({});
    connect(DebugMenu, &QMenu::aboutToShow, this, &TAPLDebugWin::DebugMenuClick);

    auto resume = [this](int mode) { return [this, mode] { Resume(mode); }; };
    connect(BtnRun, &QToolButton::clicked, this, resume(RESUME_RUN));
    connect(BtnStep, &QToolButton::clicked, this, resume(RESUME_STEP_OVER));
    connect(BtnStepIn, &QToolButton::clicked, this, resume(RESUME_STEP_IN));
    connect(BtnStepOut, &QToolButton::clicked, this, resume(RESUME_STEP_OUT));
    connect(DebugResumeItem, &QAction::triggered, this, resume(RESUME_RUN));
    connect(DebugStepOverItem, &QAction::triggered, this, resume(RESUME_STEP_OVER));
    connect(DebugStepInItem, &QAction::triggered, this, resume(RESUME_STEP_IN));
    connect(DebugRunEndItem, &QAction::triggered, this, resume(RESUME_STEP_OUT));
    connect(BtnQuit, &QToolButton::clicked, this, &TAPLDebugWin::Quit);
    connect(DebugSIClearItem, &QAction::triggered, this, &TAPLDebugWin::Quit);
    auto interrupt = [this] {
        if (shell && shell->task) shell->task->set_attention(true);
    };
    connect(BtnStop, &QToolButton::clicked, this, interrupt);
    connect(DebugInterruptItem, &QAction::triggered, this, interrupt);
    connect(CallStack, &QListView::clicked, this, [this] { LoadSelectedFrame(); });
    connect(LineSpinEdit, &QSpinBox::editingFinished, this, &TAPLDebugWin::LineSpinEditExit);
    connect(LineSpinEdit, &QSpinBox::valueChanged, this, [this] {
        if (LineSpinEdit->hasFocus()) LineSpinEditExit();
    });
    connect(DebugBreakpoint, &QAction::triggered, this, [this] { OpenBreakpointsDialog(this); });
    connect(DebugWatchItem, &QAction::triggered, this, [this] { OpenWatchWindow(shell, {}); });
}

void TAPLDebugWin::SetIcon(QStyle::StandardPixmap icon) {
    int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    DialogIcon->setPixmap(style()->standardIcon(icon).pixmap(size, size));
    DialogIcon->show();
}

void TAPLDebugWin::SetStopReason(int kind, const QString& text) {
    StopKind = kind;
    ResumePending = false;
    if (kind == STOP_KIND_BREAKPOINT) {
        ErrorMsg->setText(QString("\n") + BREAKPOINT_HIT_TEXT);
        ErrorMsg->setStyleSheet("color: blue");
        SetIcon(QStyle::SP_MessageBoxWarning);
    } else if (kind == STOP_KIND_STEPPED) {
        ErrorMsg->setText(QString("\n") + STEPPED_TEXT);
        ErrorMsg->setStyleSheet("color: blue");
        DialogIcon->hide();
    } else {
        ErrorMsg->setText(text.isEmpty() ? QString("\n") + NO_ERROR_MESSAGE_TEXT : text);
        ErrorMsg->setStyleSheet("color: red");
        SetIcon(QStyle::SP_MessageBoxCritical);
    }
}

void TAPLDebugWin::ShellMessage(int code, intptr_t argument1, intptr_t argument2) {
    switch (code) {
    case SM_SYNTAX_COLOURS: LoadSelectedFrame(); break;
    case SM_NAME_CHANGED: UpdateTitle(); break;
    case SM_BUSY: Running(); break;
    case SM_READY: Refresh(); break;
    case SM_STEP_OVER: Resume(RESUME_STEP_OVER); break;
    case SM_STEP_IN: Resume(RESUME_STEP_IN); break;
    case SM_RUN_TO_END: Resume(RESUME_STEP_OUT); break;
    default: TAPLShellWindow::ShellMessage(code, argument1, argument2);
    }
}

void TAPLDebugWin::UpdateTitle() {
    if (!shell || !shell->task) return;
    QString task_name = UnicodeOfHost(shell->task->get_workspace_name());
    if (StoppedFunctionName.empty())
        SetTitle(QString(DEBUG_IDLE_TITLE_FORMAT).arg(task_name).toStdString());
    else
        SetTitle(QString(DEBUG_TITLE_FORMAT).arg(task_name, UnicodeOfApl(StoppedFunctionName)).toStdString());
}

void TAPLDebugWin::FillCallStack(const std::vector<std::string>& entries) {
    stackEntries = entries;
    QStringList shown;
    for (const std::string& entry : entries) shown << UnicodeOfApl(entry);
    CallStackModel->setStringList(shown);
}

void TAPLDebugWin::Refresh() {
    Contents->viewport()->setCursor(Qt::IBeamCursor);
    if (!shell || !shell->task) return;
    TaskStatus status = shell->task->Status();
    if (status.state & TASK_BUSY_STATE_BITS) return;
    ResumePending = false;
    setEnabled(true);
    std::vector<std::string> entries;
    for (size_t at = 0; at < status.si_text.size();) {
        size_t end = status.si_text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = status.si_text.size();
        if (end > at) entries.push_back(status.si_text.substr(at, end - at));
        at = end + 1;
    }
    FillCallStack(entries);
    StoppedFunctionName.clear();
    ResumeLine = -1;
    ErrorMsg->show();
    if (status.si_damaged) {
        NothingToDebug(QString("\n") + SI_DAMAGED_TEXT, QStyle::SP_MessageBoxCritical, true, SI_DAMAGED_ENTRY);
        return;
    }
    if (entries.empty()) {
        NothingToDebug(QString("\n") + EXECUTION_FINISHED_TEXT, QStyle::SP_MessageBoxInformation, true, NO_SI_ENTRY);
        return;
    }
    LineNums->show();
    for (QWidget* w : {static_cast<QWidget*>(LineNums), static_cast<QWidget*>(CallStack),
                       static_cast<QWidget*>(Contents)})
        w->setEnabled(true);
    CallStack->setCurrentIndex(CallStackModel->index(0));
    LoadSelectedFrame();
    StoppedFunctionName = ShownFunctionName;
    ResumeLine = MarkerLine;
    LineSpinEdit->setRange(1, std::max(1, Contents->blockCount()));
    LineSpinEdit->setValue(std::max(1, ResumeLine));
    BtnQuit->setEnabled(true);
    BtnRun->setEnabled(true);
    BtnStop->setEnabled(false);
    UpdateTitle();
}

void TAPLDebugWin::NothingToDebug(const QString& reason, QStyle::StandardPixmap icon, bool show_icon,
                                  const QString& entry) {
    ErrorMsg->setStyleSheet("color: blue");
    ErrorMsg->setText(reason);
    if (show_icon) SetIcon(icon);
    else DialogIcon->hide();
    FillCallStack({});
    CallStackModel->setStringList({entry});
    ShownFunctionName.clear();
    Contents->setPlainText(NO_FUNCTION_TEXT);
    Contents->setEnabled(false);
    CallStack->setEnabled(false);
    LineNums->clear();
    LineNums->hide();
    LineNums->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(BtnRun), static_cast<QWidget*>(BtnStep),
                       static_cast<QWidget*>(BtnStepIn), static_cast<QWidget*>(BtnStepOut),
                       static_cast<QWidget*>(BtnQuit), static_cast<QWidget*>(BtnStop),
                       static_cast<QWidget*>(ResumeLabel), static_cast<QWidget*>(LineSpinEdit)})
        w->setEnabled(false);
    LineSpinEdit->setRange(0, 0);
    LineSpinEdit->setValue(0);
    StoppedFunctionName.clear();
    UpdateTitle();
    MarkerLine = -1;
    ShowCurrentLineMarker();
}

void TAPLDebugWin::Running() {
    Contents->viewport()->setCursor(Qt::WaitCursor);
    ResumePending = true;
    ResumeLine = MarkerLine = -1;
    StoppedFunctionName.clear();
    ShowCurrentLineMarker();
    for (QWidget* w : {static_cast<QWidget*>(Contents), static_cast<QWidget*>(CallStack),
                       static_cast<QWidget*>(LineNums), static_cast<QWidget*>(BtnRun),
                       static_cast<QWidget*>(BtnStep), static_cast<QWidget*>(BtnStepIn),
                       static_cast<QWidget*>(BtnStepOut), static_cast<QWidget*>(BtnQuit),
                       static_cast<QWidget*>(LineSpinEdit), static_cast<QWidget*>(ResumeLabel)})
        w->setEnabled(false);
    DialogIcon->hide();
    ErrorMsg->hide();
    BtnStop->setEnabled(true);
}

void TAPLDebugWin::SetFrameControls(bool top) {
    QColor base = top ? colour(Prefs.values.syntax_background_color) : colour(LOWER_FRAME_COLOUR);
    set_base(Contents, base);
    set_base(LineNums, base);
    for (QWidget* w : {static_cast<QWidget*>(BtnStep), static_cast<QWidget*>(BtnStepIn),
                       static_cast<QWidget*>(BtnStepOut), static_cast<QWidget*>(LineSpinEdit),
                       static_cast<QWidget*>(ResumeLabel)})
        w->setEnabled(top);
}

void TAPLDebugWin::LoadSelectedFrame() {
    MarkerLine = -1;
    QModelIndex current = CallStack->currentIndex();
    selectedEntry = current.isValid() && CallStackModel->rowCount() > 0 ? current.row() : -1;
    if (selectedEntry < 0 || selectedEntry >= int(stackEntries.size())) {
        ShownFunctionName.clear();
        Contents->clear();
        LineNums->clear();
        SetFrameControls(false);
        return;
    }
    StackEntry entry = ParseStackEntry(stackEntries[size_t(selectedEntry)]);
    ShownFunctionName = entry.name;
    MarkerLine = ResumeLine == -1 || selectedEntry != 0 ? entry.line : ResumeLine;
    SetFrameControls(selectedEntry == 0);
    ShowCurrentLineMarker();
    if (!shell || !shell->task) return;
    APLTask* task = shell->task;
    QPointer<TAPLDebugWin> self(this);
    std::string name = entry.name;
    task->PostErrand([task, self, name] {
        DefinitionText text = task->lookup_name(AplToHost(name).c_str(), false);
        PostToGuiThread([self, name, text] {
            if (!self) return;
            if (text.kind == DEFINITION_KIND_NONE || text.text.empty())
                self->ShowFunctionText(name, {}, 0, 0);
            else
                self->ShowFunctionText(name, UnicodeOfApl(text.text), text.time, text.date);
        });
    });
}

void TAPLDebugWin::ShowFunctionText(const std::string& name, const QString& text, int32_t time, int32_t date) {
    if (name != ShownFunctionName) return;
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    if (lines.endsWith(u'\n')) lines.chop(1);
    if (lines != Contents->toPlainText() || time != shownTime || date != shownDate) {
        Contents->setPlainText(lines);
        shownTime = time;
        shownDate = date;
    }
    if (selectedEntry == 0) {
        QSignalBlocker quiet(LineSpinEdit);
        LineSpinEdit->setRange(1, std::max(1, Contents->blockCount()));
        if (ResumeLine > 0) LineSpinEdit->setValue(ResumeLine);
    }
    ShowCurrentLineMarker();
}

void TAPLDebugWin::ShowCurrentLineMarker() {
    int count = Contents->toPlainText().isEmpty() ? 0 : Contents->blockCount();
    int scroll = Contents->verticalScrollBar()->value();
    LineNums->clear();
    QTextCursor cursor(LineNums->document());
    QTextCharFormat plain, marker;
    marker.setForeground(Qt::darkGreen);
    for (int line = 0; line < count; ++line) {
        if (line) cursor.insertText("\n", plain);
        cursor.insertText(QString("[%1]").arg(line), plain);
        if (line == MarkerLine && MarkerLine > 0) cursor.insertText(QString(QChar(CURRENT_LINE_MARKER)), marker);
    }
    if (MarkerLine > 0 && MarkerLine < count && !DraggingMarker) {
        QTextCursor at(Contents->document()->findBlockByNumber(MarkerLine));
        Contents->setTextCursor(at);
        Contents->ensureCursorVisible();
    } else {
        Contents->verticalScrollBar()->setValue(scroll);
    }
    LineNums->verticalScrollBar()->setValue(Contents->verticalScrollBar()->value());
}

int TAPLDebugWin::MarginLineAt(int y) const {
    QTextCursor at = LineNums->cursorForPosition(QPoint(1, y));
    return at.blockNumber();
}

bool TAPLDebugWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched != LineNums->viewport()) return TAPLShellWindow::eventFilter(watched, event);
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse) return false;
    int y = int(mouse->position().y());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        DraggingMarker = mouse->button() == Qt::LeftButton && LineSpinEdit->isEnabled() && MarkerLine > 0 &&
                         MarginLineAt(y) == MarkerLine;
        return true;
    case QEvent::MouseMove: {
        bool over_marker = LineSpinEdit->isEnabled() && MarkerLine > 0 && MarginLineAt(y) == MarkerLine;
        LineNums->viewport()->setCursor(DraggingMarker || over_marker ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (!DraggingMarker) return true;
        if (y < 0) Contents->verticalScrollBar()->setValue(Contents->verticalScrollBar()->value() - 1);
        else if (y >= LineNums->viewport()->height())
            Contents->verticalScrollBar()->setValue(Contents->verticalScrollBar()->value() + 1);
        int line = std::clamp(MarginLineAt(y), 1, std::max(1, Contents->blockCount()));
        if (line != MarkerLine || line != ResumeLine) {
            ResumeLine = MarkerLine = line;
            ShowCurrentLineMarker();
            QSignalBlocker quiet(LineSpinEdit);
            LineSpinEdit->setValue(line);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        DraggingMarker = false;
        ShowCurrentLineMarker();
        return true;
    default: return false;
    }
}

void TAPLDebugWin::LineSpinEditExit() {
    if (!LineSpinEdit->isEnabled()) return;
    int line = LineSpinEdit->value();
    ResumeLine = MarkerLine = line;
    ShowCurrentLineMarker();
}

void TAPLDebugWin::Resume(int mode) {
    if (!shell || !shell->task || !shell->sessionWindow) return;
    if (shell->task->Status().si_damaged) {
        QMessageBox::warning(this, WARNING_CAPTION, RESUME_DAMAGED_TEXT);
        return;
    }
    if (ResumePending) return;
    ResumePending = true;
    shell->task->set_step_mode(mode);
    shell->sessionWindow->SubmitLine(QChar(UnicodeOfAplCode(APL_BRANCH_CODE)) + QString::number(ResumeLine));
}

void TAPLDebugWin::Quit() {
    if (shell && shell->sessionWindow) shell->sessionWindow->SubmitLine(SI_CLEAR_LINE);
    close();
}

void TAPLDebugWin::DebugMenuClick() {
    DebugInterruptItem->setEnabled(BtnStop->isEnabled());
    DebugResumeItem->setEnabled(BtnRun->isEnabled());
    DebugSIClearItem->setEnabled(BtnQuit->isEnabled());
    DebugStepOverItem->setEnabled(BtnStep->isEnabled());
    DebugStepInItem->setEnabled(BtnStepIn->isEnabled());
    DebugRunEndItem->setEnabled(BtnStepOut->isEnabled());
    bool idle = shell && shell->task && shell->task->IsAwaitingInput() &&
                !(shell->task->Status().state & TASK_BUSY_STATE_BITS);
    DebugBreakpoint->setEnabled(idle);
    DebugWatchItem->setEnabled(idle);
}

TAPLStoppedDialog::TAPLStoppedDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle("APL Stopped");
    setMinimumWidth(335);
    DialogIcon = new QLabel(this);
    StoppedWhere = new QLabel(this);
    StoppedWhy = new QLabel(this);
    StoppedWhy->setWordWrap(true);
    for (QLabel* label : {StoppedWhere, StoppedWhy}) {
        label->setFont(TextWindowFont());
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    auto* question = new QLabel("Show debug window?", this);
    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton("&Yes", QDialogButtonBox::YesRole);
    CancelBtn = buttons->addButton("&No", QDialogButtonBox::NoRole);
    IgnoreBtn = buttons->addButton("&Ignore", QDialogButtonBox::ActionRole);
    OKBtn->setToolTip("Bring up the debug window");
    CancelBtn->setToolTip("Don't bring up debug window; return to APL session window");
    IgnoreBtn->setToolTip("Ignore the breakpoint and keep running");
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(STOPPED_YES); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(STOPPED_NO); });
    connect(IgnoreBtn, &QPushButton::clicked, this, [this] { done(STOPPED_IGNORE); });
    auto* grid = new QGridLayout(this);
    grid->addWidget(DialogIcon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(StoppedWhere, 0, 1);
    grid->addWidget(StoppedWhy, 1, 1);
    grid->addWidget(question, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
}

}  // namespace kovawin
