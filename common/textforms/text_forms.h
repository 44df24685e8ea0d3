// The array text forms behind ⎕EXPORT, ⎕IMPORT and the front end's
// clipboard formats: the form codes and file types, the dispatch to each
// form's writer and reader, the plain-text forms (8-bit, UTF-16, UTF-8) and
// the number text every writer uses.
//
// Writers take an array image and give a byte string; readers take the
// bytes of a file and give an array image.  A writer that meets an item it
// can only show as the session shows it asks the host's formatter, which
// only the engine has; without one the form fails with its message.
//
// Invariants:
// - Nothing here touches a workspace; failures come back as a FormStatus.
// - Every reader checks its input as untrusted: damaged text gives an error
//   with a message, never a read outside the bytes given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/textforms/array_image.h"
#include "common/textforms/form_status.h"

namespace textforms {

enum TextFormCode : int {
    FORM_UNKNOWN = -1,
    FORM_SYLK = 0,
    FORM_CSV = 1,
    FORM_TSV = 2,
    FORM_XML = 3,
    FORM_HTML = 4,
    FORM_TEXT_8BIT = 5,
    FORM_TEXT_UTF16 = 6,
    FORM_TEXT_UTF8 = 7,
    FORM_CLIPBOARD_HTML = 8,
};

// A character matrix of APL codes, as the session would show an array.
struct DisplayMatrix {
    uint64_t rows = 0;
    uint64_t width = 0;
    std::vector<uint8_t> chars;
};

// The host's formatter: the session display of an item, or a status (WS
// FULL when the display does not fit).  Empty when there is no workspace.
using DisplayFormatter = std::function<FormStatus(const ArrayImage&, DisplayMatrix&)>;

// The form a file type names: the explicit type when not empty, else the
// characters after the last "." of the name; both in APL codes.
TextFormCode classify_text_form_extension(const std::string& name, const std::string& type);

// The text form of an array.
FormStatus text_form_from_array(const ArrayImage& array, int form, const DisplayFormatter& format,
                                std::vector<uint8_t>& out);

// The array of a text form's bytes (an image with a block header).
FormStatus import_text_form(const uint8_t* bytes, uint64_t length, int form, std::vector<uint8_t>& image);

// A number as the text forms write it (8-bit text): fixed form with up to
// ten decimals between 1e-6 and 1e9 in magnitude (and for 0), else the
// exponent form, trailing zeros dropped; minus signs as the 8-bit code of
// the high minus.
std::string number_to_export_text(double x);

// Element i of a numeric array as number_to_export_text writes it
// (integers of an integer array in full).
std::string element_export_text(const ArrayImage& array, uint64_t i);

// The session display of an item for a form that needs it: the formatter's
// matrix, or the form's message when there is no workspace or it runs out.
FormStatus display_item(const ArrayImage& item, const DisplayFormatter& format, DisplayMatrix& out);

// The 8-bit code the high minus has in host text.
uint8_t host_high_minus();

// Plain text.
FormStatus text_export(const ArrayImage& array, int form, const DisplayFormatter& format, std::vector<uint8_t>& out);
FormStatus text_import(const uint8_t* bytes, uint64_t length, int form, std::vector<uint8_t>& image);

// The characters of text in any of the three encodings a byte-order mark
// announces (UTF-16 either way round, UTF-8), or `fallback` without one:
// 8-bit text goes through the host table.
enum TextEncoding { ENCODING_8BIT, ENCODING_UTF8 };
std::vector<uint8_t> decode_marked_text(const uint8_t* bytes, uint64_t length, TextEncoding fallback);

}  // namespace textforms
