// The keymap editor and its clear dialog.
#include "frontend/session/keymapeditwin.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <filesystem>

#include "frontend/app/app_texts.h"
#include "frontend/app/file_services.h"
#include "frontend/app/main_form.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/keymapwin.h"

namespace kovawin {

namespace {

// A dialog that edits a keyboard map by dragging symbols from a palette, or from one key to
// another, onto a picture of the keyboard. The two picture widgets only paint and pass mouse
// events on; the editor holds the state, which is codes_ with four codes for each key, and an
// index made from it that tells which keys hold a symbol. Any change to codes_ has to be followed
// by build_symbol_index and a repaint. CreateNewKeymapFile finds or makes the file to edit, loads
// it through SetFileName and runs the dialog, and save() writes the edits.
constexpr const char* EDITOR_CAPTION = "Kova Keyboard Editor";
constexpr const char* CLEAR_CAPTION = "Clear Kova keyboard symbols";
constexpr const char* SAVE_TITLE = "Save new keymap file as ...";
constexpr const char* KEYMAP_FILTER = "Kova Windows keyboard maps (*.wkm *.WKM)";
constexpr const char* ERROR_READING = "Error reading keymap file";
constexpr const char* ERROR_CREATING = "Error creating keymap file";
constexpr const char* ERROR_WRITING = "Error writing keymap file. Please choose a valid name and location.";
constexpr const char* NOT_SAVED =
    "Keymap file is not saved\n\nChanges have been made to the keymap\nand will be discarded unless it is saved to "
    "file.\nSave before closing?";
constexpr const char* CLEAR_QUESTION = "Symbols will be cleared from the selected positions\nof ALL keys.\n\nContinue?";
constexpr const char* DESCRIPTION_LINE = "\nKova function: ";
// Stem for a new map in the keymap folder; the next one serves for the documents folder and as the
// name offered in the save dialog.
constexpr const char* CUSTOM_STEM = "custom";
constexpr const char* DOCUMENTS_STEM = "kova_keyboard";
constexpr const char* HELP_TEXTS[] = {
    "To modify the Kova keyboard, drag APL symbols from the palette onto the keys on the keyboard picture.",
    "You can also move symbols from one key to another by dragging. Hold down the control key to swap symbols.",
    ("To clear a symbol from a single key position, drag the X symbol from the palette. You can quickly clear "
     "certain positions using the \"Clear...\" dialog."),
    "Symbols present on the keyboard are shown blue in the palette.",
};
// The order is that of the four codes of a key, since the index of a ticked box is used directly
// as the index into KeyCodes.
constexpr const char* CLEAR_CAPTIONS[4] = {"Clear all <key> symbols", "Clear all <shift+key> symbols",
                                           "Clear all <alt+key> symbols", "Clear all <alt+shift+key> symbols"};
constexpr int PALETTE_POINTS = 14;
constexpr int FRAME_WIDTH = 3;
// KeyAt takes a key for symbols when its number is at least this and outside the modifier range:
// 33 and 0xA6 pass, 32 and 0xA2 do not.
constexpr uint16_t FIRST_SYMBOL_KEY = 33;
constexpr uint16_t FIRST_MODIFIER_KEY = 0xA0, LAST_MODIFIER_KEY = 0xA5;
// The legend position of each key quarter: top left shift, top right alt
// shift, bottom left plain, bottom right alt.
constexpr int QUARTER_POSITION[4] = {1, 3, 0, 2};
// GRID also fills the palette cell being dragged and frames the places the dragged symbol is on
// now. PRESENT and ABSENT colour a palette symbol by whether some key holds it.
const QColor GRID(0x80, 0x80, 0x80);
const QColor PRESENT(0, 0, 0xFF);
const QColor ABSENT(0x80, 0x80, 0x80);
const QColor DRAGGED(0xFF, 0xFF, 0);
const QColor ERASE_MARK(0xC0, 0, 0);

// Each entry is a symbol code, the tooltip name and the function text, which the tooltip leaves
// out when empty. The order is the cell order of the palette, row by row. A symbol on a key can be
// dragged only if its code is listed here, because a drag is carried as an index into this table.
const SymbolPaletteEntry PALETTE[] = {
    {45, "plus", "Conjugate, Add"},
    {95, "bar", "Negate, Subtract"},
    {61, "times", "Sign of, Multiply"},
    {43, "divide", "Reciprocal, Divide"},
    {83, "up stile", "Ceiling, Greater of"},
    {68, "down stile", "Floor, Lesser of"},
    {77, "stile", "Absolute value, Residue"},
    {73, "iota", "Index list, Index of"},
    {170, "iota underbar", ""},
    {81, "query", "Roll, Deal"},
    {80, "star", "Exponential, To the power of"},
    {21, "circle star", "Natural log, Logarithm"},
    {79, "circle", "Pi times, Circular functions"},
    {30, "quote dot", "Factorial, Binomial"},
    {31, "quad divide", "Matrix inverse, Matrix divide"},
    {35, "less", "Less than"},
    {36, "not greater", "Less than or equal"},
    {37, "equal", "Equal"},
    {94, "not less", "Greater than or equal"},
    {38, "greater", "Greater than"},
    {42, "not equal", "Not equal"},
    {167, "equal underbar", "Depth, Match"},
    {168, "not equal underbar", ""},
    {69, "epsilon", "Enlist, Membership"},
    {169, "epsilon underbar", "Find"},
    {84, "tilde", "Not, Without"},
    {40, "down caret", "Or"},
    {41, "up caret", "And"},
    {14, "down caret tilde", "Nor"},
    {15, "up caret tilde", "Nand"},
    {82, "rho", "Shape of, Reshape"},
    {44, "comma", "Ravel, Catenate, Laminate"},
    {125, "comma bar", "1st axis catenate"},
    {18, "circle stile", "Reverse, Rotate"},
    {20, "circle bar", "1st axis rotate"},
    {19, "circle slope", "Transpose"},
    {89, "up arrow", "First, Take"},
    {85, "down arrow", "Drop"},
    {90, "left shoe", "Enclose, Partition"},
    {88, "right shoe", "Disclose, Pick"},
    {175, "squad", "Index"},
    {17, "delta stile", "Grade up"},
    {16, "del stile", "Grade down"},
    {78, "up tack", "Encode"},
    {66, "down tack", "Decode"},
    {65, "alpha", "Picture format"},
    {25, "up tack jot", "Format, format by specification, format by example"},
    {24, "down tack jot", "Execute"},
    {11, "quad left arrow", "File read"},
    {12, "quad right arrow", "File write"},
    {7, "quad up arrow", "File hold"},
    {9, "quad down arrow", "File drop"},
    {76, "quad", "Quad input, Quad output"},
    {29, "quad quote", "Quote-Quad input, Quote-Quad output"},
    {47, "slash", "Compress, Reduce, Replicate"},
    {27, "slash bar", "1st axis compress, 1st axis reduce"},
    {63, "slope", "Expand, Scan"},
    {26, "slope bar", "1st axis expand, 1st axis scan"},
    {46, "dot", "Inner product"},
    {74, "jot", "Outer product"},
    {33, "dieresis", "Each"},
    {59, "left bracket", "Bracket Index"},
    {39, "right bracket", "Bracket Index"},
    {58, "left paren", ""},
    {34, "right paren", ""},
    {72, "left brace", ""},
    {127, "right brace", ""},
    {91, "left arrow", ""},
    {93, "right arrow", ""},
    {96, "diamond", ""},
    {124, "left tack", ""},
    {92, "right tack", ""},
    {22, "down tack up tack", ""},
    {71, "del", ""},
    {123, "delta", ""},
    {251, "delta underbar", ""},
    {23, "del tilde", ""},
    {67, "up shoe", ""},
    {86, "down shoe", ""},
    {28, "up shoe jot", ""},
    {173, "dieresis dot", ""},
    {174, "dieresis jot", ""},
    {60, "semicolon", ""},
    {62, "colon", ""},
    {64, "overbar", "Negative sign"},
    {70, "underbar", ""},
    {75, "quote", ""},
    {87, "omega", ""},
    {215, "zilde", ""},
    {126, "dollar", ""},
    {165, "pound", ""},
    {253, "euro", ""},
    {160, "double quote", ""},
    {161, "hash", ""},
    {162, "percent", ""},
    {163, "ampersand", ""},
    {164, "at", ""},
    {166, "back quote", ""},
    {48, "digit 0", ""},
    {49, "digit 1", ""},
    {50, "digit 2", ""},
    {51, "digit 3", ""},
    {52, "digit 4", ""},
    {53, "digit 5", ""},
    {54, "digit 6", ""},
    {55, "digit 7", ""},
    {56, "digit 8", ""},
    {57, "digit 9", ""},
    {97, "letter A", ""},
    {225, "letter a", ""},
    {98, "letter B", ""},
    {226, "letter b", ""},
    {99, "letter C", ""},
    {227, "letter c", ""},
    {100, "letter D", ""},
    {228, "letter d", ""},
    {101, "letter E", ""},
    {229, "letter e", ""},
    {102, "letter F", ""},
    {230, "letter f", ""},
    {103, "letter G", ""},
    {231, "letter g", ""},
    {104, "letter H", ""},
    {232, "letter h", ""},
    {105, "letter I", ""},
    {233, "letter i", ""},
    {106, "letter J", ""},
    {234, "letter j", ""},
    {107, "letter K", ""},
    {235, "letter k", ""},
    {108, "letter L", ""},
    {236, "letter l", ""},
    {109, "letter M", ""},
    {237, "letter m", ""},
    {110, "letter N", ""},
    {238, "letter n", ""},
    {111, "letter O", ""},
    {239, "letter o", ""},
    {112, "letter P", ""},
    {240, "letter p", ""},
    {113, "letter Q", ""},
    {241, "letter q", ""},
    {114, "letter R", ""},
    {242, "letter r", ""},
    {115, "letter S", ""},
    {243, "letter s", ""},
    {116, "letter T", ""},
    {244, "letter t", ""},
    {117, "letter U", ""},
    {245, "letter u", ""},
    {118, "letter V", ""},
    {246, "letter v", ""},
    {119, "letter W", ""},
    {247, "letter w", ""},
    {120, "letter X", ""},
    {248, "letter x", ""},
    {121, "letter Y", ""},
    {249, "letter y", ""},
    {122, "letter Z", ""},
    {250, "letter z", ""},
    {208, "letter A acute", ""},
    {176, "letter A diaeresis", ""},
    {209, "letter A tilde", ""},
    {177, "letter A ring", ""},
    {183, "letter a acute", ""},
    {184, "letter a grave", ""},
    {185, "letter a circumflex", ""},
    {186, "letter a diaeresis", ""},
    {187, "letter a tilde", ""},
    {188, "letter a ring", ""},
    {178, "letter C cedilla", ""},
    {189, "letter c cedilla", ""},
    {179, "letter E acute", ""},
    {252, "letter E grave", ""},
    {190, "letter e acute", ""},
    {191, "letter e grave", ""},
    {192, "letter e circumflex", ""},
    {193, "letter e diaeresis", ""},
    {157, "letter I acute", ""},
    {194, "letter i acute", ""},
    {195, "letter i grave", ""},
    {196, "letter i circumflex", ""},
    {197, "letter i diaeresis", ""},
    {180, "letter N tilde", ""},
    {198, "letter n tilde", ""},
    {181, "letter O diaeresis", ""},
    {210, "letter O tilde", ""},
    {216, "letter O stroke", ""},
    {199, "letter o acute", ""},
    {200, "letter o grave", ""},
    {201, "letter o circumflex", ""},
    {202, "letter o diaeresis", ""},
    {203, "letter o tilde", ""},
    {217, "letter o stroke", ""},
    {182, "letter U diaeresis", ""},
    {204, "letter u acute", ""},
    {205, "letter u grave", ""},
    {206, "letter u circumflex", ""},
    {207, "letter u diaeresis", ""},
    {221, "letter y diaeresis", ""},
    {213, "ligature AE", ""},
    {214, "ligature ae", ""},
    {220, "letter s sharp", ""},
    {218, "inverted question mark", ""},
    {219, "inverted exclamation mark", ""},
    {144, "line drawing SE", ""},
    {145, "line drawing SW", ""},
    {146, "line drawing NE", ""},
    {147, "line drawing NW", ""},
    {148, "line drawing EW", ""},
    {149, "line drawing NS", ""},
    {150, "line drawing NSEW", ""},
    {151, "line drawing NSE", ""},
    {152, "line drawing NSW", ""},
    {153, "line drawing NEW", ""},
    {154, "line drawing SEW", ""},
    {32, "Erase keyboard symbol", ""},
};

// The keyboard picture takes the size of the main form's dialog font.
int MainFormDialogFontSize() {
    // Used when the font has no point size: Qt gives -1 for a font that was sized in pixels.
    constexpr int FALLBACK_POINTS = 10;
    int points = MainForm ? MainForm->GetDialogFont().pointSize() : TextWindowFont().pointSize();
    return points > 0 ? points : FALLBACK_POINTS;
}

// Code 0 marks an empty key position, so it gives no text instead of being looked up.
QString symbol_text(uint8_t code) { return code == 0 ? QString() : QString(UnicodeOfAplCode(code)); }

}  // namespace

// The table is copied once, on the first call, so the reference and the indexes into it stay good
// for the life of the program.
const std::vector<SymbolPaletteEntry>& SymbolPalette() {
    static const std::vector<SymbolPaletteEntry> entries(std::begin(PALETTE), std::end(PALETTE));
    return entries;
}

// ------------------------------------------------------------ clear dialog

TAPLKeymapClearDialog::TAPLKeymapClearDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(CLEAR_CAPTION);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Select the keyboard positions to clear:", this));
    CheckBoxClearAll = new QCheckBox("Clear all keys", this);
    QFont bold = CheckBoxClearAll->font();
    bold.setBold(true);
    CheckBoxClearAll->setFont(bold);
    layout->addWidget(CheckBoxClearAll);
    for (int position = 0; position < 4; ++position) {
        QCheckBox* box = PositionBoxes[size_t(position)] = new QCheckBox(CLEAR_CAPTIONS[position], this);
        QPalette colours = box->palette();
        // Each caption has the colour the keyboard picture uses for legends in that position.
        colours.setColor(QPalette::WindowText, KEYMAP_LEGEND_COLOURS[position]);
        box->setPalette(colours);
        layout->addWidget(box);
        // The signal is clicked, not toggled, so the setChecked calls in ApplyClearAll do not set
        // it off; the handler for the "Clear all keys" box calls DoOKEnable itself for that
        // reason.
        connect(box, &QCheckBox::clicked, this, &TAPLKeymapClearDialog::DoOKEnable);
    }
    auto* buttons = new QHBoxLayout;
    OKButton = new QPushButton("OK", this);
    auto* cancel = new QPushButton("Cancel", this);
    OKButton->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CheckBoxClearAll, &QCheckBox::clicked, this, [this] {
        ApplyClearAll();
        DoOKEnable();
    });
    // With no box ticked yet, these two calls leave the position boxes enabled and OK disabled.
    ApplyClearAll();
    DoOKEnable();
}

// Ticks and locks the four boxes while "Clear all keys" is on, and brings the earlier ticks back
// when it goes off. With only the shift box ticked, turning it on saves that pattern and shows
// four ticks; turning it off leaves the shift box alone ticked again. Whether a box is enabled
// tells which of the two states it was in.
void TAPLKeymapClearDialog::ApplyClearAll() {
    bool all = CheckBoxClearAll->isChecked();
    for (size_t i = 0; i < 4; ++i) {
        if (all) {
            // Saved only while the box is still enabled; otherwise a second call with "Clear all
            // keys" on would save the forced ticks over the user's own.
            if (PositionBoxes[i]->isEnabled()) saved_[i] = PositionBoxes[i]->isChecked();
            PositionBoxes[i]->setChecked(true);
        } else if (!PositionBoxes[i]->isEnabled()) {
            PositionBoxes[i]->setChecked(saved_[i]);
        }
        // This has to come last, because the tests above read the state from before the change.
        PositionBoxes[i]->setEnabled(!all);
    }
}

// Needs at least one ticked position. "Clear all keys" counts through the boxes it ticks, so
// ApplyClearAll must run before this.
void TAPLKeymapClearDialog::DoOKEnable() {
    bool any = false;
    for (QCheckBox* box : PositionBoxes) any |= box->isChecked();
    OKButton->setEnabled(any);
}

// The position is 0 to 3, as in KeyCodes; with "Clear all keys" on, the answer is true for all
// four.
bool TAPLKeymapClearDialog::Chosen(int position) const { return PositionBoxes[size_t(position)]->isChecked(); }

// ------------------------------------------------------------ the pictures

class PaletteBox : public QWidget {
public:
    // The editor is also the parent widget, which deletes this box, so the pointer is not owned
    // here.
    explicit PaletteBox(TAPLKeymapEditWin* editor) : QWidget(editor), editor_(editor) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        editor_->PaintPalette(painter);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Gives -1 for a point past the last entry, and then no drag starts.
        int entry = editor_->PaletteCellAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && entry >= 0) editor_->StartPaletteDrag(entry);
    }
    // Qt keeps sending moves and the release to the widget that was pressed, even when the mouse
    // is over another one. So the position goes on in screen coordinates, and the editor maps it
    // to the keyboard picture.
    void mouseMoveEvent(QMouseEvent* event) override { editor_->mouse_moved(event->globalPosition().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        editor_->mouse_released(event->globalPosition().toPoint(), event->modifiers());
    }
    bool event(QEvent* event) override {
        // Other events must reach the base class, which calls the paint and mouse handlers above.
        if (event->type() != QEvent::ToolTip) return QWidget::event(event);
        auto* help = static_cast<QHelpEvent*>(event);
        int entry = editor_->PaletteCellAt(help->pos());
        if (entry < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const SymbolPaletteEntry& e = SymbolPalette()[size_t(entry)];
        QString text = e.name;
        if (*e.description) text += QString(DESCRIPTION_LINE) + e.description;
        // The cell rectangle makes Qt hide the tip when the mouse leaves the cell, so the tip does
        // not stay up over a neighbour.
        QToolTip::showText(help->globalPos(), text, this, editor_->PaletteCell(entry));
        return true;
    }

private:
    TAPLKeymapEditWin* editor_;
};

// The keys of the map being edited. It starts drags as the palette does, but is also where they
// are dropped, so the editor maps positions from either widget into this one's coordinates.
class EditedKeyboard : public QWidget {
public:
    explicit EditedKeyboard(TAPLKeymapEditWin* editor) : QWidget(editor), editor_(editor) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        editor_->PaintKeyboard(painter);
    }
    void mousePressEvent(QMouseEvent* event) override {
        QPoint at = event->position().toPoint();
        int key = editor_->KeyAt(at);
        // The test for key >= 0 must come first, because KeyQuarterAt uses the key as an index
        // without checking it.
        if (event->button() == Qt::LeftButton && key >= 0) editor_->StartKeyDrag(key, editor_->KeyQuarterAt(key, at));
    }
    void mouseMoveEvent(QMouseEvent* event) override { editor_->mouse_moved(event->globalPosition().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        editor_->mouse_released(event->globalPosition().toPoint(), event->modifiers());
    }

private:
    TAPLKeymapEditWin* editor_;
};

// ------------------------------------------------------------ the editor

std::function<void(const QString&)> TAPLKeymapEditWin::ShowError = [](const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), ERROR_CAPTION, message);
};
// This and the prompts beside it are static function objects, so assigning another function
// replaces the prompt for all editors at once. Callers act on the button returned and take any
// other answer as a refusal where they name just one.
std::function<QMessageBox::StandardButton(const QString&, QMessageBox::StandardButtons)> TAPLKeymapEditWin::Ask =
    [](const QString& question, QMessageBox::StandardButtons buttons) {
        return QMessageBox::warning(QApplication::activeWindow(), WARNING_CAPTION, question, buttons);
    };
// Qt returns an empty name when the file dialog is cancelled, and both callers take an empty
// string as that.
std::function<std::string(const std::string&)> TAPLKeymapEditWin::AskSaveName = [](const std::string& offered) {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), SAVE_TITLE, QString::fromStdString(offered),
                                        KEYMAP_FILTER)
        .toStdString();
};
std::function<bool(TAPLKeymapClearDialog&)> TAPLKeymapEditWin::RunClearDialog = [](TAPLKeymapClearDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
};

namespace {

// The layout table of the platform's keyboard (the keyboard map window has
// told of a layout it does not know).
char platform_layout() {
    bool known = false;
    KeyboardLayoutId id = PlatformKeyboardLayout();
    return SelectLayoutTable(id.variant, id.language, &known);
}

}  // namespace

// A layout letter of 0 takes the layout table of the platform's keyboard. The new editor has all
// its positions empty until SetFileName loads a map.
TAPLKeymapEditWin::TAPLKeymapEditWin(QWidget* owner, char layout_letter)
    : QDialog(owner), layout_letter_(layout_letter ? layout_letter : platform_layout()) {
    setWindowTitle(EDITOR_CAPTION);
    SymbolPaletteBox = new PaletteBox(this);
    SymbolPaletteBox->setMouseTracking(false);
    KeyboardImage = new EditedKeyboard(this);
    OKButton = new QPushButton("OK", this);
    CancelButton = new QPushButton("Cancel", this);
    ClearButton = new QPushButton("Clear ...", this);
    auto* pictures = new QVBoxLayout;
    pictures->addWidget(SymbolPaletteBox, 0, Qt::AlignHCenter);
    pictures->addWidget(KeyboardImage, 0, Qt::AlignHCenter);
    pictures->addStretch(1);
    auto* panel = new QVBoxLayout;
    for (QPushButton* button : {OKButton, CancelButton, ClearButton}) panel->addWidget(button);
    for (const char* text : HELP_TEXTS) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        // Word wrap needs a width to break at; a fixed one also keeps the long help texts from
        // widening the dialog.
        label->setFixedWidth(QFontMetrics(label->font()).horizontalAdvance('M') * 14);
        panel->addWidget(label);
    }
    panel->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(pictures, 1);
    layout->addLayout(panel);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAPLKeymapEditWin::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TAPLKeymapEditWin::reject);
    connect(ClearButton, &QPushButton::clicked, this, &TAPLKeymapEditWin::ClearButtonClick);
    size_t keys = 0;
    for (const auto& row : Layout()) keys += row.size();
    // One entry for each key, counted through the rows in order. If the first row had 14 keys, the
    // first key of the second row would be number 14. KeyAt and the geometry count the same way,
    // so one number serves for all of them.
    codes_.assign(keys, KeyCodes{});
    layout_keys();
    build_symbol_index();
}

// Measures the fonts and fixes the sizes of both pictures. PaintKeyboard must draw with the same
// font as the one measured here, or the legends would not fit the key rectangles.
void TAPLKeymapEditWin::layout_keys() {
    QFont font = KeymapPictureFont(MainFormDialogFontSize());
    QFontMetrics metrics(font);
    geometry_ = LayoutKeys(Layout(), metrics.horizontalAdvance('M'), metrics.height(), font.pointSize());
    KeyboardImage->setFixedSize(geometry_.picture);
    QFontMetrics palette_metrics(KeymapPictureFont(PALETTE_POINTS));
    // The extra pixels leave a margin of 2 above and below and 4 on each side of a centred symbol
    // as large as the font's M.
    cell_height_ = palette_metrics.height() + 4;
    cell_width_ = palette_metrics.horizontalAdvance('M') + 8;
    // The added pixel is for the closing grid lines: ten columns of 20 pixels have lines from x 0
    // to x 200, which takes 201 pixels.
    SymbolPaletteBox->setFixedSize(PALETTE_COLUMNS * cell_width_ + 1, PALETTE_ROWS * cell_height_ + 1);
}

// Loads a map and drops whatever was edited before. An empty name gives a map with no symbols, and
// so does a file that cannot be read, after the error is shown.
void TAPLKeymapEditWin::SetFileName(const std::string& name, bool standard) {
    file_name_ = name;
    standard_ = standard;
    modified_ = false;
    for (KeyCodes& c : codes_) c = {};
    if (!name.empty()) {
        std::optional<std::string> bytes = ReadWholeFile(name);
        // codes_ is indexed by key number throughout, so the result has to hold one entry for each
        // key of Layout().
        if (!bytes) ShowError(ERROR_READING);
        else codes_ = ReadKeymapCodes(std::vector<uint8_t>(bytes->begin(), bytes->end()), Layout());
    }
    // The index does not follow codes_ by itself; without this the palette would still show the
    // symbols of the earlier map as present.
    build_symbol_index();
    setWindowTitle(QString::fromStdString(name));
    SymbolPaletteBox->update();
    KeyboardImage->update();
}

// Edits the user's own map in place, but works on a new copy when the current map is a shipped one
// or there is none. The copy is written before the dialog opens. The result is true only when the
// dialog is accepted.
bool TAPLKeymapEditWin::CreateNewKeymapFile() {
    std::string folder = MakeInstallPath(KEYMAP_FOLDER);
    std::string name = file_name_;
    // Only the local name is cleared, which leads into the branch that makes a new file;
    // file_name_ still names the shipped map, and its bytes are copied from there.
    if (!name.empty() && IsShippedKeymap(name, folder)) name.clear();
    bool made = false;
    if (name.empty()) {
        std::vector<uint8_t> start;
        if (!file_name_.empty()) {
            if (std::optional<std::string> bytes = ReadWholeFile(file_name_)) start.assign(bytes->begin(), bytes->end());
        } else {
            // With no file open, the copy starts from the table now in use. The United Kingdom
            // setting is passed on only when that is one of the two built-in tables.
            const KeyboardTableRow* table = standard_ ? CurrentStandardKeymap : CurrentUnifiedKeymap;
            bool built_in = table == StandardKeyboardTable() || table == UnifiedKeyboardTable();
            start = KeymapCopy(table, built_in && Keyboard.united_kingdom);
        }
        const char* suffix = standard_ ? STANDARD_KEYMAP_SUFFIX : UNIFIED_KEYMAP_SUFFIX;
        std::vector<std::string> candidates{FreeKeymapName(folder, CUSTOM_STEM, suffix)};
        // The documents folder may not be known; then the keymap folder is the only place tried
        // before the user is asked.
        if (std::optional<std::string> documents = GetMyDocumentsFolder())
            candidates.push_back(FreeKeymapName(*documents, DOCUMENTS_STEM, suffix));
        // Writing the file is itself the test of a place. If the keymap folder refuses the write,
        // the next candidate is tried, and the first success ends the search.
        for (const std::string& candidate : candidates)
            if (kovawin::WriteKeymapFile(candidate, start)) {
                name = candidate;
                break;
            }
        if (name.empty()) {
            std::string chosen = AskSaveName(std::string(DOCUMENTS_STEM) + suffix + "." + KEYMAP_EXTENSION);
            // Cancelling here ends the call before the dialog opens and with no file made.
            if (chosen.empty()) return false;
            if (!kovawin::WriteKeymapFile(chosen, start)) {
                ShowError(ERROR_CREATING);
                return false;
            }
            name = chosen;
        }
        made = true;
    }
    // Reads back the file just written, or the user's own, so a new map takes the same path as an
    // old one and starts unmodified.
    SetFileName(name, standard_);
    made_now_ = made;
    bool confirmed = exec() == QDialog::Accepted;
    if (!confirmed && made) std::filesystem::remove(name);
    return confirmed;
}

bool TAPLKeymapEditWin::WriteKeymapFile() {
    // The qualifier is needed: inside the class the bare name would find this member and not the
    // free function that writes the file.
    return kovawin::WriteKeymapFile(file_name_, KeymapRecords(codes_, Layout()));
}

// Saves a modified map, asking for another name while the write fails;
// false when the user cancels the question for a name.
bool TAPLKeymapEditWin::save() {
    // An unmodified map skips the loop and counts as saved, so OK without any edit leaves the file
    // alone.
    while (modified_) {
        if (WriteKeymapFile()) {
            modified_ = false;
            break;
        }
        ShowError(ERROR_WRITING);
        std::string chosen = AskSaveName(file_name_);
        if (chosen.empty()) return false;
        // The chosen name replaces the old one, so the next round writes to it and it is offered
        // again if that fails too.
        file_name_ = chosen;
    }
    return true;
}

void TAPLKeymapEditWin::OKButtonClick() {
    // When the user cancels the question for a name, save gives false and the dialog stays open
    // with the edits kept.
    if (save()) accept();
}

// The Cancel button, the Escape key and the window's close box all end up here, so the question
// about unsaved changes is asked in one place.
void TAPLKeymapEditWin::reject() {
    if (modified_) {
        QMessageBox::StandardButton answer =
            Ask(NOT_SAVED, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Returning without the base call keeps the dialog open.
        if (answer == QMessageBox::Cancel) return;
        if (answer == QMessageBox::Yes && !save()) return;
    }
    QDialog::reject();
}

void TAPLKeymapEditWin::closeEvent(QCloseEvent* event) {
    // The event is refused first, because reject decides whether the dialog closes and hides it
    // itself; accepting it would close the window even after the user answers Cancel.
    event->ignore();
    reject();
}

// Lists, for each symbol code, the keys that hold it, in key order, with -1 in free slots. If keys
// 3 and 7 hold code 45, its list starts 3, 7. A key with the symbol in two positions takes two
// slots. Once the slots are full, further keys are left out, but an empty list still means that no
// key has the symbol.
void TAPLKeymapEditWin::build_symbol_index() {
    for (auto& holders : symbol_index_) holders.fill(-1);
    for (size_t key = 0; key < codes_.size(); ++key)
        for (uint8_t code : codes_[key]) {
            // Empty positions and the erase code are not symbols, so they have no holders.
            if (code == 0 || code == ERASE_SYMBOL) continue;
            for (int& slot : symbol_index_[code])
                if (slot < 0) {
                    slot = int(key);
                    break;
                }
        }
}

std::vector<int> TAPLKeymapEditWin::KeysWithSymbol(uint8_t code) const {
    std::vector<int> keys;
    for (int slot : symbol_index_[code])
        if (slot >= 0) keys.push_back(slot);
    return keys;
}

// The count runs over all keys, including those that take no symbols, to stay in step with codes_
// and the geometry. A point on a key that takes none gives -1, the same as a point between keys.
int TAPLKeymapEditWin::KeyAt(QPoint point) const {
    size_t index = 0;
    for (const auto& row : Layout())
        for (const PhysicalKey& key : row) {
            if (index < geometry_.keys.size() && geometry_.keys[index].contains(point)) {
                bool takes_symbols = key.key >= FIRST_SYMBOL_KEY && (key.key < FIRST_MODIFIER_KEY || key.key > LAST_MODIFIER_KEY);
                return takes_symbols ? int(index) : -1;
            }
            ++index;
        }
    return -1;
}

// Bit 0 is the right half and bit 1 the lower half. For a key at (100, 50) with a basic size of 40
// by 40, the point (125, 60) is right of 120 but not below 70, so the quarter is 1, which
// QUARTER_POSITION turns into position 3, alt shift. The halves come from the basic key size, so
// on a wider key all the rest of the width counts as right. The key must be a valid number.
int TAPLKeymapEditWin::KeyQuarterAt(int key, QPoint point) const {
    QRect r = geometry_.keys[size_t(key)];
    int quarter = point.x() > r.left() + geometry_.key_width / 2 ? 1 : 0;
    if (point.y() > r.top() + geometry_.key_height / 2) quarter |= 2;
    return quarter;
}

int TAPLKeymapEditWin::PaletteCellAt(QPoint point) const {
    // Negative points must go first, since division rounds toward zero and would put them in cell
    // 0. Without the limit on the right, the pixel of the closing grid line would count as the
    // first cell of the next row.
    if (point.x() < 0 || point.y() < 0 || point.x() >= PALETTE_COLUMNS * cell_width_) return -1;
    // The division comes before the multiplication and gives the row. With 10 columns and cells of
    // 20 by 24, the point (45, 50) is in row 2, column 2, which is entry 22.
    int entry = point.y() / cell_height_ * PALETTE_COLUMNS + point.x() / cell_width_;
    return entry < int(SymbolPalette().size()) ? entry : -1;
}

// The reverse of PaletteCellAt: with the same sizes, entry 22 has its corner at (40, 48).
QRect TAPLKeymapEditWin::PaletteCell(int entry) const {
    return {entry % PALETTE_COLUMNS * cell_width_, entry / PALETTE_COLUMNS * cell_height_, cell_width_, cell_height_};
}

// A palette_source_ of 0 or more means a drag is on. With key_source_ at -1 there is no key to
// empty on the drop, and PaintKeyboard frames the keys that have the symbol already.
void TAPLKeymapEditWin::StartPaletteDrag(int entry) {
    palette_source_ = entry;
    key_source_ = -1;
    SymbolPaletteBox->update();
    KeyboardImage->update();
}

// Picks up the symbol in one quarter of a key. Quarter 2, at the bottom left, is position 0, the
// plain symbol; if its code is 45, the drag carries palette entry 0. False, with no drag begun,
// when the position is empty or the palette lacks the symbol.
bool TAPLKeymapEditWin::StartKeyDrag(int key, int quarter) {
    uint8_t code = codes_[size_t(key)][size_t(QUARTER_POSITION[quarter])];
    if (code == 0 || code == ERASE_SYMBOL) return false;
    const std::vector<SymbolPaletteEntry>& entries = SymbolPalette();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].code == code) {
            palette_source_ = int(i);
            key_source_ = key;
            key_source_quarter_ = quarter;
            SymbolPaletteBox->update();
            KeyboardImage->update();
            return true;
        }
    return false;
}

// Ends a drag on a key quarter; a key of -1 changes nothing and just ends it. Say 45 is dragged
// from key 3 onto 95 on key 7. Key 7 then holds 45, and key 3 becomes empty, or gets 95 when swap
// is set.
void TAPLKeymapEditWin::DropOn(int key, int quarter, bool swap) {
    if (key >= 0 && palette_source_ >= 0) {
        modified_ = true;
        uint8_t& target = codes_[size_t(key)][size_t(QUARTER_POSITION[quarter])];
        // Kept before the write, as target refers to the entry itself and a swap needs the earlier
        // code.
        uint8_t old = target;
        uint8_t code = SymbolPalette()[size_t(palette_source_)].code;
        // The erase entry is stored as 0, the code of an empty position, and so never gets into
        // the map.
        target = code == ERASE_SYMBOL ? 0 : code;
        // A symbol let go on the quarter it came from must be left alone, or this line would clear
        // what was just put there.
        if (key_source_ >= 0 && (key_source_ != key || key_source_quarter_ != quarter))
            codes_[size_t(key_source_)][size_t(QUARTER_POSITION[key_source_quarter_])] = swap ? old : 0;
        build_symbol_index();
    }
    // EndDrag leaves the drop mark as it is, so it is taken off here, before the repaint that
    // EndDrag asks for.
    drop_key_ = -1;
    EndDrag();
}

// Once palette_source_ is -1, further moves and releases are ignored until a new drag starts.
void TAPLKeymapEditWin::EndDrag() {
    palette_source_ = -1;
    key_source_ = -1;
    SymbolPaletteBox->update();
    KeyboardImage->update();
}

void TAPLKeymapEditWin::mouse_moved(QPoint global) {
    if (palette_source_ < 0) return;
    QPoint at = KeyboardImage->mapFromGlobal(global);
    // While the mouse stays within the marked key, that key is kept without a search through the
    // whole layout.
    int key = drop_key_ >= 0 && geometry_.keys[size_t(drop_key_)].contains(at) ? drop_key_ : KeyAt(at);
    int quarter = key >= 0 ? KeyQuarterAt(key, at) : 0;
    // Moves come often, so the picture is repainted only when the mark goes to another key or
    // quarter.
    if (key != drop_key_ || quarter != drop_quarter_) {
        drop_key_ = key;
        drop_quarter_ = quarter;
        KeyboardImage->update();
    }
}

void TAPLKeymapEditWin::mouse_released(QPoint global, Qt::KeyboardModifiers modifiers) {
    if (palette_source_ < 0) return;
    QPoint at = KeyboardImage->mapFromGlobal(global);
    // Looked up afresh and not taken from drop_key_, so the drop goes by where the button was let
    // go, even if no move came before.
    int key = KeyAt(at);
    // Control swaps, but not together with Alt, which is how Windows reports the AltGr key.
    bool swap = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
    DropOn(key, key >= 0 ? KeyQuarterAt(key, at) : 0, swap);
}

void TAPLKeymapEditWin::ClearButtonClick() {
    // Made anew each time, so it opens with no position ticked.
    TAPLKeymapClearDialog dialog(this);
    if (!RunClearDialog(dialog)) return;
    bool any = false;
    for (int position = 0; position < 4; ++position) any |= dialog.Chosen(position);
    // Checked here too, because RunClearDialog can be replaced by a function that does not go
    // through the OK button.
    if (!any) return;
    if (Ask(CLEAR_QUESTION, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) return;
    // Goes through all keys, even those KeyAt refuses. With only the shift box ticked, c[1]
    // becomes 0 on every key and the other three codes stay.
    for (KeyCodes& c : codes_)
        for (int position = 0; position < 4; ++position)
            if (dialog.Chosen(position)) c[size_t(position)] = 0;
    modified_ = true;
    build_symbol_index();
    SymbolPaletteBox->update();
    KeyboardImage->update();
}

void TAPLKeymapEditWin::PaintPalette(QPainter& painter) {
    QRect all(0, 0, PALETTE_COLUMNS * cell_width_, PALETTE_ROWS * cell_height_);
    painter.fillRect(all, Qt::white);
    painter.setPen(GRID);
    painter.drawRect(all);
    for (int row = 1; row < PALETTE_ROWS; ++row) painter.drawLine(0, row * cell_height_, all.right(), row * cell_height_);
    for (int column = 1; column < PALETTE_COLUMNS; ++column)
        painter.drawLine(column * cell_width_, 0, column * cell_width_, all.bottom());
    painter.setFont(KeymapPictureFont(PALETTE_POINTS));
    const std::vector<SymbolPaletteEntry>& entries = SymbolPalette();
    for (size_t i = 0; i < entries.size(); ++i) {
        QRect cell = PaletteCell(int(i));
        bool dragged = int(i) == palette_source_;
        // Leaves out the left and top pixel lines, which belong to the grid: a cell 20 wide at x
        // 40 is filled from 41 to 59.
        if (dragged) painter.fillRect(cell.adjusted(1, 1, 0, 0), GRID);
        if (entries[i].code == ERASE_SYMBOL) {
            painter.setPen(QPen(dragged ? DRAGGED : ERASE_MARK, 2));
            // Cuts a quarter off each side, so a cell of 20 by 24 gets a cross of 10 by 12 in its
            // middle.
            QRect mark = cell.adjusted(cell_width_ / 4, cell_height_ / 4, -cell_width_ / 4, -cell_height_ / 4);
            painter.drawLine(mark.topLeft(), mark.bottomRight());
            painter.drawLine(mark.topRight(), mark.bottomLeft());
            continue;
        }
        // The drag colour goes before the others; after that, an empty holder list decides between
        // absent and present.
        painter.setPen(dragged ? DRAGGED : KeysWithSymbol(entries[i].code).empty() ? ABSENT : PRESENT);
        painter.drawText(cell, Qt::AlignCenter, symbol_text(entries[i].code));
    }
}

void TAPLKeymapEditWin::PaintKeyboard(QPainter& painter) {
    std::vector<std::array<QString, 4>> legends;
    // The legends keep the order of the codes, so a text's place in the array is its keyboard
    // position.
    for (const KeyCodes& c : codes_) legends.push_back({symbol_text(c[0]), symbol_text(c[1]), symbol_text(c[2]), symbol_text(c[3])});
    PaintKeyPicture(painter, KeymapPictureFont(MainFormDialogFontSize()), Layout(), geometry_, legends, -1, {});
    // The reverse of KeyQuarterAt, with the same bits and basic key size, so the frame shows just
    // where a drop will go. Quarter 3 of a 40 by 40 key at (100, 50) is the 20 by 20 square at
    // (120, 70).
    auto quarter_rect = [this](int key, int quarter) {
        QRect r = geometry_.keys[size_t(key)];
        int half_w = geometry_.key_width / 2, half_h = geometry_.key_height / 2;
        return QRect(r.left() + (quarter & 1 ? half_w : 0), r.top() + (quarter & 2 ? half_h : 0), half_w, half_h);
    };
    painter.setBrush(Qt::NoBrush);
    if (palette_source_ >= 0) {
        painter.setPen(QPen(GRID, FRAME_WIDTH));
        // A drag from a key frames only the quarter it left, while one from the palette frames the
        // whole of each key the index lists for the symbol. For the erase entry that list is
        // empty, so nothing is framed.
        if (key_source_ >= 0) painter.drawRect(quarter_rect(key_source_, key_source_quarter_));
        else
            for (int key : KeysWithSymbol(SymbolPalette()[size_t(palette_source_)].code))
                painter.drawRect(geometry_.keys[size_t(key)]);
    }
    // Drawn last, to lie over the source frame. Its colour is that of the position the symbol
    // would take, so the user can tell plain from shifted before letting go.
    if (drop_key_ >= 0) {
        painter.setPen(QPen(KEYMAP_LEGEND_COLOURS[QUARTER_POSITION[drop_quarter_]], FRAME_WIDTH));
        painter.drawRect(quarter_rect(drop_key_, drop_quarter_));
    }
}

}  // namespace kovawin
