// The base dialogs, the connect dialog and the about box, as real widgets
// under the offscreen platform.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QDialogButtonBox>
#include <QFrame>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/app/about_box.h"
#include "frontend/app/apl_std_dialog.h"
#include "frontend/app/connect_dlg.h"
#include "frontend/app/main_form.h"
#include "frontend/app/preferences.h"
#include "tests/frontend_app/qt_test_support.h"

namespace {

using namespace kovawin;
using kovawin_test::application;

// Drives the forms with simulated keys and clicks and reads back their results, enabled states and
// geometry. Each test calls application() first, because Qt needs its application object before a
// widget is made. The connect dialog takes its starting choice and texts from the shared Prefs
// when it is built, so tests that use it reset and fill Prefs before the constructor runs. The
// last two tests look at layout and window flags, the splash included.
TEST(BaseDialogs, EnterAcceptsAndEscapeCancels) {
    application();
    TOKBottomDlg bottom;
    EXPECT_EQ(bottom.windowTitle(), "Dialog");
    EXPECT_TRUE(bottom.OKBtn->isDefault());

    for (auto [key, result] : {std::pair{Qt::Key_Return, int(QDialog::Accepted)}, {Qt::Key_Escape, int(QDialog::Rejected)}}) {
        TAPLStdDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "APL");
        // isVisibleTo tells whether the button would show along with its dialog; isVisible would
        // be false for every button here, as the dialog is not open yet.
        EXPECT_FALSE(dialog.HelpBtn->isVisibleTo(&dialog));
        dialog.setResult(-1);
        // open returns at once, where exec would run its own event loop and keep the test from
        // sending the key.
        dialog.open();
        QTest::keyClick(&dialog, key);
        EXPECT_EQ(dialog.result(), result);
        EXPECT_FALSE(dialog.isVisible());
    }
    TAPLStdDialog clicked;
    clicked.open();
    QTest::mouseClick(clicked.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(clicked.result(), int(QDialog::Rejected));
}

TEST(ConnectDialog, ChoiceFromThePreferences) {
    application();
    struct Case {
        int default_apl;
        bool local32, local64, remote;
    } cases[] = {{0, true, false, false}, {1, false, true, false}, {2, false, false, true},
                 {3, false, false, true}, {7, false, false, true}};
    for (const Case& c : cases) {
        // Prefs outlives the dialog, so each case starts again from the defaults.
        SetPreferenceDefaults();
        Prefs.values.default_apl = c.default_apl;
        Prefs.values.host = "far.example";
        TAPLConnectDlg dialog;
        SCOPED_TRACE(c.default_apl);
        EXPECT_EQ(dialog.windowTitle(), "Start Kova Session");
        EXPECT_EQ(dialog.RadioLocal32->isChecked(), c.local32);
        EXPECT_EQ(dialog.RadioLocal64->isChecked(), c.local64);
        // 0 and 1 pick the two local engines; 2 and the larger values tried, 3 and 7, all land on
        // the remote one.
        EXPECT_EQ(dialog.RadioRemote->isChecked(), c.remote);
        EXPECT_TRUE(dialog.RadioLocal64->isEnabled());
        EXPECT_EQ(dialog.EditHost->isEnabled(), c.remote);
        EXPECT_EQ(dialog.EditPort->isEnabled(), c.remote);
        // Host and port are filled in even when a local choice leaves them disabled. The port was
        // not set above, so its text comes from the defaults.
        EXPECT_EQ(dialog.EditHost->text(), "far.example");
        EXPECT_EQ(dialog.EditPort->text(), "1134");
        EXPECT_TRUE(dialog.OKBtn->isEnabled());
        // Building the dialog does not correct the preference: 7 shows as remote but stays 7.
        EXPECT_EQ(Prefs.values.default_apl, c.default_apl);
    }
}

TEST(ConnectDialog, OkNeedsAHostAndAPortForARemoteEngine) {
    application();
    SetPreferenceDefaults();
    Prefs.values.default_apl = 2;
    TAPLConnectDlg dialog;
    dialog.show();
    // By default the port is filled and the host is not, so typing a host is enough to enable OK.
    EXPECT_FALSE(dialog.OKBtn->isEnabled());
    EXPECT_EQ(dialog.focusWidget(), dialog.EditHost);
    QTest::keyClicks(dialog.EditHost, "far");
    EXPECT_TRUE(dialog.OKBtn->isEnabled());
    // Blanks alone count as no port.
    dialog.EditPort->setText("   ");
    EXPECT_FALSE(dialog.OKBtn->isEnabled());
    // Aimed near the left end, where the indicator is; a click at the centre of a wide radio
    // button can miss the part that reacts.
    QTest::mouseClick(dialog.RadioLocal32, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_TRUE(dialog.RadioLocal32->isChecked());
    EXPECT_TRUE(dialog.OKBtn->isEnabled());
    EXPECT_FALSE(dialog.EditHost->isEnabled());
    QTest::mouseClick(dialog.RadioRemote, Qt::LeftButton, {}, QPoint(5, 8));
    // The blank port survived the switch to local and back, so OK is disabled again.
    EXPECT_FALSE(dialog.OKBtn->isEnabled());
    dialog.EditPort->setText(" 2000 ");
    EXPECT_TRUE(dialog.OKBtn->isEnabled());
    EXPECT_EQ(dialog.PortNumber(), 2000);
    // The whole text must be a number: 20x gives -1, not 20, while the blanks around 2000 were
    // ignored.
    dialog.EditPort->setText("20x");
    EXPECT_EQ(dialog.PortNumber(), -1);
}

TEST(AboutBox, VersionAndClosing) {
    application();
    // The blanks after "7." and at the end belong to the expected text.
    EXPECT_EQ(TAboutBox::VersionText(), "Version 5.1.0 / 7. 0 ");
    TAboutBox box;
    EXPECT_EQ(box.windowTitle(), "About Kova");
    EXPECT_EQ(box.LabelVersion->text(), TAboutBox::VersionText());
    EXPECT_EQ(box.TitleLabel->text(), "Kova for Linux");
    box.show();
    // The notices are the exception: a click on them keeps the box open, while one on the logo or
    // the background closes it.
    QTest::mouseClick(box.NoticesLabel, Qt::LeftButton);
    EXPECT_TRUE(box.isVisible());
    QTest::mouseClick(box.LogoImage, Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    box.show();
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(box.isVisible());
    // show leaves the result alone, so -1, which is neither Accepted nor Rejected, proves that the
    // button set it. It is set again below so that the Return key is not judged by the button's
    // result.
    box.setResult(-1);
    box.show();
    QTest::mouseClick(box.OKBtn, Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), int(QDialog::Accepted));
    box.setResult(-1);
    box.show();
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.result(), int(QDialog::Accepted));
}

// Every form laid out by its contents: at the platform's font and at 20
// points (and, in the run with QT_SCALE_FACTOR=2, at twice the scale) no
// label or button is cut, the OK and Cancel buttons stand side by side under
// the content, and the larger font makes a larger form.
TEST(Layouts, NoLabelIsClippedAtAnyFontSize) {
    application();
    SetPreferenceDefaults();
    Prefs.values.default_apl = 2;
    // Functions rather than finished forms, since each form is made twice and must be built after
    // the font is set.
    std::vector<std::pair<const char*, std::function<QWidget*()>>> forms = {
        {"ok-bottom", [] { return new TOKBottomDlg; }},
        {"standard", [] { return new TAPLStdDialog; }},
        {"connect", [] { return new TAPLConnectDlg; }},
        {"about", [] { return new TAboutBox; }},
        {"splash", [] { return new TMainForm; }},
    };
    for (const auto& [name, make] : forms) {
        SCOPED_TRACE(name);
        QSize sizes[2];
        for (int large = 0; large < 2; ++large) {
            // Declared before the form, so the form is built under this font and destroyed before
            // the guard. The platform size is read afresh for each form, which relies on the guard
            // having put the font back.
            kovawin_test::FontSize font(large ? 20 : QApplication::font().pointSizeF());
            std::unique_ptr<QWidget> form(make());
            if (auto* splash = dynamic_cast<TMainForm*>(form.get())) splash->ShowSplash();
            else form->show();
            QCoreApplication::processEvents();
            EXPECT_DOUBLE_EQ(form->devicePixelRatioF(), kovawin_test::scale_factor());
            // The clipped texts are joined into one string so that a failure prints them.
            EXPECT_EQ(kovawin_test::clipped_texts(form.get()).join("; ").toStdString(), "")
                << (large ? "20 points" : "platform font");
            EXPECT_GE(form->width(), form->minimumSizeHint().width());
            EXPECT_GE(form->height(), form->minimumSizeHint().height());
            if (auto* dialog = dynamic_cast<TOKBottomDlg*>(form.get())) {
                QRect ok = dialog->OKBtn->geometry(), cancel = dialog->CancelBtn->geometry();
                EXPECT_EQ(ok.top(), cancel.top());
                EXPECT_FALSE(ok.intersects(cancel));
                // QRect::bottom is the last row inside: a frame 100 high starting at 0 ends at 99,
                // and buttons right under it start at 100.
                EXPECT_GE(dialog->Buttons->y(), dialog->ContentFrame->geometry().bottom());
                // With no owner to centre on: centred in the work area.
                QPoint off = dialog->frameGeometry().center() - dialog->screen()->availableGeometry().center();
                // The length is |dx| + |dy|, so one pixel of rounding is allowed in each
                // direction.
                EXPECT_LE(off.manhattanLength(), 2);
            }
            sizes[large] = form->size();
        }
        EXPECT_GT(sizes[1].width() * sizes[1].height(), sizes[0].width() * sizes[0].height());
    }
}

// The splash shows in front: it is shown after the session window, stays on
// top and takes neither the focus nor the input from the window beneath.
TEST(MainForm, SplashStandsInFrontWithoutTakingInput) {
    application();
    TMainForm form;
    EXPECT_EQ(form.TitleLabel->text(), "Kova for Linux");
    Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    form.ShowSplash();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.screen()->availableGeometry().contains(form.frameGeometry()));
    // Calls the timer's handler directly instead of waiting for the time to run out.
    form.TimerTimer();
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
