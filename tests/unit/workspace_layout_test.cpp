// The workspace record's layout: the fields that the workspace file format
// defines stay where saved workspaces have them.  The positions below are
// written out as numbers on purpose: a row of the layout that moves one of
// them, changes its width or stops marking it breaks every saved workspace.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "engine/runtime/workspace.h"

namespace {

using Span = std::pair<uint64_t, uint64_t>;  // position, bytes

const std::set<Span> SAVED_FORMAT = {
    {0, 2},      // version
    {2, 2},      // format letters
    {4, 2},      // byte-order mark
    {6, 12},     // short identification, counted
    {18, 8},     // lock
    {456, 8},    // library of the identification
    {464, 8},    // jump buffers, recomputed by the loader
    {472, 8},
    {536, 8},    // packaged workspace size
    {544, 8},    // workspace area size
    {552, 8},    // stack base
    {560, 4},    // save time
    {564, 4},    // save date
    {568, 2},    // time-format word
    {576, 8},    // newest state-indicator frame
    {632, 8},    // operand-stack top
    {712, 8},    // heap top
    {762, 2},    // interrupt setting
    {1280, 4},   // random link
    {5304, 256}, // full identification, counted
    {5560, 8},   // object table
    {5592, 8},   // open class definition
    {6400, 1},   // unfolded session output
    {6401, 1},   // configuration items
    {6402, 1},
    {6403, 1},
    {6408, 8},
    {6596, 2},   // symbol count
    {6598, 2},   // bucket size
};

TEST(WorkspaceLayoutTest, TheSavedFormatsFieldsStayInPlace) {
    std::set<Span> marked;
    for (const WorkspaceField& f : WORKSPACE_FIELDS)
        if (f.use == IN_FILE_FORMAT) marked.insert({f.position, f.bytes});
    EXPECT_EQ(marked, SAVED_FORMAT);
}

}  // namespace
