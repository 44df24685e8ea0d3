// Workspace formats.
#include "engine/workspace/conversion.h"

#include "engine/workspace/workspace_files.h"

namespace {

constexpr const char* BIG_ENDIAN_REFUSED = "CONVERSION FROM BIG-ENDIAN WORKSPACE FORMAT NOT IMPLEMENTED";
constexpr const char* NOT_SUPPORTED = "WORKSPACE FORMAT NOT SUPPORTED IN THIS VERSION OF KOVA";

}  // namespace

ConversionResult convert_workspace_format(Workspace* image, uint64_t length, uint64_t memory) {
    ConversionResult r;
    r.length = length;
    (void)memory;
    if (length < IMAGE_PROBE_BYTES) {
        r.message = "the file is too short";
        return r;
    }
    uint8_t letter = ws_load<uint8_t>(image, IMAGE_LETTERS_POS);
    uint16_t mark = ws_load<uint16_t>(image, IMAGE_MARK_POS);
    if (letter == LETTERS_64_PLAIN || letter == LETTERS_64_OBJECTS) {
        if (mark != IMAGE_BYTE_ORDER_MARK) {
            r.refused = true;
            r.message = BIG_ENDIAN_REFUSED;
        }
        return r;
    }
    r.refused = true;
    r.message = NOT_SUPPORTED;
    return r;
}
