// The symbolic-link spreadsheet text (form code 0): the writer of an array
// of rank 2 or less as SYLK records, the reader of SYLK records into a
// numeric or nested matrix.  Characters outside plain ASCII travel as the
// escape sequences of SlkCharTable.
#pragma once

#include <cstdint>
#include <vector>

#include "common/textforms/text_forms.h"

namespace textforms {

FormStatus slk_export(const ArrayImage& array, const DisplayFormatter& format, std::vector<uint8_t>& out);
FormStatus slk_import(const uint8_t* bytes, uint64_t length, std::vector<uint8_t>& image);

}  // namespace textforms
