// The preferences dialog under the offscreen platform: the rules of its
// checked values as tables, OK's order, Cancel, factory defaults by page,
// the colour editing and what the opener is told to do.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/app/prefs_dialog.h"
#include "tests/frontend_app/qt_test_support.h"

namespace {

using namespace kovawin;
using kovawin_test::application;

// Tests the preferences dialog from the reading of single texts up to its effect on the program.
// Free functions that turn texts into numbers, margins, sizes and ports are checked by tables. The
// dialog is driven through its widgets: SetPreferences gives it a record, the widgets change its
// working copy and GetPreferences returns that copy, while the global Prefs must stay as it was.
// ShowError and ChooseColour are replaced by lambdas, so no box waits for a user. application()
// has to run before a dialog is constructed, and SetPreferenceDefaults puts the shared Prefs into
// a known state.
TEST(PreferenceRules, Numbers) {
    // A rule is a lowest and a highest value, either of which may be absent, and the message names
    // just the limits that exist. Blanks in front are accepted; an empty text or a letter after
    // the digits is not. Read unsigned, "-1" becomes a huge number and fails the upper limit of
    // 390.
    struct Case {
        const char* text;
        NumberRule rule;
        std::optional<uint32_t> value;
        const char* message;
    } cases[] = {
        {"80", {40, 390}, 80, ""},
        {"  390", {40, 390}, 390, ""},
        {"391", {40, 390}, {}, "Please enter a number between 40 and 390"},
        {"39", {40, 390}, {}, "Please enter a number between 40 and 390"},
        {"-1", {40, 390}, {}, "Please enter a number between 40 and 390"},  // read unsigned
        {"80x", {40, 390}, {}, "Please enter a number between 40 and 390"},
        {"", {40, 390}, {}, "Please enter a number between 40 and 390"},
        {"5", {10, {}}, {}, "Please enter a number >= 10"},
        {"11", {{}, 10}, {}, "Please enter a number <= 10"},
        {"x", {}, {}, "Please enter a number"},
        {"4294967295", {}, 4294967295u, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Made anew for a case, so that an accepted number can be seen to leave the message empty.
        QString message;
        EXPECT_EQ(ReadNumberText(c.text, c.rule, &message), c.value);
        EXPECT_EQ(message, c.message);
    }
}

TEST(PreferenceRules, MarginsWorkspaceSizesAndPorts) {
    // Margins are kept in hundredths of a millimetre. One inch is 25.4 mm and gives 2540, so 1.25
    // inches give 1.25 * 2540 = 3175, while "1" in millimetres gives 100. The largest margin is
    // 1000 mm: 1000.01 is refused, as are negative numbers and "nan".
    struct Margin {
        const char* text;
        bool millimetres;
        std::optional<int32_t> value;
    } margins[] = {{"1", false, 2540}, {"1", true, 100}, {"1.25", false, 3175}, {" 10 ", true, 1000},
                   {"1.2.3", true, {}}, {"-1", true, {}}, {"1000", true, 100000}, {"1000.01", true, {}},
                   {"x", false, {}},    {"", true, {}},   {"nan", true, {}}};
    for (const Margin& m : margins) {
        SCOPED_TRACE(m.text);
        EXPECT_EQ(ReadMarginText(m.text, m.millimetres), m.value);
    }
    // The way back prints two decimals in the chosen unit: 2540 is 1.00 inch or 25.40 mm.
    EXPECT_EQ(MarginText(2540, false), "1.00");
    EXPECT_EQ(MarginText(2540, true), "25.40");

    const QString bad = "Please enter a valid workspace size, e.g. 800KB, 3.5MB, 5GB etc.";
    const QString bad32 = "Please enter a valid workspace size (max 2GB for 32-bit APL), e.g. 800KB, 3.5MB etc.";
    const QString minimum = "The minimum workspace size is 100 KB";
    // Sizes come out in KB, counted in steps of 1024: 3.5MB is 3.5 * 1024 = 3584. Capitals, blanks
    // and the final B do not matter. Without a unit the number means bytes, so 1048576 gives 1024
    // KB and 800 falls below the minimum. Fractions of a KB are dropped: 100.9k gives 100. A
    // 32-bit interpreter may have 2 GB, which is 2097152 KB, but not 5.
    struct Size {
        const char* text;
        bool local32;
        std::optional<int32_t> kb;
        QString message;
    } sizes[] = {{"3.5MB", false, 3584, ""},     {"800KB", false, 800, ""},   {"800", false, {}, minimum},
                 {"5 gb", false, 5242880, ""},  {"5 gb", true, {}, bad32},   {"12 KBX", false, {}, bad},
                 {"\t2048 k\t", false, 2048, ""}, {"1048576", false, 1024, ""}, {"99k", false, {}, minimum},
                 {"-5m", false, {}, bad},       {"", false, {}, bad},        {"2g", true, 2097152, ""},
                 {"1.9999k", false, {}, minimum}, {"100.9k", false, 100, ""}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.text);
        QString message;
        EXPECT_EQ(ReadWorkspaceSizeText(s.text, s.local32, &message), s.kb);
        EXPECT_EQ(message, s.message);
    }
    // Below 1024 KB the size is shown in whole KB, from there on in MB with one decimal: 20480 /
    // 1024 is 20.0.
    EXPECT_EQ(WorkspaceSizeText(800), "800 KB");
    EXPECT_EQ(WorkspaceSizeText(20480), "20.0 MB");
    EXPECT_EQ(WorkspaceSizeText(3584), "3.5 MB");

    // Unlike ReadNumberText, this reader stops at the first character that is no digit, so "80abc"
    // gives 80. Both ends of the range, 0 and 65535, are accepted; a text without leading digits
    // or a number beyond the range gives no port.
    struct Port {
        const char* text;
        std::optional<int32_t> port;
    } ports[] = {{"65535", 65535}, {"65536", {}}, {"-1", {}}, {"x", {}}, {"80abc", 80}, {" 1134", 1134}, {"0", 0},
                 {"", {}},         {"99999999999999", {}}};
    for (const Port& p : ports) {
        SCOPED_TRACE(p.text);
        EXPECT_EQ(ReadPortText(p.text), p.port);
    }
}

// Gives a test a dialog filled with the default preferences and collects its error messages in
// messages_, where their number and order can be checked.
class PreferencesDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        SetPreferenceDefaults();
        // With an empty path WritePreferenceFile does nothing, so no test here can touch a
        // preference file on disk.
        Prefs.preference_file.clear();
        dialog_.ShowError = [this](const QString& message) { messages_.push_back(message); };
        dialog_.SetPreferences(Prefs.values);
    }
    // The application exists before the dialog is made.
    bool application_made_ = (application(), true);
    // Members are constructed in the order of their declaration, so this one has to stay below
    // application_made_. The call in SetUp would come too late, as it runs after the fixture has
    // been constructed.
    TAPLPreferencesDialog dialog_;
    std::vector<QString> messages_;
};

// The captions that US English spells its own way take the US form for a
// US English user and stay as they are for others.
TEST(PreferencesDialogCaptions, UsEnglishTakesItsOwnSpelling) {
    application();
    // A default-constructed QLocale is a copy of the current default, which the last line of the
    // test puts back for the tests that follow.
    const QLocale kept;
    struct Case {
        QLocale locale;
        QStringList captions;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates),
         {"Syntax coloring", "Use syntax coloring", "Print using syntax coloring", "Millimeters", "Customize..."}},
        {QLocale(QLocale::English, QLocale::UnitedKingdom),
         {"Syntax colouring", "Use syntax colouring", "Print using syntax colouring", "Millimetres", "Customise..."}},
    };
    for (const Case& c : cases) {
        // The default locale is set before the dialog is made, because the captions are compared
        // right after construction.
        QLocale::setDefault(c.locale);
        TAPLPreferencesDialog dialog;
        EXPECT_EQ((QStringList{dialog.PageControl->tabText(TAPLPreferencesDialog::SYNTAX_COLOURING),
                               dialog.UseSyntaxColouringCheckBox->text(), dialog.PrintSyntaxColourCheckBox->text(),
                               dialog.MarginsMillimetresRadioButton->text(), dialog.StdKeymapCustomiseButton->text()}),
                  c.captions)
            << c.locale.name().toStdString();
        // Without this variable no picture is made. Its value is the start of the file name, to
        // which the locale's name is added, such as "-en_US.png".
        if (const char* picture = std::getenv("KOVA_PREFS_SPELLING_PICTURE")) {
            dialog.PageControl->setCurrentIndex(TAPLPreferencesDialog::PRINTING);
            dialog.grab().save(QString(picture) + "-" + c.locale.name() + ".png");
        }
    }
    QLocale::setDefault(kept);
}

TEST_F(PreferencesDialogTest, OkChecksInOrderAndStopsAtTheFirstFailure) {
    EXPECT_EQ(dialog_.windowTitle(), "Kova Preferences");
    EXPECT_EQ(dialog_.PageControl->currentIndex(), TAPLPreferencesDialog::DISPLAY);
    EXPECT_EQ(dialog_.PageControl->count(), 8);
    // The fixed width has to be chosen for its box to be checked; the next test shows that a
    // disabled box is passed over.
    dialog_.FixedPrintWidthRadioButton->click();
    dialog_.FixedPrintWidthEdit->setText("30");
    // Two boxes are wrong at once, the width 30 and the port 65536. A single message about the
    // width proves that the checks stop there.
    dialog_.EditPort->setText("65536");
    // OK is pressed from another page, so that the return to the Display page is the dialog's own
    // doing.
    dialog_.PageControl->setCurrentIndex(TAPLPreferencesDialog::APL);
    // open() returns at once, where exec() would keep the test waiting inside the dialog.
    dialog_.open();
    dialog_.OKBtn->click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Please enter a number between 40 and 390");
    EXPECT_EQ(dialog_.PageControl->currentIndex(), TAPLPreferencesDialog::DISPLAY);
    // The refused text is selected, so that typing replaces it, and the dialog stays open.
    EXPECT_EQ(dialog_.FixedPrintWidthEdit->selectedText(), "30");
    EXPECT_TRUE(dialog_.isVisible());

    dialog_.FixedPrintWidthEdit->setText("100");
    dialog_.OKBtn->click();
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1], "Invalid TCP/IP port - should be an integer less than 65535");
    EXPECT_EQ(dialog_.PageControl->currentIndex(), TAPLPreferencesDialog::APL);
    EXPECT_TRUE(dialog_.isVisible());

    dialog_.EditPort->setText("65535");
    dialog_.EditWSSize->setText("3.5MB");
    // The unit is switched before the margin is typed: 12.5 then means millimetres and is kept as
    // 1250. Typed first, it would have been read in the old unit.
    dialog_.MarginsMillimetresRadioButton->click();
    dialog_.MarginLeftEdit->setText("12.5");
    dialog_.LibEdit[3]->setText("/srv/apl3");
    dialog_.OKBtn->click();
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_EQ(dialog_.result(), int(QDialog::Accepted));
    // The working copy can still be read after the dialog has been accepted; the opener takes the
    // result from here.
    PreferenceRecord result = dialog_.GetPreferences();
    EXPECT_EQ(result.quad_pw, 100);
    EXPECT_TRUE(result.fixed_print_width);
    EXPECT_EQ(result.port, 65535);
    EXPECT_EQ(result.wssize, 3584);
    EXPECT_TRUE(result.print_units_metric);
    EXPECT_EQ(result.print_margin_left, 1250);
    EXPECT_EQ(result.library3, "/srv/apl3");
    // Nothing reached the live record.
    EXPECT_EQ(Prefs.values.port, 1134);
    EXPECT_EQ(Prefs.values.library3, "");
}

TEST_F(PreferencesDialogTest, ADisabledWidthBoxIsNotCheckedAndCancelKeepsEverything) {
    dialog_.AutoPrintWidthRadioButton->click();
    dialog_.FixedPrintWidthEdit->setText("7x");
    dialog_.open();
    dialog_.OKBtn->click();
    EXPECT_TRUE(messages_.empty());
    // The text "7x" would be refused by ReadNumberText, but the box is disabled and no message
    // appears. The digits at its start still reach the record, so the width is 7.
    EXPECT_EQ(dialog_.GetPreferences().quad_pw, 7);

    PreferenceRecord before = Prefs.values;
    // A second dialog, because the first one has been closed by its OK button.
    TAPLPreferencesDialog cancelled;
    cancelled.ShowError = [this](const QString& message) { messages_.push_back(message); };
    cancelled.ChooseColour = [](const QColor&) { return std::optional<QColor>(Qt::red); };
    cancelled.SetPreferences(Prefs.values);
    cancelled.open();
    // The first row is the session background colour, the preference compared below.
    cancelled.EditColour(cancelled.ColourRows[0]);
    cancelled.UseSyntaxColouringCheckBox->click();
    // OK would refuse this port. Cancel checks nothing, so the list of messages stays empty.
    cancelled.EditPort->setText("x");
    cancelled.LibEdit[0]->setText("/tmp");
    cancelled.CancelBtn->click();
    EXPECT_EQ(cancelled.result(), int(QDialog::Rejected));
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(Prefs.values.session_background_color, before.session_background_color);
    EXPECT_EQ(Prefs.values.syntax_color_on, before.syntax_color_on);
    EXPECT_EQ(Prefs.values.library0, before.library0);
}

// Each button of the Windows page shows its sample window modally, placed
// at the stored frame when one is stored; the frame the user leaves it at
// becomes that kind's default in the working copy, and nothing else moves.
TEST_F(PreferencesDialogTest, SampleWindowsSetTheDefaultFrames) {
    using R = PreferenceRecord;
    // The pointers to members let one loop serve four kinds of window; they stand in the order x,
    // y, width, height. An empty stored rectangle has width 0, which means that no frame is
    // stored.
    struct Case {
        QPushButton* button;
        const char* title;
        int32_t R::* fields[4];
        QRect stored;
        QRect chosen;
    } cases[] = {
        {dialog_.SessionWinDefaultsButton, "Sample APL session window",
         {&R::session_win_default_x, &R::session_win_default_y, &R::session_win_default_w, &R::session_win_default_h},
         {40, 50, 500, 300}, {60, 70, 520, 310}},
        {dialog_.EditWinDefaultsButton, "Sample APL edit window",
         {&R::edit_win_default_x, &R::edit_win_default_y, &R::edit_win_default_w, &R::edit_win_default_h},
         {}, {10, 20, 400, 250}},
        {dialog_.DebugWinDefaultsButton, "Sample APL debug window",
         {&R::debug_win_default_x, &R::debug_win_default_y, &R::debug_win_default_w, &R::debug_win_default_h},
         {100, 120, 450, 320}, {100, 120, 450, 320}},
        {dialog_.WatchWinDefaultsButton, "Sample APL watch window",
         {&R::watch_win_default_x, &R::watch_win_default_y, &R::watch_win_default_w, &R::watch_win_default_h},
         {}, {300, 200, 350, 240}},
    };
    const PreferenceRecord live = Prefs.values;
    PreferenceRecord start = live;
    // The stored frames of all four kinds go into one record before the dialog gets it, so that a
    // later step can show that it left the earlier kinds alone.
    for (const Case& c : cases) {
        start.*c.fields[0] = c.stored.x();
        start.*c.fields[1] = c.stored.y();
        start.*c.fields[2] = c.stored.width();
        start.*c.fields[3] = c.stored.height();
    }
    dialog_.SetPreferences(start);
    dialog_.PageControl->setCurrentIndex(TAPLPreferencesDialog::WINDOWS);
    dialog_.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QString title;
        QRect shown;
        // The click below returns only when the sample window has been closed. The timer is
        // therefore started first: it fires inside the event loop of the sample window and plays
        // the user there.
        QTimer::singleShot(0, &dialog_, [&] {
            QDialog* sample = dialog_.SampleWindowShown;
            ASSERT_NE(sample, nullptr);
            title = sample->windowTitle();
            shown = sample->frameGeometry();
            // resize() sets the size without the frame, while the preferences hold the size with
            // it. The difference is measured here and taken off, so that the outer size becomes
            // the chosen one.
            QSize margins = sample->frameGeometry().size() - sample->size();
            sample->move(c.chosen.topLeft());
            sample->resize(c.chosen.size() - margins);
            sample->close();
        });
        c.button->click();
        // The pointer is valid only while the sample is shown and must be null again afterwards.
        EXPECT_EQ(dialog_.SampleWindowShown, nullptr);
        EXPECT_EQ(title, c.title);
        // Without a stored frame the place is left to the dialog and the window system, so there
        // is nothing to compare.
        if (c.stored.width() != 0) {
            EXPECT_EQ(shown, c.stored);
        }
        PreferenceRecord now = dialog_.GetPreferences();
        // For the debug window the chosen frame equals the stored one: showing and closing it must
        // not shift it by the thickness of the frame.
        EXPECT_EQ(QRect(now.*c.fields[0], now.*c.fields[1], now.*c.fields[2], now.*c.fields[3]), c.chosen);
    }
    PreferenceRecord now = dialog_.GetPreferences();
    EXPECT_EQ(now.session_win_default_w, 520) << "a later window left the earlier defaults alone";
    EXPECT_EQ(Prefs.values.edit_win_default_w, live.edit_win_default_w) << "nothing reached the live record";
}

TEST_F(PreferencesDialogTest, FactoryDefaultsResetTheActivePageOnly) {
    PreferenceRecord changed = Prefs.values;
    changed.std_keymap = "/tmp/mine.wkm";
    // Turned round from the factory value, so that the reset can be seen whichever way the default
    // goes.
    changed.alt_key_for_syms = !Prefs.factory.alt_key_for_syms;
    changed.session_background_color = 0x123456;
    changed.syntax_flow_color = 0x654321;
    changed.library2 = "/srv/two";
    changed.port = 2000;
    dialog_.SetPreferences(changed);
    dialog_.PageControl->setCurrentIndex(TAPLPreferencesDialog::KEYBOARD);
    dialog_.FactoryDefaultsButton->click();
    PreferenceRecord after = dialog_.GetPreferences();
    EXPECT_EQ(after.std_keymap, "");
    // The reset has to reach the widget as well as the record, or the page would go on showing the
    // old path.
    EXPECT_EQ(dialog_.StdKeymapEdit->text(), "");
    EXPECT_EQ(after.alt_key_for_syms, Prefs.factory.alt_key_for_syms);
    EXPECT_EQ(after.session_background_color, 0x123456);
    EXPECT_EQ(after.syntax_flow_color, 0x654321);
    EXPECT_EQ(after.library2, "/srv/two");
    EXPECT_EQ(after.port, 2000);

    dialog_.PageControl->setCurrentIndex(TAPLPreferencesDialog::DISPLAY);
    dialog_.FactoryDefaultsButton->click();
    after = dialog_.GetPreferences();
    EXPECT_EQ(after.session_background_color, Prefs.factory.session_background_color);
    // The syntax colours belong to another page, so the reset of the Display page passes them by.
    EXPECT_EQ(after.syntax_flow_color, 0x654321);

    dialog_.PageControl->setCurrentIndex(TAPLPreferencesDialog::APL);
    dialog_.FactoryDefaultsButton->click();
    EXPECT_EQ(dialog_.GetPreferences().port, 1134);
    EXPECT_EQ(dialog_.EditPort->text(), "1134");
    // The library folders are not part of the APL page, so library2 outlives this reset as well.
    EXPECT_EQ(dialog_.GetPreferences().library2, "/srv/two");
}

TEST_F(PreferencesDialogTest, FontSizeListAndMarginUnits) {
    // A size that is not in the list shows the next larger one, 14 for 13 and 8 for 1. Above the
    // largest, 28, nothing is shown.
    struct Case {
        int size;
        QString shown;
    } cases[] = {{10, "10"}, {13, "14"}, {28, "28"}, {30, ""}, {1, "8"}};
    for (const Case& c : cases) {
        PreferenceRecord record = Prefs.values;
        record.text_font_size = c.size;
        dialog_.SetPreferences(record);
        EXPECT_EQ(dialog_.FontSizeComboBox->currentText(), c.shown) << c.size;
    }
    dialog_.FontSizeComboBox->setCurrentIndex(dialog_.FontSizeComboBox->count() - 1);
    // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user, so
    // the test sends it itself.
    emit dialog_.FontSizeComboBox->activated(dialog_.FontSizeComboBox->count() - 1);
    EXPECT_EQ(dialog_.GetPreferences().text_font_size, 28);

    PreferenceRecord record = Prefs.values;
    record.print_units_metric = false;
    record.print_margin_left = 2540;
    // 1270 is half an inch, or 12.70 mm.
    record.print_margin_right = 1270;
    dialog_.SetPreferences(record);
    EXPECT_EQ(dialog_.MarginLeftEdit->text(), "1.00");
    dialog_.MarginRightEdit->setText("rubbish");
    // Switching the unit first reads the boxes in the old unit and then prints them in the new
    // one. The unreadable right margin brings a message and falls back to the stored 1270, but the
    // switch itself goes through.
    dialog_.MarginsMillimetresRadioButton->click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Please enter a valid margin, e.g. 1.25, 10 etc.");
    EXPECT_EQ(dialog_.MarginLeftEdit->text(), "25.40");
    EXPECT_EQ(dialog_.MarginRightEdit->text(), "12.70");  // the old value kept
    EXPECT_TRUE(dialog_.GetPreferences().print_units_metric);
}

// The character at the middle of the first occurrence of `text` in a sample.
int position_of(QTextEdit* sample, const QString& text) {
    // indexOf gives -1 for a text that does not occur, which would put the position near the start
    // of the sample, so the texts in the cases must be spelled exactly as the samples have them.
    // For "Method to" the result lies 4 characters after its start.
    return int(sample->toPlainText().indexOf(text)) + int(text.size()) / 2;
}

TEST_F(PreferencesDialogTest, ColoursFromButtonsAndClicksInTheSamples) {
    std::vector<QColor> offered;
    QColor next = QColor(0x11, 0x22, 0x33);
    // Stands in for the colour dialog: an invalid next plays the user who cancels, another value
    // the colour chosen.
    dialog_.ChooseColour = [&](const QColor& current) -> std::optional<QColor> {
        offered.push_back(current);
        if (!next.isValid()) return std::nullopt;
        return next;
    };
    PreferenceRecord record = Prefs.values;
    // With syntax colouring on, a click picks the row of the token under it; the end of this test
    // turns it off and expects another answer.
    record.syntax_color_on = true;
    dialog_.SetPreferences(record);

    struct Case {
        QTextEdit* sample;
        QString text;
        int32_t PreferenceRecord::* preference;  // null: the click edits nothing
    } cases[] = {
        {dialog_.SessionSampleRichEdit, "VALUE ERROR", &PreferenceRecord::session_error_message_color},
        {dialog_.SessionSampleRichEdit, ")FNS", &PreferenceRecord::session_user_input_color},
        {dialog_.SessionSampleRichEdit, "Session saved", &PreferenceRecord::session_system_message_color},
        {dialog_.SyntaxSampleRichEdit, "Recalculate", &PreferenceRecord::syntax_method_color},
        {dialog_.SyntaxSampleRichEdit, "CTLVEC", &PreferenceRecord::syntax_undefined_color},
        {dialog_.SyntaxSampleRichEdit, "ModelState", &PreferenceRecord::syntax_class_color},
        {dialog_.SyntaxSampleRichEdit, "DeltaProperty", &PreferenceRecord::syntax_property_color},
        {dialog_.SyntaxSampleRichEdit, "Method to", &PreferenceRecord::syntax_comment_color},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        int position = position_of(c.sample, c.text);
        auto* row = c.sample == dialog_.SessionSampleRichEdit ? dialog_.SessionRowAt(position)
                                                              : dialog_.SyntaxRowAt(position);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->preference, c.preference);
        dialog_.EditColour(*row);
        // The chosen colour has red 0x11, green 0x22 and blue 0x33 and is kept with blue highest,
        // hence 0x332211.
        EXPECT_EQ(dialog_.GetPreferences().*c.preference, 0x332211);
        // The sample shows the new colour on that text.
        QTextCursor cursor(c.sample->document());
        // charFormat describes the character before the cursor, so the cursor goes one place past
        // the character that was looked up.
        cursor.setPosition(position + 1);
        EXPECT_EQ(cursor.charFormat().foreground().color(), next);
    }
    // A blank between tokens selects nothing; with syntax colouring off any
    // character edits the foreground colour.
    int blank = int(dialog_.SyntaxSampleRichEdit->toPlainText().indexOf("LA Recalculate")) + 2;
    EXPECT_EQ(dialog_.SyntaxRowAt(blank), nullptr);
    dialog_.UseSyntaxColouringCheckBox->click();
    ASSERT_NE(dialog_.SyntaxRowAt(blank), nullptr);
    EXPECT_EQ(dialog_.SyntaxRowAt(blank)->preference, &PreferenceRecord::syntax_unknown_color);
    for (const auto& row : dialog_.ColourRows)
        if (row.preference == &PreferenceRecord::syntax_flow_color) {
            // With syntax colouring off, the colour of a single token class cannot be chosen.
            EXPECT_FALSE(row.button->isEnabled());
        }

    // A cancelled colour dialog changes nothing.
    next = QColor();
    int32_t before = dialog_.GetPreferences().session_background_color;
    dialog_.EditColour(dialog_.ColourRows[0]);
    EXPECT_EQ(dialog_.GetPreferences().session_background_color, before);

    // A real click on the session sample's error text.
    next = QColor(0, 0, 0xFE);
    dialog_.show();
    dialog_.PageControl->setCurrentIndex(TAPLPreferencesDialog::DISPLAY);
    // The text has to be laid out and the window on the screen before a mouse position means
    // anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
    QTextEdit* sample = dialog_.SessionSampleRichEdit;
    QTextCursor cursor(sample->document());
    cursor.setPosition(position_of(sample, "ERROR"));
    QRect at = sample->cursorRect(cursor);
    // The click goes to the viewport, because cursorRect gives its place in the viewport's
    // coordinates and the viewport receives the mouse. The cursor stands between two characters;
    // one pixel to the right lies within the error text.
    QTest::mouseClick(sample->viewport(), Qt::LeftButton, {}, at.center() + QPoint(1, 0));
    // Pure blue 0xFE lands in the highest byte.
    EXPECT_EQ(dialog_.GetPreferences().session_error_message_color, 0xFE0000);
}

TEST(PreferenceEffectsTable, WhatTheOpenerIsToldToDo) {
    application();
    SetPreferenceDefaults();
    const PreferenceRecord base = Prefs.values;
    // The flags in expected stand in the order in which they are compared below: text font, syntax
    // colours, session colours, print width, mount table, keyboard maps. The change is a plain
    // function pointer, so its lambdas may not capture anything.
    struct Case {
        const char* what;
        void (*change)(PreferenceRecord&);
        bool keymap_changed;
        PreferenceEffects expected;
    } cases[] = {
        {"nothing", [](PreferenceRecord&) {}, false, {}},
        {"session colour", [](PreferenceRecord& r) { r.session_error_message_color = 1; }, false,
         {false, false, true, false, false, false}},
        {"syntax colour", [](PreferenceRecord& r) { r.syntax_label_color = 1; }, false,
         {false, true, false, false, false, false}},
        {"syntax switch", [](PreferenceRecord& r) { r.syntax_color_on = !r.syntax_color_on; }, false,
         {false, true, false, false, false, false}},
        {"font", [](PreferenceRecord& r) { r.text_font_size = 18; }, false, {true, false, false, false, false, false}},
        {"print width", [](PreferenceRecord& r) { r.quad_pw = 100; }, false, {false, false, false, true, false, false}},
        {"library", [](PreferenceRecord& r) { r.library9 = "/x"; }, false, {false, false, false, false, true, false}},
        {"keymap file", [](PreferenceRecord& r) { r.unified_keymap = "/x.wkm"; }, false,
         {false, false, false, false, false, true}},
        {"keymap edited", [](PreferenceRecord&) {}, true, {false, false, false, false, false, true}},
        {"port only", [](PreferenceRecord& r) { r.port = 1; }, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreferenceRecord after = base;
        c.change(after);
        // The third argument reports a keymap whose contents were edited under the same name. The
        // two records are then equal, so a comparison of them alone could not tell.
        PreferenceEffects e = ComparePreferences(base, after, c.keymap_changed);
        EXPECT_EQ(e.text_font, c.expected.text_font);
        EXPECT_EQ(e.syntax_colours, c.expected.syntax_colours);
        EXPECT_EQ(e.session_colours, c.expected.session_colours);
        EXPECT_EQ(e.print_width, c.expected.print_width);
        EXPECT_EQ(e.mount_table, c.expected.mount_table);
        EXPECT_EQ(e.keyboard_maps, c.expected.keyboard_maps);
    }
}

// The table sent to an interpreter holds ten fixed slots of characters, not
// bytes: a folder with APL or accented letters must not shift the slots after it.
TEST(PreferenceRules, MountTableSlots) {
    PreferenceRecord prefs;
    prefs.library0 = "/libs/zero";
    prefs.library2 = "/données/⍝apl";
    prefs.library9 = "/a/very/long/folder";
    prefs.library10 = "/not/mounted";
    // Twelve characters hold at most eleven of a path: "/a/very/long/folder" is cut to
    // "/a/very/lon" and a blank. Shorter paths are filled up with blanks, and a library without a
    // folder gives a slot of blanks.
    const int slot = 12;
    QString table = QString::fromStdString(MountTableText(prefs, slot));
    // The size is taken after decoding. In UTF-8 the é takes two bytes and the ⍝ three, so a table
    // padded by bytes would come out short and move the later slots.
    ASSERT_EQ(table.size(), 10 * slot);
    struct {
        int library;
        const char* text;
    } cases[] = {
        {0, "/libs/zero  "}, {1, "            "}, {2, "/données/⍝a "}, {8, "            "}, {9, "/a/very/lon "},
    };
    for (const auto& s : cases) {
        SCOPED_TRACE(s.library);
        EXPECT_EQ(table.mid(s.library * slot, slot), QString::fromUtf8(s.text));
    }
    // Libraries 0 to 9 have slots; library 10 has none and must leave no trace.
    EXPECT_FALSE(table.contains("mounted"));
}

}  // namespace

// Run by prefs_dialog_screenshot.sh under a real X server: pictures of the
// screen with the dialog on its Display and Syntax colouring pages, in the
// folder named by KOVA_SCREENSHOT_FOLDER.
TEST(PreferencesDialogOnScreen, Pictures) {
    QString folder = qEnvironmentVariable("KOVA_SCREENSHOT_FOLDER");
    // GTEST_SKIP returns from the test, so an ordinary run makes no dialog and takes no pictures
    // here.
    if (folder.isEmpty()) GTEST_SKIP() << "only under prefs_dialog_screenshot.sh";
    application();
    SetPreferenceDefaults();
    PreferenceRecord record = Prefs.values;
    record.syntax_color_on = true;
    TAPLPreferencesDialog dialog;
    dialog.SetPreferences(record);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The APL page is pictured as well.
    for (auto [page, name] : {std::pair{TAPLPreferencesDialog::DISPLAY, "prefs_display.png"},
                              {TAPLPreferencesDialog::SYNTAX_COLOURING, "prefs_syntax.png"},
                              {TAPLPreferencesDialog::APL, "prefs_apl.png"}}) {
        dialog.PageControl->setCurrentIndex(page);
        // Keeps the event loop running for 300 ms, so that the new page is painted before the
        // screen is copied.
        QTest::qWait(300);
        // Window 0 stands for the whole screen, so the picture shows the dialog with its frame and
        // surroundings.
        QPixmap screen = dialog.screen()->grabWindow(0);
        ASSERT_FALSE(screen.isNull());
        ASSERT_TRUE(screen.save(folder + "/" + name));
    }
}
