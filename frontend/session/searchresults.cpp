// The workspace search: gathering the definitions, searching them, the
// results window and the search dialog.
#include "frontend/session/searchresults.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/apl_chars.h"
#include "frontend/app/main_form.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/editor_text.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/find_dialog.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/sessionwin.h"
#include "frontend/session/wsexplorer.h"

namespace kovawin {

namespace {

// Only sizes the splitter's first layout, as room for four list rows below the controls: 118 + 4 *
// 20 = 198 pixels for the upper panel.
constexpr int RESULT_ITEM_HEIGHT = 20;
// With children not collapsible, the splitter cannot squeeze the list and replace row below this
// height.
constexpr int PANEL_MINIMUM = 80;

}  // namespace

// Results are appended to `matches` and `lines` in step, so that row k of the list belongs to
// match k. Objects are searched in the order given, which keeps the matches of one object adjacent
// and in ascending position; `SelectMatch` relies on this when it looks at a match's neighbours.
void SearchObjects(const std::vector<SearchObject>& objects, const QString& find, const SearchOptions& options,
                   textforms::RegexRecord* regex, std::vector<SearchMatch>& matches, QStringList& lines) {
    // An empty search text gives no matches, even when an expression is passed.
    if (find.isEmpty()) return;
    for (const SearchObject& object : objects) {
        const QString& text = object.text;
        int n = int(text.size());
        int line = 0, lineStart = 0, scanned = 0;
        for (int p = 0; p < n;) {
            int length = 0;
            int r = SearchText(text, find, p, false, options.caseSensitive, options.wholeWord, false, regex, length);
            if (r < 0) break;
            for (; scanned < r; ++scanned) {
                if (text[scanned] == u'\n') {
                    ++line;
                    lineStart = scanned + 1;
                }
            }
            int lineEnd = int(text.indexOf(u'\n', lineStart));
            // The last line has no newline after it and runs to the end of the text.
            if (lineEnd < 0) lineEnd = n;
            // The source line is appended after both `arg` calls, so that a percent sign in the
            // code is not taken for a place marker.
            QString entry = QString("%1 [%2] ").arg(object.name).arg(line) + text.mid(lineStart, lineEnd - lineStart);
            lines << entry.left(RESULT_LINE_LIMIT);
            // The current and saved positions start equal, as do the two edited flags: nothing has
            // been changed yet.
            matches.push_back({object.item, object.classItem, object.name, r, r, false, false});
            // The step is at least 1, since an expression that matches nothing, such as `x*`,
            // would otherwise be found at the same place for ever.
            p = r + std::max(length, 1);
        }
    }
}

// The count is put in before the search text, so that a "%1" typed by the user is not replaced by
// it. A text of 80 characters is still shown, one of 81 is left out.
QString SearchSummary(const QString& find, int count) {
    if (find.size() > SUMMARY_TEXT_LIMIT) return QString(RESULTS_COUNT_FORMAT).arg(count);
    return QString(RESULTS_COUNT_TEXT_FORMAT).arg(count).arg(find);
}

// Three outcomes: an empty string for 50 characters or more, which tells the caller to leave the
// title alone; the plain caption when a character lies outside ASCII; otherwise the caption with
// the text.
QString SearchTitle(const QString& find) {
    if (find.size() >= TITLE_TEXT_LIMIT) return {};
    for (QChar c : find)
        if (c.unicode() > 127) return RESULTS_CAPTION;
    return QString(RESULTS_TITLE_FORMAT).arg(find);
}

// The window.

TAPLSearchResults::TAPLSearchResults(APLShell* owner_shell, QWidget* owner)
    : TAPLShellText(owner),
      Controller(new SearchResultsController(owner_shell ? owner_shell->task : nullptr, this)),
      matches(Controller->Model()->matches) {
    // The window frees itself once closed, so no owner has to delete it and pointers to it must
    // not be kept past a close.
    setAttribute(Qt::WA_DeleteOnClose);
    WindowKind = KIND_SEARCH_RESULTS;
    SetTitle(RESULTS_CAPTION);
    resize(RESULTS_WIDTH, RESULTS_HEIGHT);
    setMinimumSize(400, 300);
    QFont dialogFont = MainForm ? MainForm->GetDialogFont() : font();

    Panel2 = new QWidget;
    SummaryLabel = new QLabel(RESULTS_NONE);
    Label1 = new QLabel(RESULTS_REPLACE_LABEL);
    EdReplace = new QLineEdit;
    EdReplace->setPlaceholderText(RESULTS_REPLACE_HINT);
    EdReplace->setToolTip(RESULTS_REPLACE_HINT);
    EdReplace->setFont(dialogFont);
    ButtonReplace = new QPushButton(RESULTS_REPLACE_BUTTON);
    ButtonReplace->setToolTip(RESULTS_REPLACE_BUTTON_HINT);
    // Replace is enabled only by `SelectMatch`, once the occurrence has been found in the pane's
    // text.
    ButtonReplace->setEnabled(false);
    ButtonUp = new QToolButton;
    ButtonUp->setArrowType(Qt::UpArrow);
    ButtonUp->setToolTip(RESULTS_UP_HINT);
    ButtonDown = new QToolButton;
    ButtonDown->setArrowType(Qt::DownArrow);
    ButtonDown->setToolTip(RESULTS_DOWN_HINT);
    ListBoxResults = new QListView;
    ListBoxResults->setModel(Controller->Model());
    ListBoxResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBoxResults->setFont(dialogFont);
    ListBoxResults->setUniformItemSizes(true);
    auto* replaceRow = new QHBoxLayout;
    replaceRow->addWidget(Label1);
    replaceRow->addWidget(EdReplace, 1);
    replaceRow->addWidget(ButtonReplace);
    replaceRow->addWidget(ButtonUp);
    replaceRow->addWidget(ButtonDown);
    auto* top = new QVBoxLayout(Panel2);
    top->setContentsMargins(4, 4, 4, 0);
    top->addWidget(SummaryLabel);
    top->addLayout(replaceRow);
    top->addWidget(ListBoxResults, 1);
    Panel2->setMinimumHeight(PANEL_MINIMUM);

    // The text control moves from the window's centre into the lower panel.
    takeCentralWidget();
    Panel1 = new QWidget;
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    LineNums = new LineNumberMargin(Contents, Panel1);
    bottom->addWidget(LineNums);
    bottom->addWidget(Contents, 1);
    Splitter1 = new QSplitter(Qt::Vertical);
    Splitter1->setHandleWidth(7);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(Panel1);
    // Extra height goes to the lower panel when the window grows.
    Splitter1->setStretchFactor(1, 1);
    // The two sizes add up to more than the window's height; the splitter uses them as
    // proportions.
    Splitter1->setSizes({RESULTS_PANEL_HEIGHT + 4 * RESULT_ITEM_HEIGHT, RESULTS_HEIGHT});
    setCentralWidget(Splitter1);
    Contents->setReadOnly(true);
    Contents->setLineWrapMode(QPlainTextEdit::NoWrap);
    Contents->hide();
    LineNums->hide();
    // Lets `eventFilter` see when the text control gains the focus.
    Contents->installEventFilter(this);

    connect(ListBoxResults, &QListView::clicked, this, [this] { ListBoxResultsClick(); });
    connect(ButtonUp, &QToolButton::clicked, this, &TAPLSearchResults::ButtonUpClick);
    connect(ButtonDown, &QToolButton::clicked, this, &TAPLSearchResults::ButtonDownClick);
    connect(ButtonReplace, &QPushButton::clicked, this, &TAPLSearchResults::ButtonReplaceClick);
    // After the text undo's own handler, which is connected first.
    connect(Contents->document(), &QTextDocument::contentsChange, this, &TAPLSearchResults::TrackEdit);
    connect(Contents->document(), &QTextDocument::blockCountChanged, LineNums, [this] { LineNums->SizeToLines(); });
    // Several changes in one turn of the event loop lead to one recolouring, which runs after the
    // edit is complete. While `tracking` is off nothing is queued, so a load has to colour the
    // pane itself.
    connect(Contents->document(), &QTextDocument::contentsChange, this, [this] {
        if (!tracking || colourQueued) return;
        colourQueued = true;
        QTimer::singleShot(0, this, [this] {
            colourQueued = false;
            ColourPane();
        });
    });
    // The window is one of its shell's from the start, so that the end of
    // the session closes it and busy and ready messages reach it.
    if (owner_shell) owner_shell->AddWindow(this);
    ListBoxResults->setFocus();
}

bool TAPLSearchResults::eventFilter(QObject* watched, QEvent* event) {
    // The user may move the selection once in the text: Replace waits for
    // the next match chosen.
    if (watched == Contents && event->type() == QEvent::FocusIn) ButtonReplace->setEnabled(false);
    return TAPLShellText::eventFilter(watched, event);
}

// Runs in two halves: this one clears the list, keeps the options and compiles the expression,
// then the gathering's answer goes to `ApplySearch`. The early exits call `ApplySearch` with no
// objects, so that `SearchDone` is emitted on those paths too.
void TAPLSearchResults::Search(const QString& text, bool caseSensitive, bool wholeWord, bool regex) {
    Controller->Model()->Reset({}, {});
    searchText = text.left(SEARCH_TEXT_LIMIT);
    options = {caseSensitive, wholeWord, regex};
    // Drops the expression of an earlier search, so that a plain search or a failed compilation
    // cannot go on using it.
    compiled.reset();
    if (regex && !searchText.isEmpty()) {
        // Definitions are single strings with LF between lines; these flags make `^` and `$` match
        // at each line.
        unsigned flags = textforms::REGEX_MULTILINE | textforms::REGEX_NEWLINE_LF;
        if (!caseSensitive) flags |= textforms::REGEX_CASELESS;
        textforms::FormStatus status;
        compiled = textforms::RegexRecord::compile(RegexSubject(searchText), flags, status);
        if (!compiled) {
            QMessageBox::critical(this, ERROR_BOX_TITLE, QString::fromStdString(status.message));
            ApplySearch({});
            return;
        }
    }
    if (searchText.isEmpty() || !Controller->HasTask()) {
        ApplySearch({});
        return;
    }
    // The wait cursor stays until `ApplySearch` takes it off.
    setCursor(Qt::WaitCursor);
    Controller->Gather([this](const std::vector<SearchObject>& objects) { ApplySearch(objects); });
}

// Only the last object's status is examined. A failure there gives up the whole search: the user
// is told, nothing is listed and the window closes.
void TAPLSearchResults::ApplySearch(const std::vector<SearchObject>& objects) {
    unsetCursor();
    if (!objects.empty() && objects.back().status != LOAD_OK) {
        const char* format = objects.back().status == LOAD_LINE_TOO_WIDE ? SEARCH_LINE_TOO_WIDE : SEARCH_COULD_NOT_OPEN;
        QMessageBox::critical(this, ERROR_BOX_TITLE, QString(format).arg(objects.back().name));
        // Emitted before `close`, because closing deletes the window.
        emit SearchDone();
        close();
        return;
    }
    std::vector<SearchMatch> found;
    QStringList lines;
    SearchObjects(objects, searchText, options, compiled.get(), found, lines);
    Controller->Model()->Reset(std::move(found), lines);
    // `matches` refers to the model's own vector, so after the reset its size is the new count.
    SummaryLabel->setText(SearchSummary(searchText, int(matches.size())));
    if (QString title = SearchTitle(searchText); !title.isEmpty()) SetTitle(title);
    ButtonUp->setEnabled(false);
    ButtonDown->setEnabled(!matches.empty());
    if (!matches.empty()) {
        // The first match is opened as if the user had clicked it, which starts the load of its
        // definition.
        SetCurrentRow(0);
        ListBoxResultsClick();
    }
    SetModified(false);
    emit SearchDone();
}

bool TAPLSearchResults::CanFix() const { return Controller->CanFix(); }

// Gives -1 when no row is current; callers check for that before indexing.
int TAPLSearchResults::CurrentRow() const { return ListBoxResults->currentIndex().row(); }

// Moving the current row in code does not raise the list's `clicked` signal, so callers follow
// this with `ListBoxResultsClick`.
void TAPLSearchResults::SetCurrentRow(int row) { ListBoxResults->setCurrentIndex(Controller->Model()->index(row)); }

// Decides between selecting within the object already shown and fetching another one. Unsaved
// edits are settled before a fetch, because loading overwrites the pane.
void TAPLSearchResults::ListBoxResultsClick() {
    int i = CurrentRow();
    if (i < 0 || size_t(i) >= matches.size()) return;
    const SearchMatch& m = matches[size_t(i)];
    // An item number of 0 means that nothing is loaded. The class item has to agree as well as the
    // item for the pane to be reused.
    if (loadedItem != 0 && m.item == loadedItem && m.classItem == loadedClass) {
        ShowSelected(i);
        return;
    }
    if (GetModified() && !shownName.isEmpty()) {
        if (!CanFix()) {
            QMessageBox::warning(this, WARNING_TITLE, QString(SEARCH_NOT_SAVED_BUSY).arg(shownName));
            return;
        }
        auto answer = QMessageBox::warning(this, WARNING_TITLE, QString(SEARCH_SAVE_CHANGES).arg(shownName),
                                           QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            // The load waits for the fix to succeed; when it fails, the pane keeps the edited
            // definition.
            FixLoaded([this, i] { LoadMatchObject(i); });
            return;
        }
        // The edits are being given up, so the matches return to where they stood in the last
        // fixed text.
        KeepSaved(false);
    }
    LoadMatchObject(i);
}

void TAPLSearchResults::LoadMatchObject(int index) {
    if (!Controller->HasTask()) return;
    // The pane takes no edits until the new definition is in.
    tracking = false;
    Contents->setReadOnly(true);
    // The definition arrives later, through the callback; the row's index travels with it so that
    // `ShowLoaded` knows which match was asked for.
    Controller->Load(matches[size_t(index)].name,
                     [this, index](const SearchObject& object, const NameClassCache& names,
                                   const MemberTable& members) { ShowLoaded(index, object, names, members); });
}

// Takes the answer to `LoadMatchObject`. On success it replaces the text with `tracking` off, so
// that the new definition is not mistaken for an edit that moves the matches, and turns it on only
// when text, names and item numbers agree.
void TAPLSearchResults::ShowLoaded(int index, const SearchObject& object, const NameClassCache& names,
                                   const MemberTable& members) {
    if (object.status != LOAD_OK) {
        const char* format = object.status == LOAD_LINE_TOO_WIDE ? SEARCH_LINE_TOO_WIDE : SEARCH_COULD_NOT_OPEN;
        QMessageBox::critical(this, ERROR_BOX_TITLE, QString(format).arg(object.name));
        // The pane keeps the object it held.
        tracking = loadedItem != 0;
        Contents->setReadOnly(loadedItem == 0);
        return;
    }
    const SearchMatch& m = matches[size_t(index)];
    tracking = false;
    Contents->SetText(object.text);
    // Read back from the control rather than copied from the object, so that later comparisons are
    // between texts from the same source.
    shadow = Contents->GetText();
    paneNames = names;
    paneMembers = members;
    paneNamesStale = false;
    ColourPane();
    LineNums->SizeToLines();
    LineNums->show();
    loadedItem = m.item;
    loadedClass = m.classItem;
    shownName = m.name;
    SetModified(false);
    Contents->setReadOnly(false);
    Contents->show();
    tracking = true;
    // The selection may have moved on while the definition was fetched.
    int now = CurrentRow();
    // If the user clicked B and then C of another object before B arrived, B is in the pane but C
    // is selected: the click is handled again and C is fetched.
    if (now >= 0 && size_t(now) < matches.size() && matches[size_t(now)].item == loadedItem &&
        matches[size_t(now)].classItem == loadedClass)
        ShowSelected(now);
    else
        ListBoxResultsClick();
}

void TAPLSearchResults::ShowSelected(int index) {
    SelectMatch(index);
    Contents->show();
    Contents->setReadOnly(false);
    UpdateArrows();
    emit MatchShown();
}

void TAPLSearchResults::UpdateArrows() {
    int i = CurrentRow();
    // The sign is tested before the conversion, as -1 would become a huge unsigned value. With
    // three matches, row 2 gives 3 < 3 and Down is disabled.
    ButtonDown->setEnabled(i >= 0 && size_t(i) + 1 < matches.size());
    ButtonUp->setEnabled(i > 0);
}

// Selects the match in the pane and enables Replace only if the occurrence is confirmed there. The
// recorded position is tried first, then a fresh search.
void TAPLSearchResults::SelectMatch(int index) {
    SearchMatch& m = matches[size_t(index)];
    int findLength = int(searchText.size());
    // The caret goes to the recorded position first, so that the returns below without a match
    // still leave it near the right place.
    Contents->SetSel(m.position, 0);
    ButtonReplace->setEnabled(false);
    // An edit touched this match, so its place is selected but Replace stays disabled.
    if (m.edited) {
        Contents->SetSel(m.position, findLength);
        return;
    }
    QString text = Contents->GetText();
    int length = 0;
    if (options.regex) {
        if (!compiled) return;
        // The expression has to match exactly at the recorded position; a match further on is not
        // accepted here. `length` receives the extent to select, which differs from the length of
        // the pattern.
        if (SearchText(text, {}, m.position, false, options.caseSensitive, false, false, compiled.get(), length) ==
            m.position) {
            Contents->SetSel(m.position, length);
            ButtonReplace->setEnabled(true);
            return;
        }
    } else if (text.mid(m.position, findLength) == searchText) {
        Contents->SetSel(m.position, findLength);
        ButtonReplace->setEnabled(true);
        return;
    }
    // The text moved under the match: look for the occurrence again between
    // the object's previous match and its next one.
    auto sameObject = [&](size_t k) { return matches[k].item == m.item && matches[k].classItem == m.classItem; };
    // Without an earlier match in the same object the search starts at the top of the text.
    int from = 0;
    if (index > 0 && sameObject(size_t(index) - 1)) from = matches[size_t(index) - 1].position + findLength + 1;
    int r = SearchText(text, searchText, from, false, options.caseSensitive, options.wholeWord, false,
                       options.regex ? compiled.get() : nullptr, length);
    if (r < 0) return;
    // An occurrence at or beyond the next match's position belongs to that match and must not be
    // claimed twice.
    if (size_t(index) + 1 < matches.size() && sameObject(size_t(index) + 1) &&
        r >= matches[size_t(index) + 1].position)
        return;
    m.position = r;
    Contents->SetSel(r, length);
    ButtonReplace->setEnabled(true);
}

// The control announces a range that may be wider than the edit (and it
// announces changes of colour alone too): the edit is what differs from the
// text last seen, from the announced start.
void TAPLSearchResults::TrackEdit(int start, int, int) {
    // Off while a definition is being fetched or put in, when changes are not the user's.
    if (!tracking) return;
    QString now = Contents->GetText();
    int oldEnd = int(shadow.size()), newEnd = int(now.size());
    int editStart = std::clamp(start, 0, std::min(oldEnd, newEnd));
    // Strips the common tail, then the common head. From "abcXdef" to "abcYYdef" with start 0, the
    // tail "def" leaves oldEnd 4 and newEnd 5, and the head moves editStart to 3. The growth is 1,
    // so a match at 4 or later moves by 1.
    while (oldEnd > editStart && newEnd > editStart && shadow[oldEnd - 1] == now[newEnd - 1]) {
        --oldEnd;
        --newEnd;
    }
    while (editStart < oldEnd && editStart < newEnd && shadow[editStart] == now[editStart]) ++editStart;
    // The texts are equal, so only colours changed and the definition must not be marked as
    // modified.
    if (editStart == oldEnd && editStart == newEnd) return;
    shadow = now;
    SetModified(true);
    int findLength = int(searchText.size());
    int growth = newEnd - oldEnd;
    for (size_t k = 0; k < matches.size(); ++k) {
        SearchMatch& m = matches[k];
        // Matches in other objects have positions in other texts and are left alone.
        if (loadedItem != 0 && (m.item != loadedItem || m.classItem != loadedClass)) continue;
        // Wholly before the edit. The comparison is strict: a match at 10 with a search text of 3
        // characters counts as touched by an edit starting at 13.
        if (m.position + findLength < editStart) continue;
        // At or after the replaced stretch. Typing two characters right before a match at 5 moves
        // it to 7 without marking it as edited.
        if (m.position >= oldEnd) {
            m.position += growth;
            continue;
        }
        m.edited = true;
        m.position = editStart;
        Repaint(int(k));
    }
}

// The pane's definition in the editor's syntax colours.  The header and
// labels are read again each time (an edit may change them); names typed
// since the load keep the class of a name the interpreter does not know.
void TAPLSearchResults::ColourPane() {
    QTextDocument* document = Contents->document();
    QStringList lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) lines << block.text();
    // `value(0)` yields an empty string rather than failing if there is no line.
    HeaderParts header = ParseHeader(lines.value(0));
    QStringList labels = CollectLabels(lines);
    // A filled member table is what marks the pane as holding a class member.
    bool member = !paneMembers.empty();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        block.layout()->setFormats(SyntaxFormats(block.text(), &paneNames, member ? &paneMembers : nullptr, header,
                                                 labels, member));
    Contents->viewport()->update();
}

void TAPLSearchResults::RefreshPaneNames() {
    if (!Controller->HasTask() || loadedItem == 0) return;
    // Cleared before asking, so that a busy message arriving in the meantime can set it again.
    paneNamesStale = false;
    uint32_t item = loadedItem;
    Controller->AskNameClasses(NameClassCache::NamesOf(Contents->GetText()), [this, item](const NameClassCache& fresh) {
        // Another object may have been loaded while the question was under way; its names must not
        // be mixed with this answer.
        if (loadedItem != item) return;
        if (!paneNames.Update(fresh).isEmpty()) ColourPane();
    });
}

void TAPLSearchResults::Repaint(int index) { Controller->Model()->Repaint(index); }

// True makes the current positions and edited flags the saved ones, after a fix; false goes back
// to the saved ones, when edits are dropped.
void TAPLSearchResults::KeepSaved(bool fixed) {
    for (size_t k = 0; k < matches.size(); ++k) {
        SearchMatch& m = matches[k];
        if (fixed) {
            m.savedPosition = m.position;
            m.savedEdited = m.edited;
        } else {
            m.position = m.savedPosition;
            m.edited = m.savedEdited;
            Repaint(int(k));
        }
    }
}

// True means only that the fix was sent. The outcome comes later through `Fixed`, and `then` runs
// only on success.
bool TAPLSearchResults::FixLoaded(std::function<void()> then) {
    if (!CanFix()) {
        QMessageBox::warning(this, WARNING_TITLE, QString(SEARCH_NOT_SAVED_BUSY).arg(shownName));
        return false;
    }
    // Copied because `shownName` may name another object by the time the answer comes.
    QString name = shownName;
    Controller->Fix(Contents->GetText(), name, [this, name, then](const DefineResult& result) {
        // On an error the modified flag and the match positions stay as they are, so the user can
        // correct the text and try again.
        if (result.code != 0) {
            QMessageBox::critical(this, ERROR_BOX_TITLE, QString(SEARCH_FIX_FAILED).arg(name).arg(result.line));
            emit Fixed(false);
            return;
        }
        SetModified(false);
        KeepSaved(true);
        if (shell) shell->SendShellMessage(KIND_NONE, SM_FIXED, 0, 0);
        emit Fixed(true);
        // Runs last, since it may load another object or close the window; the modified flag must
        // be cleared by then.
        if (then) then();
    });
    return true;
}

void TAPLSearchResults::ButtonReplaceClick() {
    int i = CurrentRow();
    QString with = EdReplace->text();
    if (options.regex) {
        if (!compiled) return;
        QString text = Contents->GetText();
        int length = 0;
        int at = Contents->SelStart();
        // The search runs again at the selection, so that the expression's
        // groups are those of this occurrence.
        if (SearchText(text, {}, at, false, options.caseSensitive, false, false, compiled.get(), length) != at ||
            length != Contents->SelLength())
            return;
        QString expanded;
        // The groups come from the search just above, held in `compiled`. If the template cannot
        // be expanded, the text is left unchanged.
        if (!ExpandTemplate(with, text, *compiled, expanded)) return;
        Contents->ReplaceSel(expanded);
    } else {
        if (Contents->GetSelText() != searchText) return;
        Contents->ReplaceSel(with);
    }
    // The replacement has already passed through `TrackEdit`, so the next match's position is up
    // to date: replacing 2 characters at 4 by 4 others moves a match at 10 to 12. On the last row
    // the selection stays.
    if (i >= 0 && size_t(i) + 1 < matches.size()) ButtonDownClick();
}

void TAPLSearchResults::ButtonUpClick() {
    int i = CurrentRow();
    if (i <= 0) return;
    SetCurrentRow(i - 1);
    ListBoxResultsClick();
}

void TAPLSearchResults::ButtonDownClick() {
    int i = CurrentRow();
    if (i < 0 || size_t(i) + 1 >= matches.size()) return;
    SetCurrentRow(i + 1);
    ListBoxResultsClick();
}

void TAPLSearchResults::ShellMessage(int code, intptr_t argument1, intptr_t argument2) {
    switch (code) {
    case SM_BUSY:
        Contents->setCursor(Qt::WaitCursor);
        ListBoxResults->setCursor(Qt::WaitCursor);
        for (QWidget* w : std::initializer_list<QWidget*>{ListBoxResults, Contents, LineNums, ButtonDown, ButtonUp})
            w->setEnabled(false);
        // Code that runs may create, erase or redefine names; the pane asks for their classes
        // again when the interpreter is ready.
        paneNamesStale = true;
        break;
    case SM_READY:
        Contents->unsetCursor();
        ListBoxResults->unsetCursor();
        ListBoxResults->setEnabled(true);
        Contents->setEnabled(true);
        LineNums->setEnabled(true);
        // The arrows depend on the row, so they are worked out afresh instead of simply being
        // enabled.
        UpdateArrows();
        if (paneNamesStale) RefreshPaneNames();
        break;
    // A fix can change what a name in the pane stands for, so its colours are checked at once.
    case SM_FIXED: RefreshPaneNames(); break;
    default: TAPLShellText::ShellMessage(code, argument1, argument2);
    }
}

// Closing with a changed definition asks to fix it first; the end of the
// session (which has taken the window from its shell) closes at once.
void TAPLSearchResults::closeEvent(QCloseEvent* event) {
    if (closing || !shell || !GetModified() || shownName.isEmpty()) {
        TAPLShellText::closeEvent(event);
        return;
    }
    auto answer = QMessageBox::warning(this, WARNING_TITLE, QString(SEARCH_SAVE_CHANGES).arg(shownName),
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::No) {
        TAPLShellText::closeEvent(event);
        return;
    }
    // The fix is answered later, so this close is refused for Yes as well as for Cancel. After a
    // successful fix the callback sets `closing` and closes again, which passes without a
    // question; if the fix fails or cannot be sent, the window stays open.
    event->ignore();
    if (answer == QMessageBox::Yes) {
        FixLoaded([this] {
            closing = true;
            close();
        });
    }
}

// The dialog.

TAPLSearchDialog::TAPLSearchDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(SEARCH_DIALOG_CAPTION);
    setModal(true);
    Label1 = new QLabel(SEARCH_DIALOG_LABEL, this);
    EditFind = new QLineEdit(this);
    if (MainForm) EditFind->setFont(MainForm->GetDialogFont());
    CheckBoxWholeWord = new QCheckBox("Match &whole words only ", this);
    CheckBoxCaseSensitive = new QCheckBox("&Case-sensitive search", this);
    CheckBoxRegex = new QCheckBox("Regular Expression search", this);
    OKBtn = new QPushButton(SEARCH_FIND_ALL, this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    auto* left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(EditFind);
    left->addWidget(CheckBoxWholeWord);
    left->addWidget(CheckBoxCaseSensitive);
    left->addWidget(CheckBoxRegex);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch();
    auto* all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addLayout(buttons);
    // The search text starts empty; the connection below keeps Find All disabled whenever it is.
    OKBtn->setEnabled(false);
    connect(EditFind, &QLineEdit::textChanged, this, [this](const QString& t) { OKBtn->setEnabled(!t.isEmpty()); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// The opener is stored before `exec`, which does not return until the dialog closes, because
// `OKBtnClick` reads it meanwhile. The last search text is kept and selected, so typing replaces
// it.
void TAPLSearchDialog::Open(TAPLShellText* window) {
    opener = window;
    EditFind->setFocus();
    EditFind->selectAll();
    exec();
}

TAPLSearchResults* TAPLSearchDialog::OKBtnClick() {
    // Returning here leaves the dialog open: the opener may have been destroyed, which empties the
    // `QPointer`, or it has no task to search.
    if (!opener || !opener->shellController.HasTask()) return nullptr;
    APLShell* shell = opener->shell;
    auto* results = new TAPLSearchResults(shell, shell->sessionWindow);
    results->show();
    // Returns once the gathering is requested, so the dialog can close while the results window
    // waits for its list.
    results->Search(EditFind->text(), CheckBoxCaseSensitive->isChecked(), CheckBoxWholeWord->isChecked(),
                    CheckBoxRegex->isChecked());
    accept();
    return results;
}

TAPLSearchDialog* SearchDialog() {
    // The pointer empties itself if the dialog is destroyed along with its owner, and the next
    // call then makes a new one.
    static QPointer<TAPLSearchDialog> dialog;
    if (!dialog) dialog = new TAPLSearchDialog(MainForm);
    return dialog;
}

}  // namespace kovawin
