// The engine's command line over the preference file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/workspace/command_line.h"

namespace {

// Each test gets its own folder and a preference file path in it; the file doesn't exist until the
// test writes it. start is kept between the parse calls of one test, so a test that parses twice
// also shows that parse_command_line starts again from the defaults instead of adding to the block
// left by the previous call.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time apart. Tests within one
        // process share the name, so TearDown has to remove the folder or a preference file would
        // leak into the next test.
        folder = std::filesystem::path(::testing::TempDir()) / ("command_line_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "prefs").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The program name and the -preferences pair go in front, so the test's words come later on
    // the line and can override them. The vector is taken by value because it is changed here.
    bool parse(std::vector<std::string> words) {
        words.insert(words.begin(), {"kova64_server", "-preferences", path});
        return parse_command_line(words, start);
    }

    std::filesystem::path folder;
    std::string path;
    StartUp start;
};

TEST_F(CommandLineTest, OptionsOverrideTheFileAndLaterOptionsWin) {
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // parse reads it. A line starting with * applies whatever the program name is; one starting
    // with a name and a dot applies to that program.
    std::ofstream(path) << "*wssize: 1000\n*noecho: True\nkova64_server.quad_pw: 120\n*port: 1500\n";
    ASSERT_TRUE(parse({"-stdin", "-stdout"}));
    EXPECT_EQ(start.prefs.wssize, 1000);
    EXPECT_TRUE(start.prefs.noecho);
    EXPECT_EQ(start.prefs.quad_pw, 120);
    EXPECT_EQ(start.prefs.port, 1500);
    EXPECT_EQ(start.prefs.default_apl, 0) << "a port from the file does not choose the remote engine";
    EXPECT_TRUE(start.prefs.use_stdin && start.prefs.use_stdout);

    // Both orders are tried because -xrm has no lower rank than an ordinary option: 2000 then 3000
    // leaves 3000, and the reverse below leaves 2000.
    ASSERT_TRUE(parse({"-xrm", "*port: 2000", "-port", "3000"}));
    EXPECT_EQ(start.prefs.port, 3000);
    EXPECT_EQ(start.prefs.default_apl, 2);
    ASSERT_TRUE(parse({"-port", "3000", "-xrm", "*port: 2000"}));
    EXPECT_EQ(start.prefs.port, 2000);
    // A port given through -xrm leaves default_apl at 0, as one from the file does; the 2 set by
    // the two parses before must not survive in start.
    ASSERT_TRUE(parse({"-xrm", "*port: 2000"}));
    EXPECT_EQ(start.prefs.port, 2000);
    EXPECT_EQ(start.prefs.default_apl, 0);
}

// One accepted command line and what it must leave in the block.
struct OptionCase {
    std::vector<std::string> words;
    // The predicate takes the whole StartUp because character_set lies outside prefs.
    std::function<bool(const StartUp&)> holds;
    const char* what;
};

TEST_F(CommandLineTest, EachOptionSetsItsPreference) {
    // The value after -c256 is optional: on and off are consumed, while another word is left to be
    // read on its own, so -stdin still acts as an option and demo becomes the workspace. The rows
    // that put *c256: False first prove that the option turns the setting on and does not merely
    // find it on. -xrm, by contrast, takes the next word whatever it looks like.
    const OptionCase cases[] = {
        {{"-noecho", "-lower_case", "-stay_alive", "-nosigint"},
         [](const StartUp& s) { return s.prefs.noecho && s.prefs.lower_case && s.prefs.stay_alive && s.prefs.nosigint; },
         "flags"},
        {{"-nowb", "-wb"}, [](const StartUp& s) { return s.prefs.loadws.empty(); }, "accepted, no effect"},
        {{"-c256", "off"}, [](const StartUp& s) { return !s.prefs.c256 && s.prefs.loadws.empty(); }, "-c256 off"},
        {{"-xrm", "*c256: False", "-c256"}, [](const StartUp& s) { return s.prefs.c256; }, "-c256 alone"},
        {{"-xrm", "*c256: False", "-c256", "on"}, [](const StartUp& s) { return s.prefs.c256; }, "-c256 on"},
        {{"-c256", "-stdin"}, [](const StartUp& s) { return s.prefs.c256 && s.prefs.use_stdin; }, "-c256 -stdin"},
        {{"-c256", "demo"}, [](const StartUp& s) { return s.prefs.c256 && s.prefs.loadws == "demo"; }, "-c256 ws"},
        {{"-kb", "ascii"}, [](const StartUp& s) { return !s.prefs.aplkeybd; }, "-kb ascii"},
        {{"-kb", "ascii", "-kb", "apl"}, [](const StartUp& s) { return s.prefs.aplkeybd; }, "-kb apl"},
        {{"-wssize", "4096"}, [](const StartUp& s) { return s.prefs.wssize == 4096; }, "-wssize"},
        {{"-loadws", "big"}, [](const StartUp& s) { return s.prefs.loadws == "big"; }, "-loadws"},
        {{"-loadws", "big", "small"}, [](const StartUp& s) { return s.prefs.loadws == "small"; }, "last word wins"},
        {{"demo"}, [](const StartUp& s) { return s.prefs.loadws == "demo"; }, "workspace word"},
        {{"-id", "42"}, [](const StartUp& s) { return s.prefs.id == 42; }, "-id"},
        {{"-socket", "9"}, [](const StartUp& s) { return s.prefs.socket == 9 && s.prefs.default_apl == 0; }, "-socket"},
        {{"-host", "far"}, [](const StartUp& s) { return s.prefs.host == "far" && s.prefs.default_apl == 2; }, "-host"},
        {{"-kbd", "a.wkm", "-ukbd", "b.wkm"},
         [](const StartUp& s) { return s.prefs.std_keymap == "a.wkm" && s.prefs.unified_keymap == "b.wkm"; },
         "keymaps"},
        {{"-xrm", "-stdin"}, [](const StartUp& s) { return !s.prefs.use_stdin; }, "a value that looks like an option"},
        {{"-charset", "Mac"}, [](const StartUp& s) { return s.character_set == CharacterSet::M; }, "Mac"},
        {{"-charset", "latin"}, [](const StartUp& s) { return s.character_set == CharacterSet::L; }, "latin"},
        {{"-charset", "ansi"}, [](const StartUp& s) { return s.character_set == CharacterSet::L; }, "ansi"},
        {{"-charset", "Windows"}, [](const StartUp& s) { return s.character_set == CharacterSet::W; }, "Windows"},
        {{}, [](const StartUp& s) { return s.character_set == CharacterSet::W; }, "no charset"},
    };
    // No file is written here, so each row is checked against the defaults. A refused line ends
    // the loop, since its predicate would say nothing useful.
    for (const OptionCase& c : cases) {
        ASSERT_TRUE(parse(c.words)) << c.what;
        EXPECT_TRUE(c.holds(start)) << c.what;
    }
}

TEST_F(CommandLineTest, UsageErrors) {
    // Numbers must be decimal to their last character, which rules out 12k, 0x10 and the empty
    // word. Option names and -kb values are matched with their case, unlike -charset values. A
    // bare workspace word has to be the last one, so demo followed by anything fails, although a
    // bare word after -loadws is accepted.
    const std::vector<std::vector<std::string>> lines = {
        {"-wssize"}, {"-wssize", "lots"}, {"-wssize", "12k"}, {"-port", ""}, {"-unknown"}, {"-Stdin"},
        {"-xrm"}, {"demo", "-stdin"}, {"demo", "other"}, {"-kb"}, {"-kb", "dvorak"}, {"-kb", "APL"},
        {"-charset", "utf8"}, {"-socket", "0x10"}, {"-preferences", std::string(261, 'p')}, {"-name"}, {"-"},
    };
    // The message reads words[0], so a line added to the table must not be empty.
    for (const auto& words : lines) EXPECT_FALSE(parse(words)) << words[0] << " " << words.size();
}

TEST_F(CommandLineTest, CharacterSetFromTheFileIsChecked) {
    std::ofstream(path) << "*charset: ebcdic\n";
    EXPECT_FALSE(parse({}));
    // The same bad file is still in place. The parse succeeds because the character set is checked
    // after the options have replaced the file's value, not while the file is read.
    EXPECT_TRUE(parse({"-charset", "mac"}));
    EXPECT_EQ(start.character_set, CharacterSet::M);
}

TEST_F(CommandLineTest, NameSelectsTheFileAndResourceLines) {
    std::ofstream(path) << "mine.noecho: True\n";
    ASSERT_TRUE(parse({}));
    EXPECT_EQ(start.program_name, "kova64_server");
    EXPECT_FALSE(start.prefs.noecho);
    // -name stands after the -xrm line that depends on it, so the parser must look for the name
    // before it applies resource lines in order.
    ASSERT_TRUE(parse({"-xrm", "mine.port: 5", "-name", "mine"}));
    EXPECT_EQ(start.program_name, "mine");
    EXPECT_TRUE(start.prefs.noecho);
    EXPECT_EQ(start.prefs.port, 5) << "the name is known before any -xrm line";
}

TEST_F(CommandLineTest, MissingFileIsNotAnError) {
    ASSERT_TRUE(parse({"-noecho"}));
    // The path is kept even though nothing could be read from it, and the workspace size stays at
    // its default.
    EXPECT_EQ(start.preference_file, path);
    EXPECT_EQ(start.prefs.wssize, 20480);
    EXPECT_TRUE(start.prefs.noecho);
}

TEST_F(CommandLineTest, AccountIdGuard) {
    ASSERT_TRUE(parse({"-id", "77"}));
    EXPECT_EQ(start.prefs.id, 77);
    // With auto_id set to 1, the id given by -id is replaced: 77 becomes 1000.
    ASSERT_TRUE(parse({"-id", "77", "-xrm", "*auto_id: 1"}));
    EXPECT_EQ(start.prefs.id, 1000);
}

TEST_F(CommandLineTest, SnapshotsAndFolders) {
    std::ofstream(path) << "*wssize: 1000\n";
    ::setenv("KOVA_PREFSPATH", folder.c_str(), 1);
    ASSERT_TRUE(parse({"-wssize", "3000"}));
    // The first snapshot is taken before the file is read, so it shows neither 1000 nor 3000; the
    // second is taken after the options and shows 3000.
    EXPECT_EQ(start.defaults_snapshot.wssize, 20480);
    EXPECT_TRUE(start.defaults_snapshot.defaults_applied);
    EXPECT_EQ(start.loaded_snapshot.wssize, 3000);
    EXPECT_EQ(start.desktop_folder, (folder / "desktop").string());
    EXPECT_EQ(start.appdata_folder, (folder / "appdata").string());
    ASSERT_TRUE(parse({"-desktop", "/elsewhere"}));
    EXPECT_EQ(start.desktop_folder, "/elsewhere");

    // This calls the parser directly because the parse helper would add -preferences. Without that
    // option the file is the one named preferences in the folder given by KOVA_PREFSPATH.
    std::vector<std::string> words = {"kova64_server"};
    ASSERT_TRUE(parse_command_line(words, start));
    EXPECT_EQ(start.preference_file, (folder / "preferences").string());
    ::unsetenv("KOVA_PREFSPATH");
}

TEST(CommandLine, FinishClampsAndDerives) {
    StartUp s;
    set_preference_defaults(s.prefs);
    // Both values lie below their ranges and are raised to the lower bounds, 40 and 2000; the
    // second call below lowers values that are too large to 390 and 10000000.
    s.prefs.quad_pw = 10;
    s.prefs.session_length = 5;
    finish_preferences(s);
    EXPECT_EQ(s.prefs.quad_pw, 40);
    EXPECT_EQ(s.prefs.session_length, 2000);
    EXPECT_FALSE(s.workspace_to_load);
    EXPECT_EQ(s.prefs.loadws, "");
    EXPECT_EQ(s.ap_library_path, "");

    s.prefs.quad_pw = 1000;
    s.prefs.session_length = 20000000;
    // With standard output in use, the empty loadws becomes a single blank, which must not count
    // as a workspace to load.
    s.prefs.use_stdout = true;
    s.prefs.ap_libpath = "/aps";
    finish_preferences(s);
    EXPECT_EQ(s.prefs.quad_pw, 390);
    EXPECT_EQ(s.prefs.session_length, 10000000);
    EXPECT_FALSE(s.workspace_to_load) << "the blank name of a standard-output session loads nothing";
    EXPECT_EQ(s.prefs.loadws, " ");
    EXPECT_EQ(s.ap_library_path, "/aps");

    // A new block is needed because s still has use_stdout set and a blank in loadws.
    StartUp t;
    set_preference_defaults(t.prefs);
    t.prefs.loadws = "demo";
    finish_preferences(t);
    EXPECT_TRUE(t.workspace_to_load);
}

TEST(CommandLine, UsageText) {
    std::string text = usage_text("kova64_server");
    // Searching backwards from position 0 can match at the very start and nowhere else, so this
    // tests a prefix. The mixture of line ends is part of the expected text.
    EXPECT_EQ(text.rfind("KOVA Version 5.1.0\r\nUsage:  kova64_server [-options ...]\r\n\nwhere options include:\n\r\n", 0),
              0u);
    EXPECT_NE(text.find("\r\n    -wssize SIZE             Workspace size in K\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n    -xrm RESOURCE_STRING     Resource specification\r\n\r\n"), std::string::npos);
    // The last five characters are the final letter of an entry, its line end and one blank line,
    // so nothing may follow the option list.
    EXPECT_EQ(text.substr(text.size() - 5), "n\r\n\r\n");
}

}  // namespace
