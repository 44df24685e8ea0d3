// The plug-in contract's record layouts: the offsets that plug-ins built
// elsewhere rely on.
#include "common/plugin_abi.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "engine/runtime/heap.h"

static_assert(sizeof(wsobj) == WSOBJ_HEADER_BYTES);
static_assert(offsetof(wsobj, length) == WSOBJ_LENGTH);
static_assert(offsetof(wsobj, type) == WSOBJ_TYPE);
static_assert(offsetof(wsobj, rank4) == WSOBJ_RANK4);
static_assert(sizeof(wsobj32) == 12);
static_assert(offsetof(wsobj32, type) == 8);
// The engine's array block is the record: its size word and type byte.
static_assert(BLOCK_SIZE == WSOBJ_LENGTH);
static_assert(sizeof(_ExportedProcs) == 112);
static_assert(offsetof(_ExportedProcs, host_to_apl_char) == 8);
static_assert(offsetof(_ExportedProcs, apl_to_host_table) == 80);
static_assert(offsetof(_ExportedProcs, apl_char_to_unicode) == 104);

TEST(PluginAbi, TypeWordsAndEntryNameTables) {
    EXPECT_EQ(WSOBJ_TYPE_WORD(WSOBJ_CHAR, 1), uint32_t(WSOBJ_CHAR_VECTOR));
    EXPECT_EQ(WSOBJ_TYPE_WORD(WSOBJ_INTEGER, 2), uint32_t(WSOBJ_INTEGER_MATRIX));
    const char* bridge[] = {KOVA_BRIDGE_ENTRY_NAMES};
    const char* sql[] = {KOVA_SQL_ENTRY_NAMES};
    EXPECT_EQ(std::size(bridge), size_t(KOVA_BRIDGE_ENTRY_COUNT));
    EXPECT_STREQ(bridge[KOVA_BRIDGE_REQUIRED_ENTRIES - 1], "KOVAObj_QuadDESC");
    EXPECT_EQ(std::size(sql), size_t(KOVA_SQL_ENTRY_COUNT));
}
