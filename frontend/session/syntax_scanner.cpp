// The syntax scanner.
#include "frontend/session/syntax_scanner.h"

#include <QSet>

#include "common/apl_chars.h"
#include "frontend/app/task.h"
#include "frontend/app/unicode_text.h"

namespace kovawin {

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

bool letter(QChar c) {
    uint8_t code = AplOfChar(c);
    return (code >= APL_LETTER_A && code <= APL_DELTA) || (code >= APL_SMALL_A && code <= APL_DELTA_UNDERBAR);
}
bool digit(QChar c) { return c >= u'0' && c <= u'9'; }
bool ascii_letter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool name_char(QChar c) { return letter(c) || digit(c) || c == u'_' || c == HIGH_MINUS; }
bool blank(QChar c) { return c == u' ' || c == u'\t'; }
// Characters that end a run of primitives.
bool ends_primitives(QChar c) {
    return letter(c) || digit(c) || c == HIGH_MINUS || c == BRANCH || c == DIAMOND || c == QUAD || c == u'\'' ||
           c == u'"' || c == LAMP;
}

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
    ++i;
    while (i < n && !ends_primitives(text[i])) ++i;
    return i;
}

}  // namespace

int ClassifyName(const QString& text, int from, ScanToken& token, const NameClassCache* names,
                 const MemberTable* members) {
    token = ScanToken{};
    token.start = from;
    int n = static_cast<int>(text.size());
    if (from >= n) {
        token.end = n;
        return -1;
    }
    int i = from;
    QChar c = text[i];
    auto done = [&](int end) {
        token.end = end;
        return end >= n ? -1 : end;
    };
    if (letter(c)) {
        int e = i + 1;
        while (e < n && e - i < SCAN_NAME_LIMIT && name_char(text[e])) ++e;
        QString name = text.mid(i, e - i);
        if (members) {
            for (const MemberRow& row : *members)
                if (row.name == name) {
                    token.tokenClass = row.kind == 2 ? SC_PROPERTY : SC_METHOD;
                    return done(e);
                }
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
            int end = scan_other(text, e, token);
            return done(end);
        }
        if (token.tokenClass == SC_NONE) token.tokenClass = SC_UNDEFINED;
        return done(e);
    }
    if (c == QUAD && i + 1 < n && ascii_letter(text[i + 1])) {
        int e = i + 1;
        while (e < n && e - i < SCAN_NAME_LIMIT && ascii_letter(text[e])) ++e;
        token.tokenClass = SC_QUAD_NAME;
        int nameClass = names ? names->ClassOf(text.mid(i, e - i)) : -1;
        if (nameClass >= 0) token.nameClass = nameClass;
        return done(e);
    }
    if (c == u':') {
        int e = i + 1;
        while (e < n && e - i - 1 < SCAN_NAME_LIMIT && ascii_letter(text[e])) ++e;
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

QStringList NameClassCache::NamesOf(const QString& text) {
    QStringList names;
    QSet<QString> seen;
    int at = 0;
    while (at >= 0 && at < text.size()) {
        ScanToken token;
        at = ClassifyName(text, at, token, nullptr, nullptr);
        if (token.tokenClass != SC_UNDEFINED && token.tokenClass != SC_QUAD_NAME) continue;
        QString name = text.mid(token.start, token.end - token.start);
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

void NameClassCache::Fill(APLTask& task, const QStringList& names) {
    for (const QString& name : names) {
        if (classes_.contains(name)) continue;
        uint32_t handle = task.find_name(HostOfUnicode(name).c_str());
        classes_.insert(name, handle == 0 ? -1 : task.get_item_class(handle));
    }
}

}  // namespace kovawin
