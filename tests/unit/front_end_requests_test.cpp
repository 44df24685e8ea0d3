// The front end's requests that may need room in the workspace, served just
// after a name low in the heap was erased: the text form of an array the
// front end holds and a named empty instance leave the hole where it is
// when the room above the heap top holds what they take; the instance
// closes it when only its room makes the request's room, and is refused
// with WS FULL when even that is short.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/textforms/array_image.h"
#include "engine/objects/object_requests.h"
#include "engine/objects/text_form_functions.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/sysfns/name_functions.h"
#include "workspace_fixture.h"

namespace {

using textforms::ImageBuilder;

// Far less than the erased name's block, more than any request's room.
constexpr uint64_t ROOM_LEFT_SHORT = 1000;
constexpr uint64_t HOLE_ELEMENTS = 4000;

class FrontEndRequestTest : public SessionTest {
protected:
    // Erases H, made before V, leaving its block as a hole below V.
    void erase_below(const std::vector<std::string>& lines) {
        run(lines);
        ASSERT_TRUE(expunge_name(symbol("H"), ws));
        ASSERT_NE(ws->freed_bytes, 0u);
    }
    // Assigns `name` a vector of floats that leaves about `room` bytes above
    // the heap top.
    void fill_leaving(const std::string& name, uint64_t room) {
        uint64_t free = ws->stack_top - ws->heap_top;
        ASSERT_GT(free, room + 200);
        run({name + "←" + std::to_string((free - room - 200) / 8) + "⍴0.5"});
        ASSERT_LT(ws->stack_top - ws->heap_top, 2 * room);
    }
    int create_instance(const char* name) { return create_named_instance(name, "", ws); }
    std::string name_class(const std::string& name) { return last_output({"⎕NC '" + name + "'"}); }
};

// 2 2⍴1 ¯2 3 4, and 1 2⍴'a' (2 2⍴⍳4) as the front end holds them.
std::vector<uint8_t> integer_matrix() {
    ImageBuilder b;
    uint64_t at = b.begin(textforms::IMAGE_INT, {2, 2}, 32);
    const int64_t values[] = {1, -2, 3, 4};
    std::memcpy(b.data(at), values, sizeof values);
    b.end(at);
    return b.bytes();
}

std::vector<uint8_t> nested_row() {
    ImageBuilder b;
    uint64_t at = b.begin(textforms::IMAGE_NESTED, {1, 2}, 16);
    b.item_here(at, 0);
    const uint8_t a = 'a';
    b.character_vector(&a, 1);
    b.item_here(at, 1);
    uint64_t m = b.begin(textforms::IMAGE_INT, {2, 2}, 32);
    const int64_t values[] = {1, 2, 3, 4};
    std::memcpy(b.data(m), values, sizeof values);
    b.end(m);
    b.end(at);
    return b.bytes();
}

TEST_F(FrontEndRequestTest, TextFormsOfAnArrayHeldLeaveTheHoles) {
    erase_below({"H←" + std::to_string(HOLE_ELEMENTS) + "⍴0.5", "V←⍳3"});
    uint64_t top = ws->heap_top;
    uint64_t freed = ws->freed_bytes;
    struct Case {
        std::vector<uint8_t> array;
        int form;
        int code;
        const char* text;  // the text, or the message of a failure
    } cases[] = {
        {integer_matrix(), textforms::FORM_CSV, 0, "1,-2\r\n3,4\r\n"},
        {integer_matrix(), textforms::FORM_TSV, 0, "1\t-2\r\n3\t4\r\n"},
        {integer_matrix(), textforms::FORM_TEXT_8BIT, 0, "1 -2\r\n3  4\r\n"},
        {nested_row(), textforms::FORM_CSV, 0, "\"A\",\"1 2\r\n3 4\"\r\n"},
        {integer_matrix(), textforms::FORM_CLIPBOARD_HTML + 1, ERR_NONCE, ""},
    };
    for (const Case& c : cases) {
        std::string message;
        std::vector<uint8_t> text;
        EXPECT_EQ(array_text_form(c.array.data(), c.form, message, text, ws), c.code) << c.form;
        EXPECT_EQ(c.code == 0 ? std::string(text.begin(), text.end()) : message, c.text) << c.form;
        EXPECT_EQ(ws->heap_top, top) << c.form;
        EXPECT_EQ(ws->freed_bytes, freed) << c.form;
    }
    EXPECT_EQ(last_output({"V"}), "1 2 3\n");
}

// A held array whose copy does not fit the free workspace, holes closed,
// is WS FULL with the form's message, and nothing of it is left behind.
TEST_F(FrontEndRequestTest, TextFormOfAHeldArrayBeyondTheFreeWorkspace) {
    fill_leaving("F", 4000);
    uint64_t top = ws->heap_top;
    uint64_t stack = ws->stack_top;
    ImageBuilder b;
    uint64_t at = b.begin(textforms::IMAGE_INT, {100, 100}, 8 * 10000);
    std::memset(b.data(at), 0, 8 * 10000);
    b.end(at);
    std::string message;
    std::vector<uint8_t> text;
    EXPECT_EQ(array_text_form(b.bytes().data(), textforms::FORM_TEXT_8BIT, message, text, ws), ERR_WS_FULL);
    EXPECT_EQ(message, "Not enough free workspace to format array");
    EXPECT_TRUE(text.empty());
    EXPECT_LE(ws->heap_top, top);
    EXPECT_EQ(ws->stack_top, stack);
}

TEST_F(FrontEndRequestTest, ANamedInstanceJustAfterAHoleLeavesIt) {
    erase_below({"H←" + std::to_string(HOLE_ELEMENTS) + "⍴0.5", "V←⍳3"});
    uint64_t freed = ws->freed_bytes;
    EXPECT_EQ(create_instance("T"), 0);
    EXPECT_EQ(ws->freed_bytes, freed);
    EXPECT_EQ(name_class("T"), "2\n") << "a variable holding the reference";
    EXPECT_EQ(last_output({"V"}), "1 2 3\n");
}

TEST_F(FrontEndRequestTest, ANamedInstanceClosesTheHolesOnlyWhenItsRoomNeedsThem) {
    erase_below({"H←" + std::to_string(HOLE_ELEMENTS) + "⍴0.5", "V←⍳3"});
    fill_leaving("F", ROOM_LEFT_SHORT);
    EXPECT_EQ(create_instance("T"), 0) << "the hole gives the room";
    EXPECT_EQ(ws->freed_bytes, 0u);
    EXPECT_EQ(name_class("T"), "2\n") << "a variable holding the reference";

    compact_heap_now(ws);
    fill_leaving("G", ROOM_LEFT_SHORT);
    compact_heap_now(ws);
    ASSERT_EQ(ws->freed_bytes, 0u);
    EXPECT_EQ(create_instance("U"), ERR_WS_FULL) << "no hole is left to close";
    EXPECT_EQ(name_class("U"), "0\n");
    EXPECT_EQ(last_output({"V"}), "1 2 3\n");
}

}  // namespace
