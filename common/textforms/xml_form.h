// XML: the reader of XML text into the XML array form and the writer of
// that form back into text, for ⎕XML, the ".xml" text form of ⎕EXPORT and
// ⎕IMPORT, and the front end's text-form requests.
//
// The array form is an N-by-5 nested matrix, one row per node in document
// order: depth, name (the tag, empty for text, the markup's text for a
// comment, declaration or processing instruction), content, an M-by-2
// matrix of attribute names and values, and the node's type bits
// (XML_ELEMENT ...).
//
// Invariants:
// - The reader works on 8-bit text whose line ends it first turns into
//   single carriage returns; every parse error is a DOMAIN ERROR whose
//   message gives the offset, line, column and an excerpt of the text.
// - Nesting deeper than XML_MAX_DEPTH is refused by the reader and the
//   writer alike, so input never decides how deep the machine stack grows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/textforms/text_forms.h"

namespace textforms {

enum XmlType : int {
    XML_ELEMENT = 1,
    XML_HAS_CHILD = 2,
    XML_TEXT = 4,
    XML_DECLARATION = 8,
    XML_COMMENT = 16,
    XML_INSTRUCTION = 32,
    XML_TEXT_ROW = 64,  // the writer's kind of a text row
};

enum XmlWhitespace : int { XML_WS_STRIP = 0, XML_WS_TRIM = 1, XML_WS_PRESERVE = 2 };

inline constexpr int XML_MAX_DEPTH = 500;

struct XmlOptions {
    int whitespace = XML_WS_STRIP;
    bool markup_preserve = false;
    bool unknown_entity_replace = true;
};

// Reads ⎕XML's left argument: keyword/value pairs (APL text).
FormStatus xml_options_from_array(const ArrayImage& left, XmlOptions& options);

// Parses 8-bit text (line ends are normalised in place) into the array form.
FormStatus xml_parse_text(std::string& text, const XmlOptions& options, std::vector<uint8_t>& image);

// The ".xml" text form read: UTF-16 either way round or UTF-8, parsed with
// the default options.
FormStatus xml_import(const uint8_t* bytes, uint64_t length, std::vector<uint8_t>& image);

// The array form written as XML text in APL characters (entities escaped,
// carriage returns as line ends).
FormStatus xml_array_to_text(const ArrayImage& array, const XmlOptions& options, const DisplayFormatter& format,
                             std::vector<uint8_t>& text);

// The ".xml" text form written: UTF-8 with an XML declaration unless the
// text begins with one, line feeds as line ends.
FormStatus xml_export_to_utf8(const ArrayImage& array, const DisplayFormatter& format, std::vector<uint8_t>& out);

// Scrapbook documents: the idiom library and the text cuttings file, line
// oriented, one element per line, no attributes.  Texts are UTF-8; a file
// holds pure ASCII, every other character as a decimal character
// reference to its code point.
struct ScrapIdiom {
    std::string id, description, arguments, expression, apl2, example;
};
struct ScrapCutting {
    std::string name;
    std::string text;  // lines separated by CR LF
};
enum ScrapKind : int { SCRAP_SECTION, SCRAP_IDIOM, SCRAP_CUTTING, SCRAP_PROBLEM };
// One entry of a document, in document order: a section (`text` its
// name), an idiom or a cutting (of the section before it, if any), or the
// text of a faulty idiom's problem remark.
struct ScrapEntry {
    ScrapKind kind = SCRAP_SECTION;
    std::string text;
    ScrapIdiom idiom;
    ScrapCutting cutting;
};

// Reads a document: idioms only when `idioms`, cuttings only otherwise;
// sections in either.
std::vector<ScrapEntry> scrapbook_read(const std::string& document, bool idioms);
// The cuttings file's text.
std::string scrapbook_write(const std::vector<ScrapCutting>& cuttings);

}  // namespace textforms
