// The engine's command line: the option table and its two passes.
#include "engine/workspace/command_line.h"

#include <algorithm>
#include <charconv>

#include "common/char_tables.h"
#include "common/product_version.h"

// Turns the words of the command line into a StartUp: program name, file and folder names, and
// preferences. parse_command_line sets defaults, walks the words once for the options that decide
// which preference file is read and under what name, reads that file, then walks them again so
// that the other options override it. Both walks are driven by the OPTIONS table, whose rows point
// at the Preferences members to set. finish_preferences comes after a successful parse, since it
// selects the character set found there. A false result means the words were refused.
StartUp engine_start_up;

namespace {

// A name of 260 bytes is accepted, one of 261 makes the command line fail.
constexpr size_t PREFERENCE_FILE_NAME_LIMIT = 260;
constexpr int32_t REMOTE_ENGINE_CHOICE = 2;   // `default_apl`: an engine reached by host and port

constexpr const char* PREFERENCE_FILE = "preferences";
constexpr const char* DESKTOP_FILE = "desktop";
constexpr const char* APPDATA_FOLDER = "appdata";

constexpr const char* USAGE_OPTION_LINES[] = {
    "where options include:\n",
    "    -id ID                   APL account number (Quad-AI)",
    "    -wssize SIZE             Workspace size in K",
    "    -loadws WSNAME           Workspace name to load",
    "    -port PORTNUM            TCP/IP port to listen for KOVA clients",
    "    -stay_alive              Stay alive after all clients disconnect",
    "    -name THIS_NAME          Name for this instance of program",
    "    -xrm RESOURCE_STRING     Resource specification",
};

// A kind settles whether a value follows (takes_value), which pass applies the option (is_early)
// and what apply_option does. A new kind has to be considered in all three.
enum class OptionKind : uint8_t {
    Name,            // program name (early pass)
    PreferenceFile,  // preference file (early pass)
    Desktop,         // desktop folder (early pass)
    Flag,            // sets a Boolean row
    Ignored,         // accepted, no effect
    C256,            // `c256`, with an optional "on" or "off"
    Keyboard,        // `aplkeybd` from "apl" or "ascii"
    Number,          // an Int row from a decimal word
    Text,            // a String row from the next word
    Resource,        // one preference line
    PortFile,        // where the listener reports its port (for programs that start it)
};

// The member pointer that fits the kind must be set: `flag` for Flag, `number` for Number, `text`
// for Text. apply_option goes through it without a test.
struct Option {
    const char* word;
    OptionKind kind;
    bool Preferences::*flag = nullptr;
    int32_t Preferences::*number = nullptr;
    std::string Preferences::*text = nullptr;
    bool selects_remote_engine = false;   // also sets `default_apl` to 2
};

// Rows are filled by position, so a Text row needs two nullptr entries before its own pointer.
const Option OPTIONS[] = {
    {"-name", OptionKind::Name},
    {"-preferences", OptionKind::PreferenceFile},
    {"-desktop", OptionKind::Desktop},
    {"-stdin", OptionKind::Flag, &Preferences::use_stdin},
    {"-stdout", OptionKind::Flag, &Preferences::use_stdout},
    {"-noecho", OptionKind::Flag, &Preferences::noecho},
    {"-lower_case", OptionKind::Flag, &Preferences::lower_case},
    {"-stay_alive", OptionKind::Flag, &Preferences::stay_alive},
    {"-c256", OptionKind::C256},
    {"-kb", OptionKind::Keyboard},
    {"-nosigint", OptionKind::Flag, &Preferences::nosigint},
    {"-nowb", OptionKind::Ignored},
    {"-wb", OptionKind::Ignored},
    {"-wssize", OptionKind::Number, nullptr, &Preferences::wssize},
    {"-loadws", OptionKind::Text, nullptr, nullptr, &Preferences::loadws},
    {"-charset", OptionKind::Text, nullptr, nullptr, &Preferences::charset},
    {"-id", OptionKind::Number, nullptr, &Preferences::id},
    {"-socket", OptionKind::Number, nullptr, &Preferences::socket},
    {"-port", OptionKind::Number, nullptr, &Preferences::port, nullptr, true},
    {"-host", OptionKind::Text, nullptr, nullptr, &Preferences::host, true},
    {"-xrm", OptionKind::Resource},
    {"-portfile", OptionKind::PortFile},
    {"-kbd", OptionKind::Text, nullptr, nullptr, &Preferences::std_keymap},
    {"-ukbd", OptionKind::Text, nullptr, nullptr, &Preferences::unified_keymap},
};

// Kinds not listed here take a value, a new one included. C256 is listed because its value is
// optional; walk_options looks for it.
bool takes_value(OptionKind kind) {
    return kind != OptionKind::Flag && kind != OptionKind::Ignored && kind != OptionKind::C256;
}

// These must be known before the preference file is read: its reader is given the program name and
// the file's path.
bool is_early(OptionKind kind) {
    return kind == OptionKind::Name || kind == OptionKind::PreferenceFile || kind == OptionKind::Desktop;
}

// Whole words are compared, case included: neither "-Port" nor "-por" finds "-port".
const Option* find_option(std::string_view word) {
    for (const Option& o : OPTIONS)
        if (word == o.word) return &o;
    return nullptr;
}

bool read_decimal(const std::string& word, int32_t& out) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    // The number must fill the whole word: "80" and "-5" pass, "80x" stops early and fails, and
    // 3000000000 fails as too large for 32 bits.
    return !word.empty() && ec == std::errc{} && end == word.data() + word.size();
}

// Applies one option whose value (if it takes one) is `value`.
bool apply_option(const Option& o, const std::string* value, StartUp& start) {
    Preferences& prefs = start.prefs;
    switch (o.kind) {
        // `value` may be dereferenced without a test for kinds that take one, because walk_options
        // refuses the line when it is absent.
        case OptionKind::Name: start.program_name = *value; return true;
        case OptionKind::PreferenceFile:
            start.preference_file = *value;
            return value->size() <= PREFERENCE_FILE_NAME_LIMIT;
        case OptionKind::Desktop: start.desktop_folder = *value; return true;
        case OptionKind::Flag: prefs.*o.flag = true; return true;
        case OptionKind::Ignored: return true;
        // The bare option turns it on. walk_options passes only "on" or "off", so "off" alone
        // turns it off.
        case OptionKind::C256: prefs.c256 = !value || *value == "on"; return true;
        case OptionKind::Keyboard:
            if (*value != "apl" && *value != "ascii") return false;
            prefs.aplkeybd = *value == "apl";
            return true;
        case OptionKind::Number:
            if (!read_decimal(*value, prefs.*o.number)) return false;
            // Number and Text leave by break, not return, so that they reach the remote engine
            // test below the switch.
            break;
        case OptionKind::Text: prefs.*o.text = *value; break;
        case OptionKind::Resource: parse_preference_line(*value, start.program_name, prefs); return true;
        case OptionKind::PortFile: start.port_file = *value; return true;
    }
    if (o.selects_remote_engine) prefs.default_apl = REMOTE_ENGINE_CHOICE;
    return true;
}

// One walk over the options from the second word.  The early pass takes only
// the options needed before the preference file is read; the full pass all
// the others.  Both check every word, so either finds a usage error.
bool walk_options(const std::vector<std::string>& args, StartUp& start, bool early_pass) {
    // Word 0 is the program's name, which parse_command_line has already taken.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        bool last = i + 1 == args.size();
        // A word without a dash names the workspace to load and must come last: "engine -stdin
        // myws" is accepted, "engine myws -stdin" is refused.
        if (!word.starts_with('-')) {
            if (!last) return false;
            // Left to the full pass, because the preference file is read after the early one and
            // could overwrite it.
            if (!early_pass) start.prefs.loadws = word;
            continue;
        }
        const Option* o = find_option(word);
        if (!o) return false;
        const std::string* value = nullptr;
        if (takes_value(o->kind)) {
            if (last) return false;
            // The next word is taken whatever it looks like, so "-id -5" gives -5. Advancing `i`
            // keeps it from being read as an option.
            value = &args[++i];
        } else if (o->kind == OptionKind::C256 && !last && (args[i + 1] == "on" || args[i + 1] == "off")) {
            // Another word after -c256 is not consumed; the next round treats it as an option or a
            // workspace name.
            value = &args[++i];
        }
        // Skipped only after the value has been stepped over, so both passes split the words in
        // the same way.
        if (is_early(o->kind) != early_pass) continue;
        if (!apply_option(*o, value, start)) return false;
    }
    return true;
}

}  // namespace

bool parse_command_line(const std::vector<std::string>& args, StartUp& start) {
    if (args.empty()) return false;
    start.program_name = args[0];
    start.preference_file.clear();
    start.desktop_folder.clear();
    start.port_file.clear();
    set_preference_defaults(start.prefs);
    // Taken while the preferences are still pure defaults; the early walk changes only names and
    // paths in `start`.
    start.defaults_snapshot = start.prefs;
    if (!walk_options(args, start, true)) return false;

    if (start.preference_file.empty()) start.preference_file = prefs_path(PREFERENCE_FILE);
    // Placed between the walks: it needs the early options, and a -wssize in the full walk then
    // wins over the file's value.
    read_preference_file(start.preference_file, start.program_name, start.prefs);
    if (start.desktop_folder.empty()) start.desktop_folder = prefs_path(DESKTOP_FILE);
    start.appdata_folder = prefs_path(APPDATA_FOLDER);

    if (!walk_options(args, start, false)) return false;
    // Runs after both the file and the options, so a number given with -id stays only when auto_id
    // equals the marker.
    if (start.prefs.auto_id != AUTO_ID_MARKER) start.prefs.id = GUARDED_ACCOUNT_ID;
    // Waits for the full walk because -charset may change the name; an unknown name fails the
    // whole parse.
    if (!character_set_from_name(start.prefs.charset, start.character_set)) return false;
    start.loaded_snapshot = start.prefs;
    return true;
}

void finish_preferences(StartUp& start) {
    Preferences& prefs = start.prefs;
    // Values out of range are moved to the nearest limit without a message; this covers the file
    // and the options alike.
    prefs.quad_pw = std::clamp(prefs.quad_pw, PRINT_WIDTH_MIN, PRINT_WIDTH_MAX);
    prefs.session_length = std::clamp(prefs.session_length, SESSION_LENGTH_MIN, SESSION_LENGTH_MAX);
    select_character_set(start.character_set);
    // Must precede the next line: the blank stored there would make it look as if a workspace had
    // been named.
    start.workspace_to_load = !prefs.loadws.empty();
    if (prefs.use_stdout && prefs.loadws.empty()) prefs.loadws = " ";
    // An empty preference leaves the library path already in `start` as it was.
    if (!prefs.ap_libpath.empty()) start.ap_library_path = prefs.ap_libpath;
}

std::string usage_text(std::string_view program) {
    std::string text = "KOVA Version " + std::to_string(PRODUCT_VERSION_MAJOR) + "." +
                       std::to_string(PRODUCT_VERSION_MINOR) + "." + std::to_string(PRODUCT_VERSION_RELEASE) + "\r\n";
    text += "Usage:  ";
    text += program;
    text += " [-options ...]\r\n\n";
    for (const char* line : USAGE_OPTION_LINES) {
        text += line;
        // The first table line brings its own newline as well, so an empty line follows it.
        text += "\r\n";
    }
    text += "\r\n";
    return text;
}
