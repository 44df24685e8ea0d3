// The .NET bridge loaded as the engine loads it and called through its entry
// points with wsobj records: the conversion of values both ways as tables,
// instances and their members, static members, by-reference arguments and
// the settings, exceptions and their texts, member lists, copies, events and
// the room of the result area.  The managed fixture assembly KOVA_NET_FIXTURE
// is loaded through the bridge itself, as APL code would load it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/plugin_abi.h"
#include "tests/bridge_entries.h"
#include "tests/wsobj_records.h"

namespace {

using namespace wsobj_test;
using L = Wsobj64;
using R = Records<L>;
using Bytes = R::Bytes;

// Both the size of the buffer and the room the helpers state by default. A test may state a
// smaller room to the bridge, but the buffer behind it keeps its 65536 bytes.
constexpr int64_t AREA_BYTES = 1 << 16;

// The library is loaded on the first call and the entries are kept in a static, so the tests share
// one set of pointers. KOVAObj_Eval is listed as optional because this bridge does not export it;
// any other missing export fails the test that triggers the load.
const BridgeEntries& bridge() {
    static BridgeEntries b = load_bridge_entries(KOVA_NET_BRIDGE, {"KOVAObj_Eval"});
    return b;
}

// One call's answer, message and result.
struct Outcome {
    // When rc is not 0, value stays empty. A test that compares only value therefore still fails
    // if the call was refused, because no rendered record is an empty text here.
    int rc = 0;
    std::string message;
    std::string value;  // the rendered result record when rc is 0
    // Stays 0 for other results, so a non-zero handle also tells that there is something to
    // release. References inside a nested result or a vector are not picked up here.
    uint64_t handle = 0;  // the handle of an object-reference scalar result
};

// Each test opens and closes an arch of its own while the library stays loaded. A helper with a
// result record calls result() to clear the shared area and message, then the bridge entry, then
// finish() to turn both into an Outcome. The raw record stays in the area until the next helper
// runs, so a test that reads the area must do so straight after its call.
class NetBridgeTest : public ::testing::Test {
protected:
    // The null check on open comes first, since a failed load leaves the entries null and calling
    // one would crash. A fatal failure here makes GoogleTest skip the test body.
    void SetUp() override {
        ASSERT_NE(bridge().open, nullptr);
        int version = 0;
        ASSERT_EQ(bridge().open(&arch, &version), 0);
        EXPECT_EQ(version, KOVA_BRIDGE_VERSION);
        // Once the assembly is loaded, later calls can name its types, such as KovaTest.Fixture.
        // The returned reference is not needed for that and is released at once.
        Outcome loaded = call({R::text("System.Reflection.Assembly.LoadFrom"), R::text(KOVA_NET_FIXTURE)}, 1);
        ASSERT_EQ(loaded.rc, 0) << loaded.message;
        bridge().release(arch, handle_of(loaded));
    }
    // GoogleTest runs this even after a fatal failure in SetUp, when arch may still be null.
    void TearDown() override {
        if (arch) bridge().close(&arch);
    }

    static void* handle_of(const Outcome& o) { return reinterpret_cast<void*>(o.handle); }

    // Reads the shared area and message, so it must run after the bridge call and before the next
    // result(). The area is looked at only when rc is 0, because after an error it holds just the
    // fill bytes or an unfinished record.
    Outcome finish(int rc, int64_t room = AREA_BYTES) {
        Outcome o;
        o.rc = rc;
        o.message = host(reinterpret_cast<const uint8_t*>(message), std::strlen(message));
        if (rc == 0) {
            // The record's own length must not exceed the room that was stated to the bridge,
            // which can be less than the real buffer.
            EXPECT_LE(int64_t(wsobj_length<L>(area.data())), room);
            o.value = render<L>(area.data());
            // The data of a scalar starts at byte 16, and for an object reference that word is the
            // handle.
            if (wsobj_type_word<L>(area.data()) == WSOBJ_OBJECT_SCALAR) o.handle = wsobj_word<L>(area.data(), 16);
        }
        return o;
    }
    // Fills the area with 0xEE and empties the message, so nothing left by an earlier call can
    // pass for the new answer. It also lets a test prove that a refused call wrote no result.
    wsobj* result() {
        std::fill(area.begin(), area.end(), 0xEE);
        message[0] = 0;
        return reinterpret_cast<wsobj*>(area.data());
    }
    // The pointer goes into the vector's own storage, so the Bytes must live until the bridge call
    // returns. The helpers keep them as parameters or locals for that reason.
    static wsobj* rec(Bytes& b) { return reinterpret_cast<wsobj*>(b.data()); }

    // The first item is the full member name and the rest are its arguments, packed together into
    // one nested record.
    Outcome call(std::vector<Bytes> items, int flags = 0) {
        Bytes args = R::nested(items);
        wsobj* out = result();
        return finish(bridge().call(arch, rec(args), out, AREA_BYTES, &PROCS, message, flags));
    }
    // Passes the name as a plain character vector instead of a nested record, the form for a
    // member without arguments.
    Outcome call_text(const std::string& name) {
        Bytes args = R::text(name);
        wsobj* out = result();
        return finish(bridge().call(arch, rec(args), out, AREA_BYTES, &PROCS, message, 0));
    }
    // The new object comes back through a handle pointer, not through the area, so finish() is not
    // used and value stays empty. result() is called only to clear the message and the area.
    Outcome make(Bytes args) {
        result();
        void* handle = nullptr;
        Outcome o;
        o.rc = bridge().make(arch, &handle, rec(args), &PROCS, message);
        o.message = host(reinterpret_cast<const uint8_t*>(message), std::strlen(message));
        o.handle = uint64_t(reinterpret_cast<uintptr_t>(handle));
        return o;
    }
    // With is_class 1 the object is a class reference and the member is static. The room goes both
    // to the bridge and to finish(), so a small one tests the limit and the length check together.
    Outcome get(void* object, const char* name, unsigned char is_class = 0, int flags = 0, int64_t room = AREA_BYTES) {
        wsobj* out = result();
        return finish(bridge().get(arch, object, is_class, name, out, room, &PROCS, message, flags), room);
    }
    // A vector in args is spread over the parameters: 3 7 gives Max two arguments. An empty vector
    // calls the member with none.
    Outcome run(void* object, const char* name, Bytes args, unsigned char is_class = 0, int flags = 0) {
        wsobj* out = result();
        return finish(bridge().run(arch, object, is_class, name, rec(args), out, AREA_BYTES, &PROCS, message, flags));
    }
    // Passes 0 for is_class, so it sets members of instances only. There is no result record, just
    // the answer and the message.
    Outcome set(void* object, const char* name, Bytes value) {
        result();
        Outcome o;
        o.rc = bridge().set(arch, object, 0, name, rec(value), &PROCS, message);
        o.message = host(reinterpret_cast<const uint8_t*>(message), std::strlen(message));
        return o;
    }
    // Serves the entries that share this signature: setup, get_class and last_exception.
    Outcome query(KOVAObj_ArgumentQuery_fn entry, Bytes arg) {
        wsobj* out = result();
        return finish(entry(arch, rec(arg), out, AREA_BYTES, &PROCS, message));
    }
    Outcome object_query(KOVAObj_ObjectQuery_fn entry, void* object, unsigned char is_class = 0) {
        wsobj* out = result();
        return finish(entry(arch, object, is_class, out, AREA_BYTES, &PROCS, message));
    }
    // Takes no object: the bridge itself remembers which event was fetched last, and the other
    // event entries answer about that one.
    Outcome event(KOVAObj_Event_fn entry) {
        wsobj* out = result();
        return finish(entry(arch, out, AREA_BYTES, &PROCS, message));
    }
    Outcome members(KOVAObj_MemberList_fn entry, void* object, unsigned char is_class, int code) {
        wsobj* out = result();
        return finish(entry(arch, object, is_class, code, out, AREA_BYTES, &PROCS, message));
    }

    // Set by open in SetUp and passed to each entry; null means there is nothing to close.
    void* arch = nullptr;
    std::vector<uint8_t> area = std::vector<uint8_t>(AREA_BYTES);
    char message[KOVA_MESSAGE_BYTES] = {};
};

// Managed values as the bridge returns them.
TEST_F(NetBridgeTest, ManagedValuesBecomeArrays) {
    // In the expected texts a bracketed prefix is the shape, braces enclose the items of a nested
    // array, b marks Booleans, @ is an object reference and @0 a null one. The NaN cases show that
    // a NaN comes back as a reference, which turns a float vector into a nested one:
    // [3]{1.5}{@}{3}.
    struct Case {
        const char* method;
        const char* expected;
    } cases[] = {
        {"KovaTest.Fixture.Letters", "'abc'"},
        {"KovaTest.Fixture.WithNaN", "[3]{1.5}{@}{3}"},
        {"KovaTest.Fixture.SingleNaN", "@"},
        {"KovaTest.Fixture.SinglesWithNaN", "[2]{@}{2}"},
        {"KovaTest.Fixture.Grid", "[2 2]0.5 1 2 3"},
        {"KovaTest.Fixture.Longs", "1 1.09951e+12"},
        {"KovaTest.Fixture.Days", "1 5"},
        {"KovaTest.Fixture.Letters2", "[2 2]'abcd'"},
        {"KovaTest.Fixture.Matrix", "[2 3]1 2 3 4 5 6"},
        {"KovaTest.Fixture.Flags", "b1 b0 b1"},
        {"KovaTest.Fixture.Bytes", "0 255"},
        {"KovaTest.Fixture.LargeUnsigned", "4000000000"},
        {"KovaTest.Fixture.Money", "2.5"},
        {"KovaTest.Fixture.Day", "5"},
        {"KovaTest.Fixture.OneBased", "@"},
        {"KovaTest.Fixture.Nothing", "@0"},
        {"KovaTest.Fixture.Missing", "@0"},
        {"KovaTest.Fixture.Words", "[2]{'ab'}{'c'}"},
        {"KovaTest.Fixture.Mixed", "[3]{1}{'x'}{@0}"},
        {"KovaTest.Fixture.Empty", "[0]"},
    };
    for (const Case& c : cases) {
        Outcome o = call({R::text(c.method)});
        ASSERT_EQ(o.rc, 0) << c.method << ": " << o.message;
        EXPECT_EQ(o.value, c.expected) << c.method;
        // Only a scalar reference such as SingleNaN gives a handle here; @0 leaves it 0 and is
        // skipped.
        if (o.handle) bridge().release(arch, handle_of(o));
    }
}

// The rendered text has about six digits, too few to tell neighbouring values apart, so the test
// reads the eight data bytes. The expected 9007199254740992 is 2 to the power 53, above which a
// double can no longer hold each whole number.
TEST_F(NetBridgeTest, LargeInt64ComesBackAsTheNearestFloat) {
    Outcome o = call({R::text("KovaTest.Fixture.Big")});
    ASSERT_EQ(o.rc, 0) << o.message;
    ASSERT_EQ(wsobj_type_word<L>(area.data()), uint32_t(WSOBJ_FLOAT));
    double d;
    std::memcpy(&d, area.data() + 16, 8);
    EXPECT_EQ(d, 9007199254740992.0);
}

// Arrays as the bridge passes them: the fixture describes what arrived.
TEST_F(NetBridgeTest, ArraysBecomeManagedValues) {
    // 2 to the power 40 is 1099511627776, beyond 32 bits, so it must arrive as Int64 where 5
    // arrives as Int32.
    std::vector<L::Integer> big = {int64_t(1) << 40};
    // Some conversions are easy to get wrong: a Boolean arrives as Int32, and a character scalar
    // as String although the elements of a rank 3 character array arrive as Char. Simple arrays
    // arrive as ValueType arrays and nested ones as Object arrays. Handle 0 becomes null, and so
    // does the rank 4 array in the last case.
    struct Case {
        Bytes arg;
        const char* expected;
    } cases[] = {
        {R::integers({5}, {}), "'Int32:5'"},
        {R::booleans({1}, {}), "'Int32:1'"},
        {R::integers(big, {}), "'Int64:1099511627776'"},
        {R::floats({2.5}, {}), "'Double:2.5'"},
        {R::chars("a", {}), "'String:a'"},
        {R::text("abc"), "'String:abc'"},
        {R::integers({1, 2}, {2}), "'ValueType[]{Int32:1,Int32:2}'"},
        {R::booleans({1, 0}, {2}), "'ValueType[]{Int32:1,Int32:0}'"},
        {R::floats({0.5, 1}, {2}), "'ValueType[]{Double:0.5,Double:1}'"},
        {R::integers({1, 2, 3, 4}, {2, 2}), "'ValueType[,]{Int32:1,Int32:2,Int32:3,Int32:4}'"},
        {R::chars("abcd", {2, 1, 2}), "'ValueType[,,]{Char:a,Char:b,Char:c,Char:d}'"},
        {R::objects({0}, {}), "'null'"},
        {R::objects({0, 0}, {2}), "'Object[]{null,null}'"},
        {R::objects({0, 0, 0, 0, 0, 0, 0, 0}, {2, 2, 2}), "'Object[,,]{null,null,null,null,null,null,null,null}'"},
        {R::nested({R::text("ab"), R::integers({3}, {})}), "'Object[]{String:ab,Int32:3}'"},
        {R::integers({1}, {1, 1, 1, 1}), "'null'"},
    };
    for (Case& c : cases) {
        // The value is one item of the nested argument, so an array reaches Describe whole instead
        // of being spread over several parameters.
        Outcome o = call({R::text("KovaTest.Fixture.Describe"), c.arg});
        ASSERT_EQ(o.rc, 0) << c.expected << ": " << o.message;
        EXPECT_EQ(o.value, c.expected);
    }
}

// The builder's content is traced through the calls: abc, then abc42 with Length 5, then ab once
// Length is set to 2.
TEST_F(NetBridgeTest, StringBuilderInstanceAndItsMembers) {
    Outcome sb = make(R::text("System.Text.StringBuilder"));
    ASSERT_EQ(sb.rc, 0) << sb.message;
    ASSERT_NE(sb.handle, 0u);
    Outcome appended = run(handle_of(sb), "Append", R::text("abc"));
    ASSERT_EQ(appended.rc, 0) << appended.message;
    EXPECT_EQ(appended.value, "@");
    // Append returns the builder itself, yet the result has its own handle. Releasing that one
    // must leave the handle in sb usable, as the next calls show.
    bridge().release(arch, handle_of(appended));
    Outcome again = run(handle_of(sb), "Append", R::integers({42}, {}));
    ASSERT_EQ(again.rc, 0) << again.message;
    bridge().release(arch, handle_of(again));
    // ToString is a method, but the property entry also answers for a method without arguments.
    EXPECT_EQ(get(handle_of(sb), "ToString").value, "'abc42'");
    EXPECT_EQ(get(handle_of(sb), "Length").value, "5");
    EXPECT_EQ(set(handle_of(sb), "Length", R::integers({2}, {})).rc, 0);
    EXPECT_EQ(run(handle_of(sb), "ToString", R::integers({}, {0})).value, "'ab'");
    EXPECT_EQ(object_query(bridge().to_string, handle_of(sb)).value, "'ab'");
    EXPECT_EQ(object_query(bridge().class_name, handle_of(sb)).value, "'System.Text.StringBuilder'");
    // The flag keeps the string as an object instead of converting it to characters; unbox then
    // gives its value.
    Outcome reference = get(handle_of(sb), "ToString", 0, KOVA_RETURN_REFERENCE);
    EXPECT_EQ(reference.value, "@");
    EXPECT_EQ(object_query(bridge().unbox, handle_of(reference)).value, "'ab'");
    bridge().release(arch, handle_of(reference));
    // a constructor with arguments: the class name and the capacity
    Outcome sized = make(R::nested({R::text("System.Text.StringBuilder"), R::text("xy")}));
    ASSERT_EQ(sized.rc, 0) << sized.message;
    EXPECT_EQ(get(handle_of(sized), "ToString").value, "'xy'");
    bridge().release(arch, handle_of(sized));
    bridge().release(arch, handle_of(sb));
}

// Covers both ways to a static member: by its full name through call, and by a class handle with
// is_class 1.
TEST_F(NetBridgeTest, StaticMembersThroughClassReferencesAndCalls) {
    Outcome pi = call_text("System.Math.PI");
    ASSERT_EQ(pi.rc, 0) << pi.message;
    EXPECT_EQ(pi.value, "3.14159");
    Outcome math = query(bridge().get_class, R::text("System.Math"));
    ASSERT_EQ(math.rc, 0) << math.message;
    EXPECT_EQ(run(handle_of(math), "Max", R::integers({3, 7}, {2}), 1).value, "7");
    EXPECT_EQ(get(handle_of(math), "E", 1).value, "2.71828");
    EXPECT_EQ(object_query(bridge().to_string, handle_of(math), 1).value, "'System.Math'");
    EXPECT_EQ(call({R::text("System.Math.Abs"), R::integers({-4}, {})}).value, "4");
    // two handles of one class are independent
    Outcome again = query(bridge().get_class, R::text("System.Math"));
    // Only the first handle is released; Min through the second must still work.
    bridge().release(arch, handle_of(math));
    EXPECT_EQ(run(handle_of(again), "Min", R::integers({3, 7}, {2}), 1).value, "3");
    // The class is given by its handle in an object scalar instead of by name.
    Outcome from_type = make(R::objects({int64_t(query(bridge().get_class, R::text("System.Text.StringBuilder")).handle)}, {}));
    EXPECT_EQ(from_type.rc, 0) << from_type.message;
    // The base of System.Math is System.Object, which has no base itself, so the second step up
    // gives the null reference @0.
    Outcome type = object_query(bridge().parent, handle_of(again), 1);
    EXPECT_EQ(object_query(bridge().class_name, handle_of(type), 1).value, "'System.Object'");
    Outcome top = object_query(bridge().parent, handle_of(type), 1);
    EXPECT_EQ(top.value, "@0");
}

// The expected texts join the lines of a message without a break. The last_exception argument
// picks the form: 0 gives the text, 1 a reference to the exception object, and 2 is refused.
TEST_F(NetBridgeTest, ExceptionsAreReportedWithTheirMessage) {
    Outcome failed = call({R::text("KovaTest.Fixture.Fail")});
    EXPECT_EQ(failed.rc, KOVA_ERR_DOMAIN);
    EXPECT_EQ(failed.message, "first linesecond line");
    EXPECT_EQ(query(bridge().last_exception, R::integers({0}, {})).value, "'first linesecond line'");
    Outcome last = query(bridge().last_exception, R::integers({1}, {}));
    EXPECT_EQ(last.value, "@");
    EXPECT_EQ(object_query(bridge().class_name, handle_of(last)).value, "'System.InvalidOperationException'");
    EXPECT_EQ(query(bridge().last_exception, R::integers({2}, {})).rc, KOVA_ERR_DOMAIN);
    Outcome missing = make(R::text("No.Such.Class"));
    EXPECT_EQ(missing.rc, KOVA_ERR_DOMAIN);
    EXPECT_EQ(missing.message, "Class not found: No.Such.Class");
    // a null reference met inside the runtime is an exception like any other
    Outcome null_class = make(R::objects({0}, {}));
    EXPECT_EQ(null_class.rc, KOVA_ERR_DOMAIN);
    EXPECT_EQ(null_class.message, "Object reference not set to an instance of an object");
    Outcome sb = make(R::text("System.Text.StringBuilder"));
    // The builder is empty, so removing one character at position 5 makes the runtime throw.
    Outcome range = run(handle_of(sb), "Remove", R::integers({5, 1}, {2}));
    EXPECT_EQ(range.rc, KOVA_ERR_DOMAIN);
    EXPECT_EQ(range.message,
              "Index was out of range. Must be non-negative and less than the size of the collection."
              "Parameter name: length");
}

// Argument forms the bridge refuses before it reaches the runtime.
TEST_F(NetBridgeTest, ArgumentFormsRefused) {
    // The first five cases are about the class name: a number, an empty object vector, an empty
    // nested vector, a name item holding two references, and a name of 1025 characters.
    EXPECT_EQ(make(R::integers({1}, {})).rc, KOVA_ERR_DOMAIN);
    EXPECT_EQ(make(R::objects({}, {0})).rc, KOVA_ERR_LENGTH);
    EXPECT_EQ(make(R::nested({})).rc, KOVA_ERR_LENGTH);
    EXPECT_EQ(make(R::nested({R::objects({0, 0}, {2})})).rc, KOVA_ERR_DOMAIN);
    EXPECT_EQ(make(R::text(std::string(1025, 'a'))).rc, KOVA_ERR_LENGTH);
    Outcome sb = make(R::text("System.Text.StringBuilder"));
    EXPECT_EQ(run(handle_of(sb), "Append", R::chars("abcd", {2, 2})).rc, KOVA_ERR_NONCE);
    EXPECT_EQ(call({}).rc, KOVA_ERR_LENGTH);
    // The call helper always builds a nested record, so a plain number has to be passed to the
    // entry directly.
    Bytes number = R::integers({1}, {});
    wsobj* out = result();
    EXPECT_EQ(bridge().call(arch, rec(number), out, AREA_BYTES, &PROCS, message, 0), KOVA_ERR_DOMAIN);
    EXPECT_EQ(query(bridge().get_class, R::integers({1}, {})).rc, KOVA_ERR_DOMAIN);
    // The entry named as optional in bridge() must indeed be absent; if the bridge gains it, this
    // line and that list change together.
    EXPECT_EQ(bridge().eval, nullptr);
}

// A bare name reads a setting, and a name with a value changes it. Changing byref answers the
// value before the change: setting 1 gives b0, and the next read gives b1. That read uses
// capitals, so case does not matter, and the refused value 2 leaves b1 in place.
TEST_F(NetBridgeTest, SettingsAndByReferenceArguments) {
    EXPECT_EQ(query(bridge().setup, R::text("byref")).value, "b0");
    EXPECT_EQ(query(bridge().setup, R::nested({R::text("byref"), R::integers({1}, {})})).value, "b0");
    EXPECT_EQ(query(bridge().setup, R::text("BYREF")).value, "b1");
    Outcome refused = query(bridge().setup, R::nested({R::text("byref"), R::integers({2}, {})}));
    EXPECT_EQ(refused.rc, KOVA_ERR_DOMAIN);
    EXPECT_EQ(query(bridge().setup, R::text("byref")).value, "b1");
    EXPECT_EQ(query(bridge().setup, R::nested({R::text("byref")})).rc, KOVA_ERR_LENGTH);
    // With byref on, args holds the arguments as the last call left them: Swap turns 1 2 into 2 1,
    // and TryParse puts 42 in its second argument.
    Outcome swapped = call({R::text("KovaTest.Fixture.Swap"), R::integers({1}, {}), R::integers({2}, {})});
    ASSERT_EQ(swapped.rc, 0) << swapped.message;
    EXPECT_EQ(query(bridge().setup, R::text("args")).value, "[2]{2}{1}");
    Outcome parsed = call({R::text("System.Int32.TryParse"), R::text("42"), R::integers({0}, {})});
    EXPECT_EQ(parsed.value, "b1");
    EXPECT_EQ(query(bridge().setup, R::text("args")).value, "[2]{'42'}{42}");

    EXPECT_EQ(query(bridge().setup, R::text("using")).value, "[0]");
    EXPECT_EQ(query(bridge().setup, R::nested({R::text("using"), R::text("System.Text")})).value, "[0 0]");
    EXPECT_EQ(query(bridge().setup, R::text("using")).value, "[1]{'System.Text'}");
    // The short name is found only because System.Text was added to the using list just above.
    EXPECT_EQ(make(R::text("StringBuilder")).rc, 0);
    EXPECT_EQ(query(bridge().setup, R::nested({R::text("using"), R::integers({1}, {})})).rc, KOVA_ERR_DOMAIN);
    EXPECT_EQ(query(bridge().setup, R::nested({R::text("using")})).rc, KOVA_ERR_LENGTH);

    // The rendered text starts with a quote, so two characters are needed to see that the version
    // begins with 4.
    EXPECT_EQ(query(bridge().setup, R::text("version")).value.substr(0, 2), "'4");
    Outcome unknown = query(bridge().setup, R::text("colour"));
    EXPECT_EQ(unknown.rc, KOVA_ERR_DOMAIN);
    // Must directly follow the refused query, since the next helper fills the area again.
    EXPECT_EQ(area[0], 0xEE) << "no result written";
    EXPECT_EQ(query(bridge().setup, R::integers({1}, {})).rc, KOVA_ERR_DOMAIN);
}

TEST_F(NetBridgeTest, MemberListsAndCopies) {
    Outcome point = make(R::text("KovaTest.Point"));
    ASSERT_EQ(point.rc, 0) << point.message;
    EXPECT_EQ(set(handle_of(point), "X", R::integers({3}, {})).rc, 0);
    // Y is an Int32 field, as the descriptions below show, and accepts the float 4. With X at 3
    // the Norm is then 5.
    EXPECT_EQ(set(handle_of(point), "Y", R::floats({4}, {})).rc, 0);
    EXPECT_EQ(get(handle_of(point), "Norm").value, "5");
    EXPECT_EQ(members(bridge().quad_nl, handle_of(point), 0, KOVA_MEMBERS_FIELDS).value, "[2 1]'XY'");
    // One row for each field, 14 columns wide: System.Int32 takes 12, then a blank and the name.
    EXPECT_EQ(members(bridge().quad_desc, handle_of(point), 0, KOVA_MEMBERS_FIELDS).value,
              "[2 14]'System.Int32 XSystem.Int32 Y'");
    Outcome methods = members(bridge().quad_nl, handle_of(point), 0, KOVA_MEMBERS_METHODS);
    EXPECT_NE(methods.value.find("Norm"), std::string::npos) << methods.value;
    EXPECT_EQ(set(handle_of(point), "Nope", R::integers({3}, {})).rc, KOVA_ERR_DOMAIN);

    Outcome list = make(R::text("System.Collections.ArrayList"));
    ASSERT_EQ(run(handle_of(list), "Add", R::text("a")).rc, 0);
    wsobj* out = result();
    ASSERT_EQ(bridge().clone(arch, handle_of(list), 2, out, AREA_BYTES, &PROCS, message), 0);
    EXPECT_EQ(render<L>(area.data()), "@ @");
    // The data of a vector starts at byte 24, after 16 bytes and one 8-byte axis. The second
    // handle is 8 bytes further.
    uint64_t copy = wsobj_word<L>(area.data(), 24 + 8);
    EXPECT_EQ(get(reinterpret_cast<void*>(copy), "Count").value, "1");
    out = result();
    // A Point cannot be copied, while the ArrayList above can.
    EXPECT_EQ(bridge().clone(arch, handle_of(point), 1, out, AREA_BYTES, &PROCS, message), KOVA_ERR_DOMAIN);
    out = result();
    // The handles of 100 copies take 800 bytes by themselves, so no room is left for the 24 bytes
    // before them.
    EXPECT_EQ(bridge().clone(arch, handle_of(list), 100, out, 800, &PROCS, message), KOVA_ERR_WS_FULL);
}

// Events come out in the order they were posted. Target, name and arguments belong to the event
// taken last by next_event, so that call must come first. A null argument reads as the empty
// vector, and an empty queue answers KOVA_ERR_VALUE.
TEST_F(NetBridgeTest, EventsQueuedByManagedCode) {
    EXPECT_EQ(event(bridge().next_event).rc, KOVA_ERR_VALUE);
    ASSERT_EQ(call({R::text("NetBridge.NetBridge.PostEvent"), R::text("button"), R::text("Click"), R::integers({7}, {})}).rc, 0);
    ASSERT_EQ(call({R::text("NetBridge.NetBridge.PostEvent"), R::text("box"), R::text("Close"), R::objects({0}, {})}).rc, 0);
    EXPECT_EQ(event(bridge().next_event).value, "'Click'");
    EXPECT_EQ(event(bridge().event_target).value, "'button'");
    EXPECT_EQ(event(bridge().event_args).value, "7");
    EXPECT_EQ(event(bridge().next_event).value, "'Close'");
    EXPECT_EQ(event(bridge().event_name).value, "'Close'");
    EXPECT_EQ(event(bridge().event_args).value, "[0]");
    EXPECT_EQ(event(bridge().next_event).rc, KOVA_ERR_VALUE);
}

TEST_F(NetBridgeTest, ResultsThatDoNotFitAnswerWsFull) {
    Outcome sb = make(R::nested({R::text("System.Text.StringBuilder"), R::text(std::string(100, 'x'))}));
    ASSERT_EQ(sb.rc, 0) << sb.message;
    // 24 bytes of header and 100 characters make 124, or 128 as a multiple of 8, and the bridge
    // wants 256 bytes beyond that. One byte less is refused, and so is even a small integer with a
    // room of 255.
    EXPECT_EQ(get(handle_of(sb), "ToString", 0, 0, 256 + 128).value, "'" + std::string(100, 'x') + "'");
    EXPECT_EQ(get(handle_of(sb), "ToString", 0, 0, 256 + 127).rc, KOVA_ERR_WS_FULL);
    EXPECT_EQ(get(handle_of(sb), "Length", 0, 0, 255).rc, KOVA_ERR_WS_FULL);
    Outcome words = call({R::text("KovaTest.Fixture.Long"), R::integers({5000}, {})});
    // 5000 characters and the two quotes added by rendering.
    EXPECT_EQ(words.value.size(), 5002u);
}

}  // namespace
