// The engine's preference lines and command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/server/command_line.h"

namespace {

Preferences defaults() {
    Preferences p;
    set_preference_defaults(p);
    return p;
}

TEST(PreferenceLines, Defaults) {
    Preferences p = defaults();
    EXPECT_EQ(p.wssize, 20480);
    EXPECT_EQ(p.quad_pw, 80);
    EXPECT_FALSE(p.use_stdin || p.use_stdout || p.noecho);
}

struct LineCase {
    const char* line;
    const char* program;
    int result;
    int32_t wssize;
};

TEST(PreferenceLines, PrefixesValuesAndNumbers) {
    const LineCase cases[] = {
        {"*wssize: 4096", "kova64_server", 0, 4096},
        {"*wssize:0x7d0", "kova64_server", 0, 2000},
        {"*wssize:   0X7D0  ", "kova64_server", 0, 2000},
        {"KOVA.wssize: 300", "anything", 0, 300},
        {"KOVA*wssize: 301", "anything", 0, 301},
        {"KOVAwssize: 302", "anything", 0, 302},
        {"kova64_server*wssize: 303", "kova64_server", 0, 303},
        {"kova64_server*wssize: 303", "other", -1, 20480},
        {"wssize: 2000", "kova64_server", -1, 20480},
        {"wssize: 2000", "wssize", 0, 20480},   // for this program, but no key
        {"*wssize 2000", "kova64_server", -1, 20480},
        {"*wssize: lots", "kova64_server", 0, 20480},
        {"*wssize: 12x", "kova64_server", 0, 20480},
        {"*nothing: 5", "kova64_server", 0, 20480},
    };
    for (const LineCase& c : cases) {
        Preferences p = defaults();
        EXPECT_EQ(parse_preference_line(c.line, c.program, p), c.result) << c.line;
        EXPECT_EQ(p.wssize, c.wssize) << c.line;
    }
}

TEST(PreferenceLines, SpecificKeyWinsOverPatternInEitherOrder) {
    Preferences p = defaults();
    parse_preference_line("*std*: True", "k", p);
    EXPECT_TRUE(p.use_stdin && p.use_stdout);
    parse_preference_line("*stdout: False", "k", p);
    EXPECT_FALSE(p.use_stdout);
    parse_preference_line("*std*: True", "k", p);
    EXPECT_FALSE(p.use_stdout) << "a pattern does not override a longer key";
    EXPECT_TRUE(p.use_stdin);

    Preferences q = defaults();
    parse_preference_line("**: True", "k", q);
    EXPECT_TRUE(q.use_stdin && q.use_stdout && q.noecho) << "a bare pattern matches every row";
    parse_preference_line("*noecho: Maybe", "k", q);
    EXPECT_TRUE(q.noecho) << "a Boolean that is neither True nor False changes nothing";
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = ::testing::TempDir() + "command_line_test_prefs";
        std::remove(path.c_str());
    }
    void TearDown() override { std::remove(path.c_str()); }

    bool parse(std::vector<std::string> words) {
        words.insert(words.begin(), {"kova64_server", "-preferences", path});
        return parse_command_line(words, start);
    }

    std::string path;
    StartUp start;
};

TEST_F(CommandLineTest, OptionsOverrideTheFileAndLaterOptionsWin) {
    std::ofstream(path) << "*wssize: 1000\n*noecho: True\nkova64_server.quad_pw: 120\n";
    ASSERT_TRUE(parse({"-stdin", "-stdout"}));
    EXPECT_EQ(start.prefs.wssize, 1000);
    EXPECT_TRUE(start.prefs.noecho);
    EXPECT_EQ(start.prefs.quad_pw, 120);
    EXPECT_TRUE(start.prefs.use_stdin && start.prefs.use_stdout);

    ASSERT_TRUE(parse({"-xrm", "*wssize: 2000", "-wssize", "3000"}));
    EXPECT_EQ(start.prefs.wssize, 3000);
    ASSERT_TRUE(parse({"-wssize", "3000", "-xrm", "*wssize: 2000"}));
    EXPECT_EQ(start.prefs.wssize, 2000);
}

TEST_F(CommandLineTest, NameSelectsTheFileLines) {
    std::ofstream(path) << "mine.noecho: True\n";
    ASSERT_TRUE(parse({}));
    EXPECT_FALSE(start.prefs.noecho);
    ASSERT_TRUE(parse({"-name", "mine"}));
    EXPECT_EQ(start.program_name, "mine");
    EXPECT_TRUE(start.prefs.noecho);
}

TEST_F(CommandLineTest, MissingFileIsNotAnError) {
    ASSERT_TRUE(parse({"-noecho"}));
    EXPECT_EQ(start.prefs.wssize, 20480);
    EXPECT_TRUE(start.prefs.noecho);
}

TEST_F(CommandLineTest, UsageErrors) {
    const std::vector<std::vector<std::string>> lines = {
        {"-wssize"}, {"-wssize", "lots"}, {"-unknown"}, {"-Stdin"}, {"-xrm"}, {"demo", "-stdin"},
    };
    for (const auto& words : lines) EXPECT_FALSE(parse(words)) << words[0];
}

TEST(CommandLine, FinishClampsTheSessionWidth) {
    Preferences p = defaults();
    p.quad_pw = 10;
    finish_preferences(p);
    EXPECT_EQ(p.quad_pw, 40);
    p.quad_pw = 1000;
    finish_preferences(p);
    EXPECT_EQ(p.quad_pw, 390);
}

TEST(CommandLine, UsageText) {
    std::string text = usage_text("kova64_server");
    EXPECT_EQ(text.rfind("KOVA Version 5.1.0\r\nUsage:  kova64_server [-options ...]\r\n\nwhere options include:\n\r\n", 0),
              0u);
    EXPECT_NE(text.find("    -wssize SIZE             Workspace size in K\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 5), "n\r\n\r\n");
}

}  // namespace
