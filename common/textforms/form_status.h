// How the text forms and the string search report failure: an interpreter
// error number (four times the index of its message) and, for most, a
// message of their own in plain 8-bit text, which the caller shows with the
// error.  The numbers are the interpreter's, so the engine raises them as
// they stand and the front end shows them as its error texts.
#pragma once

#include <cstdint>
#include <string>

namespace textforms {

enum FormError : uint32_t {
    FORM_OK = 0,
    FORM_WS_FULL = 4,
    FORM_DOMAIN = 12,
    FORM_RANK = 16,
    FORM_LENGTH = 20,
    FORM_NONCE = 24,
    FORM_FILE_IO = 68,
    FORM_DATA_DAMAGED = 80,
    FORM_SYSTEM_LIMIT = 104,
    FORM_INTERRUPT = 120,
};

struct FormStatus {
    uint32_t code = FORM_OK;
    std::string message;

    bool ok() const { return code == FORM_OK; }
    static FormStatus fail(uint32_t c, std::string m = std::string()) { return FormStatus{c, std::move(m)}; }
};

}  // namespace textforms
