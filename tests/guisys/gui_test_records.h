// Array records for the GUI classes' tests: texts in the interpreter's
// character code, integer vectors, and the words of a record; and the
// dialog runner kept while a test answers dialogs.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "frontend/core/array_values.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi_dialogs.h"

namespace kova_gui_test {

using Bytes = std::vector<uint8_t>;

// An ANSI text in the interpreter's character code.
inline std::string apl(std::string text) {
    for (char& c : text) c = char(AnsiToApl(uint8_t(c)));
    return text;
}

inline Bytes text(const std::string& ansi) { return kovawin::CharRecord(apl(ansi)); }

inline Bytes ints(std::vector<int32_t> values) {
    Bytes r(16 + 4 * values.size(), 0);
    uint32_t header[4] = {0, uint32_t(r.size()), kovawin::INT_VECTOR_WORD, uint32_t(values.size())};
    std::memcpy(r.data(), header, sizeof header);
    if (!values.empty()) std::memcpy(r.data() + 16, values.data(), 4 * values.size());
    return r;
}

// Makes `object` the last child of `parent` with the given event tie, as
// the GUI system's own creation links it.
inline void link_last_child(QwiObj* parent, QwiObj* object, int tie) {
    QwiObj** at = &parent->firstChild;
    while (*at) at = &(*at)->nextSibling;
    *at = object;
    object->tie = tie;
}

// Puts back, when it goes, the dialog runner that a test replaces.
struct KeptDialogRunner {
    kovawin::GuiDialogRunner kept = kovawin::RunGuiDialog;
    ~KeptDialogRunner() { kovawin::RunGuiDialog = kept; }
};

inline uint32_t word(const Bytes& r, size_t at) {
    uint32_t w = 0;
    std::memcpy(&w, r.data() + at, 4);
    return w;
}

}  // namespace kova_gui_test
