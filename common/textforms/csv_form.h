// Comma-separated and tab-separated text (form codes 1 and 2): the writer
// of an array of rank 2 or less, the reader of a file's bytes into a
// numeric or nested matrix, and the number reader that the SYLK reader
// shares.
#pragma once

#include <cstdint>
#include <vector>

#include "common/textforms/text_forms.h"

namespace textforms {

FormStatus csv_export(const ArrayImage& array, int form, const DisplayFormatter& format, std::vector<uint8_t>& out);
FormStatus csv_import(const uint8_t* bytes, uint64_t length, int form, std::vector<uint8_t>& image);

// Reads a number at `p` (before `end`): optional white space and sign,
// digits with at most one point (the first 18 significant digits count),
// an optional exponent.  `stop` receives the end of the number, or `p`
// when none was read.
double text_to_number(const uint8_t* p, const uint8_t* end, const uint8_t*& stop);

// One cell of a sheet read from text: a number (integral or not), text, or
// missing.
struct SheetCell {
    enum Kind : uint8_t { MISSING, INTEGER, FLOAT, TEXT } kind = MISSING;
    int64_t integer = 0;
    double number = 0;
    uint64_t text_start = 0;  // in the sheet's text buffer (APL codes)
    uint64_t text_length = 0;
};

// False when a sheet of that size, `cells` of which were read, would be
// mostly padding beyond any reasonable size: a few bytes of hostile input
// must not ask for gigabytes.
bool sheet_fits(uint64_t rows, uint64_t columns, uint64_t cells);

// A sheet of rows and columns being read; its cells, in row order, become
// an integer, float or nested matrix.
struct Sheet {
    uint64_t rows = 0;
    uint64_t columns = 0;
    std::vector<SheetCell> cells;  // rows × columns
    std::vector<uint8_t> text;
    void set_number(SheetCell& cell, double value);
    // The matrix: integer when every cell is an integer, float when every
    // cell is a number (or missing, when `missing_as_zero`), else nested
    // (missing cells as empty vectors).
    FormStatus image(std::vector<uint8_t>& out, bool missing_as_zero) const;
};

}  // namespace textforms
