// TAPLPreferencesDialog: where the user edits the front end's preferences.
// It works on a private copy of the preference record, eight pages of it;
// nothing in the live record changes while it is open.  OK checks the
// edited numbers in a fixed order and closes; the opener copies the result
// into the live record, writes the preference file and tells the windows
// (`ComparePreferences` says what changed).  Cancel leaves everything as
// it was.
//
// The rules of the checked values are free functions, so that they can be
// tried without the dialog.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "frontend/app/ok_bottom_dlg.h"
#include "frontend/app/preferences.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTextEdit;

namespace kovawin {

// A decimal integer, leading blanks allowed, nothing after it, within the
// limits that are given; else the message that says what is wanted.
struct NumberRule {
    std::optional<uint32_t> minimum, maximum;
};
std::optional<uint32_t> ReadNumberText(const QString& text, NumberRule rule, QString* message);
// A margin in hundredths of a millimetre from a number of inches or of
// millimetres; nothing when it is not one number from 0 to 1000 mm.
std::optional<int32_t> ReadMarginText(const QString& text, bool millimetres);
QString MarginText(int32_t hundredths_mm, bool millimetres);
// A workspace size in KB from "800KB", "3.5MB", "5 gb" or a number of
// bytes; the message is set on a refusal and on a size below the minimum.
std::optional<int32_t> ReadWorkspaceSizeText(const QString& text, bool local32, QString* message);
QString WorkspaceSizeText(int32_t kb);
// A TCP port: digits (what follows them is ignored), 0 to 65535.
std::optional<int32_t> ReadPortText(const QString& text);

// What the opener does after OK, from the values before and after.
struct PreferenceEffects {
    bool text_font = false;        // shell message 104 to every window
    bool syntax_colours = false;   // 102 to every window
    bool session_colours = false;  // 105 to every window
    bool print_width = false;      // 106 to session windows
    bool mount_table = false;      // a new mount table for the opener's interpreter
    bool keyboard_maps = false;    // reload the maps, 103 to every window
};
PreferenceEffects ComparePreferences(const PreferenceRecord& before, const PreferenceRecord& after,
                                     bool keymap_changed);

class TAPLPreferencesDialog : public TOKBottomDlg {
    Q_OBJECT
public:
    enum Page { DISPLAY, SYNTAX_COLOURING, WINDOWS, DEBUGGING, PRINTING, LIBRARIES, KEYBOARD, APL };
    // One colour button and the preference it edits.  Kind 0 the session
    // background, 1 a session text colour, 2 the syntax background, 3 a
    // syntax colour; `colour_class` the session or syntax class.
    struct ColourRow {
        int32_t PreferenceRecord::* preference;
        int kind;
        int colour_class;
        const char* label;
        QPushButton* button = nullptr;
        QLabel* caption = nullptr;
    };
    // A piece of a sample text with its class, and where it was put.
    struct SampleSegment {
        QString text;
        int colour_class;
        int start = 0;
        int length = 0;
    };

    explicit TAPLPreferencesDialog(QWidget* owner = nullptr);

    void SetPreferences(const PreferenceRecord& record);
    PreferenceRecord GetPreferences() const { return working_; }
    bool KeymapChanged() const { return keymap_changed_; }

    // Shows a refusal; a message box unless a test replaces it.
    std::function<void(const QString& message)> ShowError;
    // Asks for a colour; the colour dialog unless a test replaces it.
    std::function<std::optional<QColor>(const QColor& current)> ChooseColour;

    QTabWidget* PageControl;
    QPushButton* FactoryDefaultsButton;
    // Display
    QComboBox* FontSizeComboBox;
    QLabel* FontSample;
    QCheckBox* RestoreSessionOnStartCheckBox;
    QRadioButton* FixedPrintWidthRadioButton;
    QRadioButton* AutoPrintWidthRadioButton;
    QLineEdit* FixedPrintWidthEdit;
    QLineEdit* MaxSessionLengthEdit;
    QTextEdit* SessionSampleRichEdit;
    // Syntax colouring
    QCheckBox* UseSyntaxColouringCheckBox;
    QTextEdit* SyntaxSampleRichEdit;
    // Windows
    QPushButton* SessionWinDefaultsButton;
    QPushButton* EditWinDefaultsButton;
    QPushButton* DebugWinDefaultsButton;
    QPushButton* WatchWinDefaultsButton;
    QCheckBox* EditWinShrinkCheckBox;
    QCheckBox* WatchWinShrinkCheckBox;
    QCheckBox* SaveWinPositionsCheckBox;
    // Debugging
    QRadioButton* DebugErrorClassicRadioButton;
    QRadioButton* DebugErrorWindowRadioButton;
    QRadioButton* DebugErrorPromptRadioButton;
    // Printing
    QCheckBox* PrintSyntaxColourCheckBox;
    QCheckBox* PrintLineNumbersCheckBox;
    QCheckBox* PrintFooterCheckBox;
    QCheckBox* PrintHeaderCheckBox;
    QCheckBox* PrintWrapCheckBox;
    QRadioButton* MarginsInchesRadioButton;
    QRadioButton* MarginsMillimetresRadioButton;
    QLineEdit* MarginLeftEdit;
    QLineEdit* MarginRightEdit;
    QLineEdit* MarginTopEdit;
    QLineEdit* MarginBottomEdit;
    // Libraries
    QLineEdit* LibEdit[10];
    QPushButton* LibButton[10];
    // Keyboard
    QLineEdit* StdKeymapEdit;
    QLineEdit* UniKeymapEdit;
    QPushButton* StdKeymapBrowseButton;
    QPushButton* UniKeymapBrowseButton;
    QPushButton* StdKeymapCustomiseButton;
    QPushButton* UniKeymapCustomiseButton;
    QCheckBox* LeftAltSymbolCheckBox;
    QCheckBox* QuickSymCheckbox;
    // APL
    QLineEdit* EditWSSize;
    QCheckBox* SafetyCheckBox;
    QCheckBox* CheckBoxWhiteSpace;
    QRadioButton* RadioLocal32;
    QRadioButton* RadioLocal64;
    QRadioButton* RadioRemote;
    QRadioButton* RadioPromptClientServer;
    QLineEdit* EditHost;
    QLineEdit* EditPort;

    std::vector<ColourRow> ColourRows;
    std::vector<SampleSegment> SessionSegments;
    std::vector<SampleSegment> SyntaxSegments;

    // Edits one colour row: asks for the colour and shows it.
    void EditColour(ColourRow& row);
    // The colour row a click at this character of a sample selects, or null.
    ColourRow* SessionRowAt(int position);
    ColourRow* SyntaxRowAt(int position);

    // The keymap editor, which the session windows' layer installs: edits
    // the map of the file named (a new custom copy of the map in use when
    // the name is empty or a shipped map) and answers its file name when
    // the user confirmed the editor, nothing otherwise.
    static std::function<std::optional<std::string>(QWidget* owner, const std::string& name, bool standard)>
        EditKeymap;
    // Customise...: the editor over the edit box's map; on confirmation the
    // box and the working copy take its file name.
    bool CustomiseKeymap(QLineEdit* edit, bool standard);

    // The sample window of a Windows page button while it is shown.
    QDialog* SampleWindowShown = nullptr;
    // Shows the sample window of a kind of window (0 session, 1 edit, 2
    // debug, 3 watch) modally; once it is closed, its frame is the kind's
    // default in the working copy.
    void WinDefaultsButtonClick(int kind);

public slots:
    void FactoryDefaultsButtonClick();
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_display_page();
    void build_syntax_page();
    void build_windows_page();
    void build_debugging_page();
    void build_printing_page();
    void build_libraries_page();
    void build_keyboard_page();
    void build_apl_page();

    void fill_display();
    void fill_syntax();
    void fill_printing();
    void fill_debugging();
    void fill_windows();
    void fill_libraries();
    void fill_keyboard();
    void fill_apl();
    void fill_page(int page);

    void show_samples_font();
    void colour_session_sample();
    void colour_syntax_sample();
    void show_row_colour(const ColourRow& row);

    // The checks of OK and of leaving an edit box; each shows its refusal
    // with its box brought forward, focused and selected.
    bool check_print_width();
    bool check_session_length();
    bool check_margin(QLineEdit* edit, int32_t PreferenceRecord::* field);
    bool check_ws_size();
    bool check_port();
    void refuse(QLineEdit* edit, const QString& message);
    void commit_texts();
    void margin_units_changed();

    PreferenceRecord working_;
    bool keymap_changed_ = false;
    bool checking_ = false;
};

}  // namespace kovawin
