// The Socket, Sendmail, Getmail, HTTPClient and Image classes driven by
// APL lines typed into kovawin's session window bound to a real engine,
// against the scripted servers on 127.0.0.1.  Each case is a transcript
// in internet/ (format of tests/apl/README.md) whose "{PORT}" and
// "{FOLDER}" stand for the server's port and a fresh folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "frontend/app/preferences.h"
#include "frontend/guisys/gui_system.h"
#include "frontend/internet/mail_codec.h"
#include "tests/frontend_session/engine_window.h"
#include "tests/guisys/session_transcript.h"
#include "tests/internet/scripted_servers.h"
#include "tests/transcript_format.h"

using namespace kovawin;
using namespace kovawin::engine_window;
using namespace kova_test;

namespace {

constexpr int WAIT_MS = 30000;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::filesystem::path fresh_folder(const std::string& name) {
    auto folder = std::filesystem::path(TEST_OUTPUT_FOLDER) / ("internet_classes_" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

class InternetClasses : public ::testing::Test {
protected:
    // The engine was not started by the front end: its objects read and
    // write files here only because the user allows it.
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        Prefs.values.allow_remote_host_access = 1;
        InstallGuiSystem();
        ASSERT_TRUE(WaitForPrompt());
    }
    void TearDown() override { Prefs.values.allow_remote_host_access = 0; }
    bool WaitForPrompt() {
        return QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS);
    }
public:
    // Types the transcript's lines and compares what the session shows.
    void Run(const std::string& name, const std::map<std::string, std::string>& values) {
        transcript::Transcript t = transcript::read_transcript(std::string(TRANSCRIPT_FOLDER) + "/" + name);
        for (const auto& [from, to] : values) {
            for (std::string& line : t.typed) line = replaced(line, from, to);
            t.expected = replaced(t.expected, from, to);
        }
        kova_gui_test::RunTranscript(session, t);
    }

    EngineWindow session;
};

}  // namespace

TEST_F(InternetClasses, HttpGetPostHeadAndFailures) {
    std::vector<HttpRequest> seen;
    int port = 0;
    LoopbackServer server(http_conversation(seen, port), 1);
    port = server.port();
    Run("http_client.apl", {{"{PORT}", std::to_string(port)}});
    server.finish();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].headers["user-agent"], "Mozilla/3.0 (compatible; Kova)");
    EXPECT_EQ(seen[2].method, "POST");
    EXPECT_EQ(seen[2].body, "a=1&b=2");
}

// Cookies come back to their server, the last response's header lines
// read back, and a proxy takes the request for another address.
TEST_F(InternetClasses, HttpCookieHeaderAndProxy) {
    std::vector<HttpRequest> seen;
    int port = 0;
    LoopbackServer server(http_conversation(seen, port), 2);
    port = server.port();
    Run("http_settings.apl", {{"{PORT}", std::to_string(port)}});
    server.finish();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].path, "http://127.0.0.1:9/text") << "asked of the proxy";
}

TEST_F(InternetClasses, SendmailSendsAMessageAsBuilt) {
    auto folder = fresh_folder("smtp");
    std::ofstream(folder / "data.txt") << "attached";
    SmtpRecord record;
    LoopbackServer server(smtp_conversation(record));
    Run("sendmail.apl", {{"{PORT}", std::to_string(server.port())}, {"{FOLDER}", folder.string()}});
    server.finish();
    // The login, its password sent once in the server's own exchange.
    auto login = std::find(record.commands.begin(), record.commands.end(), "AUTH PLAIN");
    ASSERT_NE(login, record.commands.end());
    ASSERT_NE(login + 1, record.commands.end());
    EXPECT_EQ(login[1], "AGFubgBzZWNyZXQ=");
    ASSERT_EQ(record.messages.size(), 1u);
    kovawin::internet::MailMessage sent = kovawin::internet::parse_message(record.messages[0]);
    EXPECT_EQ(kovawin::internet::header_field(sent.header, "to:"), "bob@example.org, carl@example.org");
    EXPECT_EQ(sent.bodyText, "one\r\ntwo");
    ASSERT_EQ(sent.attachments.size(), 1u);
    EXPECT_EQ(sent.attachments[0].fileName, "data.txt");
    EXPECT_EQ(sent.attachments[0].data, "attached");
}

TEST_F(InternetClasses, GetmailCountsListsFetchesAndDeletes) {
    auto folder = fresh_folder("pop3");
    Pop3Box box;
    box.messages = {
        "From: =?ISO-8859-1?Q?Ren=E9_A?= <rene@example.org>\r\nTo: ann@example.org\r\nSubject: =?UTF-8?B?Y2Fmw6k=?= "
        "list\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; "
        "boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nhello\r\nthere\r\n--b\r\nContent-Type: "
        "application/octet-stream\r\nContent-Disposition: attachment; filename=\"../notes.txt\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\naGk=\r\n--b--\r\n",
        "From: bob@example.org\r\nSubject: plain\r\nDate: Tue, 2 Jan 2024 10:00:00 +0000\r\n\r\nbye\r\n"};
    box.deleted.assign(box.messages.size(), false);
    LoopbackServer server(pop3_conversation(box), 2);
    Run("getmail.apl", {{"{PORT}", std::to_string(server.port())}, {"{FOLDER}", folder.string() + "/"}});
    server.finish();
    EXPECT_EQ(box.deleted, (std::vector<bool>{false, true}));
    std::ifstream saved(folder / "notes.txt");
    std::string content((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "hi");
}

TEST_F(InternetClasses, SocketsListenAcceptAndReceiveThroughEvents) {
    Run("socket.apl", {});
}

// A server script of internet/ run over TLS on a certificate made now
// (self-signed, for 127.0.0.1) in a fresh folder, given the certificate,
// the key and `more`; it prints its port once it listens.  Stopped when the
// object goes.
struct TlsServer {
    std::filesystem::path folder;
    std::string certificate;
    pid_t pid = -1;
    FILE* out = nullptr;
    int port = 0;

    TlsServer(const std::string& name, const std::string& script, std::vector<std::string> more = {}) {
        folder = fresh_folder(name);
        std::string key = (folder / "key.pem").string();
        certificate = (folder / "certificate.pem").string();
        std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 "
                           "-addext subjectAltName=IP:127.0.0.1 -days 1 -keyout " +
                           key + " -out " + certificate + " >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;
        int pipe_ends[2];
        if (pipe(pipe_ends) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
        std::vector<std::string> command = {"/usr/bin/python3", std::string(TRANSCRIPT_FOLDER) + "/" + script,
                                            certificate, key};
        command.insert(command.end(), more.begin(), more.end());
        pid = spawn_program(command, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(pipe_ends[1]);
        // The read blocks until the server listens.
        out = fdopen(pipe_ends[0], "r");
        if (pid <= 0 || std::fscanf(out, "%d", &port) != 1) port = 0;
    }
    ~TlsServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (out) std::fclose(out);
    }
};

// Runs a transcript against the server, the preference `certificate_file`
// naming its certificate meanwhile when `trusted`.
void RunOverTls(InternetClasses& test, const TlsServer& server, const std::string& transcript, bool trusted) {
    ASSERT_NE(server.port, 0) << "no server";
    Prefs.values.certificate_file = trusted ? server.certificate : "";
    test.Run(transcript, {{"{PORT}", std::to_string(server.port)}});
    Prefs.values.certificate_file.clear();
}

std::vector<std::string> lines_of_file(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A server whose certificate nobody vouches for is refused: the request
// answers -1 and no page is read.  The same server is served once the
// preference trusts its certificate.
TEST_F(InternetClasses, HttpsRefusesAnUncheckedCertificate) {
    TlsServer server("https_refused", "https_server.py");
    RunOverTls(*this, server, "https_refused.apl", false);
}

TEST_F(InternetClasses, HttpsServesWithATrustedCertificate) {
    TlsServer server("https_trusted", "https_server.py");
    RunOverTls(*this, server, "https_trusted.apl", true);
}

// A mail server that offers STARTTLS: with its certificate trusted the
// session is secured before the login and the message; untrusted, the
// connection ends in the handshake and no login is sent at all.
TEST_F(InternetClasses, SendmailSecuresTheSessionBeforeTheLogin) {
    std::filesystem::path record = std::filesystem::path(TEST_OUTPUT_FOLDER) / "internet_classes_starttls.txt";
    std::filesystem::remove(record);
    {
        TlsServer server("starttls", "smtp_starttls_server.py", {record.string()});
        RunOverTls(*this, server, "smtp_starttls.apl", true);
    }
    std::vector<std::string> seen = lines_of_file(record);
    auto at = [&](const std::string& start) {
        return std::find_if(seen.begin(), seen.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    ASSERT_NE(at("plain STARTTLS"), seen.end()) << ::testing::PrintToString(seen);
    ASSERT_NE(at("tls AUTH PLAIN"), seen.end()) << ::testing::PrintToString(seen);
    EXPECT_NE(at("tls DATA"), seen.end()) << ::testing::PrintToString(seen);
    EXPECT_EQ(at("plain AUTH"), seen.end());
    EXPECT_EQ(at("plain MAIL"), seen.end());

    std::filesystem::remove(record);
    {
        TlsServer server("starttls_refused", "smtp_starttls_server.py", {record.string()});
        RunOverTls(*this, server, "smtp_starttls_refused.apl", false);
    }
    seen = lines_of_file(record);
    EXPECT_EQ(at("tls"), seen.end()) << ::testing::PrintToString(seen);
    EXPECT_EQ(at("plain AUTH"), seen.end()) << ::testing::PrintToString(seen);
}

TEST_F(InternetClasses, ImageLoadScaleTransformAndSave) {
    auto folder = fresh_folder("image");
    // A reader that never reads holds the FIFO open, so that a save let
    // through by mistake shows as written instead of waiting for ever.
    auto pipe = folder / "pipe.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    Run("image.apl", {{"{FOLDER}", folder.string()}});
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
    ::close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_TRUE(std::filesystem::exists(folder / "small.png"));
    std::filesystem::remove_all(folder);
}
