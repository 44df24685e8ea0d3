// The files that GUI-system members write for the engine on this machine
// (a chart saved, a rich-edit document saved, a printer's PDF): a name
// that is not a regular file, or a link to one that is not, is refused at
// once with the member's failure and left as it was, and a regular file
// or a new name is written.  A reader holds each FIFO open, so that a
// write let through by mistake fails the test instead of waiting on it.
//
// The files they read for it (a rich-edit document, a picture, an image
// list's bitmap, a cursor, an image, a container's document) likewise: a
// FIFO, a device, a folder or a link to one is refused with the member's
// failure, and a regular file is read.  The test holds each FIFO open for
// writing with bytes in it, so that opening it would not wait; a read let
// through by mistake would then wait for more, and the alarm ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/graphics/draw_records.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_system.h"
#include "frontend/guisys/qwi_chart.h"
#include "frontend/guisys/qwi_printer.h"
#include "frontend/guisys/qwi_richedit.h"
#include "frontend/guisys/qwi_window.h"
#include "frontend/internet/image_wand.h"
#include "tests/frontend_app/qt_test_support.h"
#include "tests/guisys/gui_test_records.h"

namespace {

namespace fs = std::filesystem;
using kova_gui_test::apl;
using kova_gui_test::Bytes;
using kova_gui_test::link_last_child;
using kova_gui_test::text;

using namespace kovawin;
using namespace kovawin::gui_ids;

constexpr int NO_MEMORY = 68;
// What a container answers when it leaves itself as it was: no error, and
// no document.
constexpr int LEFT_AS_IT_WAS = -1;
// Longer than any of the reads takes; a read waiting on a FIFO is ended
// by then.
constexpr unsigned READ_WAIT_SECONDS = 30;
// Bytes waiting in each FIFO, which a read let through would take.
constexpr char WAITING[] = "waiting";

class FileWritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        kovawin_test::application();
        ASSERT_TRUE(folder_.isValid());
        form_ = new QwiWindow(nullptr, apl("F"), &system_);
        link(&system_, form_);
        form_->control->resize(200, 150);
        chart_ = new QwiChart(nullptr, apl("C"), form_);
        link(form_, chart_);
        chart_->control->resize(200, 150);
        edit_ = new QwiRichEdit(nullptr, apl("R"), form_);
        link(form_, edit_);
        ASSERT_EQ(edit_->SetProperty(MEMBER_TEXT, text("some text").data()), 0);
        printer_ = new QwiPrinter(nullptr, apl("P"), &system_);
        link(&system_, printer_);
        printer_->Device().setOutputFormat(QPrinter::PdfFormat);
    }
    void TearDown() override {
        for (int fd : readers_) ::close(fd);
        system_.Destroy();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void link(QwiObj* parent, QwiObj* object) { link_last_child(parent, object, next_tie_++); }
    std::string path(const std::string& name) const {
        return folder_.filePath(QString::fromStdString(name)).toStdString();
    }
    // A FIFO with a reader that never reads.
    std::string fifo(const std::string& name) {
        std::string p = path(name);
        EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
        readers_.push_back(::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        EXPECT_GE(readers_.back(), 0);
        return p;
    }
    // A print job of one line on the PDF printer, written to `file`.
    int print_to(const std::string& file) {
        printer_->Device().setOutputFileName(QString::fromStdString(file));
        int rc = printer_->SetProperty(MEMBER_PRINT, text("a line").data());
        if (rc == 0) {
            Bytes area(4096);
            rc = printer_->GetProperty(MEMBER_CLOSE, area.data(), uint32_t(area.size()));
        }
        return rc;
    }

    QwiSystem system_{nullptr};
    QTemporaryDir folder_;
    QwiWindow* form_ = nullptr;
    QwiChart* chart_ = nullptr;
    QwiRichEdit* edit_ = nullptr;
    QwiPrinter* printer_ = nullptr;
    std::vector<int> readers_;
    int next_tie_ = 10;
};

TEST_F(FileWritesTest, OnlyRegularFilesAreWritten) {
    struct Writer {
        const char* what;
        std::function<int(const std::string&)> write;
    };
    auto save = [](QwiObj* o, const std::string& file) { return o->SetProperty(MEMBER_SAVE, text(file).data()); };
    auto save_as = [](QwiObj* o, const std::string& file, int kind) {
        ArrayValue v = ArrayValue::Nested({ArrayValue::Chars(apl(file)), ArrayValue::Int(kind)});
        return o->SetProperty(MEMBER_SAVE, EncodeArray(v).data());
    };
    const Writer writers[] = {
        {"a chart's metafile", [&](const std::string& f) { return save(chart_, f); }},
        {"a chart's bitmap", [&](const std::string& f) { return save_as(chart_, f, 1); }},
        {"a chart's SVG", [&](const std::string& f) { return save_as(chart_, f, 2); }},
        {"a rich-edit document", [&](const std::string& f) { return save(edit_, f); }},
        {"a printer's PDF", [&](const std::string& f) { return print_to(f); }},
    };
    int n = 0;
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        std::string id = std::to_string(n++);
        std::string pipe = fifo("pipe" + id), folder = path("folder" + id), linked = path("link" + id);
        fs::create_directory(folder);
        fs::create_symlink(pipe, linked);
        for (const std::string& refused : {pipe, linked, folder}) {
            EXPECT_EQ(w.write(refused), NO_MEMORY) << refused;
            EXPECT_TRUE(fs::is_fifo(refused) || fs::is_directory(refused)) << refused << " is left as it was";
        }
        EXPECT_TRUE(fs::is_symlink(linked));
        char byte;
        EXPECT_LE(::read(readers_.back(), &byte, 1), 0) << "nothing was written into the FIFO";

        const std::string old_contents = "old contents";
        std::string fresh = path("new" + id), existing = path("old" + id);
        std::ofstream(existing) << old_contents;
        for (const std::string& written : {fresh, existing}) {
            EXPECT_EQ(w.write(written), 0) << written;
            std::ifstream in(written, std::ios::binary);
            std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_TRUE(fs::is_regular_file(written)) << written;
            EXPECT_FALSE(contents.empty() || contents == old_contents) << written;
        }
    }
}

TEST_F(FileWritesTest, OnlyRegularFilesAreRead) {
    // The tests' control plug-in, registered for documents of type "ktd".
    QFile entry(folder_.filePath("control.automation"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("progid=Kova.TestControl\nplugin=" TEST_CONTROL_PLUGIN "\nfiletype=ktd\n");
    entry.close();
    qputenv("KOVA_AUTOMATIONPATH", folder_.path().toUtf8());
    ASSERT_EQ(CreateGuiObject(&system_, apl("F"), apl("O"), text("OLEContainer").data()), 0);
    QwiObj* container = FindGuiObject(&system_, apl("F"), apl("O"));
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(CreateGuiObject(&system_, apl("I"), "", text("Image").data()), 0);
    QwiObj* image = FindGuiObject(&system_, apl("I"), "");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(CreateGuiObject(&system_, apl("L"), "", text("ImageList").data()), 0);
    QwiObj* list = FindGuiObject(&system_, apl("L"), "");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(CreateGuiObject(&system_, apl("F"), apl("P"), text("Picture").data()), 0);
    QwiObj* picture = FindGuiObject(&system_, apl("F"), apl("P"));
    ASSERT_NE(picture, nullptr);

    QImage blue(16, 16, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    auto bitmap = [&](const std::string& file) { EXPECT_TRUE(blue.save(QString::fromStdString(file), "BMP")); };
    auto plain = [](const std::string& file) { std::ofstream(file) << "a document"; };
    auto set = [](QwiObj* o, int member, const std::string& file) { return o->SetProperty(member, text(file).data()); };
    struct Reader {
        const char* what;
        const char* suffix;
        std::function<void(const std::string&)> make;
        std::function<int(const std::string&)> read;
        int refused;
    };
    const Reader readers[] = {
        {"a rich-edit document", ".txt", plain, [&](const std::string& f) { return set(edit_, MEMBER_LOAD, f); },
         NO_MEMORY},
        {"a picture", ".bmp", bitmap, [&](const std::string& f) { return set(picture, MEMBER_FILE, f); },
         result_codes::DOMAIN},
        {"an image list's bitmap", ".bmp", bitmap, [&](const std::string& f) { return set(list, MEMBER_ADDIMAGES, f); },
         NO_MEMORY},
        {"a cursor", ".bmp", bitmap,
         [&](const std::string& f) {
             ArrayValue v = ArrayValue::Nested({ArrayValue::Int(101), ArrayValue::Chars(apl(f))});
             return system_.SetProperty(MEMBER_LOADPOINTER, EncodeArray(v).data());
         },
         NO_MEMORY},
        {"an image", ".bmp", bitmap, [&](const std::string& f) { return set(image, MEMBER_LOAD, f); },
         internet::image_domain_error},
        {"an image laid over", ".bmp", bitmap, [&](const std::string& f) { return set(image, MEMBER_OVERLAY, f); },
         internet::image_domain_error},
        {"a container's document", ".ktd", plain,
         [&](const std::string& f) {
             int rc = set(container, MEMBER_FILE, f);
             Bytes area(64);
             int32_t state = -1;
             EXPECT_EQ(container->GetProperty(MEMBER_DOCSTATE, area.data(), uint32_t(area.size())), 0);
             EXPECT_EQ(GetArraySingleInteger(area.data(), &state), 0);
             return rc == 0 && state == 0 ? LEFT_AS_IT_WAS : rc;
         },
         LEFT_AS_IT_WAS},
    };
    int n = 0;
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.what);
        std::string id = std::to_string(n++);
        std::string pipe = path("pipe" + id + r.suffix), folder = path("folder" + id + r.suffix),
                    linked = path("link" + id + r.suffix), device = path("zero" + id + r.suffix);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::write(writer, WAITING, sizeof WAITING), ssize_t(sizeof WAITING));
        fs::create_directory(folder);
        fs::create_symlink(pipe, linked);
        fs::create_symlink("/dev/zero", device);
        ::alarm(READ_WAIT_SECONDS);
        for (const std::string& refused : {pipe, linked, folder, device})
            EXPECT_EQ(r.read(refused), r.refused) << refused;
        ::alarm(0);
        char left[sizeof WAITING] = {};
        EXPECT_EQ(::read(writer, left, sizeof left), ssize_t(sizeof WAITING)) << "nothing was read from the FIFO";
        ::close(writer);

        std::string file = path("file" + id + r.suffix);
        r.make(file);
        EXPECT_EQ(r.read(file), 0) << file;
    }
    qunsetenv("KOVA_AUTOMATIONPATH");
}

}  // namespace
