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
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStringListModel>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/apl_chars.h"
#include "frontend/app/app_texts.h"
#include "frontend/app/preferences.h"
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
// The marker's colour, and the pace of the scrolling while it is dragged
// beyond the margin.
const QColor MARKER_COLOUR = Qt::darkGreen;
constexpr int MARKER_SCROLL_MS = 50;

QColor colour(int32_t value) { return ColourFromPreference(value); }

// Writes the palette only when the colour differs, because every frame load comes through here and
// setPalette would otherwise cause a palette change and repaint each time.
void set_base(QWidget* widget, const QColor& base, QPalette::ColorRole role = QPalette::Base) {
    QPalette palette = widget->palette();
    if (palette.color(role) == base) return;
    palette.setColor(role, base);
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
    // The closing 0 ends the C string that find_first_of takes.
    const char cuts[] = {char(APL_CARRIAGE_RETURN), '\n', char(APL_LEFT_BRACKET), 0};
    size_t cut = entry.find_first_of(cuts);
    parsed.name = entry.substr(0, cut);
    while (!parsed.name.empty() && uint8_t(parsed.name.back()) == APL_BLANK) parsed.name.pop_back();
    // The byte is compared as unsigned because char may be signed, and a code above 127 would then
    // compare as a negative number.
    if (cut != std::string::npos && uint8_t(entry[cut]) == APL_LEFT_BRACKET) {
        // The default of -1 must go before digits are added: starting from it, [12] would come out
        // as -88 instead of 12. A bracket with no digit after it leaves 0.
        parsed.line = 0;
        for (size_t i = cut + 1; i < entry.size() && entry[i] >= '0' && entry[i] <= '9'; ++i)
            parsed.line = parsed.line * 10 + (entry[i] - '0');
    }
    return parsed;
}

// Being a child of the margin, the layer uses the margin's coordinates and is painted on top of
// it.
DebugMarkerLayer::DebugMarkerLayer(TAPLDebugWin* debugger) : QWidget(debugger->LineNums), debugger_(debugger) {
    // Mouse events pass through to the margin, where the debugger's event filter sees them and
    // decides between a marker drag and an ordinary margin click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without this Qt could fill the layer's background and cover the line labels beneath.
    setAttribute(Qt::WA_NoSystemBackground);
}

// Both the painting and the drag hit test use this rectangle, so the place that can be grabbed is
// the place that is drawn. It is worked out afresh from the visible lines, so nothing has to be
// updated when the text scrolls.
QRect DebugMarkerLayer::MarkerRect() const {
    const TAPLDebugWin* d = debugger_;
    if (d->MarkerLine <= 0) return {};
    QFontMetrics metrics(d->Contents->font());
    for (auto [line, top] : d->Contents->VisibleLines()) {
        if (line != d->MarkerLine) continue;
        QString label = d->LineLabel(line);
        // A breakpoint mark widens the label, so the marker moves right by its width instead of
        // covering it.
        if (d->IsLineMarked(line)) label += BREAKPOINT_MARK;
        int left = 2 + metrics.horizontalAdvance(label);
        // The line tops are relative to the text's viewport; adding the viewport's own offset
        // turns them into margin coordinates.
        return QRect(left, top + d->Contents->viewport()->y(), metrics.horizontalAdvance(QChar(CURRENT_LINE_MARKER)),
                     metrics.height());
    }
    return {};
}

void DebugMarkerLayer::paintEvent(QPaintEvent*) {
    QRect at = MarkerRect();
    if (at.isEmpty()) return;
    QPainter painter(this);
    painter.setFont(debugger_->Contents->font());
    painter.setPen(MARKER_COLOUR);
    painter.drawText(at, Qt::AlignLeft | Qt::AlignVCenter, QString(QChar(CURRENT_LINE_MARKER)));
}

// The base class has already built an editor window; this constructor takes its central widget
// apart from the window, wraps it with the button bar and call stack, and then connects the
// controls. Most controls are uninitialised pointers until they are created here, so connections
// and event filters must follow them.
TAPLDebugWin::TAPLDebugWin(QWidget* owner) : TAPLEditWin(owner) {
    WindowKind = KIND_DEBUGGER;
    controller = new DebugController(shell, this);
    SetTitle("Debug");
    resize(DEBUG_WIDTH, DEBUG_HEIGHT);
    setMinimumWidth(DEBUG_MIN_WIDTH);
    const PreferenceRecord& p = Prefs.values;
    // A stored width below 1 means there is no usable saved position; the window then opens at its
    // default size, fitted to the work area and centred in it.
    if (p.debug_win_default_w >= 1)
        SetFrameGeometry(FrameGeometryFor(
            {p.debug_win_default_x, p.debug_win_default_y, p.debug_win_default_w, p.debug_win_default_h}));
    else {
        QRect area = WorkArea();
        QRect frame = FitInside(FrameGeometryFor(QRect(QPoint(0, 0), size())), area);
        frame.moveCenter(area.center());
        SetFrameGeometry(frame);
    }

    // The editor's margin and text go beside the call stack, under the
    // button bar.
    QWidget* text = takeCentralWidget();
    // takeCentralWidget passed ownership of the editor's widget to this code. It has to come out
    // first, because setCentralWidget would delete a central widget still in place.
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
    // The range 0 to 0 stands for no resume line; Refresh and ShowFunction widen it to start at 1
    // once a function is stopped.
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
    // The splitter takes over ownership of the editor's widget. The addWidget calls below settle
    // the order, call stack at index 0 and text at index 1, which the stretch factor and the sizes
    // of 80 and 520 rely on.
    text->setParent(splitter);
    splitter->addWidget(CallStack);
    splitter->addWidget(text);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({CALL_STACK_WIDTH, DEBUG_WIDTH - CALL_STACK_WIDTH});
    column->addWidget(splitter, 1);
    setCentralWidget(central);
    // Read-only until SetFrameControls finds the top entry selected.
    Contents->setReadOnly(true);

    MarkerLayer = new DebugMarkerLayer(this);
    // Installed after MarkerLayer and LineSpinEdit exist, because the filter uses both without
    // checking them.
    LineNums->installEventFilter(this);
    // Move events are needed with no button held as well, so that the pointer changes its shape
    // over the marker.
    LineNums->setMouseTracking(true);
    // The text asks for an update whenever it scrolls or repaints; repainting the layer then keeps
    // the marker beside its line.
    connect(Contents, &QPlainTextEdit::updateRequest, MarkerLayer, [this](const QRect&, int) { MarkerLayer->update(); });
    markerScrollTimer = new QTimer(this);
    markerScrollTimer->setInterval(MARKER_SCROLL_MS);
    // A pointer resting beyond the margin sends no more move events, so the timer repeats the drag
    // with the last position and the text goes on scrolling.
    connect(markerScrollTimer, &QTimer::timeout, this, [this] { DragMarkerTo(markerDragPoint.y()); });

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
    // The menu's items have no enabled state of their own to maintain; they take it from the
    // buttons each time the menu opens.
    connect(DebugMenu, &QMenu::aboutToShow, this, &TAPLDebugWin::DebugMenuClick);

    // Builds a slot with the mode bound by value, so that a button and its menu item run the same
    // code.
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
    auto interrupt = [this] { controller->Interrupt(); };
    connect(BtnStop, &QToolButton::clicked, this, interrupt);
    connect(DebugInterruptItem, &QAction::triggered, this, interrupt);
    connect(CallStack, &QListView::clicked, this, &TAPLDebugWin::CallStackClick);
    connect(LineSpinEdit, &QSpinBox::editingFinished, this, &TAPLDebugWin::LineSpinEditExit);
    // Lets the arrows and the wheel move the marker at once, without waiting for the end of
    // editing. The focus test leaves the marker alone when code sets the value of a box the user
    // is not in.
    connect(LineSpinEdit, &QSpinBox::valueChanged, this, [this] {
        if (LineSpinEdit->hasFocus()) LineSpinEditExit();
    });
    connect(DebugBreakpoint, &QAction::triggered, this, [this] { OpenBreakpointsDialog(this); });
    connect(DebugWatchItem, &QAction::triggered, this, [this] { OpenWatchWindow(shell, {}); });
}

// Returns the chosen button's value. A callback set in editor_boxes answers in place of the
// message box, and it receives the text with its line ends unconverted.
int TAPLDebugWin::Ask(const QString& text, int buttons) {
    if (editor_boxes.ask) return editor_boxes.ask(this, WARNING_CAPTION, text, buttons);
    QMessageBox box(QMessageBox::Warning, WARNING_CAPTION, QString(text).replace("\r\n", "\n"),
                    QMessageBox::StandardButtons(buttons), this);
    return box.exec();
}

void TAPLDebugWin::SetIcon(QStyle::StandardPixmap icon) {
    int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    DialogIcon->setPixmap(style()->standardIcon(icon).pixmap(size, size));
    // Running and the stepped state hide the icon label, so setting a picture must show it again.
    DialogIcon->show();
}

// Any kind other than a breakpoint or a step is shown as an error. The message label itself may
// still be hidden from Running; Refresh is what shows it again.
void TAPLDebugWin::SetStopReason(int kind, const QString& text) {
    StopKind = kind;
    // The task has stopped, so ResumeNow may submit a line again.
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
    case SM_SYNTAX_COLOURS:
        TAPLEditWin::ShellMessage(code, argument1, argument2);
        // The top frame's background comes from the preferences and a lower frame has its own, so
        // SetFrameControls must run again. The text itself is read again only if its time stamp
        // moved.
        LoadSelectedFrame();
        break;
    case SM_NAME_CHANGED: UpdateTitle(); break;
    // Busy and ready are a pair: Running disables the controls and forgets the lines, and Refresh
    // builds them up again from the controller's data.
    case SM_BUSY: Running(); break;
    case SM_READY: Refresh(); break;
    case SM_STEP_OVER: Resume(RESUME_STEP_OVER); break;
    case SM_STEP_IN: Resume(RESUME_STEP_IN); break;
    case SM_RUN_TO_END: Resume(RESUME_STEP_OUT); break;
    // The second argument identifies the window that made the fix; comparing it with this window
    // tells the controller whether the fix was made here.
    case SM_FIXED:
        // Another window fixed a function: the shown one is loaded again
        // when its time stamp moved.
        if (DebugController::ReloadAfterFix(argument2 == reinterpret_cast<intptr_t>(this), ResumePending,
                                            selectedEntry, GetModified()))
            LoadSelectedFrame();
        break;
    default: TAPLEditWin::ShellMessage(code, argument1, argument2);
    }
}

// The title names the function at the top of the stack, even while a lower entry is selected.
// Stopped in FOO in a workspace called WORK, it reads Debug WORK:FOO.
void TAPLDebugWin::UpdateTitle() {
    if (!controller->HasTask()) return;
    QString task_name = UnicodeOfHost(controller->WorkspaceName());
    if (StoppedFunctionName.empty())
        SetTitle(QString(DEBUG_IDLE_TITLE_FORMAT).arg(task_name));
    else
        SetTitle(QString(DEBUG_TITLE_FORMAT).arg(task_name, UnicodeOfApl(StoppedFunctionName)));
}

// The entries are kept in the APL code for parsing and shown in Unicode. Both lists must have the
// same rows, since LoadSelectedFrame uses the selected row as an index into stackEntries.
// Replacing the model's list resets the view and drops its current row, so the caller selects one
// afterwards.
void TAPLDebugWin::FillCallStack(const std::vector<std::string>& entries) {
    stackEntries = entries;
    QStringList shown;
    for (const std::string& entry : entries) shown << UnicodeOfApl(entry);
    CallStackModel->setStringList(shown);
}

// Rebuilds the window for a task that is ready. When the controller returns false, everything but
// the mouse cursor stays as it was.
void TAPLDebugWin::Refresh() {
    Contents->viewport()->setCursor(Qt::IBeamCursor);
    DebugRefresh shown;
    if (!controller->Refresh(shown)) return;
    ResumePending = false;
    setEnabled(true);
    FillCallStack(shown.entries);
    StoppedFunctionName.clear();
    // Drops the line chosen at the previous stop, which LoadSelectedFrame would otherwise pass on
    // when it works out the marker. The marker line it finds becomes the new resume line below.
    ResumeLine = -1;
    ErrorMsg->show();
    switch (shown.view) {
    case DEBUG_VIEW_DAMAGED:
        NothingToDebug(QString("\n") + SI_DAMAGED_TEXT, QStyle::SP_MessageBoxCritical, true, SI_DAMAGED_ENTRY);
        return;
    case DEBUG_VIEW_WORKSPACE_FULL:
        NothingToDebug(QString("\n") + WORKSPACE_FULL_TEXT, QStyle::SP_MessageBoxWarning, false, WORKSPACE_FULL_ENTRY);
        return;
    case DEBUG_VIEW_FINISHED:
        NothingToDebug(QString("\n") + EXECUTION_FINISHED_TEXT, QStyle::SP_MessageBoxInformation, true, NO_SI_ENTRY);
        return;
    case DEBUG_VIEW_STOPPED: break;
    }
    // NothingToDebug hides the margin and Running disables these widgets, so both are undone here
    // for a stopped function.
    LineNums->show();
    for (QWidget* w : {static_cast<QWidget*>(LineNums), static_cast<QWidget*>(CallStack),
                       static_cast<QWidget*>(Contents)})
        w->setEnabled(true);
    // Setting the index from code emits no clicked signal, so the frame has to be loaded
    // explicitly.
    CallStack->setCurrentIndex(CallStackModel->index(0));
    LoadSelectedFrame();
    // LoadSelectedFrame sets the name and marker line before it returns, although the function's
    // text arrives later; that makes them usable here.
    StoppedFunctionName = ShownFunctionName;
    ResumeLine = MarkerLine;
    LineSpinEdit->setRange(1, std::max(1, Contents->blockCount()));
    LineSpinEdit->setValue(std::max(1, ResumeLine));
    BtnQuit->setEnabled(true);
    BtnRun->setEnabled(true);
    BtnStop->setEnabled(false);
    UpdateTitle();
}

// Puts a text that is no function in the text control, unseen by the
// editor's change tracking, and forgets the loaded function.
void TAPLDebugWin::ShowNoText(const QString& text) {
    // The handler is moved out and back rather than copied, and it must be restored before any
    // later typing, or edits would go unnoticed.
    auto tracking = std::exchange(Contents->OnChange, nullptr);
    Contents->setPlainText(text);
    Contents->OnChange = std::move(tracking);
    Contents->setReadOnly(true);
    breakpoints.clear();
    // With no loaded name, the next ReadFunction call finds no match and the text is loaded
    // whatever its time stamp.
    loadedName.clear();
    loadedTime = loadedDate = 0;
    SetModified(false);
}

// Puts the window in its state without a function. The icon argument counts only when show_icon is
// true; otherwise the label is hidden.
void TAPLDebugWin::NothingToDebug(const QString& reason, QStyle::StandardPixmap icon, bool show_icon,
                                  const QString& entry) {
    ErrorMsg->setStyleSheet("color: blue");
    ErrorMsg->setText(reason);
    if (show_icon) SetIcon(icon);
    else DialogIcon->hide();
    // The placeholder goes into the model alone. Since stackEntries stays empty, row 0 is out of
    // range for LoadSelectedFrame and is never parsed as a function.
    FillCallStack({});
    CallStackModel->setStringList({entry});
    ShownFunctionName.clear();
    ShowNoText(NO_FUNCTION_TEXT);
    Contents->setEnabled(false);
    CallStack->setEnabled(false);
    LineNums->hide();
    LineNums->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(BtnRun), static_cast<QWidget*>(BtnStep),
                       static_cast<QWidget*>(BtnStepIn), static_cast<QWidget*>(BtnStepOut),
                       static_cast<QWidget*>(BtnQuit), static_cast<QWidget*>(BtnStop),
                       static_cast<QWidget*>(ResumeLabel), static_cast<QWidget*>(LineSpinEdit)})
        w->setEnabled(false);
    LineSpinEdit->setRange(0, 0);
    LineSpinEdit->setValue(0);
    StatusHdr->clear();
    StoppedFunctionName.clear();
    UpdateTitle();
    // Must precede the call below: a line of -1 makes the layer's rectangle empty, so the old
    // marker disappears.
    MarkerLine = -1;
    ShowCurrentLineMarker();
}

// Leaves the last text and call stack in view but disabled while the task runs. The stop button is
// the one control that becomes usable.
void TAPLDebugWin::Running() {
    Contents->viewport()->setCursor(Qt::WaitCursor);
    // Set for every run, including one started from elsewhere, so that no resume line is submitted
    // until the task stops.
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

// Stepping and the choice of a resume line belong to the top entry only. Disabling the spin box
// also turns off marker dragging, because the event filter tests it. The run button is left as
// Refresh set it.
void TAPLDebugWin::SetFrameControls(bool top) {
    QColor base = top ? colour(Prefs.values.syntax_background_color) : colour(LOWER_FRAME_COLOUR);
    set_base(Contents, base);
    set_base(LineNums, base, QPalette::Window);
    for (QWidget* w : {static_cast<QWidget*>(BtnStep), static_cast<QWidget*>(BtnStepIn),
                       static_cast<QWidget*>(BtnStepOut), static_cast<QWidget*>(LineSpinEdit),
                       static_cast<QWidget*>(ResumeLabel)})
        w->setEnabled(top);
    Contents->setReadOnly(!top);
}

// Sets the name, marker and controls at once from the selected row, then asks the controller for
// the text, which ShowFunction receives later. It needs stackEntries and the current row to be set
// first.
void TAPLDebugWin::LoadSelectedFrame() {
    MarkerLine = -1;
    QModelIndex current = CallStack->currentIndex();
    selectedEntry = current.isValid() && CallStackModel->rowCount() > 0 ? current.row() : -1;
    // Covers an empty list, no selection and a placeholder row that has no entry behind it.
    if (selectedEntry < 0 || selectedEntry >= int(stackEntries.size())) {
        selectedEntry = -1;
        ShownFunctionName.clear();
        ShowNoText({});
        SetFrameControls(false);
        return;
    }
    StackEntry entry = ParseStackEntry(stackEntries[size_t(selectedEntry)]);
    // Recorded before the request, because ShowFunction compares each answer with it.
    ShownFunctionName = entry.name;
    MarkerLine = DebugController::MarkerLine(entry.line, ResumeLine, selectedEntry);
    SetFrameControls(selectedEntry == 0);
    ShowCurrentLineMarker();
    // The modified mark survives only while the same function stays loaded, as when a recursive
    // function appears in two entries. For another function it would wrongly describe the text
    // about to arrive.
    SetModified(GetModified() && entry.name == loadedName);
    // The worker reads the function's time stamp, and its text only when
    // that differs from the loaded one's.
    QPointer<TAPLDebugWin> self(this);
    // By the time the answer comes the window may be closed or another entry selected. The
    // callback checks the guarded pointer for the first and hands on this copy of the name for the
    // second.
    std::string name = entry.name;
    controller->ReadFunction(name, name == loadedName, loadedTime, loadedDate,
                             [self, name](bool reload, const EditorLoad& load, int32_t time, int32_t date) {
                                 if (self) self->ShowFunction(name, reload, load, time, date);
                             });
}

void TAPLDebugWin::ShowFunction(const std::string& name, bool reload, const EditorLoad& load, int32_t time,
                                int32_t date) {
    // Drops a late answer for a function that is no longer the selected one.
    if (name != ShownFunctionName || !shell) return;
    if (reload) {
        // These belong to the text being replaced and must not mark lines of the new one.
        breakpoints.clear();
        if (load.kind != DEFINITION_KIND_FUNCTION || load.text.isEmpty() ||
            OpenObject(load, EDIT_FUNCTION, shell) != EDIT_OPENED) {
            ShownFunctionName.clear();
            ShowNoText({});
            SetFrameControls(false);
            return;
        }
        // The editor's opening names the window an editor of the object.
        WindowKind = KIND_DEBUGGER;
        SizeLineNumberMargin();
        UpdateTitle();
        // Recorded only after the text has opened, so that a failed load is not taken for a loaded
        // function next time.
        loadedName = name;
        loadedTime = time;
        loadedDate = date;
        Contents->setReadOnly(selectedEntry != 0);
    }
    if (selectedEntry == 0) {
        // Narrowing the range can change the box's value, and with the focus in the box that
        // signal would overwrite ResumeLine with the clamped number.
        QSignalBlocker quiet(LineSpinEdit);
        LineSpinEdit->setRange(1, std::max(1, Contents->blockCount()));
        if (ResumeLine > 0) LineSpinEdit->setValue(ResumeLine);
    }
    // Called again because only now does the block count belong to the new text, which decides
    // whether the marker line can be scrolled to.
    ShowCurrentLineMarker();
}

// Repaints the marker and, if its line is out of view, scrolls it to about the middle. During a
// drag it leaves the scrolling to DragMarkerTo, so the text does not jump under the pointer.
void TAPLDebugWin::ShowCurrentLineMarker() {
    MarkerLayer->setGeometry(LineNums->rect());
    MarkerLayer->update();
    int count = Contents->blockCount();
    if (MarkerLine <= 0 || MarkerLine >= count || DraggingMarker) return;
    int first = Contents->GetFirstVisibleLine(), last = Contents->GetLastVisibleLine();
    // The last visible line counts as out of view, since it may be cut off at the bottom.
    if (MarkerLine >= first && MarkerLine < last) return;
    int visible = std::max(1, last - first + 1);
    Contents->verticalScrollBar()->setValue(std::max(0, MarkerLine - visible / 2));
}

// Block numbers start at 0 with the function's header, so they match the function's line numbers.
// A position below the text gives the last block.
int TAPLDebugWin::MarginLineAt(int y) const {
    QTextCursor at = Contents->cursorForPosition(QPoint(1, y - Contents->viewport()->y()));
    return at.blockNumber();
}

// Moves the marker, and the resume line with it, to the line at `y` in the
// margin, scrolling by one line when `y` lies beyond the margin.
void TAPLDebugWin::DragMarkerTo(int y) {
    QScrollBar* bar = Contents->verticalScrollBar();
    if (y <= 0) bar->setValue(bar->value() - 1);
    else if (y >= LineNums->height()) bar->setValue(bar->value() + 1);
    int line = std::clamp(MarginLineAt(std::clamp(y, 0, LineNums->height() - 1)), 1,
                          std::max(1, Contents->blockCount() - 1));
    // Both are compared because either can differ from the line under the pointer; an unchanged
    // line needs no repaint.
    if (line != MarkerLine || line != ResumeLine) {
        ResumeLine = MarkerLine = line;
        ShowCurrentLineMarker();
        QSignalBlocker quiet(LineSpinEdit);
        LineSpinEdit->setValue(line);
    }
    // Each timer tick calls this method again, so the scrolling continues until the pointer
    // returns or the button is released.
    if (y <= 0 || y >= LineNums->height()) markerScrollTimer->start();
    else markerScrollTimer->stop();
}

// Handles the marker drag on the margin's behalf. Returning true keeps the event from the margin;
// false lets it handle the event as usual.
bool TAPLDebugWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LineNums && event->type() == QEvent::Resize) MarkerLayer->setGeometry(LineNums->rect());
    if (watched != LineNums) return TAPLEditWin::eventFilter(watched, event);
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse) return false;
    QPoint at = mouse->position().toPoint();
    // The box is enabled only for the top entry of a stopped task, which limits dragging to that
    // case. Two extra pixels on each side make the marker easier to hit.
    bool overMarker = LineSpinEdit->isEnabled() && MarkerLayer->MarkerRect().adjusted(-2, 0, 2, 0).contains(at);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press on the label itself is the margin's (a breakpoint).
        DraggingMarker = mouse->button() == Qt::LeftButton && overMarker;
        return DraggingMarker;
    case QEvent::MouseMove:
        LineNums->setCursor(DraggingMarker || overMarker ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (!DraggingMarker) return false;
        markerDragPoint = at;
        DragMarkerTo(at.y());
        return true;
    case QEvent::MouseButtonRelease:
        if (!DraggingMarker) return false;
        // Cleared before the marker is shown, because ShowCurrentLineMarker does not scroll while
        // a drag is on.
        DraggingMarker = false;
        markerScrollTimer->stop();
        ShowCurrentLineMarker();
        return true;
    default: return false;
    }
}

void TAPLDebugWin::LineSpinEditExit() {
    // Losing the focus ends editing, and that can happen because the box was disabled; without
    // this test the old number could bring back a line that Running has just cleared.
    if (!LineSpinEdit->isEnabled()) return;
    int line = LineSpinEdit->value();
    ResumeLine = MarkerLine = line;
    ShowCurrentLineMarker();
}

// The warning does not stop the fix: whatever the answer, the base class goes on. The callback
// receives a code, and the callers here take 0 as success.
void TAPLDebugWin::FixInWorkspace(std::function<void(int)> done) {
    if (shell)
        for (TAPLShellWindow* w = shell->firstWindow; w; w = w->nextWindow) {
            auto* editor = qobject_cast<TAPLEditWin*>(w);
            if (editor && editor != this && editor->WindowKind != KIND_DEBUGGER && editor->objectName == objectName) {
                Ask(ALREADY_EDITED_WARNING, QMessageBox::Ok);
                break;
            }
        }
    TAPLEditWin::FixInWorkspace(std::move(done));
}

// Decides whether a resume may go ahead. With unsaved edits the user can fix first, discard them
// or cancel; after Yes the task is resumed only from the fix's callback and only if the code is 0.
void TAPLDebugWin::Resume(int mode) {
    if (!controller->HasTask() || !shell->sessionWindow) return;
    ResumeDecision decision = controller->ResumeQuery(GetModified() && !ResumePending);
    if (decision == RESUME_REFUSED_DAMAGED) {
        QMessageBox::warning(this, WARNING_CAPTION, RESUME_DAMAGED_TEXT);
        return;
    }
    if (decision == RESUME_ASKS_TO_FIX) {
        int answer = Ask(QString(RESUME_EDIT_WARNING).arg(objectName),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) return;
        if (answer == QMessageBox::Yes) {
            QPointer<TAPLDebugWin> self(this);
            FixInWorkspace([self, mode](int code) {
                if (self && code == 0) self->ResumeNow(mode);
            });
            return;
        }
        // The edit is given up: the next refresh shows the function as it
        // runs.
        SetModified(false);
        loadedName.clear();
    }
    ResumeNow(mode);
}

// The tests are repeated here because a fix may have finished in between, and the task or session
// may have changed by then.
void TAPLDebugWin::ResumeNow(int mode) {
    if (ResumePending || !controller->HasTask() || !shell->sessionWindow) return;
    // Set before the line is submitted, so that a second click or key press sends nothing.
    // SetStopReason and Refresh clear it.
    ResumePending = true;
    shell->sessionWindow->SubmitLine(controller->ResumeLine(mode, ResumeLine));
}

// Unsaved edits are settled before the stack is cleared. A failed fix leaves the window open with
// the stack untouched; answering No discards the edits.
void TAPLDebugWin::Quit() {
    auto clear = [](QPointer<TAPLDebugWin> self) {
        if (!self) return;
        // Cleared first so that the close below finds no unsaved edits.
        self->SetModified(false);
        if (self->shell && self->shell->sessionWindow) self->shell->sessionWindow->SubmitLine(SI_CLEAR_LINE);
        self->close();
    };
    if (GetModified()) {
        int answer = Ask(QString(CLOSE_SAVE_QUESTION).arg(objectName),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) return;
        if (answer == QMessageBox::Yes) {
            QPointer<TAPLDebugWin> self(this);
            FixInWorkspace([self, clear](int code) {
                if (code == 0) clear(self);
            });
            return;
        }
    }
    clear(this);
}

// Only the top entry's text can be edited, so a refused change of entry goes back there, to the
// function that holds the edits.
void TAPLDebugWin::SelectTopEntry() {
    QSignalBlocker quiet(CallStack->selectionModel());
    CallStack->setCurrentIndex(CallStackModel->index(0));
}

// The list has already moved to the clicked row when this runs, so every refusal has to move the
// selection back. Without edits to settle the new frame loads directly; otherwise the controller
// chooses between offering a fix and offering only to abandon the changes.
void TAPLDebugWin::CallStackClick() {
    FrameChangeDecision decision = DebugController::FrameChangeQuery(GetModified(), InterpreterReady());
    if (decision == FRAME_LOADS) {
        LoadSelectedFrame();
        return;
    }
    if (decision == FRAME_ASKS_TO_FIX) {
        int answer = Ask(QString(FRAME_SAVE_QUESTION).arg(objectName),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) {
            SelectTopEntry();
            return;
        }
        if (answer == QMessageBox::Yes) {
            QPointer<TAPLDebugWin> self(this);
            FixInWorkspace([self](int code) {
                if (!self) return;
                // A failed fix keeps the edits in the window, so the selection returns to their
                // function instead of loading the other one.
                if (code != 0) self->SelectTopEntry();
                else self->LoadSelectedFrame();
            });
            return;
        }
    } else if (Ask(QString(FRAME_ABANDON_QUESTION).arg(objectName), QMessageBox::Ok | QMessageBox::Cancel) !=
               QMessageBox::Ok) {
        SelectTopEntry();
        return;
    }
    // Reached after No to saving or OK to abandoning.
    SetModified(false);
    // The abandoned edits go: the text is read again.
    loadedName.clear();
    LoadSelectedFrame();
}

void TAPLDebugWin::DebugMenuClick() {
    DebugInterruptItem->setEnabled(BtnStop->isEnabled());
    DebugResumeItem->setEnabled(BtnRun->isEnabled());
    DebugSIClearItem->setEnabled(BtnQuit->isEnabled());
    DebugStepOverItem->setEnabled(BtnStep->isEnabled());
    DebugStepInItem->setEnabled(BtnStepIn->isEnabled());
    DebugRunEndItem->setEnabled(BtnStepOut->isEnabled());
    // Breakpoints and watches depend on the interpreter being ready, not on the state of a button.
    bool idle = InterpreterReady();
    DebugBreakpoint->setEnabled(idle);
    DebugWatchItem->setEnabled(idle);
}

// Builds the dialog with empty icon and text labels, which are public for its user to fill. The
// answer is the code given to done, which exec returns.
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
    // Each button reports its own code through its own connection, since the box's accepted and
    // rejected signals could not tell three answers apart and an action button emits neither.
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
