// HTML text (form code 4, a whole document) and the clipboard's HTML
// fragment (form code 8) of an array of rank 2 or less; there is no reader.
#pragma once

#include <cstdint>
#include <vector>

#include "common/textforms/text_forms.h"

namespace textforms {

FormStatus html_export(const ArrayImage& array, int form, const DisplayFormatter& format, std::vector<uint8_t>& out);

}  // namespace textforms
