// The function editor's text rules.
#include "frontend/session/editor_text.h"

#include <iterator>

#include "frontend/app/preferences.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/syntax_scanner.h"

namespace kovawin {

namespace {

// Works on the text of a definition without a window: it splits a header line into its names,
// gives names their syntax class, works out indentation from control keywords, edits the header's
// list of locals and turns a line into coloured ranges. ParseHeader comes first, since its
// HeaderParts feed ClassifyHeaderName, StatusHeaderText and SyntaxFormats. CleanUpIndentation
// drives GetLineIndent and WithIndent line by line. The functions keep no state of their own; the
// colouring ones read the syntax preferences at each call.
constexpr char16_t LAMP = u'⍝';
constexpr char16_t ARROW = u'←';
constexpr char16_t HIGH_MINUS = u'¯';
// Result, left argument, left operand, name, right operand, right
// argument: six words at most before the locals.
constexpr int HEADER_WORDS = 6;

// Error codes of a refused fix.
constexpr int FIX_WS_FULL = 4;
constexpr int FIX_ON_STACK = 12;
constexpr int FIX_IN_DEL_EDITOR = 112;

bool starts_name(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'∆' || c == u'⍙';
}
bool name_char(QChar c) { return starts_name(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == HIGH_MINUS; }
bool blank(QChar c) { return c == u' ' || c == u'\t'; }

// The end of the header's signature and locals: the lamp or the end.
int comment_start(const QString& line) {
    int lamp = static_cast<int>(line.indexOf(LAMP));
    return lamp < 0 ? static_cast<int>(line.size()) : lamp;
}

}  // namespace

// Reads one word per round into w and lets the character after it decide the word's part. Z←L (F
// OP G) R uses all six words: Z before the arrow, L before the parenthesis, F, OP and G up to the
// closing one, then R. Without parentheses the parts are known only at the end, from the number of
// words. An early return gives empty parts, which valid() reports as false.
HeaderParts ParseHeader(const QString& line) {
    const int end = comment_start(line);
    QString w[HEADER_WORDS];
    HeaderParts h;
    bool arrow = false, open = false, closed = false;
    int g = 0;
    int p = 0;
    auto skip = [&] {
        while (p < end && blank(line[p])) ++p;
    };
    int k = 0;
    bool ended = false;
    for (; k < HEADER_WORDS; ++k) {
        skip();
        if ((k == 0 || k == 1) && p < end && line[p] == u'(') {
            if (open) return {};
            open = true;
            ++p;
            skip();
            if (p >= end) return {};
            // A parenthesis met here has no argument before it, as in (F OP) R or Z←(F OP) R.
            // There g becomes the index just before the first operand, -1 or 0, so that k - g
            // counts the words inside.
            g = k == 0 ? -1 : (arrow ? 0 : k);
        }
        int from = p;
        while (p < end && name_char(line[p]) && (p > from || starts_name(line[p]))) ++p;
        w[k] = line.mid(from, p - from);
        if (w[k].size() > HEADER_NAME_LIMIT) return {};
        // The separator: the character after the name and its blanks, or
        // a blank when another name follows.
        QChar separator = u'\0';
        bool atEnd = false;
        if (p < end && blank(line[p])) {
            skip();
            if (p >= end) atEnd = true;
            else if (starts_name(line[p])) separator = u' ';
            else separator = line[p++];
        } else if (p >= end) {
            atEnd = true;
        } else {
            separator = line[p++];
        }
        if (atEnd || separator == u';') {
            if (open && !closed) return {};
            // Steps back onto the semicolon, because the locals are split from p on.
            if (separator == u';') --p;
            ended = true;
            break;
        }
        if (w[k].isEmpty()) return {};
        if (separator == ARROW) {
            if (k != 0) return {};
            h.result = w[0];
            arrow = true;
        } else if (separator == u'(') {
            if (open) return {};
            open = true;
            g = k;
            if ((arrow && k == 1) || (!arrow && k == 0)) h.leftArg = w[k];
            else return {};
        } else if (separator == u')') {
            if (closed || !open) return {};
            closed = true;
            // Two words inside the parentheses are a left operand and the name, three add a right
            // operand: in L (F OP G) g is 0 and the closing parenthesis follows word 3, so k - g
            // is 3.
            if (k - g == 2) {
                h.leftOperand = w[k - 1];
                h.name = w[k];
            } else if (k - g == 3) {
                h.leftOperand = w[k - 2];
                h.name = w[k - 1];
                h.rightOperand = w[k];
            } else {
                return {};
            }
        } else if (separator != u' ') {
            return {};
        }
    }
    if (!ended) return {};
    if (closed) {
        h.rightArg = w[k];
    } else {
        // Here k is the index of the last word, and the same count reads differently with an
        // arrow: Z←FOO R and L FOO R both end at k 2.
        switch (k) {
        case 0: h.name = w[0]; break;
        case 1:
            if (arrow) h.name = w[1];
            else h.name = w[0], h.rightArg = w[1];
            break;
        case 2:
            if (arrow) h.name = w[1], h.rightArg = w[2];
            else h.leftArg = w[0], h.name = w[1], h.rightArg = w[2];
            break;
        case 3:
            if (!arrow) return {};
            h.leftArg = w[1], h.name = w[2], h.rightArg = w[3];
            break;
        default: return {};
        }
    }
    if (!h.valid()) return {};
    for (const QString& local : line.mid(p, end - p).split(u';', Qt::SkipEmptyParts)) {
        QString name = local;
        name.remove(u' ');
        name.remove(u'\t');
        if (!name.isEmpty()) h.locals << name;
    }
    return h;
}

QString StatusHeaderText(const HeaderParts& h) {
    if (!h.valid()) return STATUS_HEADER_INVALID;
    QString text = h.leftOperand.isEmpty() ? STATUS_FUNCTION_PREFIX : STATUS_OPERATOR_PREFIX;
    if (!h.result.isEmpty()) text += h.result + ARROW;
    if (!h.leftArg.isEmpty()) text += h.leftArg + u' ';
    if (!h.leftOperand.isEmpty()) text += u'(' + h.leftOperand + u' ';
    text += h.name;
    if (!h.rightOperand.isEmpty()) text += u' ' + h.rightOperand + u')';
    else if (!h.leftOperand.isEmpty()) text += u')';
    if (!h.rightArg.isEmpty()) text += u' ' + h.rightArg;
    return text;
}

// The colon has to follow the name at once: L1:X←1 gives L1, while L1 :X gives no label. A name
// that labels two lines is listed twice.
QStringList CollectLabels(const QStringList& lines) {
    QStringList labels;
    for (const QString& line : lines) {
        int p = 0, n = static_cast<int>(line.size());
        while (p < n && blank(line[p])) ++p;
        if (p >= n || !starts_name(line[p])) continue;
        int from = p;
        while (p < n && name_char(line[p])) ++p;
        if (p < n && line[p] == u':') labels << line.mid(from, p - from);
    }
    return labels;
}

int ClassifyHeaderName(const QString& name, int given, const HeaderParts& h, const QStringList& labels,
                       bool isClassMember) {
    // An empty name has to leave here: a part missing from the header is an empty string too and
    // would match it. After that the first match wins, so a name that is both result and local
    // counts as the result.
    if (name.isEmpty() || name.size() > HEADER_NAME_LIMIT) return given;
    if (name == h.result) return SC_RESULT;
    if (name == h.leftArg || name == h.rightArg || name == h.leftOperand || name == h.rightOperand)
        return SC_ARGUMENT;
    if (name == h.name) return isClassMember ? SC_METHOD : SC_FUNCTION;
    if (h.locals.contains(name)) return SC_LOCAL_VAR;
    if (labels.contains(name)) return SC_LABEL;
    return given;
}

LineIndent GetLineIndent(const QString& line) {
    LineIndent result;
    int n = static_cast<int>(line.size()), p = 0;
    while (p < n && blank(line[p])) ++p;
    if (p >= n) return result;
    result.indent = p;
    bool found = false;
    for (const ScanToken& token : ScanLine(line, nullptr, nullptr)) {
        if (token.deltaThis == 0 && token.deltaNext == 0) continue;
        // A second counting keyword cancels both deltas, so a structure opened and closed on one
        // line moves nothing.
        if (found) {
            result.thisDelta = result.nextDelta = 0;
            break;
        }
        found = true;
        result.thisDelta = token.deltaThis * INDENT_STEP;
        result.nextDelta = token.deltaNext * INDENT_STEP;
    }
    return result;
}

QString WithIndent(const QString& line, int indent) {
    int p = 0, n = static_cast<int>(line.size());
    while (p < n && blank(line[p])) ++p;
    return QString(std::max(indent, 0), u' ') + line.mid(p);
}

// A line's own delta applies before it is written, its next delta to the lines below. With deltas
// 0/2, 0/0 and -2/0 three lines land at 0, 2 and 0. Blank lines pass through unchanged. The level
// may go below zero and is carried on as it is, while the line itself is written at column 0.
QStringList CleanUpIndentation(const QStringList& lines, QString& warning) {
    warning.clear();
    QStringList out;
    int level = 0;
    bool reported = false;
    for (int i = 0; i < lines.size(); ++i) {
        LineIndent li = GetLineIndent(lines[i]);
        if (li.indent < 0) {
            out << lines[i];
            continue;
        }
        level += li.thisDelta;
        out << WithIndent(lines[i], level);
        level += li.nextDelta;
        // The index counts the header as 0. A warning set here also keeps the unterminated one
        // from being given.
        if (level < 0 && !reported) {
            reported = true;
            warning = QString(UNEXPECTED_KEYWORD_WARNING).arg(i);
        }
    }
    if (level > 0 && !reported) warning = UNTERMINATED_WARNING;
    return out;
}

QString LocaliseHeader(const QString& header, const QString& name) {
    HeaderParts h = ParseHeader(header);
    // SC_UNDEFINED serves as the mark for no match: another class means the name is already a part
    // or a local of the header. Labels are not passed, so the caller has to check them.
    if (!h.valid() || ClassifyHeaderName(name, SC_UNDEFINED, h, {}, false) != SC_UNDEFINED) return header;
    QString line = header;
    return line.insert(comment_start(header), u';' + name);
}

QString UnlocaliseHeader(const QString& header, const QString& name, int& removedAt) {
    removedAt = -1;
    const int end = comment_start(header);
    for (int semi = static_cast<int>(header.indexOf(u';')); semi >= 0 && semi < end;
         semi = static_cast<int>(header.indexOf(u';', semi + 1))) {
        int p = semi + 1;
        while (p < end && blank(header[p])) ++p;
        if (header.mid(p, name.size()) != name) continue;
        int after = p + static_cast<int>(name.size());
        // Guards against a longer name that begins the same: in FOO;AB;A the search for A passes
        // over AB. For FOO;A;B the cut starts at position 3, takes two characters and leaves
        // FOO;B.
        if (after < end && header[after] != u';' && !blank(header[after])) continue;
        while (after < end && blank(header[after])) ++after;
        removedAt = semi;
        QString line = header;
        return line.remove(semi, after - semi);
    }
    return header;
}

QString FixErrorText(int code, int line) {
    switch (code) {
    case 0: return {};
    case FIX_WS_FULL: return "Cannot fix object - WS FULL";
    case FIX_ON_STACK: return QString("Cannot fix object - Function is on )SI stack or invalid line %1").arg(line);
    case FIX_IN_DEL_EDITOR: return "Cannot fix object - APL is in del editor";
    default: return QString("Cannot fix object - DOMAIN ERROR at line %1").arg(line);
    }
}

QColor SyntaxClassColour(int syntaxClass) {
    const auto& p = Prefs.values;
    // Indexed by the syntax class, so the order has to follow the numbers of the SC_ constants; a
    // class outside the table takes the first colour.
    int32_t colours[] = {p.syntax_unknown_color,   p.syntax_primitive_color, p.syntax_flow_color,
                         p.syntax_quadname_color,  p.syntax_function_color,  p.syntax_globalvar_color,
                         p.syntax_localvar_color,  p.syntax_label_color,     p.syntax_argument_color,
                         p.syntax_result_color,    p.syntax_string_color,    p.syntax_numeric_color,
                         p.syntax_comment_color,   p.syntax_unknown_color,   p.syntax_diamond_color,
                         p.syntax_undefined_color, p.syntax_method_color,    p.syntax_property_color,
                         p.syntax_class_color};
    int n = static_cast<int>(std::size(colours));
    return ColourFromPreference(colours[syntaxClass >= 0 && syntaxClass < n ? syntaxClass : 0]);
}

QList<QTextLayout::FormatRange> SyntaxFormats(const QString& text, const NameClassCache* names,
                                              const MemberTable* members, const HeaderParts& header,
                                              const QStringList& labels, bool isClassMember) {
    QList<QTextLayout::FormatRange> ranges;
    if (!Prefs.values.syntax_color_on) return ranges;
    auto colour = [&](int start, int end, int c) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = end - start;
        range.format.setForeground(SyntaxClassColour(c));
        ranges << range;
    };
    const int n = static_cast<int>(text.size());
    int at = 0;
    while (at >= 0 && at < n) {
        ScanToken token;
        int next = ClassifyName(text, at, token, names, members);
        int c = token.tokenClass;
        // Only the kinds of name that the header or a label can override go on to
        // ClassifyHeaderName; strings, numbers and comments keep their class.
        if (c == SC_QUAD_NAME || c == SC_FUNCTION || c == SC_GLOBAL_VAR || c == SC_UNDEFINED || c == SC_METHOD ||
            c == SC_PROPERTY || c == SC_CLASS)
            c = ClassifyHeaderName(text.mid(token.start, token.end - token.start), c, header, labels, isClassMember);
        colour(token.start, token.end, c);
        // Member access: the dot and the member after the token.
        int end = token.end;
        for (int m; next >= 0 && (m = MemberAccessEnd(text, end)) > 0; end = m) {
            if (c == SC_CLASS) {
                // The whole path from the class on is looked up, such as C.M, unless it is longer
                // than the scan limit or there is no cache; the answer -1 leaves c at the class
                // colour for this member.
                int nameClass = names && m - token.start <= SCAN_NAME_LIMIT
                                    ? names->ClassOf(text.mid(token.start, m - token.start))
                                    : -1;
                if (nameClass >= 0)
                    c = IsCallableNameClass(nameClass) ? SC_METHOD
                        : (nameClass & ~NAME_CLASS_LOCAL_BIT) == 3 ? SC_PROPERTY
                                                                   : SC_UNDEFINED;
                colour(end, m, c);
                // Members after a method, or after a member the
                // interpreter does not know, are undefined.
                if (c == SC_METHOD) c = SC_UNDEFINED;
            } else if (c == SC_QUAD_NAME || c == SC_GLOBAL_VAR || c == SC_LOCAL_VAR || c == SC_ARGUMENT ||
                       c == SC_RESULT || c == SC_UNDEFINED || c == SC_PROPERTY) {
                colour(end, m, c);
            } else {
                break;
            }
        }
        // The scan resumes after the members just coloured, so they are not coloured again as
        // tokens of their own.
        at = next < 0 ? -1 : end;
    }
    return ranges;
}

}  // namespace kovawin
