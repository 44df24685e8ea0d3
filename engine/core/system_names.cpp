// The system-name table and its flags, built at compile time from the names
// written in ASCII (a small letter stands for the APL small letter).
#include "engine/core/system_names.h"

#include <cstring>

namespace {

// Turns a list of ASCII names into two parallel constant tables, one of APL bytes and one of
// flags, and looks names up in them. build_tables does the conversion during compilation, so the
// public references are bound to finished data. Both tables keep the row order, so an index from
// find_system_name also selects the flag byte. The lookup tries all 12 bytes exactly before it
// ignores bit 7.
struct NameRow {
    const char* name;
    uint8_t flags;
};

// A row's position is its index, so rows must not be moved. Flags add up: 21 is 1 + 4 + 16, a
// function whose left argument may be nested and may hold references.
constexpr NameRow SYSTEM_NAMES[SYSTEM_NAME_COUNT] = {
    {"LC", 0}, {"TS", 0}, {"AI", 0}, {"UL", 0}, {"ID", 0}, {"WA", 0},
    {"AV", 0}, {"TT", 0}, {"A", 0}, {"a", 0}, {"B", 0}, {"b", 0},
    {"C", 0}, {"D", 0}, {"I", 0}, {"i", 0}, {"L", 0}, {"R", 0},
    {"T", 0}, {"LER", 0}, {"CL", 0}, {"N", 0}, {"y", 0}, {"W", 0},
    {"M", 0}, {"SI", 0}, {"ERM", 0}, {"ET", 0}, {"TC", 0}, {"EM", 0},
    {"HC", 1}, {"DL", 1}, {"CR", 1}, {"OV", 1}, {"EX", 1}, {"FX", 3},
    {"NC", 1}, {"NL", 1}, {"STOP", 1}, {"TRACE", 1}, {"SVO", 1}, {"SVR", 1},
    {"SVC", 1}, {"SVQ", 1}, {"SS", 3}, {"DR", 11}, {"ERS", 1}, {"BOX", 1},
    {"ERX", 1}, {"DBR", 1}, {"MOUNT", 1}, {"1421", 11}, {"FMT", 1}, {"CONF", 1},
    {"CC", 1}, {"EDIT", 1}, {"EA", 1}, {"EC", 1}, {"ES", 1}, {"AF", 1},
    {"AT", 1}, {"TF", 1}, {"TIME", 0}, {"HOST", 1}, {"NAPPEND", 1}, {"NCREATE", 1},
    {"NERASE", 1}, {"NERROR", 0}, {"NLOCK", 1}, {"NNAMES", 0}, {"NNUMS", 0}, {"NREAD", 1},
    {"NRENAME", 1}, {"NREPLACE", 1}, {"NRESIZE", 1}, {"NSIZE", 1}, {"NTIE", 1}, {"NUNTIE", 1},
    {"NWRITE", 1}, {"WI", 3}, {"WE", 9}, {"EV", 0}, {"WSELF", 0}, {"NA", 1},
    {"NTYPE", 5}, {"WARG", 0}, {"DISPLAY", 11}, {"VI", 1}, {"FI", 1}, {"TCBEL", 0},
    {"TCBS", 0}, {"TCDEL", 0}, {"TCESC", 0}, {"TCFF", 0}, {"TCLF", 0}, {"TCNL", 0},
    {"TCNUL", 0}, {"UCS", 1}, {"FAPPEND", 21}, {"FCREATE", 1}, {"FCSIZE", 1}, {"FDELETE", 1},
    {"FDROP", 1}, {"FDUP", 1}, {"FERASE", 1}, {"FERROR", 0}, {"FHOLD", 1}, {"FLIB", 1},
    {"FNAMES", 0}, {"FNUMS", 0}, {"FRDAC", 1}, {"FRDCI", 1}, {"FRDFI", 1}, {"FREAD", 1},
    {"FRENAME", 1}, {"FREPLACE", 21}, {"FRESIZE", 1}, {"FSIZE", 1}, {"FSTAC", 1}, {"FSTIE", 1},
    {"FTIE", 1}, {"FUNTIE", 1}, {"FWRITE", 21}, {"PFKEY", 1}, {"TCHT", 0}, {"SQL", 3},
    {"CHART", 7}, {"LIB", 1}, {"TR", 1}, {"WSSIZE", 0}, {"SYMB", 0}, {"NEW", 11},
    {"DESC", 1}, {"IC", 1}, {"THIS", 0}, {"EXPORT", 7}, {"IMPORT", 3}, {"BASE", 0},
    {"CLASS", 9}, {"INSTANCES", 9}, {"DF", 1}, {"STATE", 1}, {"NULL", 0}, {"HANDLE", 0},
    {"OID", 0}, {"DS", 0}, {"PARENT", 0}, {"CHILDREN", 0}, {"CLASSES", 0}, {"CLASSNAME", 0},
    {"CLASSREF", 0}, {"REPARENT", 25}, {"RECLASS", 25}, {"MEMBERS", 0}, {"SETUP", 3}, {"EVAL", 1},
    {"CLONE", 1}, {"CALL", 3}, {"REF", 0}, {"VAL", 0}, {"GETCLASS", 1}, {"EVA", 0},
    {"EVN", 0}, {"EVT", 0}, {"PROFILE", 3}, {"MIXIN", 11}, {"LE", 1}, {"MC", 0},
    {"XML", 7}, {"MIXINS", 0}, {"UNMIX", 9}, {"RC", 1}, {"MA", 1},
};

// Takes letters and digits only, since the last line treats anything else as a digit. 'C' gives
// 99, 'y' gives 249 and '1' gives 49.
constexpr uint8_t apl_code_of_ascii(char c) {
    if (c >= 'A' && c <= 'Z') return uint8_t(97 + (c - 'A'));
    if (c >= 'a' && c <= 'z') return uint8_t(225 + (c - 'a'));
    return uint8_t(48 + (c - '0'));
}

struct Tables {
    // Zeroed here, which supplies the fill after each name. With ⎕ in byte 0, a name can have at
    // most 11 characters.
    uint8_t names[SYSTEM_NAME_COUNT][SYSTEM_NAME_BYTES] = {};
    uint8_t flags[SYSTEM_NAME_COUNT] = {};
};

constexpr Tables build_tables() {
    Tables t;
    for (unsigned i = 0; i < SYSTEM_NAME_COUNT; ++i) {
        t.names[i][0] = APL_QUAD;
        for (unsigned k = 0; SYSTEM_NAMES[i].name[k] != 0; ++k)
            t.names[i][k + 1] = apl_code_of_ascii(SYSTEM_NAMES[i].name[k]);
        t.flags[i] = SYSTEM_NAMES[i].flags;
    }
    return t;
}

constexpr Tables TABLES = build_tables();

constexpr bool named(unsigned i, const char* name) {
    unsigned k = 0;
    for (; name[k] != 0; ++k)
        if (SYSTEM_NAMES[i].name[k] != name[k]) return false;
    // Both names must end together, or a row that merely begins with `name` would pass.
    return SYSTEM_NAMES[i].name[k] == 0;
}
// Ties the header's index to the row, so shifting the rows before REF stops the build.
static_assert(named(SYSTEM_NAME_REF, "REF"));

}  // namespace

const uint8_t (&SYSTEM_NAME_TABLE)[SYSTEM_NAME_COUNT][SYSTEM_NAME_BYTES] = TABLES.names;
const uint8_t (&system_function_flags)[SYSTEM_NAME_COUNT] = TABLES.flags;

// Reads 12 bytes from `name`, so a shorter name must come zero-filled.
int find_system_name(const uint8_t* name) {
    // The exact pass must come first: ⎕A (97) and ⎕a (225) are equal once bit 7 is cleared, and ⎕a
    // would otherwise be found as ⎕A.
    for (unsigned i = 0; i < SYSTEM_NAME_COUNT; ++i)
        if (std::memcmp(SYSTEM_NAME_TABLE[i], name, SYSTEM_NAME_BYTES) == 0) return int(i);
    // Names held with small letters (⎕y) are found by their letters' bytes
    // with bit 7 cleared, as the tokeniser reads typed names.
    for (unsigned i = 0; i < SYSTEM_NAME_COUNT; ++i) {
        bool same = true;
        // ⎕ itself must match exactly. A typed 121 matches the 249 held for ⎕y, because 249 less
        // 128 is 121.
        for (unsigned k = 0; k < SYSTEM_NAME_BYTES && same; ++k)
            same = k == 0 ? SYSTEM_NAME_TABLE[i][k] == name[k] : (SYSTEM_NAME_TABLE[i][k] & 0x7F) == (name[k] & 0x7F);
        if (same) return int(i);
    }
    return -1;
}
