// The keymap editor and its clear dialog under the offscreen platform:
// drags from the palette and between key positions (a move, a swap with
// Ctrl, a drop back in place), the erase entry, keys that take no symbols,
// the symbol index, the clear dialog's boxes, saving and leaving, and a new
// file made from a shipped map and deleted when the user cancels.
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "frontend/app/file_services.h"
#include "frontend/app/keymap_files.h"
#include "frontend/session/keymapeditwin.h"
#include "tests/frontend_app/qt_test_support.h"

namespace {

using namespace kovawin;
namespace fs = std::filesystem;

// Positions: plain, shift, alt, alt shift; quarters: top left (shift), top
// right (alt shift), bottom left (plain), bottom right (alt).
constexpr int PLAIN = 0, SHIFT = 1, ALT = 2;
constexpr int Q_SHIFT = 0, Q_PLAIN = 2, Q_ALT = 3;

int palette_entry(uint8_t code) {
    const auto& entries = SymbolPalette();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].code == code) return int(i);
    return -1;
}

class KeymapEditor : public ::testing::Test {
protected:
    void SetUp() override {
        kovawin_test::application();
        folder_ = fs::temp_directory_path() / ("kova_keymap_editor_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        file_ = (folder_ / "mine.wkm").string();
        const PhysicalLayout& layout = LayoutTable('B');
        std::vector<KeyCodes> codes = ReadKeymapCodes(KeymapCopy(StandardKeyboardTable(), false), layout);
        ASSERT_TRUE(WriteKeymapFile(file_, KeymapRecords(codes, layout)));
        TAPLKeymapEditWin::ShowError = [this](const QString& m) { errors_.push_back(m); };
        TAPLKeymapEditWin::Ask = [this](const QString& q, QMessageBox::StandardButtons) {
            questions_.push_back(q);
            return answer_;
        };
        TAPLKeymapEditWin::AskSaveName = [this](const std::string&) { return save_name_; };
    }
    void TearDown() override { fs::remove_all(folder_); }
    int KeyOf(const TAPLKeymapEditWin& editor, uint16_t code) {
        int index = 0;
        for (const auto& row : editor.Layout())
            for (const PhysicalKey& key : row) {
                if (key.key == code) return index;
                ++index;
            }
        return -1;
    }
    QPoint Centre(const TAPLKeymapEditWin& editor, int key, int quarter) {
        QRect r = editor.Geometry().keys[size_t(key)];
        int w = editor.Geometry().key_width / 4, h = editor.Geometry().key_height / 4;
        return r.topLeft() + QPoint(quarter & 1 ? 3 * w : w, quarter & 2 ? 3 * h : h);
    }

    fs::path folder_;
    std::string file_;
    std::vector<QString> errors_, questions_;
    QMessageBox::StandardButton answer_ = QMessageBox::No;
    std::string save_name_;
};

TEST_F(KeymapEditor, DragsMoveSwapAndErase) {
    TAPLKeymapEditWin editor(nullptr, 'B');
    editor.SetFileName(file_, true);
    ASSERT_TRUE(errors_.empty());
    int q = KeyOf(editor, 0x51), w = KeyOf(editor, 0x57);
    KeyCodes q_before = editor.Codes()[size_t(q)], w_before = editor.Codes()[size_t(w)];
    ASSERT_NE(q_before[ALT], 0);
    ASSERT_NE(w_before[ALT], 0);

    // A move: the source position is emptied.
    ASSERT_TRUE(editor.StartKeyDrag(q, Q_ALT));
    editor.DropOn(w, Q_PLAIN, false);
    EXPECT_EQ(editor.Codes()[size_t(w)][PLAIN], q_before[ALT]);
    EXPECT_EQ(editor.Codes()[size_t(q)][ALT], 0);
    EXPECT_TRUE(editor.Modified());
    // A swap (Ctrl): the source takes the target's old symbol.
    ASSERT_TRUE(editor.StartKeyDrag(w, Q_ALT));
    editor.DropOn(q, Q_SHIFT, true);
    EXPECT_EQ(editor.Codes()[size_t(q)][SHIFT], w_before[ALT]);
    EXPECT_EQ(editor.Codes()[size_t(w)][ALT], q_before[SHIFT]);
    // Dropped back on its own position it stays.
    ASSERT_TRUE(editor.StartKeyDrag(q, Q_SHIFT));
    editor.DropOn(q, Q_SHIFT, false);
    EXPECT_EQ(editor.Codes()[size_t(q)][SHIFT], w_before[ALT]);
    // The erase entry empties a position; an empty position starts no drag.
    editor.StartPaletteDrag(palette_entry(ERASE_SYMBOL));
    editor.DropOn(q, Q_SHIFT, false);
    EXPECT_EQ(editor.Codes()[size_t(q)][SHIFT], 0);
    EXPECT_FALSE(editor.StartKeyDrag(q, Q_SHIFT));
    // A palette symbol dropped on a key.
    ASSERT_TRUE(editor.KeysWithSymbol(144).empty()) << "a line-drawing symbol is on no key";
    editor.StartPaletteDrag(palette_entry(144));
    editor.DropOn(q, Q_SHIFT, false);
    EXPECT_EQ(editor.Codes()[size_t(q)][SHIFT], 144);
    EXPECT_EQ(editor.KeysWithSymbol(144), std::vector<int>{q});

    // The hit tests: keys that take no symbols, quarters, palette cells.
    for (uint16_t code : {0x20, 0x09, 0x0D, 0x08, 0x14, 0xA0, 0xA2, 0xA4}) {
        int key = KeyOf(editor, code);
        ASSERT_GE(key, 0) << code;
        EXPECT_EQ(editor.KeyAt(Centre(editor, key, Q_PLAIN)), -1) << code;
    }
    EXPECT_EQ(editor.KeyAt(Centre(editor, q, Q_ALT)), q);
    for (int quarter = 0; quarter < 4; ++quarter)
        EXPECT_EQ(editor.KeyQuarterAt(q, Centre(editor, q, quarter)), quarter);
    EXPECT_EQ(editor.PaletteCellAt(editor.PaletteCell(216).center()), 216);
    EXPECT_EQ(editor.PaletteCellAt(editor.PaletteCell(216).center() + QPoint(editor.PaletteCell(0).width(), 0)), -1);
    EXPECT_EQ(editor.PaletteCellAt(QPoint(-1, 3)), -1);

    // OK writes the edits; the file reads back as the editor holds them.
    std::vector<KeyCodes> held = editor.Codes();
    editor.OKButtonClick();
    EXPECT_FALSE(editor.Modified());
    std::optional<std::string> bytes = ReadWholeFile(file_);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(ReadKeymapCodes(std::vector<uint8_t>(bytes->begin(), bytes->end()), editor.Layout()), held);
}

// A drag made with the mouse from the palette onto a key's quarter.
TEST_F(KeymapEditor, AMouseDragFromThePalette) {
    TAPLKeymapEditWin editor(nullptr, 'B');
    editor.SetFileName(file_, true);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    int e = KeyOf(editor, 0x45);
    QPoint from = editor.PaletteCell(palette_entry(215)).center();
    QPoint to = editor.SymbolPaletteBox->mapFromGlobal(editor.KeyboardImage->mapToGlobal(Centre(editor, e, Q_ALT)));
    QTest::mousePress(editor.SymbolPaletteBox, Qt::LeftButton, {}, from);
    QTest::mouseMove(editor.SymbolPaletteBox, to);
    QTest::mouseRelease(editor.SymbolPaletteBox, Qt::LeftButton, {}, to);
    EXPECT_EQ(editor.Codes()[size_t(e)][ALT], 215);
    answer_ = QMessageBox::No;
    editor.reject();
    EXPECT_EQ(questions_.size(), 1u) << "leaving a modified map asks";
}

// Leaving a modified map: Cancel stays, No leaves the file as it was, Yes
// saves; a failed save asks for a name and a cancelled name stays.
TEST_F(KeymapEditor, LeavingAModifiedMap) {
    std::optional<std::string> before = ReadWholeFile(file_);
    struct Case {
        QMessageBox::StandardButton answer;
        std::string name;       // the editor's file name
        std::string save_name;  // the name given when the save fails
        bool closes;
        bool written;
    } cases[] = {
        {QMessageBox::Cancel, file_, "", false, false},
        {QMessageBox::No, file_, "", true, false},
        {QMessageBox::Yes, file_, "", true, true},
        {QMessageBox::Yes, (folder_ / "no" / "such.wkm").string(), "", false, false},
        {QMessageBox::Yes, (folder_ / "no" / "such.wkm").string(), (folder_ / "other.wkm").string(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.save_name + " " + std::to_string(int(c.answer)));
        ASSERT_TRUE(WriteKeymapFile(file_, std::vector<uint8_t>(before->begin(), before->end())));
        TAPLKeymapEditWin editor(nullptr, 'B');
        editor.SetFileName(c.name, true);
        errors_.clear();
        editor.StartPaletteDrag(palette_entry(215));
        editor.DropOn(KeyOf(editor, 0x45), Q_ALT, false);
        answer_ = c.answer;
        save_name_ = c.save_name;
        editor.open();
        editor.reject();
        EXPECT_EQ(editor.isVisible(), !c.closes);
        std::string written = c.save_name.empty() ? file_ : c.save_name;
        std::optional<std::string> now = ReadWholeFile(written);
        EXPECT_EQ(now.has_value() && now != before, c.written);
        EXPECT_EQ(errors_.size(), c.name == file_ ? 0u : 1u) << "a failed save says so";
        EXPECT_EQ(editor.Modified(), !c.written) << "No leaves the changes unsaved";
        editor.hide();
    }
}

// With "Clear all keys" checked the position boxes are checked and
// disabled; unchecking it gives them back; OK is enabled with at least one
// box checked; the editor clears the chosen positions of every key after
// its question.
TEST_F(KeymapEditor, TheClearDialog) {
    TAPLKeymapClearDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Clear Kova keyboard symbols");
    EXPECT_FALSE(dialog.OKButton->isEnabled());
    dialog.PositionBoxes[1]->click();
    EXPECT_TRUE(dialog.OKButton->isEnabled());
    dialog.CheckBoxClearAll->click();
    for (QCheckBox* box : dialog.PositionBoxes) {
        EXPECT_TRUE(box->isChecked());
        EXPECT_FALSE(box->isEnabled());
    }
    dialog.CheckBoxClearAll->click();
    bool states[] = {false, true, false, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog.PositionBoxes[size_t(i)]->isChecked(), states[i]) << i;
        EXPECT_TRUE(dialog.PositionBoxes[size_t(i)]->isEnabled());
    }

    TAPLKeymapEditWin editor(nullptr, 'B');
    editor.SetFileName(file_, true);
    std::vector<KeyCodes> before = editor.Codes();
    TAPLKeymapEditWin::RunClearDialog = [](TAPLKeymapClearDialog& d) {
        d.PositionBoxes[SHIFT]->click();
        d.PositionBoxes[ALT]->click();
        return true;
    };
    answer_ = QMessageBox::Cancel;
    editor.ClearButtonClick();
    EXPECT_EQ(editor.Codes(), before) << "cancelled at the question";
    answer_ = QMessageBox::Ok;
    editor.ClearButtonClick();
    EXPECT_TRUE(editor.Modified());
    for (size_t k = 0; k < before.size(); ++k) {
        EXPECT_EQ(editor.Codes()[k][SHIFT], 0);
        EXPECT_EQ(editor.Codes()[k][ALT], 0);
        EXPECT_EQ(editor.Codes()[k][PLAIN], before[k][PLAIN]);
    }
    TAPLKeymapEditWin::RunClearDialog = [](TAPLKeymapClearDialog& d) { return d.exec() == QDialog::Accepted; };
}

// Editing a shipped map starts a new custom file from its contents: the
// shipped file is never written, and the new file is deleted when the user
// leaves without OK.
TEST_F(KeymapEditor, AShippedMapIsCopiedAndTheCopyDeletedOnCancel) {
    // An installation of its own, with the shipped map in its keymaps folder.
    fs::path installation = folder_ / "installation";
    ::setenv("KOVA_PATH", installation.c_str(), 1);
    fs::path keymaps = fs::path(MakeInstallPath(KEYMAP_FOLDER)).parent_path();
    ASSERT_EQ(keymaps, installation / KEYMAP_FOLDER);
    fs::create_directories(keymaps);
    fs::path shipped = keymaps / "Da_DK_std.wkm";
    fs::copy_file(file_, shipped);
    std::optional<std::string> shipped_bytes = ReadWholeFile(shipped.string());
    std::string made;
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        TAPLKeymapEditWin editor(nullptr, 'B');
        editor.SetFileName(shipped.string(), true);
        QTimer::singleShot(0, &editor, [&] {
            made = editor.GetFileName();
            editor.StartPaletteDrag(palette_entry(215));
            editor.DropOn(KeyOf(editor, 0x45), Q_ALT, false);
            answer_ = QMessageBox::No;
            if (confirm) editor.OKButtonClick();
            else editor.reject();
        });
        EXPECT_EQ(editor.CreateNewKeymapFile(), confirm);
        EXPECT_EQ(fs::path(made).parent_path(), keymaps);
        EXPECT_EQ(fs::path(made).filename().string().rfind("custom_std", 0), 0u) << made;
        EXPECT_EQ(fs::exists(made), confirm);
        EXPECT_EQ(ReadWholeFile(shipped.string()), shipped_bytes) << "the shipped map is never written";
    }
    ::unsetenv("KOVA_PATH");
}

// A picture of the editor under a real X server.
TEST_F(KeymapEditor, Picture) {
    QString picture = qEnvironmentVariable("KOVA_SCREENSHOT_FILE");
    if (picture.isEmpty()) GTEST_SKIP() << "only under keymap_editor_screenshot.sh";
    TAPLKeymapEditWin editor(nullptr, 'A');
    editor.SetFileName(file_, true);
    editor.StartPaletteDrag(palette_entry(215));
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QTest::qWait(300);
    ASSERT_TRUE(editor.screen()->grabWindow(0).save(picture));
    editor.EndDrag();
}

}  // namespace
