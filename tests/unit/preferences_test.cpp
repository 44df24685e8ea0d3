// The engine's preference table, preference lines, preference file and the
// installation and preference folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/workspace/preferences.h"

namespace {

// Sets (or, with nullptr, removes) an environment variable for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the variable is changed, because the pointer from
        // `getenv` may not survive `setenv`. `had_` tells a variable that was unset from one that
        // was empty, so the destructor can restore either state.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
        else ::unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

// A private configuration folder with no configuration in it.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        // The `kova` subfolder is where the configuration is looked for once XDG_CONFIG_HOME
        // points here.
        folder = std::filesystem::path(::testing::TempDir()) / ("prefs_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "kova");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};

Preferences defaults() {
    Preferences p;
    set_preference_defaults(p);
    return p;
}

TEST(PreferenceTable, RowsAreWellFormed) {
    std::set<std::string> keys;
    for (const PreferenceRow& row : PREFERENCE_TABLE) {
        std::string key = row.key;
        EXPECT_TRUE(keys.insert(key).second) << "duplicate key " << key;
        std::string resource = key;
        // A resource name is the key with its first letter in upper case, so "help_file" gives
        // "Help_file". The two keys below are the exceptions.
        resource[0] = char(std::toupper(static_cast<unsigned char>(resource[0])));
        if (key == "apl_file") resource = "APL_file";
        if (key == "nosigint") resource = "NoSigInt";
        EXPECT_EQ(resource, row.resource_name);
        // Exactly one of the three member pointers may be set, and the switch then requires it to
        // be the one that fits the row's type. Code that follows `row.type` to a field depends on
        // both.
        int fields = (row.string_field != nullptr) + (row.int_field != nullptr) + (row.bool_field != nullptr);
        EXPECT_EQ(fields, 1) << key;
        switch (row.type) {
            case PreferenceType::String: EXPECT_NE(row.string_field, nullptr) << key; break;
            case PreferenceType::Int: EXPECT_NE(row.int_field, nullptr) << key; break;
            case PreferenceType::Boolean: EXPECT_NE(row.bool_field, nullptr) << key; break;
        }
    }
    // The rows shared with the front end keep its order; the engine's own
    // rows come after them.
    EXPECT_STREQ(PREFERENCE_TABLE[0].key, "help_file");
    // These positions are fixed, so a row inserted or removed earlier in the table shifts them and
    // fails here.
    EXPECT_STREQ(PREFERENCE_TABLE[11].key, "library10");
    EXPECT_STREQ(PREFERENCE_TABLE[34].key, "stdin");
    EXPECT_STREQ(PREFERENCE_TABLE[51].key, "auto_id");
    EXPECT_STREQ(PREFERENCE_TABLE[88].key, "retain_white_space");
    EXPECT_STREQ(PREFERENCE_TABLE[89].key, "listen_address");
    EXPECT_STREQ(PREFERENCE_TABLE[90].key, "allowed_users");
}

TEST(PreferenceTable, EveryDefaultReadsAsItsType) {
    // A default that did not read would leave its field as constructed; a
    // line giving every row its own default text must change nothing.
    Preferences p = defaults();
    for (const PreferenceRow& row : PREFERENCE_TABLE) {
        Preferences q = defaults();
        // The field first gets a value different from its default, -12345 or the opposite Boolean,
        // so a line that is silently ignored shows up as a mismatch.
        if (row.type == PreferenceType::Int) q.*row.int_field = -12345;
        if (row.type == PreferenceType::Boolean) q.*row.bool_field = !(p.*row.bool_field);
        if (row.type == PreferenceType::String) continue;
        // The leading star addresses the line to whatever program reads it, so the name "k" is
        // arbitrary.
        ASSERT_EQ(parse_preference_line(std::string("*") + row.key + ": " + row.default_text, "k", q), 0);
        if (row.type == PreferenceType::Int) EXPECT_EQ(q.*row.int_field, p.*row.int_field) << row.key;
        else EXPECT_EQ(q.*row.bool_field, p.*row.bool_field) << row.key;
    }
}

TEST_F(FolderTest, Defaults) {
    ScopedEnv config("XDG_CONFIG_HOME", folder.c_str());
    ScopedEnv path("KOVA_PATH", nullptr);
    ScopedEnv data("XDG_DATA_HOME", "/home/someone/data");
    // The environment must be set up before this call, because the help file and library 10
    // defaults are built from it. With KOVA_PATH unset and no configuration file, the installation
    // folder is /opt/kova.
    Preferences p = defaults();
    EXPECT_TRUE(p.defaults_applied);
    EXPECT_EQ(p.wssize, 20480);
    EXPECT_EQ(p.port, 1134);
    EXPECT_EQ(p.quad_pw, 80);
    EXPECT_EQ(p.id, 1000);
    EXPECT_EQ(p.session_length, 100000);
    EXPECT_EQ(p.auto_id, AUTO_ID_MARKER);
    EXPECT_EQ(p.function_error_action, 2);
    EXPECT_EQ(p.print_margin_bottom, 2540);
    EXPECT_EQ(p.menu_key_quicksym, 1);
    EXPECT_TRUE(p.safety && p.c256 && p.aplkeybd && p.retain_white_space && p.print_footer);
    EXPECT_FALSE(p.debug || p.stay_alive || p.use_stdin || p.use_stdout || p.noecho || p.watch_win_default_shrink);
    EXPECT_EQ(p.time_fmt, "401");
    EXPECT_EQ(p.apl_file, "aplsfile.afl");
    EXPECT_EQ(p.apl_fonts, "kova8,kova9,kova10,kova11,kova12,kova14,kova16,kova17,kova18");
    EXPECT_EQ(p.listen_address, "127.0.0.1");
    EXPECT_EQ(p.allowed_users, "");
    EXPECT_EQ(p.help_file, "/opt/kova/help/aplhelp.afl");
    EXPECT_EQ(p.library10, "/home/someone/data/kova/ws/") << "the user's own, not the installation's";
    EXPECT_EQ(p.library9, "");
    // No line has been read yet, so no row has a key length that a later pattern would have to
    // equal or exceed.
    for (uint16_t m : p.match_length) EXPECT_EQ(m, 0);
}

// `result` says whether the line was addressed to this program, not whether it changed something:
// an unknown key or an unreadable number still gives 0. A port of 1134, the default, shows that
// nothing was stored.
struct LineCase {
    const char* line;
    const char* program;
    int result;
    int32_t port;
};

TEST(PreferenceLines, PrefixesValuesAndNumbers) {
    // The separator after KOVA may be a dot, a star or absent. Numbers may be hexadecimal, 0x7d0
    // being 2000, and trailing blanks are accepted, but text after the digits or a value too large
    // for the field leaves the port alone.
    const LineCase cases[] = {
        {"*port: 4096", "kova64_server", 0, 4096},
        {"*port:0x7d0", "kova64_server", 0, 2000},
        {"*port:   0X7D0  ", "kova64_server", 0, 2000},
        {"*port: -3", "kova64_server", 0, -3},
        {"KOVA.port: 300", "anything", 0, 300},
        {"KOVA*port: 301", "anything", 0, 301},
        {"KOVAport: 302", "anything", 0, 302},
        {"kova64_server*port: 303", "kova64_server", 0, 303},
        {"kova64_server.port: 304", "kova64_server", 0, 304},
        {"kova64_server*port: 303", "other", -1, 1134},
        {"kova64_server*port: 303", "kova64", -1, 1134},  // "_server*" is a pattern without ":"
        {"port: 2000", "kova64_server", -1, 1134},
        {"port:2000", "port", 0, 1134},                    // for the program "port", but names no row
        {"*port 2000", "kova64_server", -1, 1134},
        {"*port*2000", "kova64_server", -1, 1134},
        {"*port: lots", "kova64_server", 0, 1134},
        {"*port: 12x", "kova64_server", 0, 1134},
        {"*port: 99999999999", "kova64_server", 0, 1134},
        {"*port:", "kova64_server", 0, 1134},
        {"*nothing: 5", "kova64_server", 0, 1134},
        {"*Port: 5", "kova64_server", 0, 1134},           // keys are case-sensitive
        {"", "kova64_server", -1, 1134},
        {"*po*: 5", "kova64_server", 0, 5},
    };
    for (const LineCase& c : cases) {
        // Each case starts from fresh defaults, since a key matched by one line would affect which
        // later keys may set the row.
        Preferences p = defaults();
        EXPECT_EQ(parse_preference_line(c.line, c.program, p), c.result) << c.line;
        EXPECT_EQ(p.port, c.port) << c.line;
    }
    Preferences p = defaults();
    EXPECT_EQ(parse_preference_line("port: 5", "", p), -1) << "an empty program name matches no line";
}

TEST(PreferenceLines, StringsAndBooleans) {
    Preferences p = defaults();
    parse_preference_line("*host:   far.example  x ", "k", p);
    EXPECT_EQ(p.host, "far.example  x ") << "leading white space skipped, the rest kept";
    parse_preference_line("*host:", "k", p);
    EXPECT_EQ(p.host, "");
    // Safety is on by default, so this line makes a visible change, and the lower-case "true" that
    // follows must leave it off.
    parse_preference_line("*safety: Falsehood", "k", p);
    EXPECT_FALSE(p.safety) << "a Boolean is read from its first letters";
    parse_preference_line("*safety: true", "k", p);
    EXPECT_FALSE(p.safety) << "a Boolean that is neither True nor False changes nothing";
    parse_preference_line("*safety: True", "k", p);
    EXPECT_TRUE(p.safety);
}

TEST(PreferenceLines, SpecificKeyWinsOverPatternInEitherOrder) {
    Preferences p = defaults();
    parse_preference_line("*library*: /srv/ws", "k", p);
    for (const std::string* lib : {&p.library0, &p.library3, &p.library9, &p.library10})
        EXPECT_EQ(*lib, "/srv/ws");
    parse_preference_line("*library3: /mine", "k", p);
    EXPECT_EQ(p.library3, "/mine");
    // The star cannot count towards a key's length. "library*" and "library3" both have eight
    // characters, and at equal length the later line would win and replace "/mine".
    parse_preference_line("*library*: /again", "k", p);
    EXPECT_EQ(p.library3, "/mine") << "a pattern does not override a longer key";
    EXPECT_EQ(p.library4, "/again") << "of two keys of equal length the later wins";

    // The same two lines in the opposite order must give the same outcome for library 3, so the
    // result does not depend on which comes first in a file.
    Preferences q = defaults();
    parse_preference_line("*library3: /mine", "k", q);
    parse_preference_line("*library*: /srv/ws", "k", q);
    EXPECT_EQ(q.library3, "/mine");
    EXPECT_EQ(q.library10, "/srv/ws");

    Preferences r = defaults();
    // The first star is the program prefix and the second is a pattern with nothing before it. It
    // is the weakest possible match, so the longer key "stdout" can still override it afterwards.
    parse_preference_line("**: True", "k", r);
    EXPECT_TRUE(r.use_stdin && r.use_stdout && r.noecho && r.stay_alive) << "a bare pattern matches every row";
    EXPECT_EQ(r.port, 1134) << "rows whose type the value does not fit are unchanged";
    EXPECT_EQ(r.host, "True");
    parse_preference_line("*stdout: False", "k", r);
    EXPECT_FALSE(r.use_stdout);
}

TEST(PreferenceLines, ARejectedValueDoesNotClaimTheRow) {
    Preferences p = defaults();
    parse_preference_line("*port: many", "k", p);
    // If the unreadable "many" had recorded the four-letter key "port", the shorter pattern "po"
    // would be turned away and the port would stay at 1134.
    parse_preference_line("*po*: 7", "k", p);
    EXPECT_EQ(p.port, 7);
}

TEST_F(FolderTest, PreferenceFileLines) {
    std::string file = (folder / "preferences").string();
    std::string long_value(600, 'x');
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read back.
    std::ofstream(file) << "! Preference file for Kova\r\n"
                        << "*host: near\r\n"
                        << "*apl_file: " << long_value << "\n"
                        << "kova64_server.port: 77\n"
                        << "other.port: 88\n";
    Preferences p = defaults();
    ASSERT_TRUE(read_preference_file(file, "kova64_server", p));
    EXPECT_EQ(p.host, "near") << "a carriage return before the line feed is not part of the value";
    // A line is cut at 511 characters. The prefix "*apl_file: " takes 11 of them, so 500 of the
    // 600 letters remain.
    EXPECT_EQ(p.apl_file.size(), 511u - std::string("*apl_file: ").size());
    // The port line after the overlong one must still be read, and the last line, addressed to
    // another program, must not replace its 77.
    EXPECT_EQ(p.port, 77);
    EXPECT_FALSE(read_preference_file((folder / "none").string(), "kova64_server", p));
}

TEST_F(FolderTest, FoldersFromConfigurationAndEnvironment) {
    ScopedEnv config("XDG_CONFIG_HOME", folder.c_str());
    ScopedEnv path("KOVA_PATH", nullptr);
    ScopedEnv prefs("KOVA_PREFSPATH", nullptr);
    std::string kova = (folder / "kova").string();
    EXPECT_EQ(prefs_path("preferences"), kova + "/preferences");
    EXPECT_EQ(program_path("help", "aplhelp.afl"), "/opt/kova/help/aplhelp.afl");

    // The line for PATH has blanks around both key and value and a trailing separator, none of
    // which may reach the result. The folders are looked up on each call, so this new file takes
    // effect at once.
    std::ofstream(folder / "kova" / "config") << "# installation\n PATH = /usr/lib/kova/ \nPREFSPATH=\nOTHER=1\n";
    EXPECT_EQ(program_path("ws", ""), "/usr/lib/kova/ws/") << "one trailing separator removed";
    EXPECT_EQ(prefs_path("desktop"), kova + "/desktop") << "an empty value is no value";

    // This second change to KOVA_PATH nests inside the earlier one. Destructors run in reverse
    // order, so it goes back to unset first and then to the value from before the test.
    ScopedEnv env_path("KOVA_PATH", "/env/kova");
    ScopedEnv env_prefs("KOVA_PREFSPATH", "/env/prefs/");
    EXPECT_EQ(program_path("help", "x"), "/env/kova/help/x") << "the environment overrides the file";
    EXPECT_EQ(prefs_path("preferences"), "/env/prefs/preferences");
}

TEST(SessionStart, PrintWidthAndTimeFormat) {
    Preferences p = defaults();
    // The first digit goes to the high byte, the second to the low bits, and a third digit of 1
    // sets 0x80.
    EXPECT_EQ(session_time_format(p), 0x0480) << "401: date form 4, time form 0, date first";
    // In "230" the last digit is 0, so 0x80 stays clear and the field is 0x0203 only if the middle
    // digit 3 lands in the low bits. Digits that are absent count as zero, as "12" and "9" show.
    const std::pair<const char*, uint16_t> formats[] = {
        {"230", 0x0203}, {"121", 0x0182}, {"12", 0x0102}, {"", 0}, {"9", 0x0900},
    };
    for (auto [text, field] : formats) {
        p.time_fmt = text;
        EXPECT_EQ(session_time_format(p), field) << text;
    }
    // Widths from 40 to 390 are kept, both ends included. One outside that range becomes 80 rather
    // than the nearest limit, so 391 gives 80, not 390.
    const std::pair<int32_t, int32_t> widths[] = {{40, 40}, {390, 390}, {39, 80}, {391, 80}, {120, 120}};
    for (auto [pw, width] : widths) {
        p.quad_pw = pw;
        EXPECT_EQ(session_print_width(p), width) << pw;
    }
}

TEST(SessionStart, TemporaryFileNamesCountUp) {
    ScopedEnv tmp("TMPDIR", "/scratch");
    std::string first = next_temporary_file_name();
    std::string second = next_temporary_file_name();
    char pid[32];
    // The process id appears in hexadecimal after "APL", in the folder named by TMPDIR.
    std::snprintf(pid, sizeof pid, "/scratch/APL%x_", unsigned(::getpid()));
    EXPECT_EQ(first.rfind(pid, 0), 0u) << first;
    size_t n1 = first.rfind(".$"), n2 = second.rfind(".$");
    ASSERT_NE(n1, std::string::npos);
    ASSERT_NE(n2, std::string::npos);
    // Only the step between the two numbers is compared, because earlier calls in the same process
    // may already have moved the counter. Adding 2 skips the ".$" in front of the digits.
    EXPECT_EQ(std::stoi(second.substr(n2 + 2)), std::stoi(first.substr(n1 + 2)) + 1);
}

}  // namespace
