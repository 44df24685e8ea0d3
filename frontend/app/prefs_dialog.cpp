// The preferences dialog: its pages, the working copy, factory defaults,
// the checked values and the colour editing with its two samples.
#include "frontend/app/prefs_dialog.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QButtonGroup>
#include <QLocale>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

#include "frontend/app/app_texts.h"
#include "frontend/app/engine_start.h"
#include "frontend/app/file_services.h"
#include "frontend/app/keymap_files.h"
#include "frontend/app/main_form.h"

namespace kovawin {

namespace {

using R = PreferenceRecord;

// Lets the user edit a working copy of the preferences on eight tabbed pages. SetPreferences
// copies a record into working_ and fills the widgets from it; check boxes and radio buttons write
// back on a click, free texts through commit_texts, and number boxes through the check functions,
// both when they lose the focus and when OK ends the dialog in done. ColourRows is shared by the
// pages: the builders give each entry its button, and filling, colour editing and factory defaults
// all walk it. Prefs itself is never changed here; only its factory copy is read.
constexpr int FONT_SIZES[] = {8, 9, 10, 11, 12, 14, 16, 18, 24, 28};
// The same limits that CheckPreferences applies in preferences.cpp. The two have to change
// together, or a value accepted here would be clamped there.
constexpr uint32_t PRINT_WIDTH_MIN = 40, PRINT_WIDTH_MAX = 390;
constexpr uint32_t SESSION_LENGTH_MIN = 2000, SESSION_LENGTH_MAX = 10000000;
// One metre: 1000.00 when typed in millimetres, about 39.37 in inches.
constexpr double MARGIN_LIMIT = 100000;  // hundredths of a millimetre
constexpr double MM_PER_INCH = 25.4;
// Bounds the number as typed, before its unit is applied; the size in KB is tested separately.
constexpr double WS_SIZE_LIMIT = 2147483648.0;
// 2 GB: 2097152 KB is 2048 times 1024.
constexpr int32_t WS_SIZE_LIMIT_32 = 2097152;  // KB
constexpr int32_t WS_SIZE_MINIMUM = 100;       // KB
constexpr int32_t PORT_LIMIT = 65535;
constexpr int32_t GREYED_COLOUR = 0x808080;
constexpr const char* APL_TEXT_FONT_FAMILY = "DejaVu Sans Mono";
constexpr const char* FONT_SAMPLE_TEXT = "AaBbCc ⍺⍴⍳∊⌈⌊";

// Session classes of the session sample.
enum { USER_INPUT, APL_OUTPUT, ERROR_MESSAGE, SYSTEM_MESSAGE };
// Syntax classes.
enum {
    // Every class but BLANK has a colour row; blanks take the colour of UNKNOWN.
    UNKNOWN, PRIMITIVE, FLOW, QUAD_NAME, FUNCTION, GLOBAL_VAR, LOCAL_VAR, LABEL, ARGUMENT, RESULT, STRING,
    NUMERIC, COMMENT, BLANK, DIAMOND, UNDEFINED, METHOD, PROPERTY, CLASS
};
// Colour-row kinds.
enum { SESSION_BACKGROUND, SESSION_TEXT, SYNTAX_BACKGROUND, SYNTAX_TEXT };

// Stored colours keep red in the low byte, then green, then blue: 0x0000FF is pure red and
// 0xFF0000 pure blue.
QColor colour_of(int32_t value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }
// The inverse of colour_of for the low 24 bits; the alpha of a chosen colour is dropped.
int32_t value_of(const QColor& colour) { return colour.red() | colour.green() << 8 | colour.blue() << 16; }

// Ties each colour preference to its kind, the class of sample text it colours (-1 for a
// background, which has none) and its caption. The pages show the rows in this order.
// ComparePreferences walks a fresh list, so a colour added here is compared without more code, but
// it also needs a sample segment of its class if it is to be chosen by clicking.
std::vector<TAPLPreferencesDialog::ColourRow> colour_rows() {
    return {
        {&R::session_background_color, SESSION_BACKGROUND, -1, "Background:"},
        {&R::session_user_input_color, SESSION_TEXT, USER_INPUT, "User input:"},
        {&R::session_apl_output_color, SESSION_TEXT, APL_OUTPUT, "APL output:"},
        {&R::session_error_message_color, SESSION_TEXT, ERROR_MESSAGE, "Error messages:"},
        {&R::session_system_message_color, SESSION_TEXT, SYSTEM_MESSAGE, "System messages:"},
        {&R::syntax_background_color, SYNTAX_BACKGROUND, -1, "Text background:"},
        {&R::syntax_unknown_color, SYNTAX_TEXT, UNKNOWN, "Text foreground:"},
        {&R::syntax_primitive_color, SYNTAX_TEXT, PRIMITIVE, "APL Primitive:"},
        {&R::syntax_flow_color, SYNTAX_TEXT, FLOW, "Flow control:"},
        {&R::syntax_quadname_color, SYNTAX_TEXT, QUAD_NAME, "System function /variable:"},
        {&R::syntax_function_color, SYNTAX_TEXT, FUNCTION, "Global function / operator:"},
        {&R::syntax_globalvar_color, SYNTAX_TEXT, GLOBAL_VAR, "Global variable:"},
        {&R::syntax_localvar_color, SYNTAX_TEXT, LOCAL_VAR, "Local variable:"},
        {&R::syntax_label_color, SYNTAX_TEXT, LABEL, "Label:"},
        {&R::syntax_argument_color, SYNTAX_TEXT, ARGUMENT, "Function argument:"},
        {&R::syntax_result_color, SYNTAX_TEXT, RESULT, "Function result:"},
        {&R::syntax_undefined_color, SYNTAX_TEXT, UNDEFINED, "Undefined name:"},
        {&R::syntax_string_color, SYNTAX_TEXT, STRING, "String constant:"},
        {&R::syntax_numeric_color, SYNTAX_TEXT, NUMERIC, "Numeric constant:"},
        {&R::syntax_comment_color, SYNTAX_TEXT, COMMENT, "Comment:"},
        {&R::syntax_diamond_color, SYNTAX_TEXT, DIAMOND, "Statement separator:"},
        {&R::syntax_property_color, SYNTAX_TEXT, PROPERTY, "Property:"},
        {&R::syntax_method_color, SYNTAX_TEXT, METHOD, "Method:"},
        {&R::syntax_class_color, SYNTAX_TEXT, CLASS, "Class:"},
    };
}

// Only text and class are given here; insert_segments works out where each segment starts.
std::vector<TAPLPreferencesDialog::SampleSegment> session_segments() {
    return {{"      )FNS\n", USER_INPUT},
            {"DISPLAY RUNTESTS        STATS\n", APL_OUTPUT},
            {"      RUNTEST\n", USER_INPUT},
            {"VALUE ERROR\n      RUNTEST\n      ^\n", ERROR_MESSAGE},
            {"=== Session saved: /home/sample.sess  2001-08-23 17.04.28 ===", SYSTEM_MESSAGE}};
}

// The syntax sample's seven lines; blanks and line ends are segments of
// their own.
std::vector<TAPLPreferencesDialog::SampleSegment> syntax_segments() {
    const std::vector<std::vector<std::pair<const char*, int>>> lines = {
        {{"W", RESULT}, {"←", PRIMITIVE}, {"LA", ARGUMENT}, {" ", BLANK}, {"Recalculate", METHOD},
         {" ", BLANK}, {"RA", ARGUMENT}, {";", PRIMITIVE}, {"C", LOCAL_VAR}, {";", PRIMITIVE}, {"F", LOCAL_VAR},
         {";", PRIMITIVE}, {"N", LOCAL_VAR}, {";", PRIMITIVE}, {"⎕CT", LOCAL_VAR}, {";", PRIMITIVE},
         {"⎕IO", LOCAL_VAR}},
        {{"⍝ Method to re-evaluate model", COMMENT}},
        {{"⎕ES", QUAD_NAME}, {"(", PRIMITIVE}, {"0", NUMERIC}, {"≠↑", PRIMITIVE}, {"0", NUMERIC},
         {"⍴", PRIMITIVE}, {"RA", ARGUMENT}, {")/", PRIMITIVE}, {"5", NUMERIC}, {" ", BLANK}, {"4", NUMERIC},
         {" ", BLANK}, {"⍝ DOMAIN ERROR if not numeric", COMMENT}},
        {{"→", FLOW}, {"(", PRIMITIVE}, {"0", NUMERIC}, {"=", PRIMITIVE}, {"⎕NC", QUAD_NAME},
         {"'LA'", STRING}, {")/", PRIMITIVE}, {"LBL", LABEL}, {" ", BLANK}, {"⋄", DIAMOND}, {" ", BLANK},
         {"LA", ARGUMENT}, {"←", PRIMITIVE}, {"⎕NEW", QUAD_NAME}, {" ", BLANK}, {"ModelState", CLASS}},
        {{"LBL:", LABEL}, {" ", BLANK}, {"DeltaProperty", PROPERTY}, {"←", PRIMITIVE},
         {"InitialDelta", FUNCTION}, {" ", BLANK}, {"DEFAULT∆PRECISION", GLOBAL_VAR}},
        {{":For", FLOW}, {" ", BLANK}, {"C", LOCAL_VAR}, {" ", BLANK}, {":In", FLOW}, {" ", BLANK},
         {"CTLVEC", UNDEFINED}},
        {{"  ", BLANK}, {"\"Iterating..\"", STRING}},
    };
    std::vector<TAPLPreferencesDialog::SampleSegment> segments;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A line end goes before every line but the first, so the sample has no empty last line.
        if (i > 0) segments.push_back({"\n", BLANK});
        for (auto [text, colour_class] : lines[i]) segments.push_back({QString::fromUtf8(text), colour_class});
    }
    return segments;
}

// Joins the texts and notes each segment's place, which colouring and mouse clicks later work
// from. Places are counted in UTF-16 units, as QTextCursor counts them, and a line end takes one
// position in both. In the syntax sample `W` is at 0, `←` at 1 and `LA` at 2 with length 2.
void insert_segments(QTextEdit* sample, std::vector<TAPLPreferencesDialog::SampleSegment>& segments) {
    sample->clear();
    QString text;
    for (auto& segment : segments) {
        segment.start = int(text.size());
        segment.length = int(segment.text.size());
        text += segment.text;
    }
    sample->setPlainText(text);
}

// Selects the range by moving the cursor with its anchor kept. Merging changes the foreground
// alone, so the rest of the text's format stays as it was.
void colour_range(QTextEdit* sample, int start, int length, const QColor& colour) {
    QTextCursor cursor(sample->document());
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(colour);
    cursor.mergeCharFormat(format);
}

// Base is the palette colour a text edit paints behind its text. Changing it in a copy of the
// palette leaves the other colours alone.
void set_background(QTextEdit* sample, const QColor& colour) {
    QPalette palette = sample->palette();
    palette.setColor(QPalette::Base, colour);
    sample->setPalette(palette);
}

// The number a text begins with, read as a scanner reads "%u": blanks, an
// optional sign, digits.  The count of characters used, 0 when none.
int read_unsigned(const QString& text, uint32_t* value) {
    int i = 0, n = int(text.size());
    while (i < n && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int digits_start = i;
    uint64_t number = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        // The cap of 2 to the 40th keeps a long run of digits from wrapping the 64-bit number, and
        // still lies above the 32-bit range, so such a text ends as 4294967295 below.
        number = std::min<uint64_t>(number * 10 + uint64_t(text[i].unicode() - '0'), UINT64_C(1) << 40);
        ++i;
    }
    // A sign without digits counts as no number; `*value` is left as it was.
    if (i == digits_start) return 0;
    // A minus wraps round in 32 bits, as a scanner does it: `-1` gives 4294967295, which a maximum
    // such as 390 then refuses.
    uint64_t limited = number > UINT32_MAX ? UINT32_MAX : number;
    *value = negative ? uint32_t(-uint32_t(limited)) : uint32_t(limited);
    return i;
}

}  // namespace

// Takes a number with nothing but blanks after it, within whichever limits the rule sets. With 40
// and 390, ` 80 ` gives 80, while `80x`, `39` and an empty text give nothing. The message may be
// null when the caller wants only the result.
std::optional<uint32_t> ReadNumberText(const QString& text, NumberRule rule, QString* message) {
    uint32_t value = 0;
    int used = read_unsigned(text, &value);
    bool refused = used == 0 || !text.mid(used).trimmed().isEmpty() || (rule.minimum && value < *rule.minimum) ||
                   (rule.maximum && value > *rule.maximum);
    if (!refused) return value;
    if (message) {
        // The text follows the rule and not the kind of mistake, so `80x` and `39` are answered
        // alike.
        if (rule.minimum && rule.maximum)
            *message = QString(PREFS_NUMBER_BETWEEN).arg(*rule.minimum).arg(*rule.maximum);
        else if (rule.minimum) *message = QString(PREFS_NUMBER_AT_LEAST).arg(*rule.minimum);
        else if (rule.maximum) *message = QString(PREFS_NUMBER_AT_MOST).arg(*rule.maximum);
        else *message = PREFS_NUMBER;
    }
    return std::nullopt;
}

std::optional<int32_t> ReadMarginText(const QString& text, bool millimetres) {
    bool ok = false;
    // The C locale expects a decimal point whatever the user's language, which matches the point
    // that MarginText writes.
    double number = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok) return std::nullopt;
    // Either unit ends in hundredths of a millimetre: 1.5 inches is 38.1 mm and gives 3810.
    double hundredths = (millimetres ? number : number * MM_PER_INCH) * 100;
    // Written as a negated range because every comparison with NaN is false; testing for values
    // outside the range would let it through to lround.
    if (!(hundredths >= 0 && hundredths <= MARGIN_LIMIT)) return std::nullopt;
    return int32_t(std::lround(hundredths));
}

// Shows a stored margin with two decimals in the unit asked for: 3810 gives 38.10 in millimetres
// and 1.50 in inches.
QString MarginText(int32_t hundredths_mm, bool millimetres) {
    double shown = hundredths_mm * 0.01;
    if (!millimetres) shown /= MM_PER_INCH;
    return QString::asprintf("%.2f", shown);
}

std::optional<int32_t> ReadWorkspaceSizeText(const QString& text, bool local32, QString* message) {
    // Group 1 is the number, with optional sign, fraction and exponent; group 2 is the unit
    // letter, which may be followed by a B. `2 GB`, `1.5m` and `4096` match, but `12B` does not,
    // since a B needs a unit letter before it.
    static const QRegularExpression form(
        R"(^[ \t]*([-+]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][-+]?[0-9]+)?)[ \t]*(?:([gGkKmM])[bB]?)?[ \t]*$)");
    QRegularExpressionMatch match = form.match(text);
    // Stays empty until the text has passed each test, so the different refusals share one message
    // below.
    std::optional<double> kb;
    if (match.hasMatch()) {
        double number = QLocale::c().toDouble(match.captured(1));
        QChar unit = match.captured(2).isEmpty() ? QChar() : match.captured(2)[0].toLower();
        if (number >= 0 && number <= WS_SIZE_LIMIT) {
            // A number without a unit is in bytes: 1048576 gives 1024 KB. `100 MB` gives 102400 KB
            // and `2g` gives 2097152.
            kb = unit == 'g' ? number * 1048576 : unit == 'm' ? number * 1024 : unit == 'k' ? number : number / 1024;
            // `2 GB` is exactly the limit and passes; anything larger is refused for a local
            // 32-bit APL.
            if (local32 && *kb > WS_SIZE_LIMIT_32) kb.reset();
        }
    }
    // The second test keeps the cast at the end within range: `3000 GB` is 3145728000 KB, more
    // than an int32_t holds, and is refused for the other choices too.
    if (!kb || *kb > double(INT32_MAX)) {
        if (message) *message = local32 ? PREFS_BAD_WS_SIZE_32 : PREFS_BAD_WS_SIZE;
        return std::nullopt;
    }
    // Too small a size gets its own message, which names the minimum, so this test has to come
    // after the general refusal.
    if (*kb < WS_SIZE_MINIMUM) {
        if (message) *message = QString(PREFS_WS_SIZE_MINIMUM).arg(WS_SIZE_MINIMUM);
        return std::nullopt;
    }
    // A fraction of a KB is cut off: `150.7k` gives 150.
    return int32_t(*kb);
}

QString WorkspaceSizeText(int32_t kb) {
    if (kb < 1024) return QString::asprintf("%d KB", kb);
    return QString::asprintf("%0.1f MB", kb / 1024.0);
}

// Reads blanks, an optional sign and digits, and ignores whatever follows them, unlike
// ReadNumberText: `1134 tcp` gives 1134. Nothing is returned without digits or outside 0 to 65535.
std::optional<int32_t> ReadPortText(const QString& text) {
    int i = 0, n = int(text.size());
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t port = 0;
    int digits = 0;
    // Capping at INT32_MAX keeps long digit strings from overflowing, and the cap is still far
    // above PORT_LIMIT, so they are refused.
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) port = std::min<int64_t>(port * 10 + (text[i].unicode() - '0'), INT32_MAX);
    if (negative) port = -port;
    if (digits == 0 || port < 0 || port > PORT_LIMIT) return std::nullopt;
    return int32_t(port);
}

// Reduces the differences between two records to one flag for each part of the display or engine
// they concern. Differences in other fields, such as margins, set no flag.
PreferenceEffects ComparePreferences(const PreferenceRecord& before, const PreferenceRecord& after,
                                     bool keymap_changed) {
    PreferenceEffects effects;
    effects.text_font = before.text_font_size != after.text_font_size;
    effects.syntax_colours = before.syntax_color_on != after.syntax_color_on;
    effects.session_colours = false;
    // The colour rows sort themselves by kind: a session colour sets session_colours, any other
    // sets syntax_colours, which the on/off switch above may have set already.
    for (const auto& row : colour_rows()) {
        if (before.*row.preference == after.*row.preference) continue;
        if (row.kind == SESSION_BACKGROUND || row.kind == SESSION_TEXT) effects.session_colours = true;
        else effects.syntax_colours = true;
    }
    effects.print_width = before.quad_pw != after.quad_pw || before.fixed_print_width != after.fixed_print_width;
    for (auto library : LIBRARY_FIELDS) effects.mount_table |= before.*library != after.*library;
    // A keymap may have been edited under the same file name, which comparing the names cannot
    // show; keymap_changed stands for that case.
    effects.keyboard_maps = keymap_changed || before.std_keymap != after.std_keymap ||
                            before.unified_keymap != after.unified_keymap;
    return effects;
}

// --- construction ---------------------------------------------------------

TAPLPreferencesDialog::TAPLPreferencesDialog(QWidget* owner) : TOKBottomDlg(owner) {
    setObjectName("TAPLPREFERENCESDIALOG");
    setWindowTitle(PREFS_CAPTION);
    // Refusals and colour choices go through these two function members, so replacing them lets
    // the dialog run without opening further windows.
    ShowError = [this](const QString& message) { QMessageBox::critical(this, ERROR_CAPTION, message); };
    ChooseColour = [this](const QColor& current) -> std::optional<QColor> {
        QColor chosen = QColorDialog::getColor(current, this);
        // The colour dialog returns an invalid colour when it is cancelled; that becomes an empty
        // result, which EditColour takes as no change.
        if (!chosen.isValid()) return std::nullopt;
        return chosen;
    };
    // Has to come before the page builders, which store their buttons and captions in these rows.
    ColourRows = colour_rows();
    SessionSegments = session_segments();
    SyntaxSegments = syntax_segments();

    PageControl = new QTabWidget(ContentFrame);
    PageControl->setUsesScrollButtons(false);
    auto* content = new QVBoxLayout(ContentFrame);
    content->addWidget(PageControl);
    FactoryDefaultsButton = Buttons->addButton(PREFS_FACTORY_DEFAULTS, QDialogButtonBox::ResetRole);
    connect(FactoryDefaultsButton, &QPushButton::clicked, this, &TAPLPreferencesDialog::FactoryDefaultsButtonClick);

    // The order of the tabs has to follow the page constants, because FactoryDefaultsButtonClick
    // uses the index of the current tab as the page to reset and refill.
    build_display_page();
    build_syntax_page();
    build_windows_page();
    build_debugging_page();
    build_printing_page();
    build_libraries_page();
    build_keyboard_page();
    build_apl_page();
    // Runs once the pages have given each row its button. The handlers keep references to the
    // elements, so ColourRows must not grow or be replaced afterwards, or they would dangle.
    for (ColourRow& row : ColourRows)
        connect(row.button, &QPushButton::clicked, this, [this, &row] { EditColour(row); });
    // The sample boxes exist only after their pages are built, and the segments need their places
    // before a first colouring.
    insert_segments(SessionSampleRichEdit, SessionSegments);
    insert_segments(SyntaxSampleRichEdit, SyntaxSegments);
    PageControl->setCurrentIndex(DISPLAY);
}

namespace {

// A caption that US English spells its own way: the US form when the
// user's language is US English.
const char* spelled(const char* british, const char* american) {
    QLocale user;
    return user.language() == QLocale::English && user.territory() == QLocale::UnitedStates ? american : british;
}

// The page starts without a parent; addTab hands it to the tab widget, which then owns it.
QWidget* add_page(QTabWidget* pages, const char* caption) {
    auto* page = new QWidget;
    pages->addTab(page, caption);
    return page;
}

// Limits the width of the box, not the length of its text: a longer text can still be typed and is
// judged when the box is checked.
QLineEdit* number_edit(QWidget* parent, int characters) {
    auto* edit = new QLineEdit(parent);
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QString(characters, '0')) + 16);
    return edit;
}

QPushButton* colour_button(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFixedSize(40, 20);
    button->setAutoFillBackground(true);
    return button;
}

QTextEdit* sample_edit(QWidget* parent) {
    auto* sample = new QTextEdit(parent);
    sample->setReadOnly(true);
    sample->setLineWrapMode(QTextEdit::NoWrap);
    // The viewport is the child that receives the mouse over a text edit, so the cursor shape is
    // set there. The page builders install the event filter on it for the same reason.
    sample->viewport()->setCursor(Qt::PointingHandCursor);
    return sample;
}

}  // namespace

void TAPLPreferencesDialog::build_display_page() {
    QWidget* page = add_page(PageControl, "Display");
    auto* layout = new QGridLayout(page);

    auto* font_group = new QGroupBox("Font size", page);
    auto* font_layout = new QHBoxLayout(font_group);
    FontSizeComboBox = new QComboBox(font_group);
    // The size goes along as item data, so the handler reads a number and need not parse the
    // label.
    for (int size : FONT_SIZES) FontSizeComboBox->addItem(QString::number(size), size);
    FontSample = new QLabel(QString::fromUtf8(FONT_SAMPLE_TEXT), font_group);
    FontSample->setAlignment(Qt::AlignCenter);
    FontSample->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FontSample->setMinimumHeight(48);
    font_layout->addWidget(FontSizeComboBox);
    font_layout->addWidget(FontSample, 1);
    // The activated signal comes only from a choice by the user. When fill_display sets the index,
    // nothing is written back into working_.
    connect(FontSizeComboBox, &QComboBox::activated, this, [this](int index) {
        working_.text_font_size = FontSizeComboBox->itemData(index).toInt();
        show_samples_font();
    });

    RestoreSessionOnStartCheckBox = new QCheckBox("Restore previous session on startup", page);
    // Hidden and without a click handler, so restore_session passes through the dialog unchanged
    // unless the factory defaults reset it.
    RestoreSessionOnStartCheckBox->hide();

    auto* width_group = new QGroupBox("Print width", page);
    auto* width_layout = new QGridLayout(width_group);
    // The quad is drawn in the APL font: the dialog font may not have it.
    auto* quad_pw = new QLabel(QString::fromUtf8("(⎕PW)"), width_group);
    QFont apl_font = quad_pw->font();
    // MainForm may be null; a fixed family then stands in for the session's font, as in
    // show_samples_font.
    apl_font.setFamily(MainForm ? MainForm->GetTextFont().family() : QString(APL_TEXT_FONT_FAMILY));
    quad_pw->setFont(apl_font);
    width_layout->addWidget(quad_pw, 0, 4);
    FixedPrintWidthRadioButton = new QRadioButton("Fixed", width_group);
    AutoPrintWidthRadioButton = new QRadioButton("Automatically adjust to window width", width_group);
    FixedPrintWidthEdit = number_edit(width_group, 5);
    width_layout->addWidget(FixedPrintWidthRadioButton, 0, 0);
    width_layout->addWidget(new QLabel("at", width_group), 0, 1);
    width_layout->addWidget(FixedPrintWidthEdit, 0, 2);
    width_layout->addWidget(new QLabel("characters", width_group), 0, 3);
    width_layout->addWidget(AutoPrintWidthRadioButton, 1, 0, 1, 4);
    width_layout->setColumnStretch(5, 1);
    // Radio buttons with one parent exclude each other, so by the time clicked arrives the state
    // of the Fixed button tells which of the two was chosen, and one handler serves both. Only a
    // fixed width leaves the number box open for typing.
    for (QRadioButton* radio : {FixedPrintWidthRadioButton, AutoPrintWidthRadioButton})
        connect(radio, &QRadioButton::clicked, this, [this] {
            working_.fixed_print_width = FixedPrintWidthRadioButton->isChecked();
            FixedPrintWidthEdit->setEnabled(working_.fixed_print_width);
        });

    auto* length_row = new QHBoxLayout;
    MaxSessionLengthEdit = number_edit(page, 9);
    length_row->addWidget(new QLabel("Maximum session length (characters):", page));
    length_row->addWidget(MaxSessionLengthEdit);
    length_row->addStretch(1);

    auto* colour_group = new QGroupBox(spelled("Text colours", "Text colors"), page);
    auto* colour_layout = new QGridLayout(colour_group);
    int row_index = 0;
    for (ColourRow& row : ColourRows) {
        if (row.kind != SESSION_BACKGROUND && row.kind != SESSION_TEXT) continue;
        row.button = colour_button(colour_group);
        row.caption = new QLabel(row.label, colour_group);
        colour_layout->addWidget(row.caption, row_index / 3, (row_index % 3) * 2);
        colour_layout->addWidget(row.button, row_index / 3, (row_index % 3) * 2 + 1);
        ++row_index;
    }
    SessionSampleRichEdit = sample_edit(colour_group);
    SessionSampleRichEdit->viewport()->installEventFilter(this);
    colour_layout->addWidget(SessionSampleRichEdit, 2, 0, 1, 6);
    colour_layout->addWidget(new QLabel(spelled(PREFS_COLOUR_HINT, PREFS_COLOR_HINT), colour_group), 3, 0, 1, 6);

    layout->addWidget(font_group, 0, 0);
    layout->addWidget(width_group, 1, 0);
    layout->addLayout(length_row, 2, 0);
    layout->addWidget(colour_group, 3, 0);
    layout->addWidget(RestoreSessionOnStartCheckBox, 4, 0);
    layout->setRowStretch(3, 1);

    // The filter lets eventFilter check these boxes as soon as they lose the focus.
    FixedPrintWidthEdit->installEventFilter(this);
    MaxSessionLengthEdit->installEventFilter(this);
}

void TAPLPreferencesDialog::build_syntax_page() {
    QWidget* page = add_page(PageControl, spelled("Syntax colouring", "Syntax coloring"));
    auto* layout = new QGridLayout(page);
    UseSyntaxColouringCheckBox = new QCheckBox(spelled("Use syntax colouring", "Use syntax coloring"), page);
    // The switch decides which rows are greyed and how the sample is coloured, so the whole page
    // is filled again.
    connect(UseSyntaxColouringCheckBox, &QCheckBox::clicked, this, [this](bool on) {
        working_.syntax_color_on = on;
        fill_syntax();
    });
    layout->addWidget(UseSyntaxColouringCheckBox, 0, 0, 1, 6);
    int row_index = 0;
    for (ColourRow& row : ColourRows) {
        if (row.kind != SYNTAX_BACKGROUND && row.kind != SYNTAX_TEXT) continue;
        row.button = colour_button(page);
        row.caption = new QLabel(row.label, page);
        layout->addWidget(row.caption, 1 + row_index / 3, (row_index % 3) * 2);
        layout->addWidget(row.button, 1 + row_index / 3, (row_index % 3) * 2 + 1);
        ++row_index;
    }
    SyntaxSampleRichEdit = sample_edit(page);
    SyntaxSampleRichEdit->viewport()->installEventFilter(this);
    int sample_row = 2 + (row_index - 1) / 3;
    layout->addWidget(SyntaxSampleRichEdit, sample_row, 0, 1, 6);
    layout->addWidget(new QLabel(spelled(PREFS_COLOUR_HINT, PREFS_COLOR_HINT), page), sample_row + 1, 0, 1, 6);
    layout->setRowStretch(sample_row, 1);
}

namespace {

// The default frame of one kind of window: its four preferences and the
// sample window's title.
struct WindowDefaults {
    const char* button;
    const char* title;
    int32_t PreferenceRecord::* left;
    int32_t PreferenceRecord::* top;
    int32_t PreferenceRecord::* width;
    int32_t PreferenceRecord::* height;
};
// The index is the `kind` handed to WinDefaultsButtonClick, and build_windows_page lists its
// buttons in the same order.
constexpr WindowDefaults WINDOW_DEFAULTS[] = {
    {"Session windows", "Sample APL session window", &R::session_win_default_x, &R::session_win_default_y,
     &R::session_win_default_w, &R::session_win_default_h},
    {"Edit windows", "Sample APL edit window", &R::edit_win_default_x, &R::edit_win_default_y,
     &R::edit_win_default_w, &R::edit_win_default_h},
    {"Debug windows", "Sample APL debug window", &R::debug_win_default_x, &R::debug_win_default_y,
     &R::debug_win_default_w, &R::debug_win_default_h},
    {"Watch windows", "Sample APL watch window", &R::watch_win_default_x, &R::watch_win_default_y,
     &R::watch_win_default_w, &R::watch_win_default_h},
};

// A window the user moves and sizes to show where windows of a kind open:
// it takes a stored frame when it is first shown, as only then are the
// frame's margins known.
class SampleWindow final : public QDialog {
public:
    SampleWindow(QWidget* owner, const QString& title, const QRect& frame) : QDialog(owner), frame_(frame) {
        setWindowTitle(title);
        setSizeGripEnabled(true);
        auto* hint = new QLabel(PREFS_SAMPLE_WINDOW_HINT, this);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        hint->setEnabled(false);
        auto* layout = new QVBoxLayout(this);
        // The user may make the window as small as windows of its kind.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        layout->addWidget(hint);
        setToolTip(PREFS_SAMPLE_WINDOW_HINT);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        // An empty frame means either that none was stored or that it has been applied already; in
        // both cases the window stays where it is.
        if (frame_.width() == 0) return;
        // The stored frame includes the title bar and borders, while resize sets the inner size.
        // With decorations that add 8 to the width and 30 to the height, a stored 400 by 300
        // becomes an inner 392 by 270.
        QSize margins = frameGeometry().size() - size();
        move(frame_.topLeft());
        resize(frame_.size() - margins);
        // Cleared so that a later show, such as after minimising, does not undo what the user has
        // moved or sized since.
        frame_ = {};
    }

private:
    // The outer frame to take at the first show, decorations included; empty once it has been
    // applied.
    QRect frame_;
};

}  // namespace

void TAPLPreferencesDialog::build_windows_page() {
    QWidget* page = add_page(PageControl, "Windows");
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(PREFS_WINDOW_DEFAULTS_GROUP, page);
    auto* grid = new QGridLayout(group);
    EditWinShrinkCheckBox = new QCheckBox("Shrink to fit", group);
    WatchWinShrinkCheckBox = new QCheckBox("Shrink to fit", group);
    // Addresses of the button members, in the order of WINDOW_DEFAULTS, so that the loop can
    // create each button and store it in its member. The two lists have to change together.
    QPushButton** buttons[] = {&SessionWinDefaultsButton, &EditWinDefaultsButton, &DebugWinDefaultsButton,
                               &WatchWinDefaultsButton};
    for (int kind = 0; kind < int(std::size(WINDOW_DEFAULTS)); ++kind) {
        QPushButton* button = *buttons[kind] = new QPushButton(WINDOW_DEFAULTS[kind].button, group);
        grid->addWidget(button, kind, 0);
        connect(button, &QPushButton::clicked, this, [this, kind] { WinDefaultsButtonClick(kind); });
    }
    grid->addWidget(EditWinShrinkCheckBox, 1, 1);
    grid->addWidget(WatchWinShrinkCheckBox, 3, 1);
    grid->setColumnStretch(2, 1);
    layout->addWidget(group);
    SaveWinPositionsCheckBox = new QCheckBox("Remember positions of edit and watch windows", page);
    layout->addWidget(SaveWinPositionsCheckBox);
    for (auto [box, field] : {std::pair{EditWinShrinkCheckBox, &R::edit_win_default_shrink},
                              {WatchWinShrinkCheckBox, &R::watch_win_default_shrink},
                              {SaveWinPositionsCheckBox, &R::save_window_positions}}) {
        // The handler copies the member pointer, as the loop's variables are gone by the time the
        // box is clicked.
        connect(box, &QCheckBox::clicked, this, [this, f = field](bool on) { working_.*f = on; });
    }
    layout->addStretch(1);
}

void TAPLPreferencesDialog::WinDefaultsButtonClick(int kind) {
    const WindowDefaults& d = WINDOW_DEFAULTS[kind];
    QRect stored(working_.*d.left, working_.*d.top, working_.*d.width, working_.*d.height);
    // A stored width of 0 means that no default has been set; the empty rectangle then lets the
    // sample window open at a place and size of its own.
    SampleWindow window(this, d.title, stored.width() != 0 ? stored : QRect());
    // Points at a local object, so it is valid only while exec runs and is cleared right after.
    SampleWindowShown = &window;
    window.exec();
    SampleWindowShown = nullptr;
    // The result of exec is not looked at: however the sample window is closed, its last frame
    // becomes the new default in working_.
    QRect frame = window.frameGeometry();
    working_.*d.left = frame.x();
    working_.*d.top = frame.y();
    working_.*d.width = frame.width();
    working_.*d.height = frame.height();
}

void TAPLPreferencesDialog::build_debugging_page() {
    QWidget* page = add_page(PageControl, "Debugging");
    auto* group = new QGroupBox("When an error occurs in a function", page);
    auto* group_layout = new QVBoxLayout(group);
    DebugErrorClassicRadioButton = new QRadioButton("Show classic message in session window", group);
    DebugErrorWindowRadioButton = new QRadioButton("Open debug window", group);
    DebugErrorPromptRadioButton = new QRadioButton("Prompt", group);
    // The place in the list is the stored value: 0 for the classic message, 1 for the debug
    // window, 2 for the prompt. fill_debugging counts on the same numbers, so a new button belongs
    // at the end.
    int value = 0;
    for (QRadioButton* radio : {DebugErrorClassicRadioButton, DebugErrorWindowRadioButton, DebugErrorPromptRadioButton}) {
        group_layout->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this, value] { working_.function_error_action = value; });
        ++value;
    }
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch(1);
}

void TAPLPreferencesDialog::build_printing_page() {
    QWidget* page = add_page(PageControl, "Printing");
    auto* layout = new QGridLayout(page);
    auto* options = new QGroupBox("Options", page);
    auto* options_layout = new QVBoxLayout(options);
    PrintSyntaxColourCheckBox = new QCheckBox(spelled("Print using syntax colouring", "Print using syntax coloring"), options);
    PrintLineNumbersCheckBox = new QCheckBox("Print function line numbers", options);
    PrintFooterCheckBox = new QCheckBox("Page number as footer", options);
    PrintHeaderCheckBox = new QCheckBox("Window title as header", options);
    PrintWrapCheckBox = new QCheckBox("Wrap long lines", options);
    for (auto [box, field] : {std::pair{PrintSyntaxColourCheckBox, &R::print_syntax_color},
                              {PrintLineNumbersCheckBox, &R::print_line_numbers},
                              {PrintFooterCheckBox, &R::print_footer},
                              {PrintHeaderCheckBox, &R::print_header},
                              {PrintWrapCheckBox, &R::print_wrap_lines}}) {
        options_layout->addWidget(box);
        connect(box, &QCheckBox::clicked, this, [this, f = field](bool on) { working_.*f = on; });
    }
    auto* margins = new QGroupBox("Margins", page);
    auto* margins_layout = new QFormLayout(margins);
    MarginsInchesRadioButton = new QRadioButton("Inches", margins);
    MarginsMillimetresRadioButton = new QRadioButton(spelled("Millimetres", "Millimeters"), margins);
    auto* units = new QHBoxLayout;
    units->addWidget(MarginsInchesRadioButton);
    units->addWidget(MarginsMillimetresRadioButton);
    margins_layout->addRow(units);
    MarginLeftEdit = number_edit(margins, 8);
    MarginRightEdit = number_edit(margins, 8);
    MarginTopEdit = number_edit(margins, 8);
    MarginBottomEdit = number_edit(margins, 8);
    margins_layout->addRow("Left:", MarginLeftEdit);
    margins_layout->addRow("Right:", MarginRightEdit);
    margins_layout->addRow("Top:", MarginTopEdit);
    margins_layout->addRow("Bottom:", MarginBottomEdit);
    // Each margin is checked when its box loses the focus, and again when the dialog ends with OK.
    for (QLineEdit* edit : {MarginLeftEdit, MarginRightEdit, MarginTopEdit, MarginBottomEdit})
        edit->installEventFilter(this);
    for (QRadioButton* radio : {MarginsInchesRadioButton, MarginsMillimetresRadioButton})
        connect(radio, &QRadioButton::clicked, this, &TAPLPreferencesDialog::margin_units_changed);
    layout->addWidget(options, 0, 0);
    layout->addWidget(margins, 0, 1);
    layout->setRowStretch(1, 1);
}

void TAPLPreferencesDialog::build_libraries_page() {
    QWidget* page = add_page(PageControl, "Libraries");
    auto* group = new QGroupBox(QString::fromUtf8("⎕MOUNT table"), page);
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < 10; ++i) {
        LibEdit[i] = new QLineEdit(group);
        LibEdit[i]->setObjectName(QString("Lib%1Edit").arg(i));
        LibButton[i] = new QPushButton("Browse...", group);
        LibButton[i]->setObjectName(QString("Lib%1Button").arg(i));
        grid->addWidget(new QLabel(QString("User library %1:").arg(i), group), i, 0);
        grid->addWidget(LibEdit[i], i, 1);
        grid->addWidget(LibButton[i], i, 2);
        // Comes with Return or when the focus leaves the box, so a typed folder reaches working_
        // without a button.
        connect(LibEdit[i], &QLineEdit::editingFinished, this, [this] { commit_texts(); });
        connect(LibButton[i], &QPushButton::clicked, this, [this, i] {
            QString folder = QFileDialog::getExistingDirectory(this, QString(PREFS_LIBRARY_TITLE).arg(i),
                                                               LibEdit[i]->text());
            // An empty result means the chooser was cancelled; the folder stays as it was.
            if (folder.isEmpty()) return;
            LibEdit[i]->setText(folder);
            // setText does not emit editingFinished, so the new folder has to be committed here.
            commit_texts();
        });
    }
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch(1);
}

void TAPLPreferencesDialog::build_keyboard_page() {
    QWidget* page = add_page(PageControl, "Keyboard");
    auto* group = new QGroupBox("Keyboard maps", page);
    auto* grid = new QGridLayout(group);
    StdKeymapEdit = new QLineEdit(group);
    UniKeymapEdit = new QLineEdit(group);
    StdKeymapBrowseButton = new QPushButton("Browse...", group);
    UniKeymapBrowseButton = new QPushButton("Browse...", group);
    grid->addWidget(new QLabel("Standard:", group), 0, 0);
    grid->addWidget(StdKeymapEdit, 0, 1);
    grid->addWidget(StdKeymapBrowseButton, 0, 2);
    grid->addWidget(new QLabel("Unified:", group), 1, 0);
    grid->addWidget(UniKeymapEdit, 1, 1);
    grid->addWidget(UniKeymapBrowseButton, 1, 2);
    StdKeymapCustomiseButton = new QPushButton(spelled("Customise...", "Customize..."), group);
    UniKeymapCustomiseButton = new QPushButton(spelled("Customise...", "Customize..."), group);
    grid->addWidget(StdKeymapCustomiseButton, 0, 3);
    grid->addWidget(UniKeymapCustomiseButton, 1, 3);
    grid->setColumnStretch(1, 1);
    connect(StdKeymapCustomiseButton, &QPushButton::clicked, this, [this] { CustomiseKeymap(StdKeymapEdit, true); });
    connect(UniKeymapCustomiseButton, &QPushButton::clicked, this, [this] { CustomiseKeymap(UniKeymapEdit, false); });
    for (auto [button, edit] : {std::pair{StdKeymapBrowseButton, StdKeymapEdit}, {UniKeymapBrowseButton, UniKeymapEdit}}) {
        connect(edit, &QLineEdit::editingFinished, this, [this] { commit_texts(); });
        connect(button, &QPushButton::clicked, this, [this, e = edit] {
            // The shipped national maps are offered first.
            QString start =
                e->text().isEmpty() ? QString::fromStdString(MakeInstallPath(KEYMAP_FOLDER)) : e->text();
            QString file = QFileDialog::getOpenFileName(this, PREFS_KEYMAP_TITLE, start, PREFS_KEYMAP_FILTER);
            if (file.isEmpty()) return;
            e->setText(file);
            // Puts the cursor at the end without selecting, so that in a long path the file name
            // is in view and not the leading folders.
            e->end(false);
            commit_texts();
        });
    }
    LeftAltSymbolCheckBox = new QCheckBox("Use \"Alt\" key for APL symbols", page);
    QuickSymCheckbox = new QCheckBox("Show Quick Symbol window when Menu key pressed", page);
    connect(LeftAltSymbolCheckBox, &QCheckBox::clicked, this, [this](bool on) { working_.alt_key_for_syms = on; });
    // An integer preference behind a check box: it is stored as 1 or 0, and fill_keyboard shows
    // any other nonzero value as checked too.
    connect(QuickSymCheckbox, &QCheckBox::clicked, this, [this](bool on) { working_.menu_key_quicksym = on ? 1 : 0; });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addWidget(LeftAltSymbolCheckBox);
    layout->addWidget(QuickSymCheckbox);
    layout->addStretch(1);
}

// One editor for all dialogs of this class, empty until it is assigned. It is given the parent
// window, the current map's name and whether the map is the standard one, and returns the name to
// use from then on, or nothing to leave the preference alone.
std::function<std::optional<std::string>(QWidget*, const std::string&, bool)> TAPLPreferencesDialog::EditKeymap;

// Hands a keymap to the editor and takes over the name it returns. False means that no editor is
// set or that it returned no name; the keymap preference then stays as the box had it.
bool TAPLPreferencesDialog::CustomiseKeymap(QLineEdit* edit, bool standard) {
    if (!EditKeymap) return false;
    // Brings working_ up to date with what is typed in the boxes before the editor opens.
    commit_texts();
    std::optional<std::string> name = EditKeymap(this, edit->text().toStdString(), standard);
    if (!name) return false;
    edit->setText(QString::fromStdString(*name));
    edit->end(false);
    (standard ? working_.std_keymap : working_.unified_keymap) = *name;
    // Set even when the name comes back unchanged, since the file's contents may be different now.
    keymap_changed_ = true;
    return true;
}

void TAPLPreferencesDialog::build_apl_page() {
    QWidget* page = add_page(PageControl, "APL");
    auto* ws_group = new QGroupBox("Workspace Size for New Sessions", page);
    auto* ws_layout = new QHBoxLayout(ws_group);
    EditWSSize = number_edit(ws_group, 12);
    ws_layout->addWidget(new QLabel("Initial workspace size:", ws_group));
    ws_layout->addWidget(EditWSSize);
    ws_layout->addStretch(1);
    SafetyCheckBox = new QCheckBox("Warn before menu operations which overwrite the current workspace contents", page);
    CheckBoxWhiteSpace = new QCheckBox("Retain white space in functions, methods and operators", page);
    connect(SafetyCheckBox, &QCheckBox::clicked, this, [this](bool on) { working_.safety = on; });
    connect(CheckBoxWhiteSpace, &QCheckBox::clicked, this, [this](bool on) { working_.retain_white_space = on; });

    auto* server_group = new QGroupBox("Default APL for new sessions", page);
    auto* server_layout = new QGridLayout(server_group);
    RadioLocal32 = new QRadioButton(CONNECT_LOCAL32, server_group);
    RadioLocal64 = new QRadioButton(CONNECT_LOCAL64, server_group);
    RadioRemote = new QRadioButton(PREFS_REMOTE_CHOICE, server_group);
    RadioPromptClientServer = new QRadioButton(PREFS_PROMPT_CHOICE, server_group);
    EditHost = new QLineEdit(server_group);
    EditPort = number_edit(server_group, 7);
    server_layout->addWidget(RadioLocal32, 0, 0, 1, 2);
    server_layout->addWidget(RadioLocal64, 1, 0, 1, 2);
    server_layout->addWidget(RadioRemote, 2, 0, 1, 2);
    auto* remote = new QFormLayout;
    remote->addRow(CONNECT_HOST_LABEL, EditHost);
    remote->addRow(CONNECT_PORT_LABEL, EditPort);
    server_layout->addLayout(remote, 3, 1);
    // A fixed gap in column 0 indents the host and port boxes under the remote choice.
    server_layout->addItem(new QSpacerItem(20, 0, QSizePolicy::Fixed), 3, 0);
    server_layout->addWidget(RadioPromptClientServer, 4, 0, 1, 2);
    server_layout->setColumnStretch(1, 1);
    // The place in the list is the value of default_apl, 0 to 3. The command line relies on it as
    // well: `-host` and `-port` store 2, the remote choice.
    int value = 0;
    for (QRadioButton* radio : {RadioLocal32, RadioLocal64, RadioRemote, RadioPromptClientServer}) {
        connect(radio, &QRadioButton::clicked, this, [this, value] { working_.default_apl = value; });
        ++value;
    }
    // Number boxes go through the event filter and its checks; the host below is free text and is
    // only committed.
    EditWSSize->installEventFilter(this);
    EditPort->installEventFilter(this);
    connect(EditHost, &QLineEdit::editingFinished, this, [this] { commit_texts(); });

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(ws_group);
    layout->addWidget(SafetyCheckBox);
    layout->addWidget(CheckBoxWhiteSpace);
    layout->addWidget(server_group);
    layout->addStretch(1);
}

// --- filling --------------------------------------------------------------

void TAPLPreferencesDialog::SetPreferences(const PreferenceRecord& record) {
    // Starts a new round of editing and drops whatever was left from an earlier one. The copy has
    // to be complete before a page is filled, since the fill functions read nothing else.
    working_ = record;
    keymap_changed_ = false;
    for (int page : {DISPLAY, SYNTAX_COLOURING, PRINTING, DEBUGGING, WINDOWS, LIBRARIES, KEYBOARD, APL})
        fill_page(page);
}

// Carries values from working_ to the widgets of one page. Filling sets off no click handler,
// because setChecked does not emit clicked, so a refill cannot write back by that path.
void TAPLPreferencesDialog::fill_page(int page) {
    switch (page) {
    case DISPLAY: fill_display(); break;
    case SYNTAX_COLOURING: fill_syntax(); break;
    case WINDOWS: fill_windows(); break;
    case DEBUGGING: fill_debugging(); break;
    case PRINTING: fill_printing(); break;
    case LIBRARIES: fill_libraries(); break;
    case KEYBOARD: fill_keyboard(); break;
    case APL: fill_apl(); break;
    }
}

void TAPLPreferencesDialog::show_row_colour(const ColourRow& row) {
    // With syntax colouring off only the background and the UNKNOWN colour are in use, so the
    // other syntax rows are greyed and locked. Their preferences are kept and show again when it
    // is switched on.
    bool greyed = row.kind == SYNTAX_TEXT && row.colour_class != UNKNOWN && !working_.syntax_color_on;
    QColor colour = colour_of(greyed ? GREYED_COLOUR : working_.*row.preference);
    row.button->setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(colour.name()));
    row.button->setEnabled(!greyed);
    // The caption may be null here, unlike the button, which every row must have by now.
    if (row.caption) row.caption->setEnabled(!greyed);
}

void TAPLPreferencesDialog::show_samples_font() {
    QFont font = MainForm ? MainForm->GetTextFont() : QFont(APL_TEXT_FONT_FAMILY);
    // setPointSize needs a positive size, so 10 stands in when the preference is 0 or less.
    font.setPointSize(working_.text_font_size > 0 ? working_.text_font_size : 10);
    FontSample->setFont(font);
    // The document's default font applies to text that sets no font itself. Colouring merges only
    // the foreground, so the samples follow this at once.
    SessionSampleRichEdit->document()->setDefaultFont(font);
    SyntaxSampleRichEdit->document()->setDefaultFont(font);
}

// Looks up the row of each segment's class. Every class used in the session sample has a row, so
// no segment is left in an old colour.
void TAPLPreferencesDialog::colour_session_sample() {
    set_background(SessionSampleRichEdit, colour_of(working_.session_background_color));
    for (const SampleSegment& segment : SessionSegments)
        for (const ColourRow& row : ColourRows)
            if (row.kind == SESSION_TEXT && row.colour_class == segment.colour_class)
                colour_range(SessionSampleRichEdit, segment.start, segment.length, colour_of(working_.*row.preference));
}

void TAPLPreferencesDialog::colour_syntax_sample() {
    set_background(SyntaxSampleRichEdit, colour_of(working_.syntax_background_color));
    QColor foreground = colour_of(working_.syntax_unknown_color);
    if (!working_.syntax_color_on) {
        // characterCount includes the closing paragraph separator, which lies past the last
        // position a cursor can select to, hence the - 1.
        colour_range(SyntaxSampleRichEdit, 0, SyntaxSampleRichEdit->document()->characterCount() - 1, foreground);
        return;
    }
    for (const SampleSegment& segment : SyntaxSegments) {
        // Starting from the plain foreground covers the BLANK segments, which match no row, and
        // replaces any colour left from an earlier call.
        QColor colour = foreground;
        for (const ColourRow& row : ColourRows)
            if (row.kind == SYNTAX_TEXT && row.colour_class == segment.colour_class) colour = colour_of(working_.*row.preference);
        colour_range(SyntaxSampleRichEdit, segment.start, segment.length, colour);
    }
}

void TAPLPreferencesDialog::fill_display() {
    // Picks the first listed size that is not below the stored one: 13 shows as 14. Above 28 the
    // index stays -1 and the box shows no choice. The preference itself keeps its value until the
    // user picks a size.
    int index = -1;
    for (int i = 0; i < int(std::size(FONT_SIZES)); ++i)
        if (FONT_SIZES[i] >= working_.text_font_size) {
            index = i;
            break;
        }
    FontSizeComboBox->setCurrentIndex(index);
    show_samples_font();
    RestoreSessionOnStartCheckBox->setChecked(working_.restore_session);
    FixedPrintWidthRadioButton->setChecked(working_.fixed_print_width);
    AutoPrintWidthRadioButton->setChecked(!working_.fixed_print_width);
    FixedPrintWidthEdit->setText(QString::number(working_.quad_pw));
    // Besides locking the box, this state tells check_print_width whether the limits apply.
    FixedPrintWidthEdit->setEnabled(working_.fixed_print_width);
    MaxSessionLengthEdit->setText(QString::number(working_.session_length));
    for (const ColourRow& row : ColourRows)
        if (row.kind == SESSION_BACKGROUND || row.kind == SESSION_TEXT) show_row_colour(row);
    colour_session_sample();
}

void TAPLPreferencesDialog::fill_syntax() {
    // The sample is coloured segment by segment; holding back updates shows the finished result in
    // one repaint.
    SyntaxSampleRichEdit->setUpdatesEnabled(false);
    UseSyntaxColouringCheckBox->setChecked(working_.syntax_color_on);
    for (const ColourRow& row : ColourRows)
        if (row.kind == SYNTAX_BACKGROUND || row.kind == SYNTAX_TEXT) show_row_colour(row);
    colour_syntax_sample();
    SyntaxSampleRichEdit->setUpdatesEnabled(true);
}

void TAPLPreferencesDialog::fill_windows() {
    EditWinShrinkCheckBox->setChecked(working_.edit_win_default_shrink);
    WatchWinShrinkCheckBox->setChecked(working_.watch_win_default_shrink);
    SaveWinPositionsCheckBox->setChecked(working_.save_window_positions);
}

void TAPLPreferencesDialog::fill_debugging() {
    // Any value other than 1 and 2 shows as the classic message, so one button is always checked.
    int action = working_.function_error_action;
    (action == 1   ? DebugErrorWindowRadioButton
     : action == 2 ? DebugErrorPromptRadioButton
                   : DebugErrorClassicRadioButton)
        ->setChecked(true);
}

void TAPLPreferencesDialog::fill_printing() {
    PrintSyntaxColourCheckBox->setChecked(working_.print_syntax_color);
    PrintLineNumbersCheckBox->setChecked(working_.print_line_numbers);
    PrintFooterCheckBox->setChecked(working_.print_footer);
    PrintHeaderCheckBox->setChecked(working_.print_header);
    PrintWrapCheckBox->setChecked(working_.print_wrap_lines);
    MarginsMillimetresRadioButton->setChecked(working_.print_units_metric);
    MarginsInchesRadioButton->setChecked(!working_.print_units_metric);
    // MarginText converts to the unit now in force, so the same stored margins appear in inches or
    // millimetres. margin_units_changed builds on this.
    MarginLeftEdit->setText(MarginText(working_.print_margin_left, working_.print_units_metric));
    MarginRightEdit->setText(MarginText(working_.print_margin_right, working_.print_units_metric));
    MarginTopEdit->setText(MarginText(working_.print_margin_top, working_.print_units_metric));
    MarginBottomEdit->setText(MarginText(working_.print_margin_bottom, working_.print_units_metric));
}

void TAPLPreferencesDialog::fill_libraries() {
    // LIBRARY_FIELDS is indexed by library number, as the boxes are.
    for (int i = 0; i < 10; ++i) LibEdit[i]->setText(QString::fromStdString(working_.*LIBRARY_FIELDS[i]));
}

void TAPLPreferencesDialog::fill_keyboard() {
    StdKeymapEdit->setText(QString::fromStdString(working_.std_keymap));
    // Shows the end of a long path, where the file name is.
    StdKeymapEdit->end(false);
    UniKeymapEdit->setText(QString::fromStdString(working_.unified_keymap));
    UniKeymapEdit->end(false);
    LeftAltSymbolCheckBox->setChecked(working_.alt_key_for_syms);
    QuickSymCheckbox->setChecked(working_.menu_key_quicksym != 0);
}

void TAPLPreferencesDialog::fill_apl() {
    // Without a 64-bit choice its button is disabled. A stored 1 then falls back to 0 in the
    // working copy, since a disabled button should not be the one checked.
    if (!IsWow64()) {
        RadioLocal64->setEnabled(false);
        if (working_.default_apl == 1) working_.default_apl = 0;
    }
    EditWSSize->setText(WorkspaceSizeText(working_.wssize));
    SafetyCheckBox->setChecked(working_.safety);
    CheckBoxWhiteSpace->setChecked(working_.retain_white_space);
    // Any value other than 0, 1 and 2 selects the prompt, so one button is always checked.
    int choice = working_.default_apl;
    (choice == 0   ? RadioLocal32
     : choice == 1 ? RadioLocal64
     : choice == 2 ? RadioRemote
                   : RadioPromptClientServer)
        ->setChecked(true);
    EditHost->setText(QString::fromStdString(working_.host));
    EditPort->setText(QString::number(working_.port));
}

// --- factory defaults -----------------------------------------------------

void TAPLPreferencesDialog::FactoryDefaultsButtonClick() {
    // Resets only the page in view and leaves edits on the other pages alone. The values come from
    // the copy that SetPreferenceDefaults made before the file and the command line were read. A
    // preference added to a page has to be added to its case here as well.
    const PreferenceRecord& f = Prefs.factory;
    PreferenceRecord& w = working_;
    int page = PageControl->currentIndex();
    switch (page) {
    case DISPLAY:
        w.text_font_size = f.text_font_size;
        w.restore_session = f.restore_session;
        w.fixed_print_width = f.fixed_print_width;
        w.quad_pw = f.quad_pw;
        w.session_length = f.session_length;
        for (const ColourRow& row : ColourRows)
            if (row.kind == SESSION_BACKGROUND || row.kind == SESSION_TEXT) w.*row.preference = f.*row.preference;
        break;
    case SYNTAX_COLOURING:
        w.syntax_color_on = f.syntax_color_on;
        for (const ColourRow& row : ColourRows)
            if (row.kind == SYNTAX_BACKGROUND || row.kind == SYNTAX_TEXT) w.*row.preference = f.*row.preference;
        break;
    case PRINTING:
        w.print_units_metric = f.print_units_metric;
        w.print_margin_left = f.print_margin_left;
        w.print_margin_right = f.print_margin_right;
        w.print_margin_top = f.print_margin_top;
        w.print_margin_bottom = f.print_margin_bottom;
        w.print_syntax_color = f.print_syntax_color;
        w.print_line_numbers = f.print_line_numbers;
        w.print_wrap_lines = f.print_wrap_lines;
        w.print_header = f.print_header;
        w.print_footer = f.print_footer;
        break;
    case DEBUGGING: w.function_error_action = f.function_error_action; break;
    case WINDOWS:
        for (auto field : {&R::session_win_default_x, &R::session_win_default_y, &R::session_win_default_w,
                           &R::session_win_default_h, &R::edit_win_default_x, &R::edit_win_default_y,
                           &R::edit_win_default_w, &R::edit_win_default_h, &R::debug_win_default_x,
                           &R::debug_win_default_y, &R::debug_win_default_w, &R::debug_win_default_h,
                           &R::watch_win_default_x, &R::watch_win_default_y, &R::watch_win_default_w,
                           &R::watch_win_default_h})
            w.*field = f.*field;
        w.edit_win_default_shrink = f.edit_win_default_shrink;
        w.watch_win_default_shrink = f.watch_win_default_shrink;
        w.save_window_positions = f.save_window_positions;
        break;
    case LIBRARIES:
        // Covers libraries 0 to 9, the ones the page shows; library10 is left alone.
        for (auto field : LIBRARY_FIELDS) w.*field = f.*field;
        break;
    case KEYBOARD:
        w.std_keymap = f.std_keymap;
        w.unified_keymap = f.unified_keymap;
        w.alt_key_for_syms = f.alt_key_for_syms;
        w.menu_key_quicksym = f.menu_key_quicksym;
        break;
    case APL:
        w.wssize = f.wssize;
        w.safety = f.safety;
        w.retain_white_space = f.retain_white_space;
        w.host = f.host;
        w.port = f.port;
        w.default_apl = f.default_apl;
        break;
    }
    // The cases above changed only working_, so the widgets have to be filled again to show it.
    fill_page(page);
}

// --- colour editing -------------------------------------------------------

void TAPLPreferencesDialog::EditColour(ColourRow& row) {
    // Serves both the colour buttons and clicks on the samples. Without a chosen colour nothing
    // changes.
    std::optional<QColor> chosen = ChooseColour(colour_of(working_.*row.preference));
    if (!chosen) return;
    working_.*row.preference = value_of(*chosen);
    show_row_colour(row);
    // The samples are separate, so only the one that uses the colour is painted again.
    if (row.kind == SESSION_BACKGROUND || row.kind == SESSION_TEXT) colour_session_sample();
    else colour_syntax_sample();
}

// Finds the colour row behind a text position. Each segment includes its start and excludes its
// end, so a position on a border belongs to the segment that begins there. Beyond the last segment
// the result is null.
TAPLPreferencesDialog::ColourRow* TAPLPreferencesDialog::SessionRowAt(int position) {
    for (const SampleSegment& segment : SessionSegments)
        if (position >= segment.start && position < segment.start + segment.length)
            for (ColourRow& row : ColourRows)
                if (row.kind == SESSION_TEXT && row.colour_class == segment.colour_class) return &row;
    return nullptr;
}

TAPLPreferencesDialog::ColourRow* TAPLPreferencesDialog::SyntaxRowAt(int position) {
    for (const SampleSegment& segment : SyntaxSegments) {
        if (position < segment.start || position >= segment.start + segment.length) continue;
        // With colouring off the whole sample stands in the UNKNOWN colour, so a click on any
        // segment, blanks included, edits that one. With it on, a blank has no colour of its own
        // to edit.
        int wanted = working_.syntax_color_on ? segment.colour_class : UNKNOWN;
        if (wanted == BLANK) return nullptr;
        for (ColourRow& row : ColourRows)
            if (row.kind == SYNTAX_TEXT && row.colour_class == wanted) return &row;
    }
    return nullptr;
}

bool TAPLPreferencesDialog::eventFilter(QObject* watched, QEvent* event) {
    // A number box that loses the focus is checked at once, unless the focus
    // goes to OK (which checks every box in its order) or to Cancel.
    if (event->type() == QEvent::FocusOut && !checking_) {
        // By the time FocusOut is delivered, this already names the widget that takes the focus;
        // it is null when no widget of the program does.
        QWidget* next = QApplication::focusWidget();
        // A popup, such as the box's own context menu, takes the focus only for a moment, so the
        // text is not judged yet.
        if (next != OKBtn && next != CancelBtn && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            if (watched == FixedPrintWidthEdit) check_print_width();
            else if (watched == MaxSessionLengthEdit) check_session_length();
            else if (watched == MarginLeftEdit) check_margin(MarginLeftEdit, &R::print_margin_left);
            else if (watched == MarginRightEdit) check_margin(MarginRightEdit, &R::print_margin_right);
            else if (watched == MarginTopEdit) check_margin(MarginTopEdit, &R::print_margin_top);
            else if (watched == MarginBottomEdit) check_margin(MarginBottomEdit, &R::print_margin_bottom);
            else if (watched == EditWSSize) check_ws_size();
            else if (watched == EditPort) check_port();
        }
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The filter also watches the number boxes. A press on one of those matches neither
        // viewport, leaves this null and is passed on.
        QTextEdit* sample = watched == SessionSampleRichEdit->viewport()  ? SessionSampleRichEdit
                            : watched == SyntaxSampleRichEdit->viewport() ? SyntaxSampleRichEdit
                                                                          : nullptr;
        if (sample && mouse->button() == Qt::LeftButton) {
            // The hit test wants document coordinates, so what is scrolled out of view is added: a
            // press at height 30 with 50 scrolled off is tested at 80.
            QPointF point = mouse->position() + QPointF(sample->horizontalScrollBar()->value(),
                                                        sample->verticalScrollBar()->value());
            // With ExactHit the result is -1 where no text lies under the point, so a press on the
            // empty part of a sample opens nothing.
            int position = sample->document()->documentLayout()->hitTest(point, Qt::ExactHit);
            ColourRow* row = position < 0                        ? nullptr
                             : sample == SessionSampleRichEdit ? SessionRowAt(position)
                                                                 : SyntaxRowAt(position);
            if (row) EditColour(*row);
            // The press ends here, whether or not it hit a colour, so it does not begin a text
            // selection in the sample.
            return true;
        }
    }
    return TOKBottomDlg::eventFilter(watched, event);
}

// --- checks ---------------------------------------------------------------

void TAPLPreferencesDialog::refuse(QLineEdit* edit, const QString& message) {
    // Moving the focus and opening the message both make boxes lose the focus. While this is set
    // eventFilter checks nothing, which keeps one refusal from setting off another.
    checking_ = true;
    // Climbs from the box through its group to the widget that is a tab page; indexOf gives -1 for
    // the others. The page has to be in front before setFocus, since a widget on a hidden page
    // cannot take the focus yet.
    for (QWidget* w = edit; w; w = w->parentWidget()) {
        int index = PageControl->indexOf(w);
        if (index >= 0) {
            PageControl->setCurrentIndex(index);
            break;
        }
    }
    edit->setFocus();
    edit->selectAll();
    // Comes last, so the box with its text selected is already in view behind the message. The
    // default message box is modal, so checking_ holds until it is closed.
    ShowError(message);
    checking_ = false;
}

bool TAPLPreferencesDialog::check_print_width() {
    // With automatic width the number is not in force and must not hold up OK: a readable number
    // is stored without a test of its limits, and any other text leaves quad_pw as it was.
    if (!FixedPrintWidthEdit->isEnabled()) {
        uint32_t value = 0;
        if (read_unsigned(FixedPrintWidthEdit->text(), &value) > 0) working_.quad_pw = int32_t(value);
        return true;
    }
    QString message;
    auto value = ReadNumberText(FixedPrintWidthEdit->text(), {PRINT_WIDTH_MIN, PRINT_WIDTH_MAX}, &message);
    // The comma runs refuse first and then returns false; the other checks do the same. working_
    // keeps its last accepted value.
    if (!value) return refuse(FixedPrintWidthEdit, message), false;
    working_.quad_pw = int32_t(*value);
    return true;
}

// The limits are inclusive: 2000 and 10000000 are accepted, 1999 is refused and the box gets the
// focus back.
bool TAPLPreferencesDialog::check_session_length() {
    QString message;
    auto value = ReadNumberText(MaxSessionLengthEdit->text(), {SESSION_LENGTH_MIN, SESSION_LENGTH_MAX}, &message);
    if (!value) return refuse(MaxSessionLengthEdit, message), false;
    working_.session_length = int32_t(*value);
    return true;
}

// Reads the text in the unit stored in working_, not in the one the radio buttons show.
// margin_units_changed depends on that while it converts. The box and the field have to belong to
// the same margin.
bool TAPLPreferencesDialog::check_margin(QLineEdit* edit, int32_t PreferenceRecord::* field) {
    auto value = ReadMarginText(edit->text(), working_.print_units_metric);
    if (!value) return refuse(edit, PREFS_BAD_MARGIN), false;
    working_.*field = *value;
    return true;
}

bool TAPLPreferencesDialog::check_ws_size() {
    QString message;
    // The lower limit for a local 32-bit APL applies while that choice is checked, so `4 GB`
    // passes or fails depending on the default APL chosen below it.
    auto value = ReadWorkspaceSizeText(EditWSSize->text(), RadioLocal32->isChecked(), &message);
    if (!value) return refuse(EditWSSize, message), false;
    working_.wssize = *value;
    return true;
}

// The port is checked whichever default APL is chosen, so it has to hold a valid number even when
// no remote one is used.
bool TAPLPreferencesDialog::check_port() {
    auto value = ReadPortText(EditPort->text());
    if (!value) return refuse(EditPort, PREFS_BAD_PORT), false;
    working_.port = *value;
    return true;
}

// Gathers every free-text box at once, so any of them can call it when it changes. None of these
// texts is refused. The boxes have to be filled before the first call, since an empty box empties
// its preference.
void TAPLPreferencesDialog::commit_texts() {
    for (int i = 0; i < 10; ++i) working_.*LIBRARY_FIELDS[i] = LibEdit[i]->text().toStdString();
    working_.std_keymap = StdKeymapEdit->text().toStdString();
    working_.unified_keymap = UniKeymapEdit->text().toStdString();
    working_.host = EditHost->text().toStdString();
}

void TAPLPreferencesDialog::margin_units_changed() {
    bool metric = MarginsMillimetresRadioButton->isChecked();
    // A click on the unit already in force changes nothing, so the margins are not read and
    // rewritten without need.
    if (metric == working_.print_units_metric) return;
    // The texts are still in the old unit, so they are read before the unit is switched, and
    // fill_printing then shows the same lengths in the new one: 1.00 inch is stored as 2540 and
    // comes back as 25.40. A text that does not read is reported and then replaced by the last
    // accepted margin.
    for (auto [edit, field] : {std::pair{MarginLeftEdit, &R::print_margin_left},
                               {MarginRightEdit, &R::print_margin_right},
                               {MarginTopEdit, &R::print_margin_top},
                               {MarginBottomEdit, &R::print_margin_bottom}})
        check_margin(edit, field);
    working_.print_units_metric = metric;
    fill_printing();
}

// OK and Cancel both arrive here through accept and reject. The checks run for OK alone, so a
// wrong number never keeps the user from cancelling.
void TAPLPreferencesDialog::done(int result) {
    if (result == Accepted) {
        // The chain stops at the first box refused, so the user gets one message and the focus
        // stays on that box. The boxes are taken in the order of their pages.
        bool valid = check_print_width() && check_session_length() &&
                     check_margin(MarginLeftEdit, &R::print_margin_left) &&
                     check_margin(MarginRightEdit, &R::print_margin_right) &&
                     check_margin(MarginTopEdit, &R::print_margin_top) &&
                     check_margin(MarginBottomEdit, &R::print_margin_bottom) && check_ws_size() && check_port();
        // Runs before the refusal takes effect, so texts typed on other pages are in working_ even
        // when the dialog stays open.
        commit_texts();
        // Returning without calling the base class keeps the dialog open for a correction.
        if (!valid) return;
    }
    TOKBottomDlg::done(result);
}

}  // namespace kovawin
