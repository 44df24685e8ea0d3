// The XML reader: text into the N-by-5 XML array form.
#include <cstring>
#include <new>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "common/textforms/xml_form.h"

namespace textforms {

namespace {

// Turns XML text into the rows of the array form, and reads scrapbook documents with a separate,
// simpler line reader. Text enters through xml_import or xml_parse_text, which settle the
// character codes and line ends before a Parser walks it by recursive descent. classify finds
// where a piece of markup ends, parse_item adds rows in document order and calls itself for
// children, and a last pass works out the type bits. A failure is stored in error_ and travels up
// the calls as false. The scrapbook half acts on the first tag of a line and keeps a half-built
// idiom or cutting until its end tag arrives.
constexpr size_t MAX_TAG_NAME = 197;
constexpr size_t EXCERPT_LENGTH = 50;
// Bounds the message while the excerpt is being copied; the closing "..." comes on top of it.
constexpr size_t MESSAGE_LIMIT = 256 - 10;
constexpr uint32_t ESCAPE = 27;  // code point that stands for a kept entity's "&"
constexpr uint8_t CR = 13, LF = 10;

bool xml_is_space(uint8_t c) { return c == ' ' || c == '\t' || c == CR || c == LF; }

bool is_apl_space(uint8_t c) { return c == APL_BLANK || c == APL_TAB || c == APL_CARRIAGE_RETURN || c == APL_LINE_FEED; }

// One node of the result, collected here first because the number of rows must be known before the
// image's matrix can be begun.
struct Row {
    int64_t depth;
    std::vector<uint8_t> name;     // APL codes
    std::vector<uint8_t> content;  // APL codes
    std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> attributes;
    // Zero means not yet known and is filled in by compute_types; kept markup and a leading text
    // run get their type at once.
    int type;
};

struct Markup {
    int kind;    // XML_ELEMENT for a start tag, else the markup's type
    size_t end;  // after its ">"
};

bool alphanumeric(uint8_t c) { return (c >= '0' && c <= '9') || ((c | 32) >= 'a' && (c | 32) <= 'z'); }

// Holds references to the text and the options, so both must outlive it. It serves for one run:
// rows_ is not cleared between runs. The parsing methods return false after fail() has set error_,
// and a caller must then stop at once.
class Parser {
public:
    Parser(const std::string& text, const XmlOptions& options) : t_(text), n_(text.size()), o_(options) {}

    FormStatus run(std::vector<uint8_t>& image);

private:
    const std::string& t_;
    size_t n_;
    const XmlOptions& o_;
    std::vector<Row> rows_;
    FormStatus error_;

    // Reading past the end gives 0, so look-ahead needs no bounds test. Where a zero byte in the
    // text must be told from the end, the callers also compare the index with n_.
    uint8_t at(size_t i) const { return i < n_ ? uint8_t(t_[i]) : 0; }
    // The index may equal n_ but not exceed it, or compare throws. A tail shorter than the sought
    // string simply does not match.
    bool starts(size_t i, const char* s) const { return t_.compare(i, std::strlen(s), s) == 0; }
    size_t skip_space(size_t i) const {
        while (i < n_ && xml_is_space(at(i))) ++i;
        return i;
    }
    // Returns false in every case, so that callers can write "return fail(...)".
    bool fail(const char* message, size_t position);
    bool classify(size_t pos, Markup& m);
    bool skip_comment_inside(size_t& i, size_t start);
    bool decode_entity(size_t& i, std::vector<uint8_t>& out);
    bool parse_attributes(size_t i, size_t end, Row& row);
    bool parse_item(size_t& pos, int64_t depth, int mode);
    bool closes(size_t i, const std::string& name, size_t& after) const;
    void tidy(std::vector<uint8_t>& run, int mode) const;
    void compute_types();
};

bool Parser::fail(const char* message, size_t position) {
    std::string m = "XML error at offset " + std::to_string(position) + " ";
    if (position < n_) {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < position; ++i) {
            if (at(i) == CR || at(i) == LF) {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        m += "(Line " + std::to_string(line) + " Column " + std::to_string(column) + ") ";
    }
    m += "- " + std::string(message) + ": ";
    std::string excerpt;
    size_t i = position;
    for (; i < n_ && excerpt.size() < EXCERPT_LENGTH && m.size() + excerpt.size() < MESSAGE_LIMIT; ++i)
        excerpt.push_back(char(at(i) == LF ? CR : at(i)));
    // When text remains after the excerpt, a word at its end may be cut in two, so that word and
    // the one character before it are dropped: "<b>one tw" becomes "<b>one...". An excerpt made of
    // letters and digits alone is kept whole.
    if (i < n_) {
        size_t cut = excerpt.size();
        while (cut > 0 && alphanumeric(uint8_t(excerpt[cut - 1]))) --cut;
        if (cut > 0) excerpt.resize(cut - 1);
        excerpt += "...";
    }
    error_ = FormStatus::fail(FORM_DOMAIN, m + excerpt);
    return false;
}

// Moves i past a comment that starts there and leaves it alone otherwise. An unclosed comment is
// reported at start, the beginning of the markup around it.
bool Parser::skip_comment_inside(size_t& i, size_t start) {
    if (!starts(i, "<!--")) return true;
    // The search begins at the opening's own dashes, so "<!-->" counts as a complete comment.
    size_t close = t_.find("-->", i + 2);
    if (close == std::string::npos) return fail("Unbalanced comment found", start);
    i = close + 3;
    return true;
}

// Finds the kind and the end of the markup at pos without consuming it or adding a row, so the
// caller can still decide whether to keep, skip or parse it.
bool Parser::classify(size_t pos, Markup& m) {
    if (starts(pos, "<!--")) {
        size_t close = t_.find("-->", pos);
        if (close == std::string::npos) return fail("Unbalanced comment found", pos);
        m = {XML_COMMENT, close + 3};
        return true;
    }
    // Callers test closes() first, so an end tag that gets here does not close the innermost open
    // element.
    if (starts(pos, "</")) return fail("Unexpected end tag found", pos);
    int kind = starts(pos, "<!") ? XML_DECLARATION : starts(pos, "<?") ? XML_INSTRUCTION : XML_ELEMENT;
    int depth = 0;
    size_t i = pos;
    while (i < n_) {
        // Comments inside other markup are stepped over whole, so a ">" or a quote within them
        // cannot end or unbalance it.
        if (i > pos && starts(i, "<!--")) {
            if (!skip_comment_inside(i, pos)) return false;
            continue;
        }
        uint8_t c = at(i);
        if (kind == XML_INSTRUCTION) {
            if (starts(i, "?>")) {
                m = {kind, i + 2};
                return true;
            }
        } else if (kind == XML_DECLARATION) {
            // Declarations may hold further declarations, so the brackets are counted. In
            // "<!DOCTYPE a [<!ENTITY b 'c'>]>" the depth runs 1, 2, 1, 0 and the last ">" ends it.
            if (c == '<') ++depth;
            if (c == '>' && --depth == 0) {
                m = {kind, i + 1};
                return true;
            }
        } else if (c == '"' || c == '\'') {
            // A quoted attribute value is skipped in one step, since a ">" inside it does not end
            // the tag.
            size_t close = t_.find(char(c), i + 1);
            if (close == std::string::npos) return fail("Unbalanced quote found", i);
            i = close;
        } else if (c == '>') {
            m = {kind, i + 1};
            return true;
        }
        ++i;
    }
    return fail("Invalid XML element", pos);
}

// Expects i at the "&", appends the decoded character to out and leaves i after the ";". Both text
// runs and attribute values are decoded here.
bool Parser::decode_entity(size_t& i, std::vector<uint8_t>& out) {
    size_t start = i;
    static const struct {
        const char* name;
        uint8_t ascii;
    } NAMED[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
    for (const auto& e : NAMED)
        if (starts(i, e.name)) {
            out.push_back(AnsiToApl(e.ascii));
            i += std::strlen(e.name);
            return true;
        }
    if (starts(i, "&#")) {
        // Only a lower-case "x" marks a hexadecimal reference. "&#X41;" has no decimal digit after
        // the "#" and is refused as malformed.
        bool hex = at(i + 2) == 'x';
        size_t j = i + (hex ? 3 : 2);
        uint32_t value = 0;
        size_t digits = 0;
        for (;; ++j, ++digits) {
            uint8_t c = at(j);
            int d = c >= '0' && c <= '9' ? c - '0' : hex && (c | 32) >= 'a' && (c | 32) <= 'f' ? (c | 32) - 'a' + 10 : -1;
            if (d < 0 || j >= n_) break;
            // The mask keeps the value below 2 to the 24th, so the next multiplication by 16 still
            // fits in 32 bits however many digits follow. "&#x41;" gives 4, then 4 * 16 + 1 = 65,
            // the letter A.
            value = (value * (hex ? 16 : 10) + uint32_t(d)) & 0xFFFFFF;
        }
        if (digits == 0 || at(j) != ';') return fail("Malformed character entity reference", start);
        out.push_back(unicode_to_apl(value & 0xFFFF));
        i = j + 1;
        return true;
    }
    size_t semicolon = t_.find(';', i);
    if (semicolon == std::string::npos) return fail("Malformed character entity reference", start);
    // An unknown name either shrinks to a single "?" or is kept: "&copy;" becomes code 27 followed
    // by "copy;". The code sets it apart from a real "&" in the text, which the writer would
    // escape as "&amp;".
    if (o_.unknown_entity_replace) {
        out.push_back(AnsiToApl('?'));
    } else {
        out.push_back(unicode_to_apl(ESCAPE));
        for (size_t k = i + 1; k <= semicolon; ++k) out.push_back(AnsiToApl(at(k)));
    }
    i = semicolon + 1;
    return true;
}

// Reads name="value" pairs from i up to the "/" or ">" that ends the tag. An attribute without a
// quoted value is an error, and a repeated name gives a second pair in the order written.
bool Parser::parse_attributes(size_t i, size_t end, Row& row) {
    for (;;) {
        i = skip_space(i);
        if (i >= end || at(i) == '/' || at(i) == '>') return true;
        size_t name_start = i;
        while (i < end && !xml_is_space(at(i)) && at(i) != '=') ++i;
        if (i == name_start) return fail("Missing attribute name", i);
        std::vector<uint8_t> name;
        for (size_t k = name_start; k < i; ++k) name.push_back(AnsiToApl(at(k)));
        i = skip_space(i);
        if (at(i) != '=') return fail("Invalid attribute", i);
        i = skip_space(i + 1);
        uint8_t quote = at(i);
        if (quote != '"' && quote != '\'') return fail("Invalid attribute", i);
        std::vector<uint8_t> value;
        // The value runs to the same kind of quote that opened it, so the other kind may stand
        // inside. Its white space is kept as it is; tidy is not applied to attributes.
        for (++i;;) {
            if (i >= n_) return fail("Invalid attribute", name_start);
            if (at(i) == quote) break;
            if (at(i) == '&') {
                if (!decode_entity(i, value)) return false;
            } else {
                value.push_back(AnsiToApl(at(i++)));
            }
        }
        ++i;
        row.attributes.emplace_back(std::move(name), std::move(value));
    }
}

// Tells whether the end tag of the named element starts at i. Demanding ">" after the name and
// optional space keeps "</ab>" from closing "a". The position in after is set only on success.
bool Parser::closes(size_t i, const std::string& name, size_t& after) const {
    if (!starts(i, "</") || t_.compare(i + 2, name.size(), name) != 0) return false;
    size_t j = skip_space(i + 2 + name.size());
    if (at(j) != '>' || j >= n_) return false;
    after = j + 1;
    return true;
}

// White space of a text run: mode 0 strips the ends and makes each inner
// run one blank, mode 1 strips the ends, mode 2 keeps everything.
void Parser::tidy(std::vector<uint8_t>& run, int mode) const {
    if (mode == XML_WS_PRESERVE) return;
    // Given " a  b ", strip mode leaves "a b" and trim mode "a  b".
    size_t a = 0, b = run.size();
    while (a < b && is_apl_space(run[a])) ++a;
    while (b > a && is_apl_space(run[b - 1])) --b;
    std::vector<uint8_t> out;
    out.reserve(b - a);
    for (size_t i = a; i < b; ++i) {
        if (mode == XML_WS_STRIP && is_apl_space(run[i])) {
            // The first blank of an inner run writes one APL_BLANK and the rest nothing. Looking
            // at i - 1 stays inside the run because run[a] is not a space, so i is greater than a
            // here.
            if (!is_apl_space(run[i - 1])) out.push_back(APL_BLANK);
            continue;
        }
        out.push_back(run[i]);
    }
    run = std::move(out);
}

// Reads one piece of markup at pos, an element together with everything up to its end tag, and
// leaves pos after it. Because mode is passed by value, an xml:space setting reaches the element's
// descendants but not its siblings or parent.
bool Parser::parse_item(size_t& pos, int64_t depth, int mode) {
    if (at(pos) != '<' || pos >= n_) return fail("Opening '<' expected", pos);
    // Tested before the recursion goes further, so depths 0 to 499 are accepted and the call stack
    // stays bounded.
    if (depth >= XML_MAX_DEPTH) return fail("XML elements too deeply nested", pos);
    Markup m;
    if (!classify(pos, m)) return false;
    if (m.kind != XML_ELEMENT) {
        if (o_.markup_preserve) {
            Row row{depth, {}, {}, {}, m.kind};
            // The row's name is what stands between the "<" and the ">", as in "!-- x --" or "?p
            // q?". The writer tells the kinds apart by these leading characters and puts the
            // brackets back.
            for (size_t k = pos + 1; k + 1 < m.end; ++k) row.name.push_back(AnsiToApl(at(k)));
            rows_.push_back(std::move(row));
        }
        pos = m.end;
        return true;
    }
    size_t tag = pos;
    size_t name_end = pos + 1;
    while (name_end < m.end && !xml_is_space(at(name_end)) && at(name_end) != '/' && at(name_end) != '>') ++name_end;
    std::string name = t_.substr(pos + 1, name_end - pos - 1);
    if (name.size() > MAX_TAG_NAME) return fail("Tag name too long", pos);
    // m.end lies just after the ">", so the character two before it is the "/" of a tag such as
    // "<a/>".
    bool empty_tag = at(m.end - 2) == '/';
    size_t attributes = skip_space(name_end);
    // xml:space in the start tag.
    size_t space = t_.find("xml:space", pos);
    // The search runs through the whole text, so a hit beyond this start tag belongs to another
    // element and is ignored. The value "default" returns to the option's mode even inside a
    // preserving parent.
    if (space != std::string::npos && space < m.end) {
        size_t j = skip_space(space + 9);
        if (at(j) == '=') {
            j = skip_space(j + 1);
            if (at(j) == '"' || at(j) == '\'') {
                if (starts(j + 1, "preserve")) mode = XML_WS_PRESERVE;
                else if (starts(j + 1, "default")) mode = o_.whitespace;
            }
        }
    }
    // An index rather than a reference, because adding the children's rows can move the vector's
    // storage.
    size_t own = rows_.size();
    {
        Row row{depth, {}, {}, {}, 0};
        for (char c : name) row.name.push_back(AnsiToApl(uint8_t(c)));
        if (!parse_attributes(attributes, m.end, row)) return false;
        rows_.push_back(std::move(row));
    }
    pos = m.end;
    // An empty tag starts out closed, so the loop below makes one turn with an empty run and
    // returns without reading more.
    bool closed = empty_tag;
    bool first = true;
    // Each turn gathers the text up to the end tag or the next markup that makes a row, stores it,
    // and then parses that markup as a child.
    while (true) {
        // One text run.
        std::vector<uint8_t> run;
        // When the text stops right after a start tag or a child, the error points at the start
        // tag left open and not at the end of the text.
        if (!closed && pos >= n_) {
            std::string message = "End tag </" + name + "> not found";
            return fail(message.c_str(), tag);
        }
        while (!closed && pos < n_) {
            size_t after;
            if (closes(pos, name, after)) {
                pos = after;
                closed = true;
                break;
            }
            uint8_t c = at(pos);
            if (c == '<') {
                // CDATA joins the text around it and its characters are taken without decoding:
                // "a<![CDATA[<b>]]>c" gives the single run "a<b>c".
                if (starts(pos, "<![CDATA[")) {
                    size_t close = t_.find("]]>", pos + 9);
                    if (close == std::string::npos) return fail("Invalid XML element", pos);
                    for (size_t k = pos + 9; k < close; ++k) run.push_back(AnsiToApl(at(k)));
                    pos = close + 3;
                    continue;
                }
                Markup inner;
                if (!classify(pos, inner)) return false;
                // Markup that is not kept does not split the text: "a<!--x-->b" gives "ab". When
                // markup is preserved it ends the run and gets a row of its own between the two
                // texts.
                if (inner.kind == XML_ELEMENT || o_.markup_preserve) break;
                pos = inner.end;
            } else if (c == '&') {
                if (!decode_entity(pos, run)) return false;
            } else {
                run.push_back(AnsiToApl(c));
                ++pos;
            }
        }
        tidy(run, mode);
        if (first) {
            // Text alone in an element becomes its own row's content, while text before a child
            // becomes a row one level down. "<a>x</a>" makes one row; "<a>x<b/>y</a>" makes four,
            // for a, x, b and y.
            if (!run.empty() && !closed) {
                rows_.push_back(Row{depth + 1, {}, std::move(run), {}, XML_TEXT});
            } else {
                rows_[own].content = std::move(run);
            }
            first = false;
        } else if (!run.empty()) {
            rows_.push_back(Row{depth + 1, {}, std::move(run), {}, 0});
        }
        if (closed) return true;
        if (!parse_item(pos, depth + 1, mode)) return false;
        // White space after a child is dropped, except in preserve mode, where even a blank just
        // before the end tag becomes a text row.
        if (mode != XML_WS_PRESERVE) pos = skip_space(pos);
        size_t after;
        if (closes(pos, name, after)) {
            pos = after;
            return true;
        }
    }
}

// Combines a row's own bits with those of its direct children. For "<a>x<b/>y</a>" the row of a
// gets 1 for its name, 4 from the texts and 2 from b, so 7. A kept comment below it would add 16.
void Parser::compute_types() {
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (rows_[r].type != 0) continue;
        int type = (rows_[r].name.empty() ? 0 : XML_ELEMENT) | (rows_[r].content.empty() ? 0 : XML_TEXT);
        // Rows are in document order, so a row's descendants are the rows that follow it until the
        // depth falls back to its own. Those more than one level down are passed over.
        for (size_t c = r + 1; c < rows_.size() && rows_[c].depth > rows_[r].depth; ++c) {
            if (rows_[c].depth != rows_[r].depth + 1) continue;
            int t = rows_[c].type;
            if (t != 0) type |= (t & 1) ? XML_HAS_CHILD : (t & ~XML_TEXT_ROW);
            else type |= rows_[c].name.empty() ? XML_TEXT : XML_HAS_CHILD;
        }
        rows_[r].type = type;
    }
}

// Several top-level items may follow one another, but text between them is refused by parse_item.
// The image is built after the whole text has parsed, so an error leaves the caller's image as it
// was.
FormStatus Parser::run(std::vector<uint8_t>& image) {
    size_t pos = 0;
    for (;;) {
        pos = skip_space(pos);
        if (pos >= n_) break;
        if (!parse_item(pos, 0, o_.whitespace)) return error_;
    }
    compute_types();
    ImageBuilder b;
    uint64_t n = rows_.size();
    uint64_t top = b.begin(IMAGE_NESTED, {n, 5}, 8 * 5 * n);
    // An empty matrix still gets one item written after it, an empty integer vector; an empty
    // attribute matrix likewise gets an empty character vector.
    if (n == 0) {
        uint64_t p = b.begin(IMAGE_INT, {0}, 0);
        b.end(p);
    }
    for (uint64_t r = 0; r < n; ++r) {
        const Row& row = rows_[r];
        // Items are numbered by rows, five to a row, and item_here must come directly before the
        // item it announces.
        b.item_here(top, 5 * r);
        b.integer_scalar(row.depth);
        b.item_here(top, 5 * r + 1);
        b.character_vector(row.name.data(), row.name.size());
        b.item_here(top, 5 * r + 2);
        b.character_vector(row.content.data(), row.content.size());
        b.item_here(top, 5 * r + 3);
        uint64_t m = row.attributes.size();
        uint64_t pairs = b.begin(IMAGE_NESTED, {m, 2}, 16 * m);
        if (m == 0) b.character_vector(nullptr, 0);
        for (uint64_t k = 0; k < m; ++k) {
            b.item_here(pairs, 2 * k);
            b.character_vector(row.attributes[k].first.data(), row.attributes[k].first.size());
            b.item_here(pairs, 2 * k + 1);
            b.character_vector(row.attributes[k].second.data(), row.attributes[k].second.size());
        }
        b.end(pairs);
        b.item_here(top, 5 * r + 4);
        b.integer_scalar(row.type);
    }
    b.end(top);
    image = std::move(b.bytes());
    return FormStatus{};
}

}  // namespace

// The caller's text is changed for good, and offsets in error messages count in the changed text,
// where a CR LF pair takes one place.
FormStatus xml_parse_text(std::string& text, const XmlOptions& options, std::vector<uint8_t>& image) {
    // Each CR LF pair becomes one CR, each lone LF a CR.
    size_t to = 0;
    // Works in place because the write position cannot overtake the read position: at most one
    // character is written for each one read.
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        text[to++] = c == '\n' ? '\r' : c;
    }
    text.resize(to);
    try {
        Parser parser(text, options);
        return parser.run(image);
    } catch (const std::bad_alloc&) {
        // Releases what the image held before the failure is reported.
        image = std::vector<uint8_t>();
        return FormStatus::fail(FORM_FILE_IO, "Could not allocate memory for array");
    }
}

FormStatus xml_import(const uint8_t* bytes, uint64_t length, std::vector<uint8_t>& image) {
    std::vector<uint8_t> chars = decode_marked_text(bytes, length, ENCODING_UTF8);
    std::string text(chars.size(), '\0');
    // The parser expects ANSI bytes and translates to APL codes itself, so the decoded characters
    // are turned back first.
    for (size_t i = 0; i < chars.size(); ++i) text[i] = char(AplToAnsi(chars[i]));
    return xml_parse_text(text, XmlOptions{}, image);
}

}  // namespace textforms

// ---- Scrapbook documents ----

namespace textforms {

namespace {

// A line is read in pieces of at most this many bytes, its LF counted.
constexpr size_t SCRAP_PIECE = 1999;
// An element's text keeps at most this many bytes.
constexpr size_t SCRAP_TEXT_LIMIT = 1999;
// A tag is cut after this many bytes before its ">".
constexpr size_t SCRAP_TAG_LIMIT = 98;
constexpr const char* SCRAP_DIAMOND = "\xE2\x8B\x84";  // ⋄

// Writes up to three bytes, enough for the 16-bit values entity() produces. 0x22C4 becomes E2 8B
// 84, the same bytes as SCRAP_DIAMOND.
void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Walks the document, which must outlive it, with one current piece of a line. element_text may
// read on and replace that piece; what follows the end tag on its line is then passed over by the
// next next_line.
class ScrapReader {
public:
    explicit ScrapReader(const std::string& document) : doc_(document) {}

    // The next piece of a line; false at the end of the document.
    bool next_line() {
        if (at_ >= doc_.size()) return false;
        size_t end = doc_.find('\n', at_);
        end = end == std::string::npos ? doc_.size() : end + 1;
        end = std::min(end, at_ + SCRAP_PIECE);
        line_.assign(doc_, at_, end - at_);
        at_ = end;
        return true;
    }
    const std::string& line() const { return line_; }

    // The text of the element whose opening tag ends before `from` in the
    // current line, up to its end tag over as many lines as it takes.
    std::string element_text(const std::string& tag, size_t from) {
        // "<Name>" gives "</Name>": the tag without its first character already ends in ">".
        std::string end_tag = "</" + tag.substr(1);
        std::string text;
        size_t i = from;
        for (;;) {
            if (i >= line_.size()) {
                if (!next_line()) break;
                i = 0;
            }
            if (line_.compare(i, end_tag.size(), end_tag) == 0) break;
            char c = line_[i];
            if (c == '\r' || c == '\n') {
                // CR LF, a lone CR or a lone LF: one CR.
                i += c == '\r' && i + 1 < line_.size() && line_[i + 1] == '\n' ? 2 : 1;
                // A line cut at the piece limit can leave CR at the end of one piece and LF at the
                // start of the next. The LF is skipped so that the pair still counts as one line
                // end.
                if (c == '\r' && i >= line_.size() && at_ < doc_.size() && doc_[at_] == '\n') {
                    if (!next_line()) break;
                    i = 1;
                }
                keep(text, "\r");
                continue;
            }
            if (c == '&') {
                i = entity(i, text);
                continue;
            }
            keep(text, std::string(1, c));
            ++i;
        }
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        return text;
    }

private:
    static void keep(std::string& text, const std::string& more) {
        // An addition goes in whole or not at all, so the UTF-8 bytes of a decoded reference are
        // not split at the limit.
        if (text.size() + more.size() <= SCRAP_TEXT_LIMIT) text += more;
    }
    // Decodes the reference at `i` (or keeps a plain "&"); the position
    // after it.
    size_t entity(size_t i, std::string& text) {
        static const struct {
            const char* name;
            char c;
        } named[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
        for (const auto& n : named)
            if (line_.compare(i, std::strlen(n.name), n.name) == 0) {
                keep(text, std::string(1, n.c));
                return i + std::strlen(n.name);
            }
        if (i + 1 < line_.size() && line_[i + 1] == '#') {
            // More lenient than the XML parser: "X" works as well as "x", and the closing ";" may
            // be absent. "&#8900;" gives the diamond.
            bool hex = i + 2 < line_.size() && (line_[i + 2] == 'x' || line_[i + 2] == 'X');
            size_t d = i + (hex ? 3 : 2), start = d;
            uint32_t n = 0;
            while (d < line_.size()) {
                char c = line_[d];
                int v = c >= '0' && c <= '9' ? c - '0'
                        : hex && (c | 32) >= 'a' && (c | 32) <= 'f' ? (c | 32) - 'a' + 10
                                                                    : -1;
                if (v < 0) break;
                n = (n * (hex ? 16 : 10) + uint32_t(v)) & 0xFFFF;
                ++d;
            }
            if (d > start) {
                if (d < line_.size() && line_[d] == ';') ++d;
                std::string c;
                append_utf8(c, n);
                keep(text, c);
                return d;
            }
        }
        // An unknown name or a "#" without digits stays as written, since the "&" is kept and
        // reading goes on right after it.
        keep(text, "&");
        return i + 1;
    }

    const std::string& doc_;
    size_t at_ = 0;
    std::string line_;
};

// An expression written over several lines made one line, its statements
// put in reverse order.
std::string reshape_expression(const std::string& text) {
    // A line break turns into a blank unless a blank already stands beside it. "A", CR, "⋄ B"
    // first becomes "A ⋄ B" and finally "B ⋄ A".
    std::string one;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            one += text[i];
            continue;
        }
        bool blank_before = i > 0 && text[i - 1] == ' ', blank_after = i + 1 < text.size() && text[i + 1] == ' ';
        if (!blank_before && !blank_after) one += ' ';
    }
    std::vector<std::string> statements;
    for (size_t from = 0;;) {
        size_t d = one.find(SCRAP_DIAMOND, from);
        statements.push_back(one.substr(from, d == std::string::npos ? std::string::npos : d - from));
        if (d == std::string::npos) break;
        from = d + std::strlen(SCRAP_DIAMOND);
    }
    for (size_t k = 0; k < statements.size(); ++k) {
        std::string& s = statements[k];
        if (k > 0) s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
        if (k + 1 < statements.size())
            while (!s.empty() && s.back() == ' ') s.pop_back();
    }
    std::string result;
    // Counts down to 0 with an unsigned index: the test comes before the decrement, so it ends
    // cleanly. The separator follows every statement but the last one written.
    for (size_t k = statements.size(); k-- > 0;) {
        result += statements[k];
        if (k > 0) result += std::string(" ") + SCRAP_DIAMOND + " ";
    }
    size_t lead = result.find_first_not_of(' ');
    return lead == std::string::npos ? std::string() : result.substr(lead);
}

}  // namespace

// The idiom and the cutting live across lines and are filled as their elements come by. Tags that
// are not listed, such as the document's own outer tag, are ignored.
std::vector<ScrapEntry> scrapbook_read(const std::string& document, bool idioms) {
    std::vector<ScrapEntry> entries;
    ScrapReader reader(document);
    ScrapIdiom idiom;
    ScrapCutting cutting;
    std::string lines;
    while (reader.next_line()) {
        const std::string& line = reader.line();
        size_t open = line.find('<');
        if (open == std::string::npos) continue;
        size_t close = line.find('>', open);
        std::string tag = line.substr(open, close == std::string::npos ? std::string::npos : close - open + 1);
        // A tag that is cut or lacks its ">" matches none of the names below, as they all end in
        // ">".
        if (close == std::string::npos || close - open > SCRAP_TAG_LIMIT + 1) tag = tag.substr(0, SCRAP_TAG_LIMIT + 1);
        size_t after = open + tag.size();
        // Calling this moves the reader on and changes what line refers to, so tag is a copy and
        // after is computed beforehand.
        auto text = [&] { return reader.element_text(tag, after); };
        if (tag == "<Cutting>") {
            cutting = {};
            lines.clear();
        } else if (tag == "<Name>") {
            cutting.name = text();
        } else if (tag == "<Line>") {
            // The line end is added even to the last line; scrapbook_write takes a break at the
            // very end as starting no further line, so the number of lines survives a round trip.
            lines += text() + "\r\n";
        } else if (tag == "</Cutting>") {
            if (!idioms) {
                cutting.text += lines;
                entries.push_back({SCRAP_CUTTING, {}, {}, cutting});
            }
            lines.clear();
        } else if (tag == "<SectionName>") {
            entries.push_back({SCRAP_SECTION, text(), {}, {}});
        } else if (tag == "<Idiom>") {
            idiom = {};
        } else if (tag == "<ID>") {
            idiom.id = text();
            // "12." is stored as "12"; the entry's display text puts the full stop back.
            if (!idiom.id.empty() && idiom.id.back() == '.') idiom.id.pop_back();
        } else if (tag == "<Description>") {
            idiom.description = text();
        } else if (tag == "<Problem>") {
            // Uses the ID read so far, so the ID must precede the remark. The entry is added at
            // once, ahead of the idiom's own, whether idioms were asked for or not.
            entries.push_back({SCRAP_PROBLEM, "Problem with Idiom " + idiom.id + ":" + text() + "\n", {}, {}});
        } else if (tag == "<APL2>") {
            idiom.apl2 = text();
        } else if (tag == "<Arguments>") {
            idiom.arguments = text();
        } else if (tag == "<Expression>") {
            idiom.expression = reshape_expression(text());
        } else if (tag == "<Example>") {
            idiom.example = text();
        } else if (tag == "</Idiom>") {
            if (idioms) entries.push_back({SCRAP_IDIOM, idiom.id + ". " + idiom.description, idiom, {}});
        }
    }
    return entries;
}

}  // namespace textforms
