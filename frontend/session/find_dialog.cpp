// The find and replace dialog, the search, and the text windows' find
// commands.
#include "frontend/session/find_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "frontend/app/main_form.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/mrichedit.h"

namespace kovawin {

namespace {

// Searches and replaces in the text windows, by plain text or by regular expression, driven by one
// shared dialog. A window's command makes itself the dialog's target; FindNext and ReplaceNext
// then read the options from the dialog, let SearchText find a position and show the match as the
// selection. Compile must come before a regular-expression search: it leaves the compiled pattern
// in the dialog, and a null pattern means a plain search. The position and length of the last
// regular-expression match are kept there too, so that ReplaceNext can tell whether the selection
// is still that match.
constexpr char16_t QUAD = u'⎕';

QChar ascii_upper(QChar c) { return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c; }
QChar ascii_lower(QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c; }

bool same_char(QChar t, QChar s, bool caseSensitive) {
    // Case is ignored for ASCII letters only: `a` finds `A`, but `é` does not find `É`. A text
    // character of 128 or above must be equal.
    if (caseSensitive || t.unicode() >= 128) return t == s;
    return t == ascii_upper(s) || t == ascii_lower(s);
}

bool matches_at(const QString& text, int p, const QString& find, bool caseSensitive) {
    int m = static_cast<int>(find.size());
    // A match must fit before the end of the text; it never continues at the start, even when the
    // search wraps.
    if (p + m > text.size()) return false;
    for (int k = 0; k < m; ++k)
        if (!same_char(text[p + k], find[k], caseSensitive)) return false;
    return true;
}

bool whole_word_at(const QString& text, int p, int m) {
    int n = static_cast<int>(text.size());
    // A side is a word boundary unless name characters stand on both sides of it. Finding AB in
    // ABC fails here, because B and C are both name characters, while + in A+B passes.
    bool after = p + m >= n || !IsNameChar(text[p + m]) || !IsNameChar(text[p + m - 1]);
    // A leading ⎕ is treated like a name character here, so ⎕IO is not a whole word in A⎕IO.
    bool before = p == 0 || !IsNameChar(text[p - 1]) || (!IsNameChar(text[p]) && text[p] != QUAD);
    return after && before;
}

// Regular-expression search over the subject's first `limit` bytes: the
// first match at or after `from`, or with `last` the last one.
int regex_find(textforms::RegexRecord& regex, const std::string& subject, int limit, int from, bool last,
               int& length, QString* error) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(subject.data());
    int found = -1;
    uint64_t offset = uint64_t(from);
    for (;;) {
        textforms::RegexMatch match;
        textforms::FormStatus status;
        // A false result has two meanings, told apart by the status: an error gives -2, a plain
        // lack of matches ends the loop with what was found so far.
        if (!regex.exec(bytes, uint64_t(limit), offset, false, match, status)) {
            if (!status.ok()) {
                if (error) *error = QString::fromStdString(status.message);
                return -2;
            }
            break;
        }
        found = int(match.start);
        length = int(match.length);
        if (!last) break;
        // One past the start of the match, not past its end, so overlapping matches are seen and
        // an empty match still moves on. With matches at 2 and 5, the second round starts at 3,
        // finds 5, and the round from 6 finds nothing, so 5 is returned.
        offset = match.start + 1;
        if (offset > uint64_t(limit)) break;
    }
    return found;
}

}  // namespace

// The character is converted to its APL code first, and the tests rely on the order of those
// codes. Digits, underscore and high minus count as well, so A is not a whole word in A1.
bool IsNameChar(QChar c) {
    uint8_t code = AplOfChar(c);
    return (code >= APL_LETTER_A && code <= APL_DELTA) || (code >= APL_SMALL_A && code <= APL_DELTA_UNDERBAR) ||
           (code >= APL_DIGIT_ZERO && code <= APL_DIGIT_ZERO + 9) || code == APL_UNDERSCORE ||
           code == APL_HIGH_MINUS;
}

std::string RegexSubject(const QString& text) {
    // Exactly one byte is made for each QString character, so the offsets of a match are also
    // positions in the text. SearchText and ExpandTemplate depend on this.
    std::string bytes(static_cast<size_t>(text.size()), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        // The newline bypasses the character tables, because the pattern is compiled with LF as
        // its line end.
        bytes[size_t(i)] = c == u'\n' ? '\n' : char(AplToAnsi(AplOfChar(c)));
    }
    return bytes;
}

// Returns the position of the match, -1 for none and -2 when the regular expression fails.
// matchLength has a meaning only when the result is not negative. The whole-word option applies to
// the plain search.
int SearchText(const QString& text, const QString& find, int start, bool up, bool caseSensitive, bool wholeWord,
               bool wrap, textforms::RegexRecord* regex, int& matchLength, QString* error) {
    int n = static_cast<int>(text.size());
    if ((find.isEmpty() && !regex) || n == 0) return -1;
    // A start at or past the end becomes 0 when wrapping, in either direction; without wrapping
    // nothing is found.
    if (start >= n) {
        if (!wrap) return -1;
        start = 0;
    }
    start = std::max(start, 0);
    if (regex) {
        std::string subject = RegexSubject(text);
        int r;
        if (!up) {
            r = regex_find(*regex, subject, n, start, false, matchLength, error);
            // The wrapped pass is given only the bytes before `start`: with 10 characters and
            // start 6, it looks at 6 to 9 and then at 0 to 5. It runs only after -1, so an error
            // is not tried again.
            if (r == -1 && wrap && start != 0) r = regex_find(*regex, subject, start, 0, false, matchLength, error);
        } else {
            // The expression is always run forwards; searching up means taking the last match
            // among the bytes before `start`, and when wrapping the last one from `start` on.
            r = regex_find(*regex, subject, start, 0, true, matchLength, error);
            if (r == -1 && wrap) r = regex_find(*regex, subject, n, start, true, matchLength, error);
        }
        return r;
    }
    int m = static_cast<int>(find.size());
    int p = start;
    // The test comes last because p equals `start` at the beginning as well. With 5 characters and
    // start 3, a wrapping search down visits 3, 4, 0, 1, 2, and one up visits 3, 2, 1, 0, 4.
    do {
        if (matches_at(text, p, find, caseSensitive) && (!wholeWord || whole_word_at(text, p, m))) {
            matchLength = m;
            return p;
        }
        p += up ? -1 : 1;
        if (p >= n) {
            if (!wrap) return -1;
            p = 0;
        } else if (p < 0) {
            if (!wrap) return -1;
            p = n - 1;
        }
    } while (p != start);
    return -1;
}

// Builds the replacement for the regex's match: \0 to \9 insert that substring, and a backslash
// before another character inserts the character itself. With groups ab and cd, the template \2-\1
// gives cd-ab. `text` must be the text that was searched, since the substrings are offsets into
// it.
bool ExpandTemplate(const QString& templ, const QString& text, const textforms::RegexRecord& regex, QString& out) {
    out.clear();
    for (qsizetype i = 0; i < templ.size(); ++i) {
        QChar c = templ[i];
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (c == u'\\' && i + 1 < templ.size()) {
            QChar next = templ[++i];
            if (next >= u'0' && next <= u'9') {
                uint64_t s = 0, e = 0;
                // A group that took no part in the match adds nothing.
                if (regex.substring(unsigned(next.unicode() - u'0'), s, e)) out += text.mid(qsizetype(s), qsizetype(e - s));
            } else {
                out += next;
            }
        } else {
            out += c;
        }
        // On false, `out` holds an unfinished text that the callers must not insert.
        if (out.size() > REPLACE_TEMPLATE_LIMIT) return false;
    }
    return true;
}

// The dialog.

TAPLFindDialog::TAPLFindDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Find");
    Label1 = new QLabel("Find:", this);
    EditFind = new QLineEdit(this);
    LabelReplace = new QLabel("Replace by:", this);
    EditReplace = new QLineEdit(this);
    if (MainForm) {
        EditFind->setFont(MainForm->GetDialogFont());
        EditReplace->setFont(MainForm->GetDialogFont());
    }
    CheckBoxWholeWord = new QCheckBox("Match &whole words only ", this);
    CheckBoxCaseSensitive = new QCheckBox("&Case-sensitive search", this);
    CheckBoxRegex = new QCheckBox("Regular Expression search", this);
    GroupBox1 = new QGroupBox("Direction ", this);
    // The group box is the parent of its radio buttons, and Qt makes buttons of one parent exclude
    // each other; this keeps the direction and the wrap choice independent.
    RadioButtonDown = new QRadioButton("Down", GroupBox1);
    RadioButtonUp = new QRadioButton("Up", GroupBox1);
    RadioButtonDown->setChecked(true);
    auto* directions = new QVBoxLayout(GroupBox1);
    directions->addWidget(RadioButtonDown);
    directions->addWidget(RadioButtonUp);
    GroupBoxWrap = new QGroupBox(FIND_AT_END, this);
    RadioButtonWrap = new QRadioButton("Wrap", GroupBoxWrap);
    RadioButtonStop = new QRadioButton("Stop", GroupBoxWrap);
    RadioButtonWrap->setChecked(true);
    auto* ends = new QVBoxLayout(GroupBoxWrap);
    ends->addWidget(RadioButtonWrap);
    ends->addWidget(RadioButtonStop);
    StaticStatus = new QLabel(this);
    OKBtn = new QPushButton("&Find", this);
    OKBtn->setDefault(true);
    ReplaceBtn = new QPushButton("&Replace && find", this);
    ReplaceAllBtn = new QPushButton("Replace &All", this);
    CancelBtn = new QPushButton("Cancel", this);

    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(EditFind, 0, 1);
    fields->addWidget(LabelReplace, 1, 0);
    fields->addWidget(EditReplace, 1, 1);
    auto* checks = new QVBoxLayout;
    checks->addWidget(CheckBoxWholeWord);
    checks->addWidget(CheckBoxCaseSensitive);
    checks->addWidget(CheckBoxRegex);
    checks->addStretch();
    auto* options = new QHBoxLayout;
    options->addLayout(checks);
    options->addWidget(GroupBox1);
    options->addWidget(GroupBoxWrap);
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(options);
    left->addWidget(StaticStatus);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {OKBtn, ReplaceBtn, ReplaceAllBtn, CancelBtn}) buttons->addWidget(b);
    buttons->addStretch();
    auto* all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addLayout(buttons);
    SetStatus(FIND_DID_NOT_WRAP, false);

    // The target is looked up at each click, so the buttons follow SetTarget and do nothing when
    // there is no target.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (FindTarget* t = Finder()) t->FindNext();
    });
    connect(ReplaceBtn, &QPushButton::clicked, this, [this] {
        if (FindTarget* t = Finder()) t->ReplaceNext();
    });
    connect(ReplaceAllBtn, &QPushButton::clicked, this, [this] {
        if (FindTarget* t = Finder()) t->ReplaceAll();
    });
    // Cancel only hides the dialog, so its texts and options are there the next time.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::hide);
    // `clicked` comes from the user's action and not from setChecked, so code that sets the
    // direction must change this title itself.
    connect(RadioButtonDown, &QRadioButton::clicked, this, [this] { GroupBoxWrap->setTitle(FIND_AT_END); });
    connect(RadioButtonUp, &QRadioButton::clicked, this, [this] { GroupBoxWrap->setTitle(FIND_AT_START); });
    connect(EditFind, &QLineEdit::textChanged, this, &TAPLFindDialog::EditFindChange);
    connect(EditReplace, &QLineEdit::textChanged, this, &TAPLFindDialog::EditFindChange);
    FormActivate();
}

void TAPLFindDialog::SetTarget(FindTarget* window) {
    // For the same window the remembered match is kept, so that a replacement can follow the find
    // that selected it.
    if (Finder() == window) return;
    finder = window;
    target = window ? window->FindWindow() : nullptr;
    // The position belongs to the former window's text and would mean nothing in the new one.
    lastMatchStart = -1;
    FormActivate();
}

void TAPLFindDialog::SetStatus(const QString& text, bool enabled) {
    StaticStatus->setText(text);
    StaticStatus->setEnabled(enabled);
}

// Returns true also when regular expressions are off, with `compiled` left null; false means the
// user has already been shown the error. The old pattern and match are dropped in either case.
bool TAPLFindDialog::Compile() {
    compiled.reset();
    lastMatchStart = -1;
    if (!CheckBoxRegex->isChecked()) return true;
    unsigned options = textforms::REGEX_MULTILINE | textforms::REGEX_NEWLINE_LF;
    if (!CheckBoxCaseSensitive->isChecked()) options |= textforms::REGEX_CASELESS;
    textforms::FormStatus status;
    // The pattern goes through the same conversion as the text, so both are compared in the same
    // bytes.
    compiled = textforms::RegexRecord::compile(RegexSubject(EditFind->text()), options, status);
    if (compiled) return true;
    QMessageBox::critical(target ? target.data() : this, ERROR_BOX_TITLE,
                          QString::fromStdString(status.message));
    return false;
}

void TAPLFindDialog::FormActivate() {
    FindTarget* t = Finder();
    // No target counts as read-only, which is what allows `t` to be used below without another
    // test.
    bool readOnly = !t || t->TextControl()->isReadOnly();
    bool hasText = !EditFind->text().isEmpty();
    OKBtn->setEnabled(hasText && t);
    ReplaceAllBtn->setEnabled(hasText && !readOnly);
    ReplaceBtn->setEnabled(false);
    if (hasText && !readOnly) {
        Qt::CaseSensitivity cs = CheckBoxCaseSensitive->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
        ReplaceBtn->setEnabled(t->TextControl()->GetSelText().compare(EditFind->text(), cs) == 0);
    }
    EditReplace->setEnabled(!readOnly);
    LabelReplace->setEnabled(!readOnly);
}

void TAPLFindDialog::EditFindChange() {
    SetStatus(FIND_DID_NOT_WRAP, false);
    // Besides following the new text, this enables again the replace buttons that a failed search
    // turned off.
    FormActivate();
}

void TAPLFindDialog::changeEvent(QEvent* event) {
    // The selection may have changed while another window was active, and the replace button
    // depends on it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QDialog::changeEvent(event);
}

TAPLFindDialog* FindDialog() {
    // The QPointer becomes null if the dialog is destroyed with its owner, and the next call then
    // makes a new one.
    static QPointer<TAPLFindDialog> dialog;
    if (!dialog) dialog = new TAPLFindDialog(MainForm);
    return dialog;
}

// The find commands of the windows.

namespace {

void show_match(TAPLFindDialog* d, MRichEdit* text, int r, int length, int start, bool up) {
    text->setFocus();
    text->SetSel(r, length);
    // This must follow Compile, which resets it. After a plain search it stays -1, as ReplaceNext
    // then compares the selected text instead.
    d->lastMatchStart = d->compiled ? r : -1;
    d->lastMatchLength = length;
    // For a search down from 10, a match at 12 lies ahead, while one at 3 can only have been
    // reached by wrapping.
    bool inDirection = up ? r < start : r >= start;
    d->SetStatus(inDirection ? FIND_DID_NOT_WRAP : FIND_WRAPPED, !inDirection);
}

}  // namespace

void FindTarget::EditFindItemClick() {
    TAPLFindDialog* d = FindDialog();
    d->SetTarget(this);
    d->show();
    d->raise();
    d->activateWindow();
    d->EditFind->setFocus();
    d->EditFind->selectAll();
}

void FindTarget::EditFindNextItemClick() {
    FindDialog()->SetTarget(this);
    FindNext();
}

void FindTarget::EditFindSelectionItemClick() {
    TAPLFindDialog* d = FindDialog();
    d->SetTarget(this);
    MRichEdit* text = TextControl();
    if (text->SelLength() == 0) return;
    d->RadioButtonDown->setChecked(true);
    // Needed because setChecked does not emit `clicked`, which otherwise changes the title.
    d->GroupBoxWrap->setTitle(FIND_AT_END);
    d->EditFind->setText(text->GetSelText());
    FindNext();
}

void FindTarget::EditReplaceItemClick() {
    FindDialog()->SetTarget(this);
    ReplaceNext();
}

void FindTarget::FindNext() {
    TAPLFindDialog* d = FindDialog();
    MRichEdit* text = TextControl();
    bool up = d->RadioButtonUp->isChecked();
    bool wrap = d->RadioButtonWrap->isChecked();
    // Starting outside the selection keeps the current match from being found again: with 3
    // characters selected at 4, the search goes down from 7 or up from 3.
    int start = up ? std::max(text->SelStart() - 1, 0) : text->SelStart() + text->SelLength();
    // SearchText would do the same, but show_match compares with this value: with 0, a match found
    // from the end of the text is not reported as wrapped.
    if (!up && start >= text->TextLength() && wrap) start = 0;
    if (!d->Compile()) return;
    int length = 0;
    int r = SearchText(text->GetText(), d->EditFind->text(), start, up, d->CheckBoxCaseSensitive->isChecked(),
                       d->CheckBoxWholeWord->isChecked(), wrap, d->compiled.get(), length);
    // A failing expression ends here as well, and shows as not found.
    if (r < 0) {
        d->SetStatus(FIND_NOT_FOUND, true);
        return;
    }
    show_match(d, text, r, length, start, up);
}

// Replaces the selection only if it is a match, then looks for the next one in any case; the first
// use may therefore merely find.
void FindTarget::ReplaceNext() {
    TAPLFindDialog* d = FindDialog();
    MRichEdit* text = TextControl();
    if (text->isReadOnly()) return;
    bool up = d->RadioButtonUp->isChecked();
    bool wrap = d->RadioButtonWrap->isChecked();
    bool caseSensitive = d->CheckBoxCaseSensitive->isChecked();
    int p = text->SelStart();
    int inserted = -1;
    QString find = d->EditFind->text();
    if (!find.isEmpty()) {
        if (d->CheckBoxRegex->isChecked()) {
            // The pattern is not compiled here: a find must have left both the pattern and its
            // match, otherwise nothing happens.
            if (!d->compiled || d->lastMatchStart < 0) return;
            if (text->SelStart() == d->lastMatchStart && text->SelLength() == d->lastMatchLength) {
                QString with;
                // The text is read before ReplaceSel changes it, while the offsets of the match
                // still fit.
                if (ExpandTemplate(d->EditReplace->text(), text->GetText(), *d->compiled, with)) {
                    text->ReplaceSel(with);
                    inserted = static_cast<int>(with.size());
                }
            }
        } else {
            Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
            if (text->GetSelText().compare(find, cs) == 0) {
                text->ReplaceSel(d->EditReplace->text());
                inserted = static_cast<int>(d->EditReplace->text().size());
            }
        }
    }
    int start;
    if (up) {
        start = std::max(text->SelStart() - 1, 0);
    } else {
        // The search goes on behind the inserted text, so that this is not matched again. From p =
        // 4, inserting 3 characters gives 7 and inserting none gives 4, while no replacement at
        // all gives 5; hence -1 and not 0 as the initial value of `inserted`.
        start = p + (inserted >= 0 ? inserted : 1);
        if (start >= text->TextLength() && wrap) start = 0;
    }
    // The selection is collapsed first, so a failed search leaves nothing selected.
    text->SetSel(text->SelStart(), 0);
    int length = 0;
    textforms::RegexRecord* regex = d->CheckBoxRegex->isChecked() ? d->compiled.get() : nullptr;
    int r = SearchText(text->GetText(), find, start, up, caseSensitive, d->CheckBoxWholeWord->isChecked(), wrap,
                       regex, length);
    if (r < 0) {
        d->SetStatus(FIND_NOT_FOUND, true);
        d->ReplaceBtn->setEnabled(false);
        d->ReplaceAllBtn->setEnabled(false);
        return;
    }
    show_match(d, text, r, length, start, up);
}

// Replace All is one change of the text, so one Undo takes it back: the
// replacements are made in a copy and the copy replaces the text between
// the first and the last match.
void FindTarget::ReplaceAll() {
    TAPLFindDialog* d = FindDialog();
    MRichEdit* text = TextControl();
    if (text->isReadOnly()) return;
    bool wrap = d->RadioButtonWrap->isChecked();
    // With wrapping the whole text is covered from 0 downwards, whatever the direction; otherwise
    // only the part before or after the selection is.
    bool up = !wrap && d->RadioButtonUp->isChecked();
    int start = wrap ? 0 : up ? text->SelStart() - 1 : text->SelStart() + text->SelLength();
    // The override stays until it is restored below, so this stretch must not return early.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int count = 0;
    if (d->Compile()) {
        QString all = text->GetText();
        QString find = d->EditFind->text();
        QString with = d->EditReplace->text();
        bool caseSensitive = d->CheckBoxCaseSensitive->isChecked();
        bool wholeWord = d->CheckBoxWholeWord->isChecked();
        int first = -1, last = -1;
        int growth = 0;
        while (start >= 0 && start < all.size()) {
            int length = 0;
            // Wrapping is off here, because replacing a by aa would otherwise come round to its
            // own output without end.
            int r = SearchText(all, find, start, up, caseSensitive, wholeWord, false, d->compiled.get(), length);
            if (r < 0) break;
            QString put = with;
            // A replacement that grows too long stops the loop, but those already made in the copy
            // are still put into the window.
            if (d->compiled && !ExpandTemplate(with, all, *d->compiled, put)) break;
            all.replace(r, length, put);
            ++count;
            int newLength = static_cast<int>(put.size());
            if (up) {
                first = r;
                if (last < 0) last = r + newLength;
                else last += newLength - length;
                start = r - 1;
            } else {
                if (first < 0) first = r;
                last = r + newLength;
                start = r + newLength;
            }
            growth += newLength - length;
        }
        if (count > 0) {
            // The window still holds the old text, so the growth is taken off the length: in that
            // example 9 - 0 - 4 selects its 5 old characters, which the 9 new ones replace.
            text->SetSel(first, last - first - growth);
            text->ReplaceSel(all.mid(first, last - first));
        }
        text->setFocus();
    }
    QApplication::restoreOverrideCursor();
    // The plural text also serves a count of 0, including the case where the pattern did not
    // compile.
    d->SetStatus(count == 1 ? QString(FIND_ONE_REPLACED) : QString(FIND_MANY_REPLACED).arg(count), true);
    d->ReplaceBtn->setEnabled(false);
    d->ReplaceAllBtn->setEnabled(false);
}

}  // namespace kovawin
