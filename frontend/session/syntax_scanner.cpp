// The syntax scanner.
#include "frontend/session/syntax_scanner.h"

#include <QSet>

#include "common/apl_chars.h"
#include "common/message_format.h"
#include "frontend/core/array_values.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"

namespace kovawin {

// Splits a line of APL text into tokens that follow one another without gaps, each with a syntax
// class. ClassifyName does the work for one token and answers where the next begins, or -1 at the
// end of the text; ScanLine and NameClassCache::NamesOf both loop on that answer. Classes come
// from a cache filled beforehand: NamesOf collects the names in a text, Fill asks the interpreter
// for them, and later scans only read the cache. Update merges in a cache filled anew. For a class
// editor, MemberTableOfRecord decodes the interpreter's member table, whose names take precedence
// over the cache.
const ControlKeyword ControlKeywordTable[27] = {
    {"if", 0, 1},        {"else", -1, 1},     {"elseif", -1, 1},   {"andif", -1, 1},    {"orif", -1, 1},
    {"endif", -1, 0},    {"for", 0, 1},       {"in", 0, 0},        {"endfor", -1, 0},   {"while", 0, 1},
    {"endwhile", -1, 0}, {"select", 0, 1},    {"case", -1, 1},     {"caselist", -1, 1}, {"endselect", -1, 0},
    {"repeat", 0, 1},    {"until", -1, 0},    {"endrepeat", -1, 0}, {"end", -1, 0},     {"continue", 0, 0},
    {"leave", 0, 0},     {"return", 0, 0},    {"goto", 0, 0},      {"try", 0, 1},       {"catchif", -1, 1},
    {"catchall", -1, 1}, {"endtry", -1, 0},
};

namespace {

constexpr char16_t QUAD = u'⎕';
constexpr char16_t LAMP = u'⍝';
constexpr char16_t DIAMOND = u'⋄';
constexpr char16_t BRANCH = u'→';
constexpr char16_t HIGH_MINUS = u'¯';
// The member table record: six columns, data after the two shape words.
constexpr uint32_t MEMBER_TABLE_COLUMNS = 6;
// A member's description is read up to this many characters.
constexpr uint32_t MEMBER_DESCRIPTION_LIMIT = 1999;
// The two shape words, rows and columns, take four bytes each, so the data begins eight bytes
// after the shape.
constexpr size_t MATRIX_RECORD_DATA = RECORD_SHAPE + 8;

// The ranges are in the order of the APL character codes, not of Unicode, so the character is
// converted before it is compared.
bool letter(QChar c) {
    uint8_t code = AplOfChar(c);
    return (code >= APL_LETTER_A && code <= APL_DELTA) || (code >= APL_SMALL_A && code <= APL_DELTA_UNDERBAR);
}
bool digit(QChar c) { return c >= u'0' && c <= u'9'; }
bool ascii_letter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
// Digits and the high minus continue a name but do not start one: "A¯1" is one name, while "¯1" is
// a number.
bool name_char(QChar c) { return letter(c) || digit(c) || c == u'_' || c == HIGH_MINUS; }
bool blank(QChar c) { return c == u' ' || c == u'\t'; }
// Characters that end a run of primitives.
bool ends_primitives(QChar c) {
    return letter(c) || digit(c) || c == HIGH_MINUS || c == BRANCH || c == DIAMOND || c == QUAD || c == u'\'' ||
           c == u'"' || c == LAMP;
}

// The class must not be negative; ClassifyName turns -1 away first. With the local bit 0x80
// removed, 0x83 is class 3 and local, hence SC_LOCAL_VAR, while plain 3 is SC_GLOBAL_VAR. SC_NONE,
// given for 10 without the bit, is no final class: ClassifyName replaces it.
int class_of_name(int nameClass) {
    int c = nameClass & ~NAME_CLASS_LOCAL_BIT;
    bool local = (nameClass & NAME_CLASS_LOCAL_BIT) != 0;
    if (c <= 2 || (c >= 11 && c <= 14)) return SC_FUNCTION;
    if (c == 3 || c == 7) return local ? SC_LOCAL_VAR : SC_GLOBAL_VAR;
    if (c == 10) return local ? SC_LOCAL_VAR : SC_NONE;
    if (c == NAME_CLASS_CLASS) return local ? SC_LOCAL_VAR : SC_CLASS;
    return SC_UNDEFINED;
}

// Step 7 of the scan: the character classes that need no name lookup.
int scan_other(const QString& text, int i, ScanToken& token) {
    int n = static_cast<int>(text.size());
    QChar c = text[i];
    if (c == BRANCH) {
        token.tokenClass = SC_FLOW;
        return i + 1;
    }
    if (blank(c)) {
        token.tokenClass = SC_BLANK;
        while (i < n && blank(text[i])) ++i;
        return i;
    }
    if (c == u':') {
        token.tokenClass = SC_LABEL;
        return i + 1;
    }
    if (c == DIAMOND) {
        token.tokenClass = SC_DIAMOND;
        return i + 1;
    }
    token.tokenClass = SC_PRIMITIVE;
    // The first character is taken untested, so the scan moves on even at a lone quad, which would
    // itself end a run. Blanks do not end the run: in "+ A" the token is "+ ", and A comes next.
    ++i;
    while (i < n && !ends_primitives(text[i])) ++i;
    return i;
}

}  // namespace

int ClassifyName(const QString& text, int from, ScanToken& token, const NameClassCache* names,
                 const MemberTable* members) {
    // Callers may pass a used token; the reset keeps the deltas and name class of an earlier scan
    // out of this one.
    token = ScanToken{};
    token.start = from;
    int n = static_cast<int>(text.size());
    if (from >= n) {
        token.end = n;
        return -1;
    }
    int i = from;
    QChar c = text[i];
    // Turns an end at the text's length into the -1 that stops the callers' loops; token.end still
    // holds the real index.
    auto done = [&](int end) {
        token.end = end;
        return end >= n ? -1 : end;
    };
    if (letter(c)) {
        // A name is cut at SCAN_NAME_LIMIT characters and the rest becomes further tokens: 120
        // letters give one token of 100 and one of 20.
        int e = i + 1;
        while (e < n && e - i < SCAN_NAME_LIMIT && name_char(text[e])) ++e;
        QString name = text.mid(i, e - i);
        // The edited class's members are tried before the cache, so a member hides a workspace
        // name spelled alike. Each kind other than a property is classed as a method, constructors
        // included.
        if (const MemberRow* row = members ? FindMember(*members, name) : nullptr) {
            token.tokenClass = row->kind == MEMBER_KIND_PROPERTY ? SC_PROPERTY : SC_METHOD;
            return done(e);
        }
        int nameClass = names ? names->ClassOf(name) : -1;
        if (nameClass < 0) {
            token.tokenClass = SC_UNDEFINED;
            return done(e);
        }
        token.nameClass = nameClass;
        token.tokenClass = class_of_name(nameClass);
        // A derived function outside its definition has no class of its
        // own: the character after it decides.
        if (token.tokenClass == SC_NONE && e < n) {
            // The token then covers the name and what follows it: with F of class 10, "F+B" gives
            // one SC_PRIMITIVE token from 0 to 2, and the next scan starts at B.
            int end = scan_other(text, e, token);
            return done(end);
        }
        // Reached with SC_NONE only when the name ends the text, so that no following character
        // can decide.
        if (token.tokenClass == SC_NONE) token.tokenClass = SC_UNDEFINED;
        return done(e);
    }
    if (c == QUAD && i + 1 < n && ascii_letter(text[i + 1])) {
        int e = i + 1;
        while (e < n && e - i < SCAN_NAME_LIMIT && ascii_letter(text[e])) ++e;
        token.tokenClass = SC_QUAD_NAME;
        // The lookup key includes the quad, as in the names NamesOf collects. An unknown name
        // keeps SC_QUAD_NAME and the default name class.
        int nameClass = names ? names->ClassOf(text.mid(i, e - i)) : -1;
        if (nameClass >= 0) token.nameClass = nameClass;
        return done(e);
    }
    if (c == u':') {
        int e = i + 1;
        while (e < n && e - i - 1 < SCAN_NAME_LIMIT && ascii_letter(text[e])) ++e;
        // Case is ignored but the whole word must match: ":Else" gives the deltas -1 and 1. With
        // no match the code falls through to scan_other, which takes the colon alone as SC_LABEL,
        // and the word is scanned next.
        QString word = text.mid(i + 1, e - i - 1).toLower();
        for (const ControlKeyword& k : ControlKeywordTable)
            if (!word.isEmpty() && word == QLatin1String(k.word)) {
                token.tokenClass = SC_FLOW;
                token.deltaThis = k.deltaThis;
                token.deltaNext = k.deltaNext;
                return done(e);
            }
    }
    if (c == LAMP) {
        token.tokenClass = SC_COMMENT;
        token.end = n;
        return -1;
    }
    if (c == u'\'' || c == u'"') {
        int e = i + 1;
        // A doubled quote stays inside the string: 'it''s' is one token of seven characters. The
        // other kind of quote is ordinary text here. A string left open runs to the end of the
        // text and is still SC_STRING.
        for (;;) {
            while (e < n && text[e] != c) ++e;
            if (e >= n) break;
            if (e + 1 < n && text[e + 1] == c) {
                e += 2;
                continue;
            }
            ++e;
            break;
        }
        token.tokenClass = SC_STRING;
        return done(e);
    }
    if (digit(c) || c == HIGH_MINUS) {
        int e = i + 1;
        // A high minus belongs to the number only at its start or right after E: "1E¯5" is one
        // token, but "3¯4" is two, "3" and "¯4".
        while (e < n) {
            if (digit(text[e])) ++e;
            else if (text[e] == u'E') e += (e + 1 < n && text[e + 1] == HIGH_MINUS) ? 2 : 1;
            else break;
        }
        token.tokenClass = SC_NUMERIC;
        return done(std::min(e, n));
    }
    return done(scan_other(text, i, token));
}

// Unlike ClassifyName, this returns the text's length, not -1, when the name reaches the end.
// Calls can be chained: in "C.m.n" the dot at 1 gives 3, and the dot at 3 gives 5.
int MemberAccessEnd(const QString& text, int at) {
    int n = static_cast<int>(text.size());
    if (at + 1 >= n || text[at] != u'.' || !letter(text[at + 1])) return -1;
    int e = at + 2;
    while (e < n && e - at - 1 < SCAN_NAME_LIMIT && name_char(text[e])) ++e;
    return e;
}

// Holds the same classes as the SC_FUNCTION case of class_of_name; the two must change together.
bool IsCallableNameClass(int nameClass) {
    int c = nameClass & ~NAME_CLASS_LOCAL_BIT;
    return c <= 2 || (c >= 11 && c <= 14);
}

MemberTable MemberTableOfRecord(const ArrayCopy& record) {
    MemberTable table;
    // The size is tested first so that the header reads stay inside the record. The rank field
    // holds four times the rank, so 8 means a matrix.
    if (record.size() < MATRIX_RECORD_DATA || record[RECORD_TYPE] != RECORD_NESTED ||
        load_le16(record.data() + RECORD_RANK_FIELD) != 4 * 2 ||
        load_le32(record.data() + RECORD_SHAPE + 4) != MEMBER_TABLE_COLUMNS)
        return table;
    uint32_t rows = load_le32(record.data() + RECORD_SHAPE);
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* items[MEMBER_TABLE_COLUMNS];
        for (uint32_t k = 0; k < MEMBER_TABLE_COLUMNS; ++k) {
            // Computed in 64 bits so that a large row count cannot wrap past the test below. Row
            // 1, column 2 is element 8, 32 bytes into the data.
            uint64_t at = MATRIX_RECORD_DATA + 4 * (uint64_t(r) * MEMBER_TABLE_COLUMNS + k);
            if (at + 4 > record.size()) return {};
            uint32_t offset = load_le32(record.data() + at);
            // Offsets count from the start of the record. One that lies outside it discards the
            // whole table, including rows already read.
            if (offset >= record.size()) return {};
            items[k] = record.data() + offset;
        }
        char text[SCAN_NAME_LIMIT + 1];
        MemberRow row;
        // The buffer is shared by two columns, so it is used only after a successful read; a
        // column that fails leaves its field at the default.
        if (ArrayToRawString(items[0], text, sizeof text) == 0) row.name = UnicodeOfApl(text);
        if (ArrayToRawString(items[1], text, sizeof text) == 0) row.className = UnicodeOfApl(text);
        int32_t kind = 0;
        if (GetArraySingleInteger(items[2], &kind) == 0) row.kind = kind;
        int32_t number = 0;
        if (GetArraySingleInteger(items[3], &number) == 0) row.flags = number;
        row.readOnly = GetArraySingleInteger(items[4], &number) == 0 && number == 1;
        char description[MEMBER_DESCRIPTION_LIMIT + 1];
        if (ArrayToRawString(items[5], description, sizeof description) == 0) row.description = UnicodeOfApl(description);
        // FindMember goes by name, so a row whose name is empty or could not be read is dropped.
        if (!row.name.isEmpty()) table.push_back(row);
    }
    return table;
}

// The pointer leads into the table's own storage and holds only while the table is neither changed
// nor destroyed.
const MemberRow* FindMember(const MemberTable& members, const QString& name) {
    for (const MemberRow& row : members)
        if (row.name == name) return &row;
    return nullptr;
}

std::vector<ScanToken> ScanLine(const QString& text, const NameClassCache* names, const MemberTable* members) {
    std::vector<ScanToken> tokens;
    int at = 0;
    while (at >= 0 && at < text.size()) {
        ScanToken token;
        at = ClassifyName(text, at, token, names, members);
        tokens.push_back(token);
    }
    return tokens;
}

// Line by line: a comment ends its line's scan, not the text's.
QStringList NameClassCache::NamesOf(const QString& text) {
    QStringList names;
    QSet<QString> seen;
    for (const QString& line : text.split(u'\n')) {
        int at = 0;
        while (at >= 0 && at < line.size()) {
            ScanToken token;
            // Without a cache or members, each name that starts with a letter comes out as
            // SC_UNDEFINED, which is how the test below recognises names.
            at = ClassifyName(line, at, token, nullptr, nullptr);
            if (token.tokenClass != SC_UNDEFINED && token.tokenClass != SC_QUAD_NAME) continue;
            // A name and the members after it: "C", "C.m", "C.m.n" (a
            // member itself alone).
            const bool member = token.start > 0 && line[token.start - 1] == u'.';
            for (int end = token.end; end > 0; end = member ? -1 : MemberAccessEnd(line, end)) {
                // "C.m.n" adds "C", "C.m" and "C.m.n" from its first token, then "m" and "n" from
                // their own tokens.
                QString name = line.mid(token.start, end - token.start);
                if (!seen.contains(name)) {
                    seen.insert(name);
                    names.append(name);
                }
                if (token.tokenClass == SC_QUAD_NAME) break;
            }
        }
    }
    return names;
}

// Plain names first, then each member after its class: a member is asked
// about only when the name before its dot is a class.
void NameClassCache::Fill(APLTask& task, const QStringList& names) {
    for (const QString& name : names) {
        // A name already held is not asked about again, even when its class is -1; fresh answers
        // need a new cache, merged through Update.
        if (classes_.contains(name) || name.contains(u'.')) continue;
        uint32_t handle = task.find_name(HostOfUnicode(name).c_str());
        classes_.insert(name, handle == 0 ? -1 : task.get_item_class(handle));
    }
    for (const QString& name : names) {
        if (classes_.contains(name) || !name.contains(u'.')) continue;
        int head = classes_.value(name.left(name.indexOf(u'.')), -1);
        // The local bit is masked so that a localised class counts too. The length limit applies
        // to the whole dotted name.
        if (head < 0 || (head & ~NAME_CLASS_LOCAL_BIT) != NAME_CLASS_CLASS || name.size() > SCAN_NAME_LIMIT) {
            classes_.insert(name, -1);
            continue;
        }
        TaskResult<DefinitionInfo> info = task.get_definition_info(HostOfUnicode(name).c_str(), false);
        // A failed query on a class's member is stored as NAME_CLASS_UNDEFINED, not as the -1 of a
        // name without a handle.
        classes_.insert(name, info.code == 0 ? info.value.name_class : NAME_CLASS_UNDEFINED);
    }
}

// Only names held before with another class are returned; new ones are added silently, and names
// absent from `fresh` stay. Holding A=3, a fresh A=1 and B=3 returns just A.
QStringList NameClassCache::Update(const NameClassCache& fresh) {
    QStringList changed;
    for (auto it = fresh.classes_.cbegin(); it != fresh.classes_.cend(); ++it) {
        auto was = classes_.find(it.key());
        if (was != classes_.end() && *was == it.value()) continue;
        if (was != classes_.end()) changed << it.key();
        classes_.insert(it.key(), it.value());
    }
    return changed;
}

}  // namespace kovawin
