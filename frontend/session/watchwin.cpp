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

#include <utility>

#include "frontend/app/preferences.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/sessionwin.h"

namespace kovawin {

namespace {

// Letters of a name in the APL character code, and the other characters a
// name may hold after its first.
constexpr uint8_t NAME_LETTERS_FIRST = 97, NAME_LETTERS_LAST = 122;
constexpr uint8_t NAME_UNDERBARRED_FIRST = 225, NAME_UNDERBARRED_LAST = 250;
constexpr uint8_t NAME_HIGH_MINUS = 64, NAME_UNDERSCORE = 70;

bool name_letter(uint8_t code) {
    return (code >= NAME_LETTERS_FIRST && code <= NAME_LETTERS_LAST) ||
           (code >= NAME_UNDERBARRED_FIRST && code <= NAME_UNDERBARRED_LAST);
}

bool blank(QChar c) { return c == u' ' || c == u'\t'; }

QString trimmed_blanks(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.mid(first, last - first);
}

}  // namespace

bool IsSingleName(const QString& expression) {
    qsizetype i = 0, n = expression.size();
    while (i < n && blank(expression[i])) ++i;
    if (i == n || !name_letter(AplOfChar(expression[i]))) return false;
    for (++i; i < n && !blank(expression[i]); ++i) {
        QChar c = expression[i];
        uint8_t code = AplOfChar(c);
        bool digit = c >= u'0' && c <= u'9';
        if (!name_letter(code) && !digit && code != NAME_HIGH_MINUS && code != NAME_UNDERSCORE) return false;
    }
    for (; i < n; ++i)
        if (!blank(expression[i])) return false;
    return true;
}

QString WatchTitle(const QString& expression) {
    if (expression.isEmpty()) return WATCH_TITLE_EMPTY;
    if (IsSingleName(expression)) return QString(WATCH_TITLE_NAME).arg(trimmed_blanks(expression));
    return WATCH_TITLE_EXPRESSION;
}

TAPLWatchWindow::TAPLWatchWindow(QWidget* owner) : TAPLShellText(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    WindowKind = KIND_WATCH;
    SetTitle(WATCH_TITLE_EMPTY);
    resize(396, 313);
    setMinimumHeight(150);
    const PreferenceRecord& p = Prefs.values;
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
    Modified->hide();
    row->addWidget(WatchingLabel);
    row->addWidget(Expression, 1);
    row->addWidget(Modified);
    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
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
    FileCloseItem = FileMenu->addAction("&Close");
    connect(save, &QAction::triggered, this, [this] {
        QString file =
            QFileDialog::getSaveFileName(this, {}, {}, TEXT_FILE_FILTER);
        if (file.isEmpty()) return;
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Text)) out.write(Contents->GetText().toUtf8());
    });
    connect(FileCloseItem, &QAction::triggered, this, &QWidget::close);
    menuBar()->insertMenu(EditMenu->menuAction(), FileMenu);

    connect(Expression, &QLineEdit::returnPressed, this, &TAPLWatchWindow::ExpressionExit);
    connect(Expression, &QLineEdit::editingFinished, this, [this] {
        if (Expression->isModified()) ExpressionExit();
    });
    resizeSettled = new QTimer(this);
    resizeSettled->setSingleShot(true);
    resizeSettled->setInterval(WATCH_RESIZE_SETTLE_MS);
    connect(resizeSettled, &QTimer::timeout, this, &TAPLWatchWindow::ReevaluateNow);
}

int TAPLWatchWindow::Open(const QString& expression) {
    if (!shell) return 12;
    atPrompt = shell->task && shell->task->IsAwaitingInput() &&
               !(shell->task->Status().state & TASK_BUSY_STATE_BITS);
    if (expression.isEmpty()) {
        show();
        watchShown = true;
    }
    shell->AddWindow(this);
    if (!expression.isEmpty()) {
        Expression->setText(expression);
        ExpressionExit();
    }
    return 0;
}

void TAPLWatchWindow::ExpressionExit() {
    Expression->setModified(false);
    if (watchClosing || !shell || !shell->task) return;
    QString text = trimmed_blanks(Expression->text());
    if (text.isEmpty()) {
        watchExpression.clear();
        Contents->SetText({});
        shownOutput.reset();
        collectedOutput.reset();
        SetTitle(WatchTitle({}));
        return;
    }
    SetTitle(WatchTitle(text));
    watchExpression = AplOfUnicode(text);
    if (!shell->firstWatch) shell->firstWatch = this;
    if (atPrompt && shell->task->IsAwaitingInput()) {
        collectedOutput.reset();
        shell->SetOutputWindow(this);
        shell->task->supply_input_line(watchExpression.c_str());
    }
}

void TAPLWatchWindow::ReevaluateNow() {
    if (watchClosing || !shell || !shell->task || !HasExpression()) return;
    if (!atPrompt || !shell->task->IsAwaitingInput()) {
        refitPending = true;
        return;
    }
    refitPending = false;
    refitting = true;
    collectedOutput.reset();
    shell->SetOutputWindow(this);
    shell->task->supply_input_line(watchExpression.c_str());
}

void TAPLWatchWindow::AppendOutput(const QString& text) {
    if (!collectedOutput) collectedOutput.emplace();
    *collectedOutput += text;
}

void TAPLWatchWindow::ShellMessage(int code, intptr_t argument1, intptr_t argument2) {
    switch (code) {
    case SM_BUSY:
        atPrompt = false;
        Contents->setEnabled(false);
        Expression->setEnabled(false);
        break;
    case SM_READY: {
        if (!shell || !shell->task) break;
        if (shell->task->Status().state & TASK_BUSY_STATE_BITS) {
            Contents->setEnabled(false);
            Expression->setEnabled(false);
            break;
        }
        ShowCollectedOutput();
        Contents->setEnabled(true);
        Expression->setEnabled(true);
        atPrompt = true;
        // A held refit runs once every window has been told of the prompt.
        if (refitPending) QMetaObject::invokeMethod(this, &TAPLWatchWindow::ReevaluateNow, Qt::QueuedConnection);
        break;
    }
    default: TAPLShellText::ShellMessage(code, argument1, argument2);
    }
}

void TAPLWatchWindow::ShowCollectedOutput() {
    bool refit = std::exchange(refitting, false);
    if (!collectedOutput) {
        Contents->SetText({});
        return;
    }
    QString text = *collectedOutput;
    collectedOutput.reset();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (text.endsWith(QString::fromLatin1(WATCH_PROMPT_TAIL))) text.chop(qsizetype(std::strlen(WATCH_PROMPT_TAIL)));
    bool changed = !shownOutput || *shownOutput != text;
    if (!refit) Modified->setVisible(changed && shownOutput.has_value());
    if (changed) {
        bool was = Contents->SetRedraw(false);
        Contents->SetText(text);
        Contents->SetSel(0, 0);
        Contents->SetRedraw(was);
        shownOutput = text;
    }
    if (!watchShown) {
        // The placing and first showing size the window to the value just
        // shown; only later resizes ask for it again.
        if (Prefs.values.watch_win_default_shrink) ShrinkToText();
        RestorePosition((QString(WATCH_POSITION_PREFIX) + Expression->text()).toUtf8().constData());
        show();
        watchShown = true;
    }
}

void TAPLWatchWindow::closeEvent(QCloseEvent* event) {
    watchClosing = true;
    if (shell && !Expression->text().isEmpty())
        SavePosition((QString(WATCH_POSITION_PREFIX) + Expression->text()).toUtf8().constData());
    watchExpression.clear();
    shownOutput.reset();
    collectedOutput.reset();
    TAPLShellText::closeEvent(event);
}

void TAPLWatchWindow::resizeEvent(QResizeEvent* event) {
    TAPLShellText::resizeEvent(event);
    if (watchShown) resizeSettled->start();
}

void TAPLWatchWindow::changeEvent(QEvent* event) {
    TAPLShellText::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && Expression->isModified()) ExpressionExit();
}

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
