// Form codes, dispatch, number text and the plain-text forms.
#include "common/textforms/text_forms.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/apl_chars.h"
#include "common/char_tables.h"
#include "common/textforms/csv_form.h"
#include "common/textforms/html_form.h"
#include "common/textforms/sylk_form.h"
#include "common/textforms/xml_form.h"

namespace textforms {

namespace {

// Sends an array to the writer of the requested form, or a file's bytes to its reader, and holds
// the plain-text forms and the number text itself. text_form_from_array and import_text_form are
// the outer calls: they dispatch by form code and turn a failed allocation into a status. Plain
// text goes out through put_text_char, one character at a time in the form's encoding, and comes
// in through decode_marked_text. Line ends become CR LF on the way out and a single carriage
// return on the way in.
constexpr size_t MAX_TYPE_LENGTH = 8;

struct TypeName {
    const char* name;
    TextFormCode form;
};
constexpr TypeName FILE_TYPES[] = {
    {"slk", FORM_SYLK},       {"csv", FORM_CSV},         {"tsv", FORM_TSV},         {"xml", FORM_XML},
    {"htm", FORM_HTML},       {"html", FORM_HTML},       {"txt", FORM_TEXT_8BIT},   {"utf16", FORM_TEXT_UTF16},
    {"utf-16", FORM_TEXT_UTF16}, {"utf8", FORM_TEXT_UTF8}, {"utf-8", FORM_TEXT_UTF8},
};

// Integers are written whole while a double holds them exactly.
constexpr double EXACT_INTEGER_LIMIT = 9007199254740992.0;

void put_utf8(std::vector<uint8_t>& out, uint32_t u) {
    if (u < 0x80) {
        out.push_back(uint8_t(u));
    } else if (u < 0x800) {
        out.push_back(uint8_t(0xC0 | (u >> 6)));
        out.push_back(uint8_t(0x80 | (u & 0x3F)));
    } else {
        // Three bytes are the longest case, enough up to 0xFFFF. Example: 0x20AC gives E2 82 AC.
        out.push_back(uint8_t(0xE0 | (u >> 12)));
        out.push_back(uint8_t(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(uint8_t(0x80 | (u & 0x3F)));
    }
}

void put_text_char(std::vector<uint8_t>& out, uint8_t c, int form) {
    // Text files get an ordinary minus, so a high minus cannot be told from a minus when the text
    // is read back.
    if (c == APL_HIGH_MINUS) c = APL_MINUS;
    switch (form) {
        case FORM_TEXT_8BIT: out.push_back(AplToAnsi(c)); break;
        case FORM_TEXT_UTF8: put_utf8(out, apl_to_unicode(c)); break;
        default: {
            // UTF-16 goes out low byte first, in agreement with the FF FE mark that text_export
            // writes.
            uint16_t u = apl_to_unicode(c);
            out.push_back(uint8_t(u & 0xFF));
            out.push_back(uint8_t(u >> 8));
        }
    }
}

// Folds each CR LF pair into one carriage return.
void fold_crlf_to_cr(std::vector<uint8_t>& chars) {
    // Works in place, as `to` never gets ahead of `i`. The four characters a, CR, LF, b become a,
    // CR, b; a CR or LF on its own is kept.
    size_t to = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        chars[to++] = chars[i];
        if (chars[i] == APL_CARRIAGE_RETURN && i + 1 < chars.size() && chars[i + 1] == APL_LINE_FEED) ++i;
    }
    chars.resize(to);
}

}  // namespace

uint8_t host_high_minus() { return AplToAnsi(APL_HIGH_MINUS); }

TextFormCode classify_text_form_extension(const std::string& name, const std::string& type) {
    std::string t = type;
    if (t.empty()) {
        size_t dot = name.rfind(char(APL_POINT));
        if (dot == std::string::npos) return FORM_UNKNOWN;
        t = name.substr(dot + 1);
    }
    // A name that ends in a point leaves an empty type, which is unknown.
    if (t.empty() || t.size() > MAX_TYPE_LENGTH) return FORM_UNKNOWN;
    for (char& c : t) {
        // The type arrives in APL codes, so it is brought to 7-bit lower case before it is
        // compared with the table.
        uint8_t h = AplToAnsi(uint8_t(c)) & 0x7F;
        c = char(h >= 'A' && h <= 'Z' ? h + 32 : h);
    }
    for (const TypeName& row : FILE_TYPES)
        if (t == row.name) return row.form;
    return FORM_UNKNOWN;
}

std::string number_to_export_text(double x) {
    char buffer[64];
    double magnitude = std::fabs(x);
    // Whole numbers are tested first, so 1e15 is written in full although it lies above the 1e9
    // limit of the fixed form.
    if (std::nearbyint(x) == x && magnitude < EXACT_INTEGER_LIMIT) {
        std::snprintf(buffer, sizeof buffer, "%.0f", x);
    } else if (x == 0 || (magnitude >= 1e-6 && magnitude <= 1e9)) {
        std::snprintf(buffer, sizeof buffer, "%.10f", x);
        char* end = buffer + std::strlen(buffer);
        while (end[-1] == '0') --end;
        // A value can round to a whole number at ten decimals: 2.00000000001 prints as
        // "2.0000000000" and is cut to "2". The point also stops the zero trimming before it
        // reaches the integer digits.
        if (end[-1] == '.') --end;
        *end = 0;
    } else {
        std::snprintf(buffer, sizeof buffer, "%.10E", x);
        char* e = std::strchr(buffer, 'E');
        // Mantissa and exponent are copied out because the buffer is overwritten below. Example:
        // 1.5e-7 prints as "1.5000000000E-07" and ends as "1.5E-7", before the signs are replaced.
        std::string mantissa(buffer, e);
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
        std::string exponent(e + 1);
        bool negative = exponent[0] == '-';
        size_t digits = exponent.find_first_not_of("+-0");
        std::snprintf(buffer, sizeof buffer, "%sE%s%s", mantissa.c_str(), negative ? "-" : "",
                      digits == std::string::npos ? "0" : exponent.c_str() + digits);
    }
    // Both the sign of the number and that of the exponent are replaced.
    std::string text(buffer);
    for (char& c : text)
        if (c == '-') c = char(host_high_minus());
    return text;
}

std::string element_export_text(const ArrayImage& a, uint64_t i) {
    // Integer arrays bypass the double, so values beyond 2 to the power 53 keep their last digits.
    if (a.type() != IMAGE_INT) return number_to_export_text(a.number(i));
    int64_t v;
    a.integer(i, v);
    std::string text = std::to_string(v);
    if (text[0] == '-') text[0] = char(host_high_minus());
    return text;
}

FormStatus display_item(const ArrayImage& item, const DisplayFormatter& format, DisplayMatrix& out) {
    if (!format)
        return FormStatus::fail(FORM_FILE_IO, "Could not create text form of array - valid only for local APL task");
    FormStatus s = format(item, out);
    // A full workspace is reported as a file error with its own message; other statuses pass
    // through unchanged.
    if (s.code == FORM_WS_FULL) return FormStatus::fail(FORM_FILE_IO, "Not enough free workspace to format sub-elements");
    return s;
}

FormStatus text_export(const ArrayImage& array, int form, const DisplayFormatter& format, std::vector<uint8_t>& out) {
    out.clear();
    if (form == FORM_TEXT_UTF16) {
        out.push_back(0xFF);
        out.push_back(0xFE);
    }
    auto line_end = [&] {
        put_text_char(out, APL_CARRIAGE_RETURN, form);
        put_text_char(out, APL_LINE_FEED, form);
    };
    // A character vector is written as it stands, with no line end added after it. Other arrays,
    // character scalars included, go through the formatter, and each displayed row gets a line
    // end.
    if (array.is_char() && array.rank() == 1) {
        const uint8_t* p = array.data();
        uint64_t n = array.count();
        for (uint64_t i = 0; i < n; ++i) {
            put_text_char(out, p[i], form);
            // A CR without a following LF gets one, and an existing pair is not doubled.
            if (p[i] == APL_CARRIAGE_RETURN && (i + 1 == n || p[i + 1] != APL_LINE_FEED))
                put_text_char(out, APL_LINE_FEED, form);
        }
        return FormStatus{};
    }
    DisplayMatrix m;
    if (!format)
        return FormStatus::fail(FORM_FILE_IO, "Could not create text form of array - valid only for local APL task");
    // The formatter is called directly here, so its WS FULL reaches the caller as it is, unlike in
    // display_item.
    FormStatus s = format(array, m);
    if (!s.ok()) return s;
    for (uint64_t r = 0; r < m.rows; ++r) {
        for (uint64_t c = 0; c < m.width; ++c) put_text_char(out, m.chars[r * m.width + c], form);
        line_end();
    }
    return FormStatus{};
}

std::vector<uint8_t> decode_marked_text(const uint8_t* bytes, uint64_t length, TextEncoding fallback) {
    std::vector<uint8_t> chars;
    if (length >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        bool little = bytes[0] == 0xFF;
        chars.reserve(length / 2);
        // Starts after the mark and ignores an odd last byte. A zero unit ends the text.
        for (uint64_t i = 2; i + 1 < length; i += 2) {
            uint16_t u = little ? uint16_t(bytes[i] | bytes[i + 1] << 8) : uint16_t(bytes[i] << 8 | bytes[i + 1]);
            if (u == 0) break;
            chars.push_back(unicode_to_apl(u));
        }
        return chars;
    }
    // A mark outranks `fallback`, so marked UTF-8 is decoded as such even when 8-bit text was
    // asked for.
    bool marked = length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    if (marked || fallback == ENCODING_UTF8) {
        uint64_t skip = marked ? 3 : 0;
        return utf8_to_apl(std::string_view(reinterpret_cast<const char*>(bytes) + skip, length - skip));
    }
    chars.reserve(length);
    for (uint64_t i = 0; i < length && bytes[i] != 0; ++i) chars.push_back(AnsiToApl(bytes[i]));
    return chars;
}

FormStatus text_import(const uint8_t* bytes, uint64_t length, int form, std::vector<uint8_t>& image) {
    std::vector<uint8_t> chars;
    if (form == FORM_TEXT_UTF16 && !(length >= 2 && (bytes[0] == 0xFE || bytes[0] == 0xFF))) {
        // UTF-16 without a mark is little-endian.
        std::vector<uint8_t> marked{0xFF, 0xFE};
        // The mark is put before a copy of the bytes so that decode_marked_text takes its UTF-16
        // branch.
        marked.insert(marked.end(), bytes, bytes + length);
        chars = decode_marked_text(marked.data(), marked.size(), ENCODING_8BIT);
    } else {
        chars = decode_marked_text(bytes, length, form == FORM_TEXT_UTF8 ? ENCODING_UTF8 : ENCODING_8BIT);
    }
    // Undoes the LF that text_export adds after a CR; text that held CR LF before export comes
    // back with the CR alone.
    fold_crlf_to_cr(chars);
    ImageBuilder b;
    b.character_vector(chars.data(), chars.size());
    image = std::move(b.bytes());
    return FormStatus{};
}

namespace {

FormStatus writer_of_form(const ArrayImage& array, int form, const DisplayFormatter& format,
                          std::vector<uint8_t>& out) {
    switch (form) {
        case FORM_SYLK: return slk_export(array, format, out);
        case FORM_CSV:
        case FORM_TSV: return csv_export(array, form, format, out);
        case FORM_HTML:
        case FORM_CLIPBOARD_HTML: return html_export(array, form, format, out);
        case FORM_XML: return xml_export_to_utf8(array, format, out);
        case FORM_TEXT_8BIT:
        case FORM_TEXT_UTF16:
        case FORM_TEXT_UTF8: return text_export(array, form, format, out);
        // FORM_UNKNOWN ends here, as does any other code without a writer.
        default: return FormStatus::fail(FORM_NONCE);
    }
}

FormStatus reader_of_form(const uint8_t* bytes, uint64_t length, int form, std::vector<uint8_t>& image) {
    switch (form) {
        case FORM_SYLK: return slk_import(bytes, length, image);
        case FORM_CSV:
        case FORM_TSV: return csv_import(bytes, length, form, image);
        case FORM_XML: return xml_import(bytes, length, image);
        case FORM_TEXT_8BIT:
        case FORM_TEXT_UTF16:
        case FORM_TEXT_UTF8: return text_import(bytes, length, form, image);
        // The HTML forms can be written but not read, so an "htm" file ends here.
        default: return FormStatus::fail(FORM_NONCE, "Conversion not implemented");
    }
}

}  // namespace

FormStatus text_form_from_array(const ArrayImage& array, int form, const DisplayFormatter& format,
                                std::vector<uint8_t>& out) {
    try {
        return writer_of_form(array, form, format, out);
    } catch (const std::bad_alloc&) {
        // Assigning a new vector gives back the memory held by a partly built result, which
        // clear() would keep.
        out = std::vector<uint8_t>();
        return FormStatus::fail(FORM_FILE_IO, "Could not allocate memory for text form of array");
    }
}

FormStatus import_text_form(const uint8_t* bytes, uint64_t length, int form, std::vector<uint8_t>& image) {
    try {
        // Result sizes follow from the file's contents, so an allocation can fail in any reader;
        // other exceptions are not caught.
        return reader_of_form(bytes, length, form, image);
    } catch (const std::bad_alloc&) {
        image = std::vector<uint8_t>();
        return FormStatus::fail(FORM_FILE_IO, "Could not allocate memory for array");
    }
}

}  // namespace textforms
