// Files on the front end's machine: a session whose front end says it is on
// another machine (request 1002's flag 0), with the test as that front end
// serving the file requests from a folder of its own.  Component files,
// listings, library containers and text-form files are made, read and
// listed there through the requests alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "common/message_format.h"
#include "engine/workspace/block_files.h"
#include "protocol_client.h"
#include "task_process.h"

namespace {

namespace fs = std::filesystem;
using protocol::Message;

constexpr double WORKSPACE_BYTES = 4194304;
constexpr unsigned LIBRARY_ITEMS = 10;
constexpr unsigned OTHER_FOLDER_ITEMS = 3;
constexpr int32_t FRONT_END_ELSEWHERE = 0;

std::string apl_text(const std::string& utf8) {
    std::vector<uint8_t> apl = utf8_to_apl(utf8);
    return std::string(apl.begin(), apl.end());
}

std::string host_text(const std::string& utf8) {
    std::vector<uint8_t> apl = utf8_to_apl(utf8);
    return apl_to_host(apl.data(), apl.size());
}

// A folder of the test's own, emptied at the end.
struct Folder {
    Folder() : path(fs::temp_directory_path() / ("kova_front_end_files_" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

// The front end on another machine: its first library folder is the test's
// folder, and it serves the file requests there while the engine runs a
// line.
class RemoteSession {
public:
    RemoteSession()
        : c(*process.client), files(folder.path.string() + "/", [](const std::string& name) {
              std::string apl;
              for (char ch : name) apl.push_back(char(AnsiToApl(uint8_t(ch))));
              return apl;
          }) {}

    void start() {
        ASSERT_EQ(c.request(REQ_SET_WS_SIZE, {protocol::float_item(WORKSPACE_BYTES)}).code, REPLY_DONE);
        Message reply =
            c.request(REQ_START_SESSION, {protocol::string_item(""), protocol::int_item(FRONT_END_ELSEWHERE)});
        ASSERT_EQ(reply.code, REPLY_DONE);
        ASSERT_EQ(c.receive().code, ENG_GET_CLIENT_FOLDERS);
        std::vector<protocol::Item> items{protocol::string_item(files.folder)};
        items.resize(LIBRARY_ITEMS + OTHER_FOLDER_ITEMS, protocol::string_item(""));
        c.send(REPLY_DONE, items);
        output();
    }

    // Serves output and file requests until the engine asks for a line.
    std::string output() {
        std::string shown;
        for (;;) {
            Message m = c.receive();
            if (m.code == ENG_READY_FOR_INPUT) {
                c.send(REPLY_DONE, {});
                return shown;
            }
            if (files.serve(c, m)) continue;
            if (m.code == ENG_SET_TASK_FLAG) {
                c.send(REPLY_DONE, {});
                continue;
            }
            EXPECT_EQ(m.code, ENG_SESSION_OUTPUT) << "while waiting for output";
            if (m.code != ENG_SESSION_OUTPUT) return shown;
            shown += m.items.at(0).as_string();
            c.send(REPLY_DONE, {protocol::int_item(-1)});
        }
    }

    // The output of a typed line up to the next prompt, without the prompt.
    std::string run(const std::string& line) {
        files.served.clear();
        c.send(REQ_INPUT_LINE, {protocol::int_item(0), protocol::string_item(apl_text(line))});
        EXPECT_EQ(c.receive().code, REPLY_DONE);
        std::string shown = output();
        const std::string prompt = "      ";
        if (shown.size() >= prompt.size() && shown.compare(shown.size() - prompt.size(), prompt.size(), prompt) == 0)
            shown.resize(shown.size() - prompt.size());
        return shown;
    }

    bool served(uint16_t code) const {
        return std::find(files.served.begin(), files.served.end(), code) != files.served.end();
    }

    Folder folder;
    protocol::TaskProcess process;
    protocol::ProtocolClient& c;
    protocol::FrontEndFiles files;
};

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FrontEndFiles, ComponentFilesLieOnTheFrontEndsMachine) {
    RemoteSession s;
    s.start();
    EXPECT_EQ(s.run("'cf' ⎕FCREATE 1"), "\r");
    EXPECT_TRUE(s.served(ENG_NFILE_CREATE));
    EXPECT_TRUE(fs::exists(s.folder.path / "cf.aqf"));
    EXPECT_EQ(s.run("(⍳5) ⎕FAPPEND 1"), "1\r");
    EXPECT_TRUE(s.served(ENG_NFILE_WRITE));
    EXPECT_EQ(s.run("'abc' ⎕FAPPEND 1"), "2\r");
    EXPECT_EQ(s.run("⎕FREAD 1 1"), "1 2 3 4 5\r");
    EXPECT_TRUE(s.served(ENG_NFILE_READ));

    // The exclusive tie is a lock that the front end's process holds: the
    // test, in that process, cannot take the tie's byte through another
    // descriptor of the file.
    int probe = ::open((s.folder.path / "cf.aqf").c_str(), O_RDWR);
    ASSERT_GE(probe, 0);
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = TIE_MODE_BYTE;
    region.l_len = 1;
    EXPECT_NE(::fcntl(probe, F_OFD_SETLK, &region), 0);

    EXPECT_EQ(s.run("⎕FUNTIE 1"), "") << "an empty matrix shows no line";
    EXPECT_TRUE(s.served(ENG_NFILE_CLOSE));
    EXPECT_EQ(::fcntl(probe, F_OFD_SETLK, &region), 0) << "untied, the lock is given back";
    region.l_type = F_UNLCK;
    ::fcntl(probe, F_OFD_SETLK, &region);
    ::close(probe);

    EXPECT_EQ(s.run("'cf' ⎕FSTIE 0"), "1\r");
    EXPECT_EQ(s.run("⎕FREAD 1 2"), "abc\r");
    EXPECT_EQ(s.run("⍴'new' ⎕FREPLACE 1 2"), "0\r");
    EXPECT_EQ(s.run("⎕FREAD 1 2"), "new\r");
    EXPECT_TRUE(s.served(ENG_NFILE_LOCK)) << "a shared tie locks each operation";
    EXPECT_EQ(s.run("'cf' ⎕FCREATE 2"), host_text("File exists\rFILE I/O ERROR\r      'cf' ⎕FCREATE 2\r           ^\r"));
    EXPECT_EQ(s.run("'cf2' ⎕FRENAME 1"), "\r");
    EXPECT_TRUE(fs::exists(s.folder.path / "cf2.aqf"));
    EXPECT_EQ(s.run("⎕FNAMES"), "cf2\r");
    EXPECT_EQ(s.run("'cf2' ⎕FERASE 1"), "\r");
    EXPECT_FALSE(fs::exists(s.folder.path / "cf2.aqf"));
    EXPECT_TRUE(s.files.strays.empty());
}

TEST(FrontEndFiles, ListingsOfTheFrontEndsFolders) {
    RemoteSession s;
    s.start();
    for (const char* name : {"beta.aqf", "alpha.aqf", "notes.txt"}) std::ofstream(s.folder.path / name) << "x";
    EXPECT_EQ(s.run("⎕FLIB 0"), "alpha\rbeta\r");
    EXPECT_TRUE(s.served(ENG_LIST_FILES));
    EXPECT_EQ(s.run("⎕LIB 0"), "alpha.aqf\rbeta.aqf\rnotes.txt\r");
    EXPECT_EQ(s.run("⍴⎕FLIB '" + s.files.folder + "'"), "2 5\r");
    // A folder the front end cannot read is told in its own words.
    EXPECT_EQ(s.run("⎕FLIB '" + s.files.folder + "missing/'").substr(0, 40),
              host_text("No such file or directory\rFILE I/O ERROR").substr(0, 40));
    EXPECT_TRUE(s.files.strays.empty());
}

TEST(FrontEndFiles, LibraryContainersAndTextFormFiles) {
    RemoteSession s;
    s.start();
    EXPECT_EQ(s.run("'first' ⍈ 1 0"), "\r");
    EXPECT_TRUE(s.served(ENG_NFILE_CREATE));
    EXPECT_EQ(s.run("(⍳3) ⍈ 1 0"), "\r");
    EXPECT_EQ(s.run("⍇ 1 1"), "first\r");
    EXPECT_EQ(s.run("⍇ 1 0"), "1 2 3\r");
    EXPECT_EQ(s.run("1 ⍇ 1"), "2\r");

    EXPECT_EQ(s.run("(2 2⍴1 2 3 4) ⎕EXPORT 'm.csv'"), "");
    EXPECT_EQ(file_text(s.folder.path / "m.csv"), "1,2\r\n3,4\r\n");
    EXPECT_EQ(s.run("⎕IMPORT 'm.csv'"), "1 2\r3 4\r");
    EXPECT_TRUE(s.served(ENG_NFILE_READ));
    EXPECT_TRUE(s.files.strays.empty());
}

}  // namespace
