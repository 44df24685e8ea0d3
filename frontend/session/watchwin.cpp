// The watch window: its expression, the output it gathers and shows.
#include "frontend/session/watchwin.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QVBoxLayout>

#include <algorithm>

#include "frontend/app/preferences.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/sessionwin.h"

namespace kovawin {

// Builds the window hidden and without a shell; the opener sets the shell and then calls Open.
// Closing deletes the window, so a pointer kept elsewhere is stale after that.
TAPLWatchWindow::TAPLWatchWindow(QWidget* owner) : TAPLShellText(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    WindowKind = KIND_WATCH;
    SetTitle(WATCH_TITLE_EMPTY);
    resize(396, 313);
    setMinimumHeight(150);
    const PreferenceRecord& p = Prefs.values;
    // A width of zero or less means no default frame is used, and the size set above stays.
    if (p.watch_win_default_w > 0)
        SetFrameGeometry(FrameGeometryFor(
            {p.watch_win_default_x, p.watch_win_default_y, p.watch_win_default_w, p.watch_win_default_h}));

    auto* top = new QWidget(this);
    auto* row = new QHBoxLayout;
    WatchingLabel = new QLabel("Watching:", top);
    Expression = new QLineEdit(top);
    Expression->setFont(TextWindowFont());
    WatchingLabel->setBuddy(Expression);
    Modified = new QLabel("Modified", top);
    QFont bold = Modified->font();
    bold.setBold(true);
    Modified->setFont(bold);
    Modified->setStyleSheet("color: blue");
    // Its room is kept while it is hidden: shown, it fits whatever the
    // window's width.
    QSizePolicy keep = Modified->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    Modified->setSizePolicy(keep);
    Modified->hide();
    row->addWidget(WatchingLabel);
    row->addWidget(Expression, 1);
    row->addWidget(Modified);
    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    // QMainWindow deletes a central widget that gets replaced, so the present one is taken out
    // first, before Contents moves into the new column.
    takeCentralWidget();
    column->addWidget(Contents, 1);
    setCentralWidget(top);
    Contents->setReadOnly(true);
    QPalette palette = Contents->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    Contents->setPalette(palette);
    Contents->SetText({});
    Contents->viewport()->setCursor(Qt::ArrowCursor);

    FileMenu = new QMenu("&File", this);
    QAction* save = FileMenu->addAction("&Save as Text File...");
    FileMenu->addSeparator();
    FilePrintwindowItem = FileMenu->addAction("&Print Window...", QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(FilePrintwindowItem, &QAction::triggered, this, &TAPLShellText::PrintWindowContents);
    FileMenu->addSeparator();
    FileCloseItem = FileMenu->addAction("&Close", QKeySequence(Qt::CTRL | Qt::Key_W));
    // Ctrl+W is the File menu's here.
    WindowCloseItem->setShortcut({});
    connect(save, &QAction::triggered, this, &TAPLWatchWindow::SaveAsTextFile);
    connect(FileCloseItem, &QAction::triggered, this, &QWidget::close);
    menuBar()->insertMenu(EditMenu->menuAction(), FileMenu);

    // Enter submits even unchanged text, which evaluates it again. QLineEdit then emits
    // editingFinished as well, but ExpressionExit has cleared the modified flag by that time, so
    // one Enter submits once.
    connect(Expression, &QLineEdit::returnPressed, this, &TAPLWatchWindow::ExpressionExit);
    connect(Expression, &QLineEdit::editingFinished, this, [this] {
        if (Expression->isModified()) ExpressionExit();
    });
    // The shell is fetched through a function at each use because it is still unset while the
    // constructor runs.
    controller = new WatchController(
        this, [this] { return shell; }, [this] { return PrintWidth(); }, this);
    resizeSettled = new QTimer(this);
    resizeSettled->setSingleShot(true);
    resizeSettled->setInterval(WATCH_RESIZE_SETTLE_MS);
    connect(resizeSettled, &QTimer::timeout, controller, &WatchController::Reevaluate);
}

void TAPLWatchWindow::SaveAsTextFile() {
    QString file = QFileDialog::getSaveFileName(this, {}, {}, TEXT_FILE_FILTER);
    if (file.isEmpty()) return;
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Text)) out.write(Contents->GetText().toUtf8());
}

// Whole characters that fit, less one, then held within the print width limits. A viewport of 400
// pixels with an 8 pixel m gives 50 - 1 = 49 before the limits apply.
int TAPLWatchWindow::PrintWidth() const {
    int width = Contents->viewport()->width() / Contents->fontMetrics().horizontalAdvance(u'm') - 1;
    return std::clamp(width, PRINT_WIDTH_MIN, PRINT_WIDTH_MAX);
}

// Without an expression the window shows at once, and the controller is told so and will not ask
// for a first showing. With one it stays hidden until ShowReady gets its first value. The window
// joins the shell's list before the expression is submitted, and ExpressionExit is called directly
// because setText leaves the field unmodified.
int TAPLWatchWindow::Open(const QString& expression) {
    if (!shell) return 12;
    controller->Opened(expression.isEmpty());
    if (expression.isEmpty()) show();
    shell->AddWindow(this);
    if (!expression.isEmpty()) {
        Expression->setText(expression);
        ExpressionExit();
    }
    return 0;
}

// The flag is cleared first, so a later loss of focus or activation does not submit the same text
// again. The old value stays in Contents until the next prompt, unless the expression became
// empty.
void TAPLWatchWindow::ExpressionExit() {
    Expression->setModified(false);
    WatchExpressionChange change = controller->ExpressionLeft(Expression->text());
    if (change.ignored) return;
    if (change.cleared) Contents->SetText({});
    SetTitle(change.title);
}

void TAPLWatchWindow::ShellMessage(int code, intptr_t argument1, intptr_t argument2) {
    switch (code) {
    case SM_BUSY:
        // The controller hears of it before the field is disabled: if losing focus then submits a
        // pending edit, the text is stored but no line goes to the busy task.
        controller->Busy();
        Contents->setEnabled(false);
        Expression->setEnabled(false);
        break;
    case SM_READY: ShowReady(controller->Ready()); break;
    default: TAPLShellText::ShellMessage(code, argument1, argument2);
    }
}

// An absent mark or text leaves what is on screen alone. If the task turns out to be busy still,
// both are absent and enabled is false, so the fields simply stay disabled.
void TAPLWatchWindow::ShowReady(const WatchShow& ready) {
    if (ready.ignored) return;
    if (ready.modified) Modified->setVisible(*ready.modified);
    if (ready.text) {
        // Redrawing is held while the text and caret change, then put back to the state found
        // here.
        bool was = Contents->SetRedraw(false);
        Contents->SetText(*ready.text);
        Contents->SetSel(0, 0);
        Contents->SetRedraw(was);
    }
    if (ready.firstShow) {
        // Shrinking needs the new text, which is in Contents by now. Size and position are settled
        // before show, so the window does not jump in view. The position's key is the prefix and
        // the field's text, such as "Watch:abc" for abc.
        if (ready.shrink) ShrinkToText();
        RestorePosition((QString(WATCH_POSITION_PREFIX) + Expression->text()).toUtf8().constData());
        show();
    }
    Contents->setEnabled(ready.enabled);
    Expression->setEnabled(ready.enabled);
}

void TAPLWatchWindow::closeEvent(QCloseEvent* event) {
    // From here the controller ignores submitted expressions and refits, so events that arrive
    // during closing start no evaluation. The position is saved under the key ShowReady restores
    // from.
    controller->Closing();
    if (shell && !Expression->text().isEmpty())
        SavePosition((QString(WATCH_POSITION_PREFIX) + Expression->text()).toUtf8().constData());
    TAPLShellText::closeEvent(event);
}

void TAPLWatchWindow::resizeEvent(QResizeEvent* event) {
    TAPLShellText::resizeEvent(event);
    // Each resize restarts the timer, so a drag asks for one refit, 300 ms after its last step.
    // Resizes before the first showing are skipped.
    if (isVisible()) resizeSettled->start();
}

void TAPLWatchWindow::changeEvent(QEvent* event) {
    TAPLShellText::changeEvent(event);
    // QLineEdit does not emit editingFinished when the whole window loses activation, so a pending
    // edit is submitted here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && Expression->isModified()) ExpressionExit();
}

// The session window becomes the Qt parent and deletes the watch window along with itself.
TAPLWatchWindow* OpenWatchWindow(APLShell* shell, const QString& expression) {
    if (!shell || !shell->sessionWindow) return nullptr;
    auto* window = new TAPLWatchWindow(shell->sessionWindow);
    window->shell = shell;
    if (window->Open(expression) != 0) {
        window->shell = nullptr;
        delete window;
        return nullptr;
    }
    return window;
}

TAPLWatchWindow* WatchName(APLShell* shell, const QString& name) {
    if (!shell || name.isEmpty()) return nullptr;
    std::string expression = AplOfUnicode(name);
    // The comparison uses the stored expression in APL codes, not text still being edited in a
    // field. The cast relies on KIND_WATCH being set by watch windows alone.
    for (TAPLShellWindow* w = shell->FirstWindow(KIND_WATCH); w; w = shell->NextWindow(KIND_WATCH)) {
        auto* watch = static_cast<TAPLWatchWindow*>(w);
        if (watch->GetExpression() == expression) {
            ActivateForm(watch);
            return watch;
        }
    }
    return OpenWatchWindow(shell, name);
}

}  // namespace kovawin
