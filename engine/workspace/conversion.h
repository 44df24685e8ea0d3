// Acceptance and conversion of a workspace image by its format letters and
// byte-order mark: 64-bit images of this byte order are taken as they are,
// 64-bit images of the other byte order are refused, 32-bit images are
// converted to the 64-bit layout.
#pragma once

#include <cstdint>

#include "engine/runtime/workspace.h"

struct ConversionResult {
    bool refused = false;          // a format refused by its own message (not a damaged image)
    const char* message = nullptr; // the refusal, or why the image is damaged
    uint64_t length = 0;           // the image's length after the conversion
    bool laid_out = false;         // a converted image: already a laid-out workspace
};

// Converts the image of `length` bytes at the base of `image` (memory of
// `memory` bytes) in place.  A 32-bit image becomes a laid-out workspace
// (`laid_out`); a 64-bit image of this byte order is left as it is, still
// to be checked and settled.
ConversionResult convert_workspace_format(Workspace* image, uint64_t length, uint64_t memory);
