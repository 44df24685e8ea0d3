// The front end's preference table, preference lines, command line and the
// rewriting of the preference file.
#include "frontend/app/preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/preference_rows.h"

namespace {

namespace fs = std::filesystem;

// Follows a preference along its whole path: defaults from the table, lines of a preference file,
// command-line options, the clamping in CheckPreferences and the rewriting of the file. Tests that
// need a file go through load, which puts the text into a TempFolder, sets the defaults, parses
// the arguments and hands back the PreferenceState. The rules for lines and options are tables of
// cases, whose check functions look at the resulting record. The writing tests change
// state.values, call WritePreferenceFile and compare what is then on disk. A TempFolder has to
// outlive the use of the file it holds, because its destructor removes the folder with its
// contents.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // The process id keeps test programs that run at the same time apart, and the counter
        // keeps apart the folders of one program, which the case loops make by the dozen.
        path = fs::temp_directory_path() / ("kova_prefs_" + std::to_string(::getpid()) + "_" +
                                            std::to_string(counter++));
        fs::create_directories(path);
    }
    // remove_all deletes a symbolic link itself and does not follow it, so the links made by the
    // link test go without their targets being visited through them.
    ~TempFolder() { fs::remove_all(path); }
    // The count goes up with a new folder and never down, so a name does not come back within one
    // run even after its folder is gone.
    static inline int counter = 0;
};

// Reads in binary, so line ends arrive as they are on disk. A file that cannot be opened gives an
// empty string, the same result as an empty file.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary that closes at the end of the statement, so the text can be read back
// straight afterwards. It creates no folders: the parent must exist, and a failed open passes
// silently.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A state loaded from `file_text` (no file when empty) and the arguments
// after the program name; the result of ParseCommandLine in `ok`.
PreferenceState load(const TempFolder& folder, const std::string& file_text, std::vector<std::string> words,
                     bool* ok = nullptr) {
    fs::path file = folder.path / "preferences";
    // With an empty text a file already in the folder is left alone. The writing tests rely on
    // this to read back their own result, and the link test to load through its link.
    if (!file_text.empty()) write_file(file, file_text);
    PreferenceState state;
    // Defaults go in before parsing, so a key that neither the file nor the arguments mention
    // keeps its table value.
    SetPreferenceDefaults(state);
    // The file option goes ahead of the case's words, so that their last word is also the last
    // argument. The rules for a plain workspace name, a bare -port and a bare -c256 depend on that
    // position.
    std::vector<std::string> arguments = {"kovawin", "-preferences", file.string()};
    arguments.insert(arguments.end(), words.begin(), words.end());
    bool parsed = ParseCommandLine(arguments, state);
    // The state is returned after a failed parse too, so a caller that cares about failure has to
    // pass ok.
    if (ok) *ok = parsed;
    return state;
}

TEST(PreferenceTable, HasEveryRowWithItsDefault) {
    // The size and the fixed positions below pin the order of the table: a row added, dropped or
    // moved across one of them shows up here.
    ASSERT_EQ(PreferenceTable.size(), 116u);
    EXPECT_STREQ(PreferenceTable[0].key, "help_file");
    EXPECT_STREQ(PreferenceTable[113].key, "retain_white_space");
    EXPECT_STREQ(PreferenceTable[114].key, "allow_remote_host_access");
    PreferenceState state;
    SetPreferenceDefaults(state);
    const PreferenceRecord& p = state.values;
    EXPECT_EQ(p.port, 1134);
    EXPECT_EQ(p.default_apl, 0);
    EXPECT_EQ(p.allow_remote_host_access, 0);
    EXPECT_EQ(p.wssize, 20480);
    EXPECT_EQ(p.syntax_flow_color, 0xa42fca);
    // Colours keep blue in the highest byte and red in the lowest, so 0xB00000 is a blue. The
    // dialog's tests show the same order when they store red 0x11, green 0x22, blue 0x33 as
    // 0x332211.
    EXPECT_EQ(p.syntax_class_color, 0xB00000);
    EXPECT_EQ(p.session_background_color, 0xffffff);
    EXPECT_TRUE(p.safety);
    EXPECT_FALSE(p.debug);
    EXPECT_EQ(p.apl_fonts, "kova8,kova9,kova10,kova11,kova12,kova14,kova16,kova17,kova18");
    // Only the tail of the path is compared, as the folder in front of it can differ between
    // machines.
    EXPECT_TRUE(p.help_file.ends_with("/help/aplhelp.afl"));
    EXPECT_TRUE(p.library10.ends_with("/ws/"));
    EXPECT_TRUE(p.defaults_set);
    // Every key is unique and every row has a field of its type.
    for (size_t i = 0; i < PreferenceTable.size(); ++i) {
        const PreferenceResource& row = PreferenceTable[i];
        // The row's type decides which of its three member pointers must be set; a type that is
        // neither String nor Int is held to the Boolean one.
        bool has_field = row.type == PreferenceType::String ? row.string_field != nullptr
                         : row.type == PreferenceType::Int  ? row.int_field != nullptr
                                                            : row.bool_field != nullptr;
        EXPECT_TRUE(has_field) << row.key;
        // Starting at i + 1 compares a pair of rows once and never a row with itself. EXPECT_STRNE
        // compares the characters, so two equal keys at different addresses are still caught.
        for (size_t j = i + 1; j < PreferenceTable.size(); ++j) EXPECT_STRNE(row.key, PreferenceTable[j].key);
    }
}

TEST(PreferenceTable, TheFrontEndFindsItsRows) {
    // Comparing with an empty list, instead of asking whether the result is empty, makes a failure
    // print the faults themselves.
    EXPECT_EQ(preference_row_faults(READ_BY_FRONT_END, PreferenceTable), std::vector<std::string>{});
}

struct FileCase {
    const char* name;
    const char* file;
    std::function<void(const PreferenceRecord&)> check;
};

TEST(PreferenceFile, LinesSetPreferencesByNameAndPattern) {
    // The line whose name covers more of the key wins, whatever the order of the lines; between
    // equal names the later line wins. A line counts when its name starts with an asterisk, with
    // KOVA or with the instance name, which load sets to kovawin. That is why "other.port" and a
    // bare "port" leave the port alone.
    const FileCase cases[] = {
        {"pattern then plain", "*print_margin*: 1000\n*print_margin_left: 2000\n",
         [](const PreferenceRecord& p) {
             EXPECT_EQ(p.print_margin_left, 2000);
             EXPECT_EQ(p.print_margin_right, 1000);
             EXPECT_EQ(p.print_margin_top, 1000);
             EXPECT_EQ(p.print_margin_bottom, 1000);
         }},
        {"plain then pattern", "*print_margin_left: 2000\n*print_margin*: 1000\n",
         [](const PreferenceRecord& p) {
             // The pattern comes second here and still must not replace the left margin, which was
             // set by its full name.
             EXPECT_EQ(p.print_margin_left, 2000);
             EXPECT_EQ(p.print_margin_bottom, 1000);
         }},
        {"equal names: the later wins", "KOVA*font: first\n*font: second\n",
         [](const PreferenceRecord& p) { EXPECT_EQ(p.font, "second"); }},
        {"KOVA with a dot", "KOVA.menu_font: dotted\n", [](const PreferenceRecord& p) { EXPECT_EQ(p.menu_font, "dotted"); }},
        {"the instance name", "kovawin.port: 2222\nother.port: 3333\n",
         [](const PreferenceRecord& p) { EXPECT_EQ(p.port, 2222); }},
        {"comments and lines without a colon", "! *port: 1\n*port 2\nport: 3\n",
         [](const PreferenceRecord& p) { EXPECT_EQ(p.port, 1134); }},
        {"Boolean yes leaves it", "*safety: yes\n", [](const PreferenceRecord& p) { EXPECT_TRUE(p.safety); }},
        {"Boolean prefix", "*debug: Truely\n*safety: False at last\n",
         [](const PreferenceRecord& p) {
             // The start of the word is enough: "Truely" counts as True and "False at last" as
             // False, whereas "yes" in the case before changes nothing.
             EXPECT_TRUE(p.debug);
             EXPECT_FALSE(p.safety);
         }},
        {"hexadecimal", "*quad_pw: 0x1f4\n*syntax_flow_color: 0XFF\n",
         [](const PreferenceRecord& p) {
             // 0x1f4 is 256 + 15 * 16 + 4 = 500. That is above the 390 that CheckPreferences
             // allows, but load does not call it, so the value appears as it was read.
             EXPECT_EQ(p.quad_pw, 500);
             EXPECT_EQ(p.syntax_flow_color, 255);
         }},
        {"not a number leaves it", "*port: many\n", [](const PreferenceRecord& p) { EXPECT_EQ(p.port, 1134); }},
        {"blanks after the colon", "*host:    far.example   \n",
         [](const PreferenceRecord& p) { EXPECT_EQ(p.host, "far.example   "); }},
        {"CR LF line ends", "*loadws: demo\r\n", [](const PreferenceRecord& p) { EXPECT_EQ(p.loadws, "demo"); }},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // The result of ParseCommandLine is not asked for here; a line that is not understood
        // shows as a value left at its default.
        c.check(load(folder, c.file, {}).values);
    }
}

TEST(PreferenceLine, ReportsWhetherItWasTaken) {
    PreferenceState state;
    SetPreferenceDefaults(state);
    // Set by hand because ParseCommandLine, which otherwise fills it in, is not called here.
    state.instance_name = "kovawin";
    // The result is 0 for a well-formed line that is addressed to this program, even when no row
    // has that key. It is -1 for a comment, a line without a colon or a line with another
    // program's name.
    EXPECT_EQ(ParsePreferenceLine("*no_such_key: 1", state), 0);
    EXPECT_EQ(ParsePreferenceLine("*port: 99", state), 0);
    EXPECT_EQ(ParsePreferenceLine("! comment", state), -1);
    EXPECT_EQ(ParsePreferenceLine("*port 99", state), -1);
    // Lower-case "kova" is neither KOVA nor the instance name, so the line is refused and the port
    // stays at 99.
    EXPECT_EQ(ParsePreferenceLine("kova.port: 98", state), -1);
    EXPECT_EQ(state.values.port, 99);
}

// One command line and its outcome. The check runs only when parsing succeeded, so for a case that
// must fail it is just a filler.
struct CommandCase {
    const char* name;
    std::vector<std::string> words;
    bool ok;
    std::function<void(const PreferenceRecord&)> check;
};

TEST(CommandLine, OptionsAndTheirErrors) {
    // Calling an empty std::function throws. With this filler, a case that parses when it should
    // fail is reported by the comparison of ok and does not end the test with an exception.
    auto no_check = [](const PreferenceRecord&) {};
    // A word without a dash is taken as the workspace to load, but only as the last argument.
    // After "-name alt" an -xrm line for alt counts and one for kovawin does not, hence port 77.
    // The -id value is kept while auto_id has its default; after "*auto_id: 5" the id is 1000 and
    // the 7 is not used.
    const CommandCase cases[] = {
        {"-port as the last argument", {"-port"}, false, no_check},
        {"a plain last argument loads it", {"myws"}, true, [](const PreferenceRecord& p) { EXPECT_EQ(p.loadws, "myws"); }},
        {"a plain argument not last", {"myws", "-stdin"}, false, no_check},
        {"-port sets the binding", {"-port", "2000"}, true,
         [](const PreferenceRecord& p) {
             EXPECT_EQ(p.port, 2000);
             // Naming a port or a host also sets default_apl to 2. The -host case first sets it to
             // 3, which shows that the option replaces a value given before.
             EXPECT_EQ(p.default_apl, 2);
         }},
        {"-host sets the binding", {"-xrm", "*default_apl: 3", "-host", "far"}, true,
         [](const PreferenceRecord& p) {
             EXPECT_EQ(p.host, "far");
             EXPECT_EQ(p.default_apl, 2);
         }},
        {"a port that is not a number", {"-port", "x12"}, false, no_check},
        {"-c256 then an option leaves it", {"-xrm", "*c256: False", "-c256", "-stdin"}, true,
         [](const PreferenceRecord& p) {
             // The word after -c256 is optional. When another option follows, that option is still
             // obeyed and c256 keeps its value; as the last argument -c256 turns it on, and "off"
             // turns it off.
             EXPECT_FALSE(p.c256);
             EXPECT_TRUE(p.use_stdin);
         }},
        {"-c256 last turns it on", {"-xrm", "*c256: False", "-c256"}, true,
         [](const PreferenceRecord& p) { EXPECT_TRUE(p.c256); }},
        {"-c256 off", {"-c256", "off"}, true, [](const PreferenceRecord& p) { EXPECT_FALSE(p.c256); }},
        {"-kb ascii", {"-kb", "ascii"}, true, [](const PreferenceRecord& p) { EXPECT_FALSE(p.aplkeybd); }},
        {"-kb with another word", {"-kb", "qwerty"}, false, no_check},
        {"-kb last", {"-kb"}, false, no_check},
        {"switches", {"-stdin", "-stdout", "-noecho", "-lower_case", "-stay_alive", "-nosigint", "-nowb", "-wb"}, true,
         [](const PreferenceRecord& p) {
             // -nowb and -wb only have to be accepted here; no field is checked for them.
             EXPECT_TRUE(p.use_stdin && p.use_stdout && p.noecho && p.lower_case && p.stay_alive && p.nosigint);
         }},
        {"texts", {"-loadws", "w", "-charset", "Mac", "-kbd", "a.wkm", "-ukbd", "b.wkm"}, true,
         [](const PreferenceRecord& p) {
             EXPECT_EQ(p.loadws, "w");
             EXPECT_EQ(p.charset, "Mac");
             EXPECT_EQ(p.std_keymap, "a.wkm");
             EXPECT_EQ(p.unified_keymap, "b.wkm");
         }},
        {"an unknown character set", {"-charset", "zulu"}, false, no_check},
        {"an unknown option", {"-bogus"}, false, no_check},
        {"options are case-sensitive", {"-Port", "1"}, false, no_check},
        {"-name renames the instance", {"-name", "alt", "-xrm", "alt.port: 77", "-xrm", "kovawin.port: 88"}, true,
         [](const PreferenceRecord& p) { EXPECT_EQ(p.port, 77); }},
        {"an account without the marker", {"-xrm", "*auto_id: 5", "-id", "7"}, true,
         [](const PreferenceRecord& p) { EXPECT_EQ(p.id, 1000); }},
        {"an account with the marker", {"-id", "7"}, true, [](const PreferenceRecord& p) { EXPECT_EQ(p.id, 7); }},
        {"-xrm keeps the file's match lengths", {"-xrm", "*print_margin*: 5"}, true,
         [](const PreferenceRecord& p) {
             // The left margin comes from the file that the loop below writes for its cases. The
             // pattern given by -xrm is read later but covers less of the key, so it changes the
             // top margin and not the left.
             EXPECT_EQ(p.print_margin_left, 2000);
             EXPECT_EQ(p.print_margin_top, 5);
         }},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        bool ok = false;
        PreferenceState state = load(folder, "*print_margin_left: 2000\n", c.words, &ok);
        EXPECT_EQ(ok, c.ok);
        if (ok) c.check(state.values);
    }
}

TEST(CommandLine, NamesTheFiles) {
    PreferenceState state;
    SetPreferenceDefaults(state);
    // A preference file that does not exist is no error: parsing succeeds and the path is kept.
    ASSERT_TRUE(ParseCommandLine({"/usr/bin/kovawin", "-desktop", "/tmp/d", "-preferences", "/nonexistent/p"}, state));
    // The instance name is the first argument as it was given, with its folder.
    EXPECT_EQ(state.instance_name, "/usr/bin/kovawin");
    EXPECT_EQ(state.preference_file, "/nonexistent/p");
    EXPECT_EQ(state.desktop_file, "/tmp/d");
    EXPECT_TRUE(state.appdata_folder.ends_with("/appdata"));
}

TEST(CheckPreferences, ClampsAndNamesTheStartWorkspace) {
    TempFolder folder;
    // The width 0x1f4 is 500 and comes down to 390, and the session length 100 goes up to 2000. A
    // font size out of range does not go to the nearest limit: 5 here and 101 below both become
    // 12.
    PreferenceState state = load(folder, "*quad_pw: 0x1f4\n*session_length: 100\n*text_font_size: 5\n", {"-stdout"});
    CheckPreferences(state);
    EXPECT_EQ(state.values.quad_pw, 390);
    EXPECT_EQ(state.values.session_length, 2000);
    EXPECT_EQ(state.values.text_font_size, 12);
    EXPECT_FALSE(state.start_workspace);
    // With no workspace named, loadws becomes a single blank and start_workspace is false.
    EXPECT_EQ(state.values.loadws, " ");

    // The same folder serves again, as a text that is not empty replaces the earlier file.
    PreferenceState named = load(folder, "*quad_pw: 10\n*text_font_size: 101\n", {"demo"});
    CheckPreferences(named);
    EXPECT_EQ(named.values.quad_pw, 40);
    EXPECT_EQ(named.values.text_font_size, 12);
    EXPECT_TRUE(named.start_workspace);
    EXPECT_EQ(named.values.loadws, "demo");
}

TEST(PreferenceFileWriting, KeepsCommentsAndRewritesOnlyChangedPreferences) {
    TempFolder folder;
    const std::string original =
        "! Preference file for Kova\n"
        "! my own notes\n"
        "\n"
        "*port: 1200\n"
        "kovawin.font: mine\n"
        "*print_margin*: 1000\n"
        "*safety: False\n";
    PreferenceState state = load(folder, original, {});
    // Of the three changes only the port has a line in the file. That line is taken out and the
    // new one goes to the end with the others, in an order that does not follow these assignments.
    // The lines for font, margins and safety stay untouched.
    state.values.port = 1300;
    state.values.session_background_color = 255;
    state.values.debug = true;
    WritePreferenceFile(state);
    EXPECT_EQ(read_file(state.preference_file),
              "! Preference file for Kova\n"
              "! my own notes\n"
              "\n"
              "kovawin.font: mine\n"
              "*print_margin*: 1000\n"
              "*safety: False\n"
              "*debug: True\n"
              "*port: 1300\n"
              "*session_background_color: 0xff\n");
    // The temporary used while writing must be gone once the file is complete.
    EXPECT_FALSE(fs::exists(folder.path / "preference~"));

    // Written again without changes, the file stays as it is; read back, it
    // gives the new values.
    std::string written = read_file(state.preference_file);
    WritePreferenceFile(state);
    EXPECT_EQ(read_file(state.preference_file), written);
    // Loads the file just written, as the empty text writes nothing over it.
    PreferenceState again = load(folder, "", {});
    EXPECT_EQ(again.values.port, 1300);
    EXPECT_EQ(again.values.session_background_color, 255);
    EXPECT_TRUE(again.values.debug);
    EXPECT_FALSE(again.values.safety);
}

TEST(PreferenceFileWriting, StartsANewFileWithItsHeader) {
    TempFolder folder;
    PreferenceState state = load(folder, "", {});
    // The folder "new" does not exist yet, so the writer has to make it before the file.
    state.preference_file = (folder.path / "new" / "preferences").string();
    state.values.host = "far";
    WritePreferenceFile(state);
    std::string text = read_file(state.preference_file);
    // What follows "Created" changes from run to run, so only the beginning and the end of the
    // text are compared.
    EXPECT_TRUE(text.starts_with("! Preference file for Kova\n! Created ")) << text;
    EXPECT_TRUE(text.ends_with("\n\n*host: far\n")) << text;
}

// The folders made for the file hold the user's settings: theirs alone,
// while the file keeps the umask's mode.
TEST(PreferenceFileWriting, MakesItsFoldersForTheUserAlone) {
    TempFolder folder;
    PreferenceState state = load(folder, "", {});
    state.preference_file = (folder.path / "made" / "kova" / "preferences").string();
    state.values.host = "far";
    // A fixed umask makes the expected modes independent of the caller's. It belongs to the whole
    // process, so it is put back right after the write.
    mode_t old_mask = ::umask(022);
    WritePreferenceFile(state);
    ::umask(old_mask);
    for (const char* made : {"made", "made/kova"})
        EXPECT_EQ(fs::status(folder.path / made).permissions(), fs::perms::owner_all) << made;
    // With umask 022 a new file gets 0666 less 022, which is 0644: the owner reads and writes, the
    // others read.
    EXPECT_EQ(fs::status(state.preference_file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// A preference path that is a symbolic link keeps the link: the file it
// names is rewritten, its temporary beside it.  One that names no regular
// file is never rewritten.
TEST(PreferenceFileWriting, ThroughALinkTheFileItNamesIsRewritten) {
    TempFolder folder;
    fs::create_directories(folder.path / "real");
    write_file(folder.path / "real" / "prefs", "*port: 1200\n");
    // The target is relative, so it is resolved from the folder of the link and not from the
    // current one.
    fs::create_symlink("real/prefs", folder.path / "preferences");
    PreferenceState state = load(folder, "", {});
    state.values.port = 1300;
    WritePreferenceFile(state);
    EXPECT_TRUE(fs::is_symlink(folder.path / "preferences"));
    EXPECT_EQ(read_file(folder.path / "real" / "prefs"), "*port: 1300\n");
    // Neither the folder of the real file nor that of the link may keep a temporary.
    EXPECT_FALSE(fs::exists(folder.path / "real" / "prefs~"));
    EXPECT_FALSE(fs::exists(folder.path / "preference~"));

    fs::path fifo = folder.path / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("fifo", folder.path / "to_fifo");
    // The pipe is named once directly and once through a link. Opening a pipe without a partner
    // can block, so a writer that tried would hang the test.
    for (const fs::path& path : {fifo, folder.path / "to_fifo"}) {
        state.preference_file = path.string();
        state.values.port = 1400;
        WritePreferenceFile(state);
        EXPECT_TRUE(fs::is_fifo(fifo)) << path;
        // The four entries are real, preferences, fifo and to_fifo; a fifth would be a leftover
        // temporary or a new file.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 4) << path;
    }
}

TEST(PreferenceFileWriting, NothingWithoutAPath) {
    PreferenceState state;
    SetPreferenceDefaults(state);
    state.values.port = 1;
    WritePreferenceFile(state);
    // The path is empty because no command line was parsed. The call must then leave as_loaded as
    // it was, with port 0, and not record the 1 as saved.
    EXPECT_EQ(state.as_loaded.port, 0);
}

}  // namespace
