// The base dialogs, the connect dialog and the about box, as real widgets
// under the offscreen platform.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "frontend/app/about_box.h"
#include "frontend/app/apl_std_dialog.h"
#include "frontend/app/connect_dlg.h"
#include "frontend/app/preferences.h"
#include "tests/frontend_app/qt_test_support.h"

namespace {

using namespace kovawin;
using kovawin_test::application;

TEST(BaseDialogs, EnterAcceptsAndEscapeCancels) {
    application();
    TOKBottomDlg bottom;
    EXPECT_EQ(bottom.windowTitle(), "Dialog");
    EXPECT_TRUE(bottom.OKBtn->isDefault());
    EXPECT_EQ(bottom.OKBtn->geometry(), QRect(79, 180, 75, 25));

    for (auto [key, result] : {std::pair{Qt::Key_Return, int(QDialog::Accepted)}, {Qt::Key_Escape, int(QDialog::Rejected)}}) {
        TAPLStdDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "APL");
        EXPECT_FALSE(dialog.HelpBtn->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.OKBtn->x(), 150);
        EXPECT_EQ(dialog.CancelBtn->x(), 230);
        dialog.setResult(-1);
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
        SetPreferenceDefaults();
        Prefs.values.default_apl = c.default_apl;
        Prefs.values.host = "far.example";
        TAPLConnectDlg dialog;
        SCOPED_TRACE(c.default_apl);
        EXPECT_EQ(dialog.windowTitle(), "Start Kova Session");
        EXPECT_EQ(dialog.RadioLocal32->isChecked(), c.local32);
        EXPECT_EQ(dialog.RadioLocal64->isChecked(), c.local64);
        EXPECT_EQ(dialog.RadioRemote->isChecked(), c.remote);
        EXPECT_TRUE(dialog.RadioLocal64->isEnabled());
        EXPECT_EQ(dialog.EditHost->isEnabled(), c.remote);
        EXPECT_EQ(dialog.EditPort->isEnabled(), c.remote);
        EXPECT_EQ(dialog.EditHost->text(), "far.example");
        EXPECT_EQ(dialog.EditPort->text(), "1134");
        EXPECT_TRUE(dialog.OKBtn->isEnabled());
        EXPECT_EQ(Prefs.values.default_apl, c.default_apl);
    }
}

TEST(ConnectDialog, OkNeedsAHostAndAPortForARemoteEngine) {
    application();
    SetPreferenceDefaults();
    Prefs.values.default_apl = 2;
    TAPLConnectDlg dialog;
    dialog.show();
    EXPECT_FALSE(dialog.OKBtn->isEnabled());
    EXPECT_EQ(dialog.focusWidget(), dialog.EditHost);
    QTest::keyClicks(dialog.EditHost, "far");
    EXPECT_TRUE(dialog.OKBtn->isEnabled());
    dialog.EditPort->setText("   ");
    EXPECT_FALSE(dialog.OKBtn->isEnabled());
    QTest::mouseClick(dialog.RadioLocal32, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_TRUE(dialog.RadioLocal32->isChecked());
    EXPECT_TRUE(dialog.OKBtn->isEnabled());
    EXPECT_FALSE(dialog.EditHost->isEnabled());
    QTest::mouseClick(dialog.RadioRemote, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_FALSE(dialog.OKBtn->isEnabled());
    dialog.EditPort->setText(" 2000 ");
    EXPECT_TRUE(dialog.OKBtn->isEnabled());
    EXPECT_EQ(dialog.PortNumber(), 2000);
    dialog.EditPort->setText("20x");
    EXPECT_EQ(dialog.PortNumber(), -1);
}

TEST(AboutBox, VersionAndClosingByClick) {
    application();
    EXPECT_EQ(TAboutBox::VersionText(), "Version 5.1.0 / 7. 0 ");
    TAboutBox box;
    EXPECT_EQ(box.windowTitle(), "About Kova");
    EXPECT_EQ(box.LabelVersion->text(), TAboutBox::VersionText());
    EXPECT_EQ(box.Label2->text(), "Kova for Windows");
    box.show();
    QTest::mouseClick(box.Label3, Qt::LeftButton);
    EXPECT_TRUE(box.isVisible());
    QTest::mouseClick(box.ProgramIcon, Qt::LeftButton, {}, QPoint(100, 60));
    EXPECT_FALSE(box.isVisible());
    box.show();
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(3, 250));
    EXPECT_FALSE(box.isVisible());
}

}  // namespace
