// The XML writer: the XML array form into text; and ⎕XML's options.
#include <cstring>
#include <new>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "common/textforms/apl_case.h"
#include "common/textforms/xml_form.h"

namespace textforms {

namespace {

// Writes the XML array form as text, reads the options of ⎕XML, and writes the scrapbook's
// cuttings file. xml_array_to_text runs a Writer, which checks the depths of all rows before it
// writes, then takes the rows in order and keeps a stack of open elements so that it knows which
// end tags are due before the next row. The Writer collects ANSI characters with LF as line end,
// and the outer functions translate them to APL codes or UTF-8. Cuttings take a path of their own,
// from UTF-8 straight to ASCII text.
constexpr uint64_t MAX_NAME = 5000;
constexpr uint64_t MAX_ATTRIBUTE_NAME = 500;
constexpr uint64_t MAX_OPTION_TEXT = 99;
// ESCAPE is the code the reader leaves in place of a kept entity's "&"; it passes through the
// Writer unescaped and becomes "&" in xml_array_to_text.
constexpr uint8_t ESCAPE = 27, LF = 10;
constexpr const char* INDENT = "    ";

bool is_apl_space(uint8_t c) { return c == APL_BLANK || c == APL_TAB || c == APL_CARRIAGE_RETURN || c == APL_LINE_FEED; }

// A name or text item: a character scalar or vector, or an empty array.
FormStatus text_item(const ArrayImage& a, uint64_t limit, std::vector<uint8_t>& out) {
    // Rank is tested before emptiness, so an empty matrix is a rank error, while an empty numeric
    // vector passes as an empty name.
    if (a.rank() > 1) return FormStatus::fail(FORM_RANK);
    out.clear();
    if (a.count() == 0) return FormStatus{};
    if (!a.is_char()) return FormStatus::fail(FORM_DOMAIN);
    if (a.count() > limit) return FormStatus::fail(FORM_LENGTH);
    out.assign(a.data(), a.data() + a.count());
    return FormStatus{};
}

// Accepts a scalar or a one-element vector.
bool one_integer(const ArrayImage& a, int64_t& v) {
    return a.is_numeric() && a.count() == 1 && a.rank() <= 1 && a.integer(0, v);
}

// The state of the latest row at one depth, kept while deeper rows are written.
struct Entry {
    // XML_ELEMENT means that an end tag is still owed; once it is written or not needed, the kind
    // becomes XML_TEXT_ROW.
    int kind = 0;
    uint64_t row = 0;
    int mode = 0;
};

// Keeps references to the array, options and formatter, which must outlive it. The finished text
// is moved out at the end of run, so one object writes one array.
class Writer {
public:
    Writer(const ArrayImage& a, const XmlOptions& o, const DisplayFormatter& f) : a_(a), o_(o), f_(f) {}
    FormStatus run(std::string& out);

private:
    const ArrayImage& a_;
    const XmlOptions& o_;
    const DisplayFormatter& f_;
    // Set by run before the first call of cell, which needs it to find an item by row and column.
    uint64_t columns_ = 0;
    std::string out_;
    std::vector<Entry> stack_;
    std::vector<std::vector<uint8_t>> names_;  // the name of each open entry's row

    ArrayImage cell(uint64_t row, uint64_t column) const { return a_.item(row * columns_ + column); }
    void put_escaped(uint8_t c) {
        uint16_t u = apl_to_unicode(c);
        switch (u) {
            case '"': out_ += "&quot;"; return;
            case '&': out_ += "&amp;"; return;
            case '\'': out_ += "&apos;"; return;
            case '<': out_ += "&lt;"; return;
            case '>': out_ += "&gt;"; return;
            default:
                // Characters beyond ASCII become decimal references, so é goes out as "&#233;".
                if (u > 127) out_ += "&#" + std::to_string(u) + ";";
                else out_.push_back(char(u));
        }
    }
    void put_name(const std::vector<uint8_t>& name) {
        for (uint8_t c : name) put_escaped(c);
    }
    void close_down_to(int64_t current, int64_t target);
    FormStatus attributes(const ArrayImage& a);
    FormStatus content(const ArrayImage& a, std::vector<uint8_t>& out);
};

// Writes the end tags still owed from depth current up to target, innermost first. Going from a
// row at depth 2 to one at depth 1 closes depth 2 and then the earlier sibling at depth 1. The
// starting value of -1 closes nothing.
void Writer::close_down_to(int64_t current, int64_t target) {
    for (int64_t e = current; e >= target && e >= 0; --e) {
        Entry& entry = stack_[size_t(e)];
        if (entry.kind != XML_ELEMENT) continue;
        // Indentation inside a preserving element would become part of its content. The line break
        // after the end tag belongs to the parent's content, so there the parent's mode decides.
        if (entry.mode != XML_WS_PRESERVE)
            for (int64_t k = 0; k < e; ++k) out_ += INDENT;
        out_ += "</";
        put_name(names_[size_t(e)]);
        out_ += ">";
        if (e == 0 || stack_[size_t(e - 1)].mode != XML_WS_PRESERVE) out_.push_back(char(LF));
        entry.kind = XML_TEXT_ROW;
    }
}

// Accepts an empty simple vector for no attributes, a two-item vector for one pair, or a matrix
// with two columns. Output already added when an error occurs does no harm, as run then returns
// without handing it over.
FormStatus Writer::attributes(const ArrayImage& a) {
    if (a.count() == 0 && (a.is_char() || a.is_numeric()) && a.rank() == 1) return FormStatus{};
    if (!a.is_nested()) return FormStatus::fail(FORM_DOMAIN);
    uint64_t pairs;
    if (a.rank() == 1) {
        if (a.count() != 2) return FormStatus::fail(FORM_LENGTH);
        pairs = 1;
    } else if (a.rank() == 2) {
        if (a.shape(1) != 2) return FormStatus::fail(FORM_LENGTH);
        pairs = a.shape(0);
    } else {
        return FormStatus::fail(FORM_RANK);
    }
    for (uint64_t p = 0; p < pairs; ++p) {
        std::vector<uint8_t> name;
        FormStatus s = text_item(a.item(2 * p), MAX_ATTRIBUTE_NAME, name);
        if (!s.ok()) return s;
        // A pair with an empty name is left out and its value is not examined.
        if (name.empty()) continue;
        out_ += " ";
        put_name(name);
        out_ += "=\"";
        ArrayImage v = a.item(2 * p + 1);
        if (v.is_numeric() && v.rank() == 0) {
            out_ += element_export_text(v, 0);
        } else {
            std::vector<uint8_t> text;
            if (!text_item(v, UINT64_MAX, text).ok()) return FormStatus::fail(FORM_DOMAIN);
            for (uint8_t c : text) put_escaped(c);
        }
        out_ += "\"";
    }
    return FormStatus{};
}

// The content as APL characters: numbers and formatted arrays with "-" for
// the high minus.
FormStatus Writer::content(const ArrayImage& a, std::vector<uint8_t>& out) {
    out.clear();
    auto minus = [](uint8_t c) { return c == APL_HIGH_MINUS ? uint8_t(APL_MINUS) : c; };
    if (a.is_numeric() && a.rank() == 0) {
        for (char c : element_export_text(a, 0)) out.push_back(minus(AnsiToApl(uint8_t(c))));
        return FormStatus{};
    }
    // Character scalars and vectors pass unchanged, high minus included; other arrays of numbers
    // or items go on to the display below.
    if ((a.is_char() && a.rank() <= 1) || (a.count() == 0 && a.rank() == 1)) {
        if (a.is_char()) out.assign(a.data(), a.data() + a.count());
        return FormStatus{};
    }
    DisplayMatrix m;
    FormStatus s = display_item(a, f_, m);
    if (!s.ok()) return s;
    // A displayed array starts on a new line and has one line per row. These line feeds count as
    // white space, so strip mode later joins the rows with single blanks, while trim mode keeps
    // the inner breaks.
    out.push_back(APL_LINE_FEED);
    for (uint64_t r = 0; r < m.rows; ++r) {
        for (uint64_t c = 0; c < m.width; ++c) out.push_back(minus(m.chars[r * m.width + c]));
        out.push_back(APL_LINE_FEED);
    }
    return FormStatus{};
}

// Each row goes through the same steps: find its kind, close what came before, open its tag, then
// write its content. Output reaches the caller only when every row succeeded.
FormStatus Writer::run(std::string& out) {
    if (!a_.is_nested()) return FormStatus::fail(FORM_DOMAIN);
    if (a_.rank() != 1 && a_.rank() != 2) return FormStatus::fail(FORM_RANK);
    // A vector is taken as a single row, and its length is then the number of columns.
    columns_ = a_.rank() == 1 ? a_.count() : a_.shape(1);
    if (columns_ < 3 || columns_ > 5) return FormStatus::fail(FORM_LENGTH);
    uint64_t rows = a_.rank() == 1 ? 1 : a_.shape(0);
    int64_t current = -1;
    std::vector<int64_t> depths(rows);
    for (uint64_t r = 0; r < rows; ++r) {
        // The first depth must be 0 and each later one at most one more than the one before: 0 1 2
        // 1 is accepted, 0 2 is not. The stack therefore has no gap between an open element and
        // its descendants.
        if (!one_integer(cell(r, 0), depths[r]) || depths[r] < 0 || depths[r] > (r == 0 ? 0 : depths[r - 1] + 1))
            return FormStatus::fail(FORM_DOMAIN);
        if (depths[r] >= XML_MAX_DEPTH) return FormStatus::fail(FORM_DOMAIN, "XML elements too deeply nested");
    }
    // Sized once for the deepest row allowed, so references to an entry stay valid throughout.
    stack_.resize(XML_MAX_DEPTH);
    names_.resize(XML_MAX_DEPTH);
    for (uint64_t r = 0; r < rows; ++r) {
        int64_t d = depths[r];
        std::vector<uint8_t> name, text;
        FormStatus s = text_item(cell(r, 1), MAX_NAME, name);
        if (!s.ok()) return s;
        // The kind comes from the name alone: empty is text, "?" an instruction, "!--" a comment,
        // any other "!" a declaration, the rest elements. The type column is merely checked to
        // hold one integer.
        int kind = name.empty() ? XML_TEXT_ROW
                   : apl_to_unicode(name[0]) == '?' ? XML_INSTRUCTION
                   : apl_to_unicode(name[0]) != '!' ? XML_ELEMENT
                   : name.size() >= 3 && apl_to_unicode(name[1]) == '-' && apl_to_unicode(name[2]) == '-' ? XML_COMMENT
                                                                                                          : XML_DECLARATION;
        if (columns_ == 5) {
            int64_t type;
            if (!one_integer(cell(r, 4), type)) return FormStatus::fail(FORM_DOMAIN);
        }
        // Must come before the entry at depth d is overwritten, because that entry and its name
        // may still be needed for an end tag.
        close_down_to(current, d);
        current = d;
        Entry& entry = stack_[size_t(d)];
        entry = Entry{kind, r, o_.whitespace};
        names_[size_t(d)] = name;
        // A text row is part of its parent's content and so follows the parent's white space mode.
        if (kind == XML_TEXT_ROW && d > 0) entry.mode = stack_[size_t(d - 1)].mode;
        if (columns_ >= 4 && kind == XML_ELEMENT) {
            ArrayImage attrs = cell(r, 3);
            if (attrs.is_nested() && attrs.count() >= 2)
                for (uint64_t p = 0; p + 1 < attrs.count(); p += 2) {
                    std::vector<uint8_t> an, av;
                    // Faults in the attributes are passed over here, since this step looks only
                    // for xml:space; attributes() reports them when the tag is written.
                    if (text_item(attrs.item(p), MAX_ATTRIBUTE_NAME, an).ok() &&
                        text_item(attrs.item(p + 1), UINT64_MAX, av).ok() && an.size() == 9 && av.size() == 8 &&
                        std::memcmp(apl_to_utf8(an.data(), an.size()).c_str(), "xml:space", 9) == 0 &&
                        apl_to_utf8(av.data(), av.size()) == "preserve")
                        entry.mode = XML_WS_PRESERVE;
                    if (attrs.rank() == 1) break;
                }
        }
        // Remembered so that a text row which proves blank can be undone together with its
        // indentation.
        size_t line_start = out_.size();
        if (d > 0 && stack_[size_t(d - 1)].mode != XML_WS_PRESERVE)
            for (int64_t k = 0; k < d; ++k) out_ += INDENT;
        if (kind != XML_TEXT_ROW) {
            out_ += "<";
            put_name(name);
        }
        if (columns_ >= 4 && kind != XML_TEXT_ROW) {
            s = attributes(cell(r, 3));
            if (!s.ok()) return s;
        }
        s = content(cell(r, 2), text);
        if (!s.ok()) return s;
        int m = entry.mode;
        // Content of comments, declarations and instructions keeps its inner white space; only its
        // ends are trimmed.
        if (m == XML_WS_STRIP && kind != XML_ELEMENT && kind != XML_TEXT_ROW) m = XML_WS_TRIM;
        size_t from = 0;
        if (m != XML_WS_PRESERVE)
            while (from < text.size() && is_apl_space(text[from])) ++from;
        if (kind == XML_TEXT_ROW && from == text.size()) {
            out_.resize(line_start);
            continue;
        }
        bool has_content = from < text.size();
        bool has_child = r + 1 < rows && depths[r + 1] > d;
        // With neither content nor children the element is written as "<a/>", and its changed kind
        // stops close_down_to from adding an end tag.
        if (kind == XML_ELEMENT && !has_content && !has_child) {
            out_ += "/>";
            entry.kind = XML_TEXT_ROW;
        } else {
            if (kind != XML_TEXT_ROW) out_ += ">";
            // Text that shares an element with children gets a line of its own, indented like the
            // children: at depth 1 that is eight blanks.
            if (kind == XML_ELEMENT && has_content && has_child && m != XML_WS_PRESERVE) {
                out_.push_back(char(LF));
                for (int64_t k = 0; k <= d; ++k) out_ += INDENT;
            }
        }
        for (size_t i = from; i < text.size(); ++i) {
            uint8_t c = text[i];
            if (is_apl_space(c)) {
                if (m == XML_WS_PRESERVE) {
                    out_.push_back(char(apl_to_unicode(c)));
                    continue;
                }
                // j is the end of the run of white space. A run that reaches the end of the text
                // is dropped; otherwise trim copies it and strip writes one blank. Setting i to j
                // - 1 lets the loop's own step land on the next character.
                size_t j = i;
                while (j < text.size() && is_apl_space(text[j])) ++j;
                if (j == text.size()) break;
                if (m == XML_WS_TRIM)
                    for (size_t k = i; k < j; ++k) out_.push_back(char(apl_to_unicode(text[k])));
                else
                    out_.push_back(' ');
                i = j - 1;
                continue;
            }
            put_escaped(c);
        }
        // Text without children stays on one line with both tags, as in "<a>text</a>".
        if (kind == XML_ELEMENT && has_content && !has_child && m != XML_WS_PRESERVE) {
            out_ += "</";
            put_name(name);
            out_ += ">";
            entry.kind = XML_TEXT_ROW;
        }
        // A line end inside preserved content would alter it, so none is added there, except after
        // top-level markup, which lies in no element.
        if (m != XML_WS_PRESERVE || (d == 0 && kind != XML_ELEMENT && kind != XML_TEXT_ROW)) out_.push_back(char(LF));
    }
    // Closes the elements left open by the last row. With no rows at all current is still -1 and
    // the text stays empty.
    close_down_to(current, 0);
    out = std::move(out_);
    return FormStatus{};
}

// Ignores case by lowering the APL text, so word must itself be given in lower case.
bool same_word(const std::vector<uint8_t>& apl, const char* word) {
    if (apl.size() != std::strlen(word)) return false;
    for (size_t i = 0; i < apl.size(); ++i)
        if (apl_to_unicode(apl_lower(apl[i])) != uint8_t(word[i])) return false;
    return true;
}

FormStatus invalid_left() { return FormStatus::fail(FORM_DOMAIN, "Invalid left argument"); }

// Sets one option, and changes nothing when the keyword or its value is not recognised.
FormStatus option_pair(const ArrayImage& k, const ArrayImage& v, XmlOptions& o) {
    std::vector<uint8_t> key, value;
    if (!text_item(k, MAX_OPTION_TEXT, key).ok() || !text_item(v, MAX_OPTION_TEXT, value).ok() || key.empty())
        return invalid_left();
    if (same_word(key, "whitespace")) {
        if (same_word(value, "strip")) o.whitespace = XML_WS_STRIP;
        else if (same_word(value, "trim") || same_word(value, "strip-enclosing")) o.whitespace = XML_WS_TRIM;
        else if (same_word(value, "preserve")) o.whitespace = XML_WS_PRESERVE;
        else return FormStatus::fail(FORM_DOMAIN, "Invalid setting for whitespace keyword");
    } else if (same_word(key, "markup")) {
        if (same_word(value, "preserve")) o.markup_preserve = true;
        else if (same_word(value, "strip")) o.markup_preserve = false;
        else return FormStatus::fail(FORM_DOMAIN, "Invalid setting for markup keyword");
    } else if (same_word(key, "unknown-entity")) {
        if (same_word(value, "preserve")) o.unknown_entity_replace = false;
        else if (same_word(value, "replace")) o.unknown_entity_replace = true;
        else return FormStatus::fail(FORM_DOMAIN, "Invalid setting for unknown-entity keyword");
    } else {
        return FormStatus::fail(FORM_DOMAIN, "Invalid keyword");
    }
    return FormStatus{};
}

}  // namespace

FormStatus xml_options_from_array(const ArrayImage& left, XmlOptions& o) {
    if (left.rank() != 1) return invalid_left();
    if (left.count() == 0) return FormStatus{};
    if (!left.is_nested()) return invalid_left();
    // Two items are ambiguous: a keyword and its value, or two pairs. A first item that is plain
    // text decides for the former, as in 'whitespace' 'trim'.
    if (left.count() == 2 && left.item(0).is_char() && left.item(0).rank() <= 1)
        return option_pair(left.item(0), left.item(1), o);
    for (uint64_t i = 0; i < left.count(); ++i) {
        ArrayImage pair = left.item(i);
        if (!pair.is_nested() || pair.rank() != 1) return invalid_left();
        if (pair.count() != 2) return FormStatus::fail(FORM_LENGTH, "Invalid left argument");
        // Pairs apply in order, so a repeated keyword takes its last value, and pairs before a
        // faulty one have already changed the options.
        FormStatus s = option_pair(pair.item(0), pair.item(1), o);
        if (!s.ok()) return s;
    }
    return FormStatus{};
}

FormStatus xml_array_to_text(const ArrayImage& array, const XmlOptions& options, const DisplayFormatter& format,
                             std::vector<uint8_t>& text) {
    std::string out;
    FormStatus s;
    try {
        Writer writer(array, options, format);
        s = writer.run(out);
    } catch (const std::bad_alloc&) {
        s = FormStatus::fail(FORM_FILE_IO, "Could not allocate memory for array");
    }
    if (!s.ok()) return s;
    text.resize(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        uint8_t c = uint8_t(out[i]);
        // Restoring the kept "&" after all escaping is done is what stops it from turning into
        // "&amp;". Code 27 followed by "copy;" comes out as "&copy;".
        text[i] = c == ESCAPE ? AnsiToApl('&') : c == LF ? uint8_t(APL_CARRIAGE_RETURN) : AnsiToApl(c);
    }
    return FormStatus{};
}

FormStatus xml_export_to_utf8(const ArrayImage& array, const DisplayFormatter& format, std::vector<uint8_t>& out) {
    std::vector<uint8_t> text;
    FormStatus s = xml_array_to_text(array, XmlOptions{}, format, text);
    if (!s.ok()) return s;
    std::string utf8 = apl_to_utf8(text.data(), text.size());
    size_t first = utf8.find_first_not_of(" \t\r\n");
    out.clear();
    // White space before the text's own declaration is allowed for in this test. An empty text
    // gets the declaration too.
    if (first == std::string::npos || utf8.compare(first, 5, "<?xml") != 0) {
        const char* declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
        out.assign(declaration, declaration + std::strlen(declaration));
    }
    for (char c : utf8) out.push_back(c == '\r' ? uint8_t(LF) : uint8_t(c));
    return FormStatus{};
}

}  // namespace textforms

// ---- Scrapbook documents ----

namespace textforms {

namespace {

// The next code point of UTF-8 text; a byte that starts no sequence
// stands for itself.
uint32_t next_code_point(const std::string& text, size_t& i) {
    auto byte = [&](size_t k) { return uint8_t(text[k]); };
    uint8_t b = byte(i);
    int more = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // A continuation byte standing alone, or a sequence cut off by the end of the text, is
    // returned as a single byte, so i moves forward in every case.
    if (b < 0x80 || more == 0 || i + more >= text.size()) {
        ++i;
        return b;
    }
    // The mask leaves the lead byte's data bits: 0x1F, 0x0F or 0x07 for one, two or three further
    // bytes. E2 8B 84 gives 2, then 0x8B, then 0x22C4.
    uint32_t c = b & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return b;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += more + 1;
    return c;
}

void escape_into(std::string& out, const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        uint32_t c = next_code_point(text, i);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Tabs and other control characters also become references, so a written line contains
            // no raw break.
            if (c >= 32 && c <= 126) out += char(c);
            else out += "&#" + std::to_string(c) + ";";
        }
    }
}

}  // namespace

std::string scrapbook_write(const std::vector<ScrapCutting>& cuttings) {
    std::string out = "<TextCuttings>\n";
    for (const ScrapCutting& cutting : cuttings) {
        out += "    <Cutting>\n        <Name>";
        // A name must fit on one line, so it is cut at its first line break.
        escape_into(out, cutting.name.substr(0, cutting.name.find_first_of("\r\n")));
        out += "</Name>\n";
        // Lines end at CR LF, a lone CR or a lone LF; a break at the very
        // end starts no further line.
        const std::string& t = cutting.text;
        size_t from = 0;
        // Runs at least once, so an empty cutting still gets one empty Line element. "a", CR LF,
        // "b", CR LF gives two.
        do {
            size_t end = t.find_first_of("\r\n", from);
            out += "        <Line>";
            escape_into(out, t.substr(from, end == std::string::npos ? std::string::npos : end - from));
            out += "</Line>\n";
            if (end == std::string::npos) break;
            from = end + (t[end] == '\r' && end + 1 < t.size() && t[end + 1] == '\n' ? 2 : 1);
        } while (from < t.size());
        out += "    </Cutting>\n";
    }
    out += "</TextCuttings>\n";
    return out;
}

}  // namespace textforms
