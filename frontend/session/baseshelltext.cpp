// The text-window base: its control, menus, shell messages and word rules.
#include "frontend/session/baseshelltext.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>

#include "common/apl_chars.h"
#include "frontend/app/app_texts.h"
#include "frontend/app/context_help.h"
#include "frontend/app/keyboard_tables.h"
#include "frontend/app/main_form.h"
#include "frontend/app/preferences.h"
#include "frontend/app/prefs_dialog.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/chartdlg.h"
#include "frontend/session/keymapwin.h"
#include "frontend/session/clipboard_exchange.h"
#include "frontend/session/displaywin.h"
#include "frontend/session/edit_menu_names.h"
#include "frontend/session/find_dialog.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/msizegrip.h"
#include "frontend/session/print_services.h"
#include "frontend/session/quicksym.h"
#include "frontend/session/searchresults.h"
#include "frontend/session/shell_popup.h"
#include "frontend/session/text_undo.h"
#include "frontend/session/tool_windows.h"

namespace kovawin {

namespace {

// Builds a window around one text control, with its menus, keyboard status label, undo and context
// help, and gives the rules for where words end. The constructor wires the commands, while the
// Edit, Help and Tools menus bring their captions, check marks and enabled states up to date as
// they open. A change of keyboard mode or preferences is stored first and then broadcast through
// `ShellList`, so that windows of every shell follow it. The paste commands share one path: refuse
// a read-only text, offer the text to `TakePaste`, then replace the selection and colour it in a
// session window.
constexpr int FONT_ITEM_SIZES[] = {8, 9, 10, 11, 12, 14, 16, 18, 24, 28};
constexpr int LARGE_FONTS_DPI = 120;
// The Font Size item hidden at LARGE_FONTS_DPI.
constexpr size_t ELEVEN_POINT_ITEM = 3;
// Pixels left beside and below the text by Shrink to text.
constexpr int TEXT_ROOM = 10;
// Keyboard modes.
constexpr int KEYBOARD_STANDARD = 1;
constexpr int KEYBOARD_UNIFIED = 2;
constexpr int KEYBOARD_KEEP_LAYOUT = 3;
constexpr int KEYBOARD_OFF = 4;

// Ctrl with L, R or the equals key; Alt with Backspace; Shift with Insert.
constexpr uint16_t VK_BACK = 8;
constexpr uint16_t VK_INSERT = 45;
constexpr uint16_t VK_L = 'L';
constexpr uint16_t VK_R = 'R';
constexpr uint16_t VK_EQUALS_OLD = 61;
constexpr uint16_t VK_EQUALS = 187;

// The range test comes first because `isalnum` is undefined for values beyond an unsigned char; it
// also keeps accented and APL letters out.
bool ascii_letter_or_digit(QChar c) { return c.unicode() < 128 && std::isalnum(c.unicode()) != 0; }
bool ascii_letter(QChar c) { return c.unicode() < 128 && std::isalpha(c.unicode()) != 0; }

bool apl_letter(uint8_t code) {
    // The letters lie in two separate runs of codes, so one range test would let in whatever lies
    // between them.
    return (code >= APL_LETTER_A && code <= APL_DELTA) || (code >= APL_SMALL_A && code <= APL_DELTA_UNDERBAR);
}

}  // namespace

bool IsWordDelimiter(const QString& text, int i) {
    int length = static_cast<int>(text.size());
    // Positions outside the text count as delimiters, so a scan in either direction stops at the
    // ends without a test of its own.
    if (i < 0 || i >= length) return true;
    uint8_t code = AplOfChar(text[i]);
    // A colon joins the word after it when a letter follows and no letter or digit comes before.
    // In "  :If" the colon at 2 follows a blank and is part of the word; in "L1:X" it follows a
    // digit and delimits. At the first or last place of the text it delimits, which also keeps
    // both neighbour reads within the text.
    if (code == APL_COLON) {
        if (i == length - 1 || i == 0 || !ascii_letter(text[i + 1])) return true;
        return ascii_letter_or_digit(text[i - 1]);
    }
    // Tested ahead of the ranges below, so these three count as word characters wherever their
    // codes lie.
    if (code == APL_HIGH_MINUS || code == APL_UNDERSCORE || code == APL_QUAD) return false;
    if (code < APL_DIGIT_ZERO) return true;
    if (code <= APL_DIGIT_ZERO + 9) return false;
    // A letter standing directly before a quad delimits, while the quad itself does not, so a name
    // that begins with the quad is kept apart from the letter before it.
    if (apl_letter(code)) return i + 1 < length && AplOfChar(text[i + 1]) == APL_QUAD;
    return true;
}

QFont TextWindowFont() {
    // Before the main form exists the size comes from the preferences. Qt gives a point size of -1
    // for a font set in pixels, and the test below turns that, or a zero, into 10.
    int size = MainForm ? MainForm->GetTextFont().pointSize() : Prefs.values.text_font_size;
    QFont font(SESSION_FONT_FAMILY);
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(size > 0 ? size : 10);
    return font;
}

TAPLShellText::TAPLShellText(QWidget* owner) : TAPLShellWindow(owner) {
    resize(636, 448);
    setMinimumSize(300, 200);
    Contents = new MRichEdit(this);
    Contents->IsDelimiter = IsWordDelimiter;
    Contents->setFont(TextWindowFont());
    Contents->document()->setDefaultFont(TextWindowFont());
    // Help has the first say. `HelpKeyDown` returns true once it has used a key, and the filter
    // then does not see it. Either of them takes a key by setting it to 0.
    Contents->OnKeyDown = [this](uint16_t& key, Qt::KeyboardModifiers modifiers) {
        if (!HelpKeyDown(key, modifiers)) FilterKeyDown(key, modifiers);
    };
    setCentralWidget(Contents);
    StatusKB = new QLabel(this);
    // Shown greyed, yet it takes clicks (a disabled label would not).
    QPalette grey = StatusKB->palette();
    grey.setColor(QPalette::WindowText, grey.color(QPalette::Disabled, QPalette::WindowText));
    StatusKB->setPalette(grey);
    statusBar()->addWidget(StatusKB);
    // The window's own grip sits in its corner, over the status bar's end.
    statusBar()->setSizeGripEnabled(false);
    statusBar()->setContentsMargins(0, 0, SIZE_GRIP_SIDE, 0);
    SizeGrip = new MSizeGrip(this);

    PopUp = new APLShellPopUp(this);
    Contents->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Contents, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        // A right click with nothing selected first moves the caret there.
        if (Contents->SelLength() == 0) {
            // A negative index means no character was found at the point, and the caret then stays
            // where it was.
            int index = Contents->CharFromPoint(at.x(), at.y());
            if (index >= 0) Contents->SetSel(index, 0);
        }
        PopUp->Popup(at);
    });
    undo = new TextUndo(Contents);
    // Asks for the state at the time of each call, so turning undo off or losing the task stops
    // recording without rebuilding the undo object.
    undo->MayRecord = [this] { return undoEnabled && shellController.HasTask(); };

    EditMenu = new QMenu("&Edit", this);
    EditUndoItem = EditMenu->addAction("&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    EditMenu->addSeparator();
    EditCutItem = EditMenu->addAction("Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X));
    EditCopyItem = EditMenu->addAction("&Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    EditPasteItem = EditMenu->addAction("&Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    EditDeleteItem = EditMenu->addAction("&Delete");
    EditSelectAllItem = EditMenu->addAction("Se&lect All", QKeySequence(Qt::CTRL | Qt::Key_A));
    EditMenu->addSeparator();
    EditCopyUniItem = EditMenu->addAction("C&opy as Unicode", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    EditPasteUniItem = EditMenu->addAction("Paste from U&nicode", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    EditPasteArrayItem = EditMenu->addAction(PASTE_ARRAY_CAPTION);
    EditMenu->addSeparator();
    EditFindItem = EditMenu->addAction("&Find/Change...", QKeySequence(Qt::CTRL | Qt::Key_F));
    EditFindNextItem = EditMenu->addAction("Find &Again", QKeySequence(Qt::Key_F3));
    EditFindSelectionItem = EditMenu->addAction("Find &Selected Text", QKeySequence(Qt::CTRL | Qt::Key_F3));
    EditReplaceItem = EditMenu->addAction("&Replace and Find Next", QKeySequence(Qt::CTRL | Qt::Key_K));
    SearchMenuItem = EditMenu->addAction(SEARCH_MENU_CAPTION, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    EditMenu->addSeparator();
    EditDisplayItem = EditMenu->addAction("Display &Variable...", this, [this] { DisplaySelectedVariable(*this); });
    EditChartItem = EditMenu->addAction("C&hart Variable...", this, [this] { ChartSelectedVariable(*this); });
    connect(EditMenu, &QMenu::aboutToShow, this, [this] { EditMenuClick(); });
    connect(EditUndoItem, &QAction::triggered, this, &TAPLShellText::EditUndoItemClick);
    // Cut and copy go straight to the control. Paste goes through this class instead, because the
    // text may be claimed by `TakePaste` or need the colour of typed input.
    connect(EditCutItem, &QAction::triggered, Contents, &QPlainTextEdit::cut);
    connect(EditCopyItem, &QAction::triggered, Contents, &QPlainTextEdit::copy);
    connect(EditPasteItem, &QAction::triggered, this, &TAPLShellText::EditPasteItemClick);
    connect(EditDeleteItem, &QAction::triggered, this, [this] {
        // The menu refreshes its enabled states only as it opens, so the command tests for a
        // read-only text itself.
        if (!Contents->isReadOnly()) Contents->ReplaceSel({});
    });
    connect(EditSelectAllItem, &QAction::triggered, Contents, &QPlainTextEdit::selectAll);
    connect(EditCopyUniItem, &QAction::triggered, this, &TAPLShellText::EditCopyUniItemClick);
    connect(EditPasteUniItem, &QAction::triggered, this, &TAPLShellText::EditPasteUniItemClick);
    connect(EditPasteArrayItem, &QAction::triggered, this, [this] {
        // An empty result means there is nothing to report, either because the array was pasted or
        // because the text is read-only.
        QString failure = PasteClipboardArray();
        if (!failure.isEmpty()) QMessageBox::critical(this, ERROR_BOX_TITLE, failure);
    });
    connect(EditFindItem, &QAction::triggered, this, [this] { EditFindItemClick(); });
    connect(EditFindNextItem, &QAction::triggered, this, [this] { EditFindNextItemClick(); });
    connect(EditFindSelectionItem, &QAction::triggered, this, [this] { EditFindSelectionItemClick(); });
    connect(EditReplaceItem, &QAction::triggered, this, [this] { EditReplaceItemClick(); });
    // Ctrl+E edits the name at the caret, or chooses names to edit.
    EditNameKey = new QAction("&Edit Function/Variable/Class...", this);
    EditNameKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    EditMenu->addSeparator();
    EditRecentMenu = EditMenu->addMenu(EDIT_RECENT_CAPTION);
    // The items are made once, without captions; `FillEditRecent` names, shows and hides them
    // later, so their connections stay in place.
    for (QAction*& item : EditRecentItems) {
        item = EditRecentMenu->addAction(QString());
        connect(item, &QAction::triggered, this, [this, item] {
            if (!shellController.HasTask() || !name_commands.edit) return;
            NameFacts facts;
            // The caption is the object's name and is read at the click, so it is whatever
            // `FillEditRecent` set last.
            facts.name = item->text();
            name_commands.edit(*this, facts, -1);
        });
    }
    EditMenu->addAction(EditNameKey);
    connect(EditNameKey, &QAction::triggered, this, [this] {
        if (!shell) return;
        NameFacts facts;
        // The name is looked for at the start of the selection, which is the caret when nothing is
        // selected.
        facts.name = NameAtIndex(Contents->GetText(), Contents->SelStart()).name;
        // A member of the class the window edits, by its class.
        if (const MemberTable* members = NameMembers(); members && !facts.name.isEmpty())
            if (SelectedName member = QualifyMember(facts.name, *members); !member.name.isEmpty())
                facts.name = member.name;
        // A name goes to the editor and no name to the chooser. Either handler may be uninstalled,
        // and the command then does nothing.
        if (name_commands.edit && !facts.name.isEmpty()) name_commands.edit(*this, facts, -1);
        else if (name_commands.chooseToEdit && facts.name.isEmpty()) name_commands.chooseToEdit(*this);
    });
    connect(SearchMenuItem, &QAction::triggered, this, &TAPLShellText::SearchMenuItemClick);

    // The part after the tab only displays the key in the menu. The action has no shortcut of its
    // own; F1 is handled by `HelpKeyDown`, and Shift+F1 below likewise.
    HelpContextItem = new QAction(QString(HELP_ON_SELECTION_CAPTION) + "\tF1", this);
    HelpMenu->insertAction(HelpTopicsSeparator, HelpContextItem);
    connect(HelpContextItem, &QAction::triggered, this, [this] { ContextHelp(); });
    HelpKeyboardItem = new QAction("&Keyboard Layout\tShift+F1", this);
    HelpMenu->insertAction(HelpTopicsSeparator, HelpKeyboardItem);
    connect(HelpKeyboardItem, &QAction::triggered, this, &TAPLShellText::ShowKeyboardWindow);
    connect(HelpMenu, &QMenu::aboutToShow, this, &TAPLShellText::HelpMenuClick);

    OptionsMenu = new QMenu("&Tools", this);
    OptionsPreferencesItem = OptionsMenu->addAction("&Preferences...");
    connect(OptionsPreferencesItem, &QAction::triggered, this, &TAPLShellText::SpecialPreferencesClick);
    OptionsKeyboardItem = OptionsMenu->addAction("Keyboard &Layout...");
    connect(OptionsKeyboardItem, &QAction::triggered, this, &TAPLShellText::ShowKeyboardWindow);
    OptionsCompareItem = OptionsMenu->addAction("C&ompare...");
    connect(OptionsCompareItem, &QAction::triggered, this,
            [this] {
                shellController.OpenCompareSetup();
            });
    SpecialScrapbookItem = OptionsMenu->addAction("Scrapbook");
    connect(SpecialScrapbookItem, &QAction::triggered, this, [this] {
        if (name_commands.scrapbook) name_commands.scrapbook(*this);
    });
    // The menu hands over the item's nominal size. The screen's resolution is asked for at the
    // click, so it is that of the window at that time.
    SpecialFontItem = AddFontSizeMenu(OptionsMenu, this, FontItems,
                                      [this](int size) { SpecialFontItemClick(size, ScreenDpi(this)); });
    SpecialUseAPLKeyboard = OptionsMenu->addAction("Switch to non-APL &Keyboard", QKeySequence(Qt::CTRL | Qt::Key_N));
    SpecialUseAPLKeyboard->setToolTip("Toggle between APL and non-APL keyboard layout");
    SpecialKeyboard = OptionsMenu->addMenu("&APL Keyboard Layout");
    SpecialKeyboard->setToolTip("Select the keyboard layout");
    // The group is exclusive, as Qt's action groups are by default, so `CheckKeyboardItems` need
    // only check the right item and the other is cleared.
    auto* layouts = new QActionGroup(this);
    KeyboardAPLItem = SpecialKeyboard->addAction("&Standard (classic) APL");
    KeyboardUnifiedItem = SpecialKeyboard->addAction("&Unified APL");
    for (QAction* item : {KeyboardAPLItem, KeyboardUnifiedItem}) {
        item->setCheckable(true);
        layouts->addAction(item);
    }
    KeyboardAPLItem->setChecked(true);
    KBPopMenu = new QMenu(this);
    KBPopStandardItem = KBPopMenu->addAction("Standard (classic) &APL");
    KBPopUnifiedItem = KBPopMenu->addAction("&Unified APL");
    KBPopNonAPLItem = KBPopMenu->addAction("&Default non-APL");
    connect(SpecialUseAPLKeyboard, &QAction::triggered, this, &TAPLShellText::SpecialUseAPLKeyboardClick);
    // The Tools menu and the status label's menu offer the same layouts, so each pair of items
    // leads to one mode change.
    for (QAction* item : {KeyboardAPLItem, KBPopStandardItem})
        connect(item, &QAction::triggered, this, [] { ChangeKeyboardMode(KEYBOARD_STANDARD); });
    for (QAction* item : {KeyboardUnifiedItem, KBPopUnifiedItem})
        connect(item, &QAction::triggered, this, [] { ChangeKeyboardMode(KEYBOARD_UNIFIED); });
    connect(KBPopNonAPLItem, &QAction::triggered, this, [] { ChangeKeyboardMode(KEYBOARD_OFF); });
    // Both widgets pass their events through `eventFilter` first: the label for its menu, the text
    // for the menu key.
    StatusKB->installEventFilter(this);
    Contents->installEventFilter(this);
    connect(OptionsMenu, &QMenu::aboutToShow, this, [this] {
        // Refreshed on opening, since the mode may have been changed from another window or from
        // the preferences since the last time.
        CheckKeyboardItems();
        CheckFontItem(ScreenDpi(this));
    });
    AddMenu(EditMenu);
    AddMenu(OptionsMenu);
    // The shortcuts work wherever the focus is in the window, menus closed.
    addActions(EditMenu->actions());
    // Added by itself because the actions of the Tools menu are not added to the window as a
    // group, unlike those of the Edit menu.
    addAction(SpecialUseAPLKeyboard);
    // Gives the status label its first text from the preferences. A call made in this constructor
    // does not reach a derived class's version of the method.
    ShellMessage(SM_KEYBOARD_MODE, 0, 0);
}

void TAPLShellText::ShrinkToText() {
    QSize text = Contents->GetTextExtent();
    // An empty extent would shrink the window to its smallest, so its size is left alone.
    if (text.isEmpty()) return;
    // The text's room is known once the window is laid out for showing.
    if (!isVisible()) {
        // Tries again from the event loop until the window is visible. Qt drops the queued call if
        // the window is destroyed first.
        QMetaObject::invokeMethod(this, &TAPLShellText::ShrinkToText, Qt::QueuedConnection);
        return;
    }
    QSize room = Contents->viewport()->size();
    // With 600 pixels of room and a text 200 wide, the window loses 600 - (200 + 10) = 390. A text
    // larger than the room gives 0, so it does not widen the window.
    int narrower = std::max(room.width() - (text.width() + TEXT_ROOM), 0);
    int lower = std::max(room.height() - (text.height() + TEXT_ROOM), 0);
    // Never below what the window's other controls need.
    if (narrower > 0 || lower > 0) resize(QSize(width() - narrower, height() - lower).expandedTo(minimumSizeHint()));
}

void TAPLShellText::ShellMessage(int code, intptr_t argument1, intptr_t argument2) {
    switch (code) {
    case SM_KEYBOARD_MODE:
        // The non-APL state is tested first, because the unified setting keeps its value while the
        // APL keyboard is off.
        StatusKB->setText(!Prefs.values.apl_keyboard      ? "KB: Non-APL"
                          : Prefs.values.unified_keyboard ? "KB: Uni APL"
                                                          : "KB: Std APL");
        break;
    // Works out the size afresh, so the sender need not pass it; the family and style of the
    // control's font are not touched here.
    case SM_TEXT_FONT: Contents->SetFontSize(TextWindowFont().pointSize()); break;
    case SM_SYMBOL_PALETTE:
        // The message may be broadcast, and the test for the active window keeps the others from
        // opening the palette at their own carets.
        if (Prefs.values.menu_key_quicksym && isActiveWindow() && Contents->isVisible()) {
            QPoint caret = Contents->viewport()->mapToGlobal(Contents->cursorRect().topLeft());
            QuickSym()->ShowAt(this, Contents, caret, Contents->fontMetrics().height());
        }
        break;
    // Whatever this class does not handle goes on to the base window.
    default: TAPLShellWindow::ShellMessage(code, argument1, argument2);
    }
}

void TAPLShellText::SpecialPreferencesClick() {
    TAPLPreferencesDialog dialog(this);
    // A copy, needed after the dialog has replaced the live values: to tell whether the keyboard
    // was on, and to find out what changed.
    const PreferenceRecord before = Prefs.values;
    dialog.SetPreferences(before);
    // The dialog's boxes take plain text: the APL keyboard is off while it
    // is shown, and comes back on afterwards, keeping its map.
    SetKeyboardMode(KEYBOARD_MODE_OFF);
    bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted) Prefs.values = dialog.GetPreferences();
    // Comes before the return for a cancelled dialog, so the keyboard is restored in that case as
    // well.
    if (before.apl_keyboard) SetKeyboardMode(KEYBOARD_MODE_KEEP_MAP);
    if (!accepted) return;
    WritePreferenceFile();
    // Compares the old and new values group by group, so that windows hear just the messages for
    // what changed.
    PreferenceEffects effects = ComparePreferences(before, Prefs.values, dialog.KeymapChanged());
    // The maps are reloaded before the loop sends `SM_KEYBOARD_MODE`, so a window that reacts to
    // the message finds the new ones in place.
    if (effects.keyboard_maps) APLShell::LoadKeyboardMaps();
    for (APLShell* s = ShellList; s; s = s->next) {
        if (effects.text_font) s->SendShellMessage(KIND_NONE, SM_TEXT_FONT, 0, 0);
        if (effects.syntax_colours) s->SendShellMessage(KIND_NONE, SM_SYNTAX_COLOURS, 0, 0);
        if (effects.session_colours) s->SendShellMessage(KIND_NONE, SM_SESSION_COLOURS, 0, 0);
        // Goes to session windows alone, where the other messages address every kind.
        if (effects.print_width) s->SendShellMessage(KIND_SESSION, SM_PRINT_WIDTH, 0, 0);
        if (effects.keyboard_maps) s->SendShellMessage(KIND_NONE, SM_KEYBOARD_MODE, 0, 0);
    }
    // Sent after every accepted dialog, whether or not the setting changed.
    ShellController::SendRetainWhiteSpace(Prefs.values.retain_white_space);
    // New library folders go to this window's interpreter only; the others
    // keep their tables.
    if (effects.mount_table) shellController.SendMountTable(Prefs.values);
}

TAPLKeymapWin* TAPLShellText::ShowKeyboardWindow() { return ShowKeyboardLayout(shell); }

bool TAPLShellText::HelpTopic(QString& topic) const {
    QString selected = Contents->GetSelText();
    // With nothing selected, the word at the caret is looked up within its own line.
    if (selected.isEmpty()) {
        QTextCursor caret = Contents->textCursor();
        return FindHelpTopic(HelpWordAt(caret.block().text(), caret.positionInBlock()), nullptr, &topic);
    }
    // An overlong selection is refused without a look-up. One that starts with a letter gets a
    // second try with a quote in front: abc is looked up as abc, then as 'abc.
    if (selected.size() > HELP_SELECTION_LIMIT) return false;
    return FindHelpTopic(selected, nullptr, &topic) ||
           (selected[0].isLetter() && FindHelpTopic(u'\'' + selected, nullptr, &topic));
}

QString TAPLShellText::ContextHelp() {
    QString topic;
    // Without a topic, help is still opened, with an empty one.
    if (!HelpTopic(topic)) topic.clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString page = ShowHelpTopic(topic);
    QApplication::restoreOverrideCursor();
    return page;
}

bool TAPLShellText::HelpKeyDown(uint16_t& key, Qt::KeyboardModifiers modifiers) {
    // F1 with Ctrl or Alt is not taken here and goes on to `FilterKeyDown`.
    if (key != VK_F1_KEY || (modifiers & (Qt::ControlModifier | Qt::AltModifier))) return false;
    if (modifiers & Qt::ShiftModifier)
        ShowKeyboardWindow();
    else
        ContextHelp();
    key = 0;
    return true;
}

void TAPLShellText::HelpMenuClick() {
    QString topic;
    bool found = HelpTopic(topic);
    HelpContextItem->setEnabled(found);
    // The caption speaks of the cursor when the topic came from the word at the caret. Otherwise,
    // also when no topic is found and the item is greyed, it speaks of the selection.
    HelpContextItem->setText(QString(found && Contents->SelLength() == 0 ? HELP_AT_CURSOR_CAPTION
                                                                          : HELP_ON_SELECTION_CAPTION) +
                             "\tF1");
}

void TAPLShellText::PrintWindowContents() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PrintResult result = PrintTextWindow(*Contents, GetTitle());
    // Restored before the message box, which would otherwise appear under the wait cursor. Of the
    // print results, only a printer in use is reported to the user.
    QApplication::restoreOverrideCursor();
    if (result == PRINT_PRINTER_IN_USE) QMessageBox::warning(this, WARNING_CAPTION, PRINTER_IN_USE);
}

void TAPLShellText::AppendText(const QString& text) {
    // `ReplaceSel` writes over the selection, so the caret goes to the end first; whatever the
    // user had selected is deselected, not replaced.
    Contents->CaretToEnd();
    Contents->ReplaceSel(text);
}

void TAPLShellText::AppendColouredText(const QString& text, const QColor& colour) {
    Contents->CaretToEnd();
    // With the caret at the end, this is the length before the text goes in. Adding 5 characters
    // to 100 colours from 100 for 105 - 100 = 5.
    int start = Contents->SelStart();
    // The colour for new text is not put back here, so text added later without a colour of its
    // own follows this one.
    Contents->SetNewColour(colour);
    Contents->ReplaceSel(text);
    Contents->SetTextColour(start, Contents->TextLength() - start, colour);
}

// The Edit menu.

void TAPLShellText::EditMenuClick() {
    bool writable = !Contents->isReadOnly();
    bool selection = Contents->SelLength() != 0;
    bool shown = Contents->isVisible();
    // Find Again and Replace work from the text in the find dialog, so both stay greyed while it
    // is empty.
    bool hasFind = !FindDialog()->EditFind->text().isEmpty();
    // A search results window does not offer undo, even when there is something recorded.
    EditUndoItem->setEnabled(WindowKind != KIND_SEARCH_RESULTS && CanUndo() && writable && shown);
    EditCutItem->setEnabled(selection && writable && shown);
    EditDeleteItem->setEnabled(selection && writable && shown);
    EditCopyItem->setEnabled(selection && shown);
    EditCopyUniItem->setEnabled(selection && shown);
    EditPasteItem->setEnabled(ClipboardHasUnicode() && writable && shown);
    EditPasteUniItem->setEnabled(ClipboardHasUnicode() && writable && shown);
    // Plain text on the clipboard is enough as well, since it too can be tried as an array.
    EditPasteArrayItem->setEnabled((ClipboardHasArrayData() || ClipboardHasUnicode()) && writable && shown);
    EditSelectAllItem->setEnabled(shown);
    EditFindItem->setEnabled(shown);
    EditFindSelectionItem->setEnabled(selection && shown);
    EditFindNextItem->setEnabled(hasFind && shown);
    EditReplaceItem->setEnabled(hasFind && writable && shown);
    SearchMenuItem->setEnabled(shellController.HasTask());
    // These commands deal with names in the workspace, so they wait until the task is idle. The
    // submenu is greyed through its menu action, which stands for it in the Edit menu.
    bool idle = TaskIdleForNames();
    for (QAction* item : {EditNameKey, EditDisplayItem, EditChartItem, EditRecentMenu->menuAction()})
        item->setEnabled(idle);
    // Runs after the states above are set, so whatever it changes in the menu stands.
    UpdateEditMenuNames(*this);
}

bool TAPLShellText::TaskIdleForNames() const {
    return shellController.IdleForNames();
}

void TAPLShellText::FillEditRecent(const std::vector<QString>& objects) {
    for (size_t i = 0; i < EditRecentItems.size(); ++i) {
        QAction* item = EditRecentItems[i];
        bool filled = i < objects.size();
        // With two names, items 0 and 1 show them and the rest are hidden. With none, item 0 stays
        // as a greyed note; it must be disabled, because a click would pass its caption on as a
        // name. Names beyond the last item are left out.
        item->setText(filled ? objects[i] : i == 0 ? QString(EDIT_RECENT_EMPTY) : QString());
        item->setEnabled(filled);
        item->setVisible(filled || i == 0);
    }
}

void TAPLShellText::SearchMenuItemClick() {
    if (shellController.HasTask()) SearchDialog()->Open(this);
}

bool TAPLShellText::CanUndo() const { return undoEnabled && undo->CanUndo(); }

void TAPLShellText::ClearUndo() { undo->Clear(); }

void TAPLShellText::SetUndoEnabled(bool on) {
    // The flag answers `CanUndo` and `MayRecord`, and the tracking switch tells the undo object
    // itself, so the two must change together.
    undoEnabled = on;
    undo->SetTracking(on);
}

void TAPLShellText::EditUndoItemClick() {
    // Tested here as well as in the menu, whose states may date from its last opening.
    if (!undoEnabled || Contents->isReadOnly()) return;
    undo->Undo();
    Contents->ensureCursorVisible();
}

// Pasted text replaces the selection as the control takes pasted text; in
// the session window it is coloured as typed input.
void TAPLShellText::EditPasteItemClick() {
    if (Contents->isReadOnly() || !ClipboardHasUnicode()) return;
    QString text = PastedText(GetUnicodeFromClipboard());
    // A true result means the hook has dealt with the text itself, so nothing more is inserted or
    // coloured.
    if (Contents->TakePaste && Contents->TakePaste(text)) return;
    // Noted before the replacement, which moves the caret behind the new text. Five characters
    // pasted at 20 leave it at 25, and 25 - 20 = 5 are coloured.
    int start = Contents->SelStart();
    // Called before the insertion and before `NewColour` is read, so a colour set by the hook
    // applies to the pasted text.
    if (Contents->OnPaste) Contents->OnPaste();
    Contents->ReplaceSel(text);
    if (WindowKind == KIND_SESSION)
        Contents->SetTextColour(start, Contents->SelStart() - start, Contents->NewColour());
    Contents->ensureCursorVisible();
}

void TAPLShellText::EditPasteUniItemClick() {
    if (Contents->isReadOnly() || !ClipboardHasUnicode()) return;
    QString text = PastedText(GetUnicodeFromClipboard());
    if (Contents->TakePaste && Contents->TakePaste(text)) return;
    // Takes the user-input colour straight from the preferences, where the plain paste uses the
    // control's current colour; `OnPaste` is not called here.
    QColor input = ColourFromPreference(Prefs.values.session_user_input_color);
    Contents->SetNewColour(input);
    int start = Contents->SelStart();
    Contents->ReplaceSel(text);
    if (WindowKind == KIND_SESSION) Contents->SetTextColour(start, Contents->SelStart() - start, input);
    Contents->ensureCursorVisible();
}

QString TAPLShellText::PasteClipboardArray() {
    if (Contents->isReadOnly()) return {};
    QString failure;
    QString expression = ClipboardArrayExpression(failure);
    // An empty expression means nothing to insert; the failure text goes back to the caller, which
    // shows it when it is not empty.
    if (expression.isEmpty()) return failure;
    if (Contents->TakePaste && Contents->TakePaste(expression)) return {};
    QColor input = ColourFromPreference(Prefs.values.session_user_input_color);
    Contents->SetNewColour(input);
    // As in the plain paste, the start is noted first so that the length can be taken from where
    // the caret ends up.
    int start = Contents->SelStart();
    Contents->ReplaceSel(expression);
    if (WindowKind == KIND_SESSION) Contents->SetTextColour(start, Contents->SelStart() - start, input);
    Contents->ensureCursorVisible();
    return {};
}

void TAPLShellText::EditCopyUniItemClick() {
    // An empty selection leaves the clipboard as it is.
    if (Contents->SelLength() == 0) return;
    PutUnicodeOnClipboard(Contents->GetSelText());
}

void TAPLShellText::FilterKeyDown(uint16_t& key, Qt::KeyboardModifiers modifiers) {
    // Setting the key to 0 keeps these combinations from the control. The tests ask whether a
    // modifier is among those held, so Ctrl+Shift+L is caught like Ctrl+L.
    if ((modifiers & Qt::ControlModifier) && (key == VK_L || key == VK_R || key == VK_EQUALS_OLD || key == VK_EQUALS))
        key = 0;
    else if ((modifiers & Qt::AltModifier) && key == VK_BACK)
        key = 0;
    else if ((modifiers & Qt::ShiftModifier) && key == VK_INSERT)
        key = 0;
}

// Activating a text window makes it the find dialog's target.
void TAPLShellText::changeEvent(QEvent* event) {
    // The event comes on losing activation too, and `isActiveWindow` picks out the gain. The
    // dialog therefore keeps its last text window while another kind of window is in front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FindDialog()->SetTarget(this);
    TAPLShellWindow::changeEvent(event);
}

// Keyboard modes.

void TAPLShellText::ChangeKeyboardMode(int mode) {
    // The mode is set before the broadcast, because each window reads the preferences when the
    // message arrives.
    SetKeyboardMode(mode);
    for (APLShell* s = ShellList; s; s = s->next) s->SendShellMessage(KIND_NONE, SM_KEYBOARD_MODE, 0, 0);
}

void TAPLShellText::SpecialUseAPLKeyboardClick() {
    // Turning the APL keyboard back on keeps the layout chosen before, so the switch does not fall
    // back to the standard one.
    ChangeKeyboardMode(Prefs.values.apl_keyboard ? KEYBOARD_OFF : KEYBOARD_KEEP_LAYOUT);
}

void TAPLShellText::CheckKeyboardItems() {
    bool apl = Prefs.values.apl_keyboard;
    // The caption names what a click will switch to, not the present state.
    SpecialUseAPLKeyboard->setText(apl ? "Switch to Non-APL &Keyboard" : "Switch to APL &Keyboard");
    SpecialKeyboard->setEnabled(apl);
    // While the APL keyboard is off, the check mark stays at the last layout, which is the one
    // that comes back.
    if (apl) (Prefs.values.unified_keyboard ? KeyboardUnifiedItem : KeyboardAPLItem)->setChecked(true);
}

// A click on the keyboard status opens its menu at the mouse.
bool TAPLShellText::eventFilter(QObject* watched, QEvent* event) {
    // The menu key opens the symbol palette at the caret when the
    // preferences ask for it, else the text's context menu as usual.
    if (watched == Contents && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Menu && Prefs.values.menu_key_quicksym) {
        event->accept();
        // Goes through the message so that the key and a palette message from elsewhere meet the
        // same conditions.
        ShellMessage(SM_SYMBOL_PALETTE, 0, 0);
        return true;
    }
    // Qt turns the menu key into a context-menu request of its own as well:
    // the palette has taken the key, so the menu stays shut.
    if (watched == Contents && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard &&
        Prefs.values.menu_key_quicksym)
        return true;
    if (watched == StatusKB && event->type() == QEvent::MouseButtonRelease) {
        KBPopMenu->popup(QCursor::pos());
        // The click is used up here, so the label does not handle it as well.
        return true;
    }
    // Events that are not taken above go on to the base window's filter.
    return TAPLShellWindow::eventFilter(watched, event);
}

// Font sizes.

int FontSizeForItem(int itemSize, int dpi) {
    // At 120 dpi an item stands for a smaller size: item 12 sets 11 points, 14 sets 12, 16 sets 14
    // and 18 sets 17. At other resolutions the item's number is the size.
    if (dpi != LARGE_FONTS_DPI) return itemSize;
    if (itemSize == 14) return 12;
    if (itemSize == 16) return 14;
    return itemSize - 1;
}

int FontItemForSize(int size, int dpi) {
    // Undoes `FontSizeForItem`: at 120 dpi, 11 points lead back to item 12, 12 to 14, 14 to 16 and
    // 17 to 18. The two must be changed together, or the menu would check an item other than the
    // one chosen.
    if (dpi != LARGE_FONTS_DPI) return size;
    if (size == 12) return 14;
    if (size == 14) return 16;
    return size + 1;
}

void TAPLShellText::CheckFontItem(int dpi) { CheckFontSizeItem(FontItems, Contents->font().pointSize(), dpi); }

int ScreenDpi(const QWidget* window) { return window->logicalDpiY(); }

QMenu* AddFontSizeMenu(QMenu* tools, QWidget* owner, std::vector<QAction*>& items,
                       const std::function<void(int)>& chosen) {
    QMenu* menu = tools->addMenu("&Font Size");
    menu->setToolTip("Choose the font for the current window");
    auto* sizes = new QActionGroup(owner);
    // Filled in the order of `FONT_ITEM_SIZES`, which `CheckFontSizeItem` relies on when it finds
    // the 11-point item by its position.
    items.clear();
    for (int size : FONT_ITEM_SIZES) {
        QAction* item = menu->addAction(QString("%1 point").arg(size));
        item->setCheckable(true);
        // The size is kept as data so that checking an item does not have to read it back from the
        // caption.
        item->setData(size);
        sizes->addAction(item);
        items.push_back(item);
        // Each connection holds its own copy of the callback, so the caller's may be a temporary.
        // With the owner as context, Qt drops the connection when the owner is destroyed.
        QObject::connect(item, &QAction::triggered, owner, [chosen, size] { chosen(size); });
    }
    return menu;
}

void CheckFontSizeItem(const std::vector<QAction*>& items, int size, int dpi) {
    // Reads the list by position, so it must have been filled by `AddFontSizeMenu` first.
    items[ELEVEN_POINT_ITEM]->setVisible(dpi != LARGE_FONTS_DPI);
    int wanted = FontItemForSize(size, dpi);
    // A size without an item, such as 13 at a resolution other than 120, checks nothing, and the
    // exclusive group keeps its earlier mark.
    for (QAction* item : items)
        if (item->data().toInt() == wanted) item->setChecked(true);
}

void TAPLShellText::SpecialFontItemClick(int itemSize, int dpi) {
    Contents->SetFontSize(FontSizeForItem(itemSize, dpi));
    // Reads the size back from the control, so the mark shows the font in use, not the item
    // clicked.
    CheckFontItem(dpi);
}

// The class handed in stands as it is, whatever the text.
int TAPLShellText::HeaderClassOf(const QString&, int given) const { return given; }

bool TAPLShellText::IsLineMarked(int) const { return false; }

}  // namespace kovawin
