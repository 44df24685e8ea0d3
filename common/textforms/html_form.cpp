// The HTML writers.
#include "common/textforms/html_form.h"

#include <cstdio>
#include <cstring>

#include "common/apl_chars.h"
#include "common/char_tables.h"

namespace textforms {

namespace {

// Builds the HTML in one local string, a head, the array's body and a tail, and hands it to the
// caller only once all of it succeeded. Character arrays become one paragraph with line breaks;
// numeric and nested arrays become a table with a cell per element. Characters of the array go
// through put, which escapes them and keeps the output plain ASCII, so string positions are also
// byte offsets. The clipboard form needs those offsets in its header, which are written over zeros
// at the end, when the sizes are known.
constexpr const char* DOCUMENT_HEAD =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">\n<HTML>\n<HEAD>\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n"
    "<TITLE>Exported data</TITLE>\n<META NAME=\"GENERATOR\" CONTENT=\"KOVA\">\n</HEAD>\n<BODY>\n";
constexpr const char* DOCUMENT_TAIL = "</BODY>\n</HTML>\n";
constexpr const char* CLIPBOARD_HEAD =
    "Version:0.9\nStartHTML:00000000\nEndHTML:00000000\nStartFragment:00000000\nEndFragment:00000000\n"
    "<html><body>\n<!--StartFragment -->\n";
constexpr const char* FRAGMENT_END = "<!--EndFragment-->\n";
constexpr const char* CLIPBOARD_TAIL = "</body>\n</html>";

// The carriage return is tested before the control codes, since the branch for codes under 32
// drops them silently. Codes above 127 become decimal references, so 8364 gives &#8364; whatever
// character set the reader assumes.
void put(std::string& out, uint8_t c) {
    if (c == APL_HIGH_MINUS) c = APL_MINUS;
    uint16_t u = apl_to_unicode(c);
    if (c == APL_CARRIAGE_RETURN) out += "<BR>";
    else if (u == '<') out += "&lt;";
    else if (u == '>') out += "&gt;";
    else if (u == '&') out += "&amp;";
    else if (u < 32) return;
    else if (u <= 127) out.push_back(char(u));
    else out += "&#" + std::to_string(u) + ";";
}

// The exported text is in the host's 8-bit code while put expects APL codes, so each character is
// translated first.
void put_number(std::string& out, const ArrayImage& a, uint64_t i) {
    for (char c : element_export_text(a, i)) put(out, AnsiToApl(uint8_t(c)));
}

// A failure of the formatter is passed up before any of this item is written.
FormStatus put_display(std::string& out, const ArrayImage& item, const DisplayFormatter& format) {
    DisplayMatrix m;
    FormStatus s = display_item(item, format, m);
    if (!s.ok()) return s;
    for (uint64_t r = 0; r < m.rows; ++r) {
        if (r) out += "<BR>\n";
        for (uint64_t c = 0; c < m.width; ++c) put(out, m.chars[r * m.width + c]);
    }
    return FormStatus{};
}

FormStatus body(const ArrayImage& a, const DisplayFormatter& format, std::string& out) {
    uint64_t rows = a.rows(), columns = a.columns();
    if (a.is_char()) {
        out += "<P>";
        for (uint64_t r = 0; r < rows; ++r) {
            if (r) out += "<BR>\n";
            for (uint64_t c = 0; c < columns; ++c) put(out, a.data()[r * columns + c]);
        }
        out += "</P>\n";
        return FormStatus{};
    }
    out += "<TABLE>\n";
    for (uint64_t r = 0; r < rows; ++r) {
        out += a.is_numeric() ? "<TR align=\"right\">\n" : "<TR>\n";
        for (uint64_t c = 0; c < columns; ++c) {
            uint64_t i = r * columns + c;
            if (a.is_numeric()) {
                out += "<TD>";
                put_number(out, a, i);
            } else {
                // A nested cell takes one of three paths: a lone number is right-aligned, a
                // character scalar or vector is written in place, and anything else is laid out as
                // the interpreter would display it.
                ArrayImage item = a.item(i);
                bool number = item.is_numeric() && item.rank() == 0;
                out += number ? "<TD align=\"right\">" : "<TD>";
                if (number) {
                    put_number(out, item, 0);
                } else if (item.is_char() && item.rank() <= 1) {
                    for (uint64_t k = 0; k < item.count(); ++k) put(out, item.data()[k]);
                } else {
                    FormStatus s = put_display(out, item, format);
                    if (!s.ok()) return s;
                }
            }
            out += "</TD>\n";
        }
        out += "</TR>\n";
    }
    out += "</TABLE>\n";
    return FormStatus{};
}

// Overwrites the eight zeros after the first occurrence of the field, which lies in the header
// ahead of any data. A value of up to eight digits keeps the text's length, so offsets taken
// earlier stay right: the html tag at 92 is written as 00000092.
void fill_field(std::string& out, const char* field, size_t value) {
    size_t at = out.find(field);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08zu", value);
    out.replace(at + std::strlen(field), 8, digits);
}

}  // namespace

FormStatus html_export(const ArrayImage& a, int form, const DisplayFormatter& format, std::vector<uint8_t>& out) {
    if (a.rank() > 2)
        return FormStatus::fail(FORM_RANK, "HTML format cannot represent arrays of more than 2 dimensions");
    if (!a.is_numeric() && !a.is_char() && !a.is_nested())
        return FormStatus::fail(FORM_DOMAIN, "HTML format cannot represent arrays of this type");
    bool clipboard = form == FORM_CLIPBOARD_HTML;
    std::string text = clipboard ? CLIPBOARD_HEAD : DOCUMENT_HEAD;
    FormStatus s = body(a, format, text);
    if (!s.ok()) return s;
    if (clipboard) {
        // Taken before the end marker is added, so the fragment ends where that marker begins.
        size_t end_fragment = text.size();
        text += FRAGMENT_END;
        text += CLIPBOARD_TAIL;
        fill_field(text, "StartHTML:", text.find("<html>"));
        fill_field(text, "EndHTML:", text.size());
        fill_field(text, "StartFragment:", text.find("<!--StartFragment -->"));
        fill_field(text, "EndFragment:", end_fragment);
    } else {
        text += DOCUMENT_TAIL;
    }
    out.assign(text.begin(), text.end());
    return FormStatus{};
}

}  // namespace textforms
