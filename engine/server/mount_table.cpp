// ⎕MOUNT.  The argument is copied out of the workspace into a staging table
// before the result is allocated, since the allocation may move it.
#include "engine/server/mount_table.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/executor.h"
#include "engine/core/number_text.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "engine/server/host_services.h"
#include "engine/server/remote_files.h"

namespace {

// Serves ⎕MOUNT by splitting on the argument's type: characters go in as folder rows, anything
// else as 64-bit integers laid over the same bytes. Both paths check the shape, stage the data,
// allocate the result and then make one copy_mount_table call, which takes the staged bytes and
// fills the result. The result stays marked as building until that is done.
constexpr uint64_t TABLE_WORDS = MOUNT_TABLE_BYTES / sizeof(int64_t);
// alloc_array takes the rank as four per axis, so a matrix is 8 and a vector 4.
constexpr unsigned MATRIX_RANK_FIELD = 8;
constexpr unsigned VECTOR_RANK_FIELD = 4;

void finish_result(Workspace* ws) { top_item(ws).subtag &= uint8_t(~SUBTAG_BUILDING); }

void mount_folders(uint64_t b, Workspace* ws) {
    unsigned rank = array_rank(ws, b);
    if (rank > 2) rank_error(ws);
    const uint64_t* shape = array_shape(ws, b);
    uint64_t rows = rank == 2 ? shape[0] : 1;
    uint64_t columns = rank == 0 ? 1 : shape[rank - 1];
    if (rows > MOUNT_ROW_COUNT || columns > MOUNT_ROW_BYTES) length_error(ws);
    // An empty vector would otherwise count as one row and put a blank folder over the first one;
    // with 0 rows no bytes are replaced.
    if (columns == 0) rows = 0;

    std::array<uint8_t, MOUNT_TABLE_BYTES> staged;
    staged.fill(APL_BLANK);
    const uint8_t* data = array_data(ws, b);
    for (uint64_t r = 0; r < rows; ++r) std::memcpy(&staged[r * MOUNT_ROW_BYTES], data + r * columns, columns);

    uint64_t* result = alloc_array(MOUNT_TABLE_BYTES, MATRIX_RANK_FIELD, TYPE_CHAR, 0, ws);
    result[0] = MOUNT_ROW_COUNT;
    result[1] = MOUNT_ROW_BYTES;
    // Only the given rows count as new: 2 rows pass 520 bytes, and blanks staged after them are
    // not applied.
    copy_mount_table(rows * MOUNT_ROW_BYTES, staged.data(), reinterpret_cast<uint8_t*>(result + 2));
}

void mount_numbers(uint64_t b, Workspace* ws) {
    if (array_rank(ws, b) > 1) rank_error(ws);
    uint64_t n = array_element_count(ws, b);
    if (n > MOUNT_NUMBER_LIMIT) length_error(ws);

    std::array<int64_t, TABLE_WORDS> staged{};
    uint64_t kept = std::min<uint64_t>(n, TABLE_WORDS);
    // The loop reads past the kept numbers too: with 400 numbers the last 75 are dropped, but an
    // error in reading one still comes before the table changes.
    for (uint64_t i = 0; i < n; ++i) {
        int64_t v = cursor_next_integer(RIGHT_CURSOR_POS, ws);
        if (i < kept) staged[i] = v;
    }

    uint64_t* result = alloc_array(int64_t(MOUNT_NUMBER_LIMIT), VECTOR_RANK_FIELD, TYPE_INT, 0, ws);
    result[0] = MOUNT_NUMBER_LIMIT;
    uint64_t* words = result + 1;
    copy_mount_table(kept * sizeof(int64_t), reinterpret_cast<const uint8_t*>(staged.data()),
                     reinterpret_cast<uint8_t*>(words));
    // The table fills only the first 325 of the 650 result words, so the rest are set here.
    std::fill(words + TABLE_WORDS, words + MOUNT_NUMBER_LIMIT, 0);
}

}  // namespace

int sysfn_mount(Workspace* ws) {
    uint64_t b = cursor_array(ws, RIGHT_CURSOR_POS);
    if (array_type(ws, b) == TYPE_CHAR) mount_folders(b, ws);
    else mount_numbers(b, ws);
    finish_result(ws);
    return STATE_FUNCTION_RESULT;
}
