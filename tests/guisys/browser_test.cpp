// The Browser driven by APL lines typed into kovawin's session window bound
// to a real engine, on a real X server (browser_x11.sh), against a page
// server of the fixture on 127.0.0.1.  The transcript (session/browser.apl,
// "{PORT}" standing for the server's port) navigates, reads the page back,
// walks the history, meets a missing page, works offline, stops a
// navigation that never answers, and loads a page that asks for a new
// window.  A picture of the screen with the page shown is saved at
// KOVA_BROWSER_PAGE_PICTURE.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <map>
#include <string>
#include <vector>

#include "frontend/core/array_values.h"
#include "frontend/app/unicode_text.h"
#include "frontend/guisys/gui_system.h"
#include "frontend/guisys/qwi.h"
#include "tests/frontend_session/engine_window.h"
#include "tests/guisys/session_transcript.h"
#include "tests/transcript_format.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 120000;
constexpr int DARK = 64;

// Serves a few pages from memory, each answer on a connection of its own;
// "/slow" is never answered.  Runs on the GUI thread's event loop.
class PageServer : public QTcpServer {
public:
    PageServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
        });
        listen(QHostAddress::LocalHost, 0);
    }
    std::vector<std::string> paths;

private:
    void Answer(QTcpSocket* socket) {
        QByteArray& request = requests_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) return;
        QByteArray path = request.split(' ').value(1);
        paths.push_back(path.toStdString());
        if (path == "/slow") return;
        static const std::map<QByteArray, QByteArray> pages = {
            {"/page.html",
             "<html><head><title>Kova test page</title></head>"
             "<body><h1>Hello from the page</h1><p>A second line</p></body></html>"},
            {"/second.html", "<html><head><title>Second page</title></head><body>Two</body></html>"},
            {"/popup.html",
             "<html><head><title>Asks for a window</title></head><body>"
             "<script>window.open('/page.html?popup');</script></body></html>"},
        };
        auto page = pages.find(path);
        QByteArray status = page == pages.end() ? "404 Not Found" : "200 OK";
        QByteArray body = page == pages.end() ? "<html><body>No such page</body></html>" : page->second;
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
        requests_.erase(socket);
    }
    std::map<QTcpSocket*, QByteArray> requests_;
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(BrowserSession, NavigatesReadsBackFailsOfflineAndStops) {
    PageServer server;
    ASSERT_TRUE(server.isListening());
    EngineWindow session;
    ASSERT_NE(session.window, nullptr) << "no engine";
    InstallGuiSystem();
    auto at_prompt = [&] { return QTest::qWaitFor([&] { return session.AtPrompt(); }, WAIT_MS); };
    ASSERT_TRUE(at_prompt());

    transcript::Transcript t = transcript::read_transcript(std::string(TRANSCRIPT_FOLDER) + "/browser.apl");
    std::string port = std::to_string(server.serverPort());
    for (std::string& line : t.typed) line = replaced(line, "{PORT}", port);
    t.expected = replaced(t.expected, "{PORT}", port);
    kova_gui_test::RunTranscript(session, t, WAIT_MS);

    // Offline, the page's request never reached the server; the page
    // asked for in a new window was never asked for.
    auto seen = [&](const char* path) { return std::count(server.paths.begin(), server.paths.end(), path); };
    EXPECT_EQ(seen("/second.html?offline"), 0);
    EXPECT_EQ(seen("/page.html?popup"), 0);

    // The last event handled, the last page's onReady, came with its URL.
    {
        QwiSystem* system = GuiSystemOf(*session.task);
        std::lock_guard guard(system->lock);
        const std::vector<uint8_t>& data = system->currentEvent.data;
        uint32_t header[4] = {};
        ASSERT_GE(data.size(), sizeof header);
        std::memcpy(header, data.data(), sizeof header);
        ASSERT_EQ(header[2], CHAR_VECTOR_WORD);
        ASSERT_GE(data.size(), sizeof header + header[3]);
        std::string codes(reinterpret_cast<const char*>(data.data()) + sizeof header, header[3]);
        EXPECT_EQ(UnicodeOfApl(codes).toStdString(), "http://127.0.0.1:" + port + "/page.html");
    }

    // The last page shows on the screen: its black heading on white.
    QWidget* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Pages") form = w;
    ASSERT_NE(form, nullptr);
    auto page_drawn = [&] {
        QImage shot = QApplication::primaryScreen()
                          ->grabWindow(0, form->x(), form->y(), form->width(), form->height())
                          .toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < DARK) return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(page_drawn, WAIT_MS));
    if (const char* picture = std::getenv("KOVA_BROWSER_PAGE_PICTURE")) {
        EXPECT_TRUE(QApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(picture)));
    }
    // The form goes with its browser before the web engine's profile goes
    // at the end of the program.
    session.Type("'F' ⎕WI 'Delete'");
    EXPECT_TRUE(at_prompt());
}

int main(int argc, char** argv) {
    // The web views share their GL contexts with the application's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
