// The watch window's decisions and its calls to the task.
#include "frontend/session/watch_controller.h"

#include <QMetaObject>

#include <cstring>
#include <utility>

#include "frontend/app/preferences.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/task.h"
#include "frontend/session/aplshell.h"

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

}  // namespace

QString TrimmedBlanks(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.mid(first, last - first);
}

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
    if (IsSingleName(expression)) return QString(WATCH_TITLE_NAME).arg(TrimmedBlanks(expression));
    return WATCH_TITLE_EXPRESSION;
}

WatchController::WatchController(TAPLWatchWindow* window, std::function<APLShell*()> shell,
                                 std::function<int()> printWidth, QObject* parent)
    : QObject(parent), window(window), shell(std::move(shell)), printWidth(std::move(printWidth)) {}

APLShell* WatchController::ShellWithTask() const {
    APLShell* s = shell();
    return s && s->task ? s : nullptr;
}

void WatchController::Opened(bool shownAtOnce) {
    APLShell* s = ShellWithTask();
    atPrompt = s && s->task->IsAwaitingInput() && !(s->task->Status().state & TASK_BUSY_STATE_BITS);
    if (shownAtOnce) shown = true;
}

// The expression goes to the task as its line, the window the target of
// its output.
void WatchController::Evaluate(APLShell* s) {
    collectedOutput.reset();
    s->SetOutputWindow(window);
    s->task->supply_watch_line(expression.c_str(), printWidth());
}

WatchExpressionChange WatchController::ExpressionLeft(const QString& fieldText) {
    WatchExpressionChange change;
    APLShell* s = ShellWithTask();
    if (closing || !s) {
        change.ignored = true;
        return change;
    }
    QString text = TrimmedBlanks(fieldText);
    change.title = WatchTitle(text);
    if (text.isEmpty()) {
        expression.clear();
        shownOutput.reset();
        collectedOutput.reset();
        change.cleared = true;
        return change;
    }
    expression = AplOfUnicode(text);
    if (!s->firstWatch) s->firstWatch = window;
    if (atPrompt && s->task->IsAwaitingInput()) Evaluate(s);
    return change;
}

void WatchController::Reevaluate() {
    APLShell* s = ShellWithTask();
    if (closing || !s || !HasExpression()) return;
    if (!atPrompt || !s->task->IsAwaitingInput()) {
        refitPending = true;
        return;
    }
    refitPending = false;
    refitting = true;
    Evaluate(s);
}

void WatchController::AppendOutput(const QString& text) {
    if (!collectedOutput) collectedOutput.emplace();
    *collectedOutput += text;
}

void WatchController::Busy() { atPrompt = false; }

WatchShow WatchController::Ready() {
    WatchShow show;
    APLShell* s = ShellWithTask();
    show.ignored = !s;
    if (!s) return show;
    if (s->task->Status().state & TASK_BUSY_STATE_BITS) return show;
    ShowCollectedOutput(show);
    show.enabled = true;
    atPrompt = true;
    // A held refit runs once every window has been told of the prompt.
    if (refitPending) QMetaObject::invokeMethod(this, &WatchController::Reevaluate, Qt::QueuedConnection);
    return show;
}

// The gathered output without the prompt that ends it; "Modified" when it
// differs from a value shown before, unless it is a refit's.
void WatchController::ShowCollectedOutput(WatchShow& show) {
    bool refit = std::exchange(refitting, false);
    if (!collectedOutput) {
        show.text = QString();
        return;
    }
    QString text = *std::exchange(collectedOutput, std::nullopt);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (text.endsWith(QString::fromLatin1(WATCH_PROMPT_TAIL))) text.chop(qsizetype(std::strlen(WATCH_PROMPT_TAIL)));
    bool changed = !shownOutput || *shownOutput != text;
    if (!refit) show.modified = changed && shownOutput.has_value();
    if (changed) {
        show.text = text;
        shownOutput = text;
    }
    if (!shown) {
        // The placing and first showing size the window to the value just
        // shown; only later resizes ask for it again.
        show.firstShow = true;
        show.shrink = Prefs.values.watch_win_default_shrink;
        shown = true;
    }
}

void WatchController::Closing() {
    closing = true;
    expression.clear();
    shownOutput.reset();
    collectedOutput.reset();
}

}  // namespace kovawin
