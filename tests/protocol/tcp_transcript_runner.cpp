// Runs one session transcript (tests/apl/*.apl) through the TCP link: starts
// the engine as a listener on a loopback port of its choice, logs on as a front end,
// starts a session, feeds each typed line as request 1004 and collects the
// session output of engine requests 2005, and compares it with the same
// expected text as the terminal session's runner.  Typed lines travel in the
// APL character code and output comes as host text (the default character
// set's table); both are shown as UTF-8, as the terminal shows them.
//
//     kova_tcp_transcript_runner SERVER TRANSCRIPT
//
// The runner plays the front end as the terminal session shows a session:
// each typed line is echoed after its prompt, a carriage return ends a line,
// and a new-line action (2006 {5}) ends one unless a carriage return just
// did; the session numbers (2008) are four zeros, as the front end gives
// them, and a stop report (2021) is answered 0, so that the engine shows
// the report itself.  When the typed lines run out, the runner ends the line and asks the
// engine to end the session (1003), as the end of input does at the
// terminal.  Exit status 0 when the session wrote exactly the transcript,
// ended with 2000 and closed the connection, and the listener then ended
// with status 0.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/apl_chars.h"
#include "common/apl_task.h"
#include "common/char_tables.h"
#include "common/message_format.h"
#include "protocol_client.h"
#include "transcript_format.h"

namespace {

using protocol::Message;
using protocol::ProtocolClient;

constexpr int START_WAIT_MS = 10000;
constexpr int REPLY_WAIT_MS = 30000;
constexpr int CLOSE_WAIT_MS = 10000;
constexpr int GUI_NOT_POSSIBLE = 24;
constexpr int EXIT_WAIT_MS = 10000;
constexpr double WORKSPACE_BYTES = 20480.0 * 1024;  // the terminal session's default
constexpr int32_t WIDTH_UNCHANGED = -1;
constexpr int32_t NEW_LINE_ACTION = 5;
constexpr unsigned LIBRARY_COUNT = 10;
constexpr const char* SEPARATOR = "/";
constexpr const char* PLATFORM = "LINUX";

// Starts the listener in `folder` on a port of the system's choice, which
// it reports on `port_pipe`.
pid_t start_listener(const std::string& server, protocol::PortPipe& port_pipe, const std::filesystem::path& folder) {
    std::string port_file = port_pipe.path();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        port_pipe.keep_in_child();
        ::execl(server.c_str(), server.c_str(), "-preferences", "/dev/null", "-port", "0", "-portfile", port_file.c_str(),
                nullptr);
        ::_exit(127);
    }
    return pid;
}

// The front end's side of one session: what it shows and what it feeds.
class Session {
public:
    Session(ProtocolClient& client, const std::vector<std::string>& typed, const std::string& library)
        : client_(client), typed_(typed), library_(library) {}

    // Serves the engine until it ends the session; false (with the reason
    // on standard error) when it does anything a session does not.
    bool run() {
        client_.request(REQ_SET_WS_SIZE, {protocol::float_item(WORKSPACE_BYTES)});
        expect_reply(client_.request(REQ_START_SESSION, {protocol::string_item(""), protocol::int_item(1)}));
        for (;;) {
            Message m = client_.receive();
            switch (m.code) {
            case ENG_GET_CLIENT_FOLDERS: answer_folders(); break;
            case ENG_SESSION_OUTPUT:
                show(m.items.at(0).as_string());
                client_.send(REPLY_DONE, {protocol::int_item(WIDTH_UNCHANGED)});
                break;
            case ENG_SESSION_EDIT_LINE:
                if (m.items.at(0).as_int() == NEW_LINE_ACTION && !after_carriage_return_) shown_ += "\n";
                after_carriage_return_ = false;
                client_.send(REPLY_DONE, {protocol::int_item(0)});
                break;
            case ENG_GET_SESSION_INFO: client_.send(REPLY_DONE, std::vector<protocol::Item>(4, protocol::int_item(0))); break;
            case ENG_SET_TASK_FLAG: client_.send(REPLY_DONE, {}); break;
            case ENG_SET_WORKSPACE_NAME: client_.send(REPLY_DONE, {}); break;
            case ENG_READ_TEXT: answer_open_line(); break;
            case ENG_PRINT: client_.send(REPLY_DONE, {protocol::int_item(0)}); break;
            // Without a debugger the runner takes no stop: the engine shows
            // its report in the session, as at the terminal.
            case ENG_REPORT_STOP: client_.send(REPLY_DONE, {protocol::int_item(STOP_HALT)}); break;
            // A front end without the GUI system answers its requests 24,
            // as the terminal session has none: the transcripts hold alike.
            case ENG_GUI_SET_PROPERTY:
            case ENG_GUI_GET_PROPERTY:
            case ENG_GUI_EVENT_QUEUE:
            case ENG_GUI_OBJECT_IS_OPEN:
            case ENG_GUI_CURRENT_EVENT_OBJECT: client_.send(REPLY_DONE, {protocol::int_item(GUI_NOT_POSSIBLE)}); break;
            case ENG_READY_FOR_INPUT:
                client_.send(REPLY_DONE, {});
                feed_next_line();
                break;
            case ENG_SESSION_ENDED:
                client_.send(REPLY_DONE, {});
                if (!client_.closed_by_peer(CLOSE_WAIT_MS)) return fail("the connection stayed open after 2000");
                return true;
            default: return fail("unexpected message " + std::to_string(m.code));
            }
        }
    }

    const std::string& shown() const { return shown_; }

private:
    bool fail(const std::string& why) {
        std::cerr << why << "\n";
        return false;
    }

    void expect_reply(const Message& m) {
        if (m.code != REPLY_DONE) throw protocol::ProtocolError("request refused with code " + std::to_string(m.code));
    }

    void answer_folders() {
        std::vector<protocol::Item> items;
        // Library 0 is the session's own folder, as at the terminal.
        items.push_back(protocol::string_item(library_));
        for (unsigned i = 1; i < LIBRARY_COUNT; ++i) items.push_back(protocol::string_item(""));
        items.push_back(protocol::string_item(""));
        items.push_back(protocol::string_item(SEPARATOR));
        items.push_back(protocol::string_item(PLATFORM));
        client_.send(REPLY_DONE, items);
    }

    // Session text as the terminal writes it: a carriage return, or a line
    // feed not just after one, ends a line.
    void show(const std::string& host) {
        for (uint8_t c : host_to_apl(host)) {
            if (c == APL_CARRIAGE_RETURN || c == APL_LINE_FEED) {
                if (c == APL_CARRIAGE_RETURN || !after_carriage_return_) shown_ += "\n";
                after_carriage_return_ = c == APL_CARRIAGE_RETURN;
            } else {
                shown_ += apl_to_utf8(&c, 1);
                after_carriage_return_ = false;
            }
        }
    }

    // The text already on the session's line (character input's prompt):
    // the line typed next follows it on that line, and is sent with it.
    void answer_open_line() {
        size_t line_start = shown_.rfind('\n');
        prompt_ = shown_.substr(line_start == std::string::npos ? 0 : line_start + 1);
        std::vector<uint8_t> apl = utf8_to_apl(prompt_);
        client_.send(REPLY_DONE, {protocol::string_item(std::string(apl.begin(), apl.end()))});
    }

    // The typed line is echoed after its prompt, as a piped terminal
    // session does; after the last one the session is ended.
    void feed_next_line() {
        if (next_ == typed_.size()) {
            shown_ += "\n";
            expect_reply(client_.request(REQ_END_SESSION));
            return;
        }
        const std::string& line = typed_[next_++];
        size_t line_start = shown_.rfind('\n');
        std::string open_line = shown_.substr(line_start == std::string::npos ? 0 : line_start + 1);
        shown_ += line + "\n";
        // A line with a character that has no APL one is refused here, as
        // the session window refuses it: the interpreter still waits.
        uint32_t refused = 0;
        if (first_character_without_apl(prompt_ + line, refused)) {
            shown_ += unrepresentable_line_message(refused) + "\n" + open_line;
            feed_next_line();
            return;
        }
        std::vector<uint8_t> apl = utf8_to_apl(prompt_ + line);
        prompt_.clear();
        std::string typed(apl.begin(), apl.end());
        expect_reply(client_.request(REQ_INPUT_LINE, {protocol::int_item(0), protocol::string_item(typed)}));
    }

    ProtocolClient& client_;
    const std::vector<std::string>& typed_;
    std::string library_;
    size_t next_ = 0;
    std::string shown_;
    std::string prompt_;
    bool after_carriage_return_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " SERVER TRANSCRIPT\n";
        return 2;
    }
    transcript::Transcript t = transcript::read_transcript(argv[2]);

    std::filesystem::path folder = transcript::make_session_folder("kova-tcp-transcript");
    protocol::PortPipe port_pipe;
    pid_t listener = start_listener(argv[1], port_pipe, folder);

    bool ok = true;
    std::string shown;
    try {
        uint16_t port = port_pipe.port(START_WAIT_MS);
        if (port == 0) throw protocol::ProtocolError("the listener does not listen");
        ProtocolClient client = ProtocolClient::log_on(port);
        client.timeout_ms = REPLY_WAIT_MS;
        Session session(client, t.typed, folder.string());
        ok = session.run();
        shown = session.shown();
    } catch (const protocol::ProtocolError& e) {
        std::cerr << "link: " << e.what() << "\n";
        ok = false;
    }
    int status = protocol::wait_or_kill(listener, EXIT_WAIT_MS);
    std::filesystem::remove_all(folder);

    if (!transcript::matches(t, shown)) {
        transcript::show_difference(t, shown);
        ok = false;
    }
    if (status != 0) {
        std::cerr << "the listener ended with status " << status << "\n";
        ok = false;
    }
    return ok ? 0 : 1;
}
