// The text-window base: its control, menus, shell messages and word rules.
#include "frontend/session/baseshelltext.h"

#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>

#include "common/apl_chars.h"
#include "frontend/app/context_help.h"
#include "frontend/app/keyboard_tables.h"
#include "frontend/app/main_form.h"
#include "frontend/app/preferences.h"
#include "frontend/app/prefs_dialog.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/keymapwin.h"
#include "frontend/session/mrichedit.h"

namespace kovawin {

namespace {

bool ascii_letter_or_digit(QChar c) { return c.unicode() < 128 && std::isalnum(c.unicode()) != 0; }
bool ascii_letter(QChar c) { return c.unicode() < 128 && std::isalpha(c.unicode()) != 0; }

bool apl_letter(uint8_t code) {
    return (code >= APL_LETTER_A && code <= APL_DELTA) || (code >= APL_SMALL_A && code <= APL_DELTA_UNDERBAR);
}

}  // namespace

bool IsWordDelimiter(const QString& text, int i) {
    int length = static_cast<int>(text.size());
    if (i < 0 || i >= length) return true;
    uint8_t code = AplOfChar(text[i]);
    if (code == APL_COLON) {
        if (i == length - 1 || i == 0 || !ascii_letter(text[i + 1])) return true;
        return ascii_letter_or_digit(text[i - 1]);
    }
    if (code == APL_HIGH_MINUS || code == APL_UNDERSCORE || code == APL_QUAD) return false;
    if (code < APL_DIGIT_ZERO) return true;
    if (code <= APL_DIGIT_ZERO + 9) return false;
    if (apl_letter(code)) return i + 1 < length && AplOfChar(text[i + 1]) == APL_QUAD;
    return true;
}

QFont TextWindowFont() {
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
    setCentralWidget(Contents);
    StatusKB = new QLabel(this);
    StatusKB->setEnabled(false);
    statusBar()->addWidget(StatusKB);

    EditMenu = new QMenu("&Edit", this);
    EditCutItem = EditMenu->addAction("Cu&t", QKeySequence::Cut);
    EditCopyItem = EditMenu->addAction("&Copy", QKeySequence::Copy);
    EditPasteItem = EditMenu->addAction("&Paste", QKeySequence::Paste);
    EditDeleteItem = EditMenu->addAction("&Delete");
    EditMenu->addSeparator();
    EditSelectAllItem = EditMenu->addAction("Select &All", QKeySequence::SelectAll);
    connect(EditCutItem, &QAction::triggered, Contents, &QPlainTextEdit::cut);
    connect(EditCopyItem, &QAction::triggered, Contents, &QPlainTextEdit::copy);
    connect(EditPasteItem, &QAction::triggered, Contents, &QPlainTextEdit::paste);
    connect(EditDeleteItem, &QAction::triggered, this, [this] { Contents->ReplaceSel({}); });
    connect(EditSelectAllItem, &QAction::triggered, Contents, &QPlainTextEdit::selectAll);
    OptionsMenu = new QMenu("&Tools", this);
    OptionsPreferencesItem = OptionsMenu->addAction("&Preferences...");
    connect(OptionsPreferencesItem, &QAction::triggered, this, &TAPLShellText::PreferencesItemClick);
    OptionsKeyboardItem = OptionsMenu->addAction("&Keyboard Layout...");
    connect(OptionsKeyboardItem, &QAction::triggered, this, &TAPLShellText::ShowKeyboardWindow);
    AddMenu(EditMenu);
    ShellMessage(SM_KEYBOARD_MODE, 0, 0);
}

void TAPLShellText::ShellMessage(int code, intptr_t argument1, intptr_t argument2) {
    switch (code) {
    case SM_KEYBOARD_MODE:
        StatusKB->setText(!Prefs.values.apl_keyboard      ? "KB: Non-APL"
                          : Prefs.values.unified_keyboard ? "KB: Uni APL"
                                                          : "KB: Std APL");
        break;
    case SM_TEXT_FONT: Contents->SetFontSize(TextWindowFont().pointSize()); break;
    default: TAPLShellWindow::ShellMessage(code, argument1, argument2);
    }
}

void TAPLShellText::PreferencesItemClick() {
    TAPLPreferencesDialog dialog(this);
    const PreferenceRecord before = Prefs.values;
    dialog.SetPreferences(before);
    // The dialog's boxes take plain text: the APL keyboard is off while it
    // is shown, and comes back on afterwards, keeping its map.
    SetKeyboardMode(KEYBOARD_MODE_OFF);
    bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted) Prefs.values = dialog.GetPreferences();
    if (before.apl_keyboard) SetKeyboardMode(KEYBOARD_MODE_KEEP_MAP);
    if (!accepted) return;
    WritePreferenceFile();
    PreferenceEffects effects = ComparePreferences(before, Prefs.values, dialog.KeymapChanged());
    if (effects.keyboard_maps) APLShell::LoadKeyboardMaps();
    for (APLShell* s = ShellList; s; s = s->next) {
        if (effects.text_font) s->SendShellMessage(KIND_NONE, SM_TEXT_FONT, 0, 0);
        if (effects.syntax_colours) s->SendShellMessage(KIND_NONE, SM_SYNTAX_COLOURS, 0, 0);
        if (effects.session_colours) s->SendShellMessage(KIND_NONE, SM_SESSION_COLOURS, 0, 0);
        if (effects.print_width) s->SendShellMessage(KIND_SESSION, SM_PRINT_WIDTH, 0, 0);
        if (effects.keyboard_maps) s->SendShellMessage(KIND_NONE, SM_KEYBOARD_MODE, 0, 0);
    }
}

TAPLKeymapWin* TAPLShellText::ShowKeyboardWindow() {
    auto* window = shell ? static_cast<TAPLKeymapWin*>(shell->FirstWindow(KIND_KEYMAP)) : nullptr;
    if (!window) {
        window = new TAPLKeymapWin(this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        if (shell) shell->AddWindow(window);
    }
    window->showNormal();
    window->raise();
    window->activateWindow();
    return window;
}

QString TAPLShellText::ContextHelp() {
    QTextCursor caret = Contents->textCursor();
    QString description, topic;
    if (!FindHelpTopic(HelpWordAt(caret.block().text(), caret.positionInBlock()), &description, &topic)) topic.clear();
    return ShowHelpTopic(topic);
}

void TAPLShellText::AppendText(const QString& text) {
    Contents->CaretToEnd();
    Contents->ReplaceSel(text);
}

void TAPLShellText::AppendColouredText(const QString& text, const QColor& colour) {
    Contents->CaretToEnd();
    int start = Contents->SelStart();
    Contents->SetNewColour(colour);
    Contents->ReplaceSel(text);
    Contents->SetTextColour(start, Contents->TextLength() - start, colour);
}

}  // namespace kovawin
