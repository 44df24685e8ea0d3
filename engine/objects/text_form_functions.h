// ⎕EXPORT, ⎕IMPORT and ⎕XML: an array written to a file in one of the array text
// forms (chosen by the file's extension or an explicit type), and a file of
// such a form read back as an array; and the engine's side of the text
// forms: the session display of items for the writers.
//
//   array ⎕EXPORT 'name.csv'         array ⎕EXPORT 'name' 'csv'
//   ⎕IMPORT 'name.csv'               ⎕IMPORT 'name' 'csv'
#pragma once

#include <cstdint>

#include "common/textforms/text_forms.h"
#include "engine/runtime/workspace.h"

inline constexpr uint16_t CODE_QUAD_EXPORT = 3446;
inline constexpr uint16_t CODE_QUAD_IMPORT = 3447;

inline constexpr uint16_t CODE_QUAD_XML_MONADIC = 3490;
inline constexpr uint16_t CODE_QUAD_XML_DYADIC = 3491;

int quad_export_dyadic(Workspace* ws);
int quad_import_monadic(Workspace* ws);

// ⎕XML R and L ⎕XML R: XML text (a character vector) into the XML array
// form, any other array (in that form) into XML text; L holds keyword and
// value pairs (whitespace, markup, unknown-entity).
int quad_xml_monadic(Workspace* ws);
int quad_xml_dyadic(Workspace* ws);

// The session display of items, for the writers of the text forms: items
// of arrays in the workspace only (others are refused with the forms'
// message).
textforms::DisplayFormatter workspace_display_formatter(Workspace* ws);

// The text form of an array block in host memory for the front end
// (request 1055): 0, or an error code with its message (host text).  What
// the form shows as the session shows it (the plain texts, items of the
// other forms) is shown from a temporary copy in the workspace, which is
// dropped again.  The size a reply may carry is the server's to check.
int array_text_form(const uint8_t* block, int form, std::string& message, std::vector<uint8_t>& text, Workspace* ws);

// The text form of the array block `b`, raising any failure with its
// message.
std::vector<uint8_t> text_form_of_block(uint64_t b, int form, Workspace* ws);
