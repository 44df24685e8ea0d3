// The R bridge loaded as the engine loads it and called through its entry
// points with wsobj records: the conversion of values both ways as tables,
// then the session, references, complex values, member lists and the
// bridge's refusals.  R starts once per process, so every test shares one
// open bridge; the open-and-close test runs last.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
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

// Size in bytes of the ordinary result area, which the helpers also pass as the free workspace
// unless a test claims less. It must stay a multiple of 8, because area_ is allocated in 8-byte
// words: 65536 / 8 = 8192.
constexpr int64_t AREA_BYTES = 1 << 16;
constexpr int64_t MEMBER_AREA_BYTES = 1 << 24;

BridgeEntries load_bridge() {
    return load_bridge_entries(
        KOVA_R_BRIDGE, {"KOVAObj_GetEventArgs", "KOVAObj_GetEventTarget", "KOVAObj_GetEventName"});
}

// One call's answer, message (host text) and rendered result.
struct Outcome {
    // Only rc and message hold for a failed call: outcome() leaves value empty and handle 0 when
    // rc is not 0.
    int rc = 0;
    std::string message;
    std::string value;
    uint64_t handle = 0;  // of an object-reference scalar result
};

// The entry points take a handle in a pointer parameter, so the number itself is cast. It is an
// identifier such as 1, 3 or 5 and must not be dereferenced here.
void* as_ref(uint64_t handle) { return reinterpret_cast<void*>(uintptr_t(handle)); }

// The entry table and the open interface are static, so what one test leaves in R is there for the
// next. The area and the message buffer are members, and GoogleTest builds a new fixture object
// for each test, so those start out zeroed.
class RBridge : public ::testing::Test {
protected:
    static BridgeEntries b;
    static void* arch_if;
    // Held as 64-bit words rather than bytes so that the storage is aligned for the wsobj records
    // read and written in it.
    std::vector<uint64_t> area_ = std::vector<uint64_t>(AREA_BYTES / 8);
    char errmsg_[KOVA_MESSAGE_BYTES] = {};

    static void SetUpTestSuite() {
        b = load_bridge();
        int version = 0;
        // Fatal, because later calls need the interface pointer that open stores in arch_if.
        ASSERT_EQ(b.open(&arch_if, &version), 0);
        EXPECT_EQ(version, KOVA_BRIDGE_VERSION_R);
    }

    wsobj* area() { return reinterpret_cast<wsobj*>(area_.data()); }
    const uint8_t* bytes() { return reinterpret_cast<const uint8_t*>(area_.data()); }

    // Collects the answer of a call that wrote its result into the area.
    Outcome outcome(int rc) {
        // Copies the answer into strings, so an Outcome stays valid when the next call overwrites
        // the area. After set() and create(), whose entry points are not given the area, value is
        // only a rendering of what an earlier call left there, and just rc and message count.
        Outcome o;
        o.rc = rc;
        o.message = host(reinterpret_cast<const uint8_t*>(errmsg_), std::strlen(errmsg_));
        if (rc == 0) {
            o.value = render<L>(bytes(), true);
            // A scalar has no shape words, so its single data word, the handle, lies at byte 16.
            if (wsobj_type_word<L>(bytes()) == WSOBJ_OBJECT_SCALAR) o.handle = wsobj_word<L>(bytes(), 16);
        }
        // Cleared so that a later call which writes no message is not credited with this one. The
        // buffer is read up to its terminating zero, so it must stay terminated.
        errmsg_[0] = 0;
        return o;
    }

    Outcome eval(const std::string& text, int64_t ws_free = AREA_BYTES) {
        Bytes arg = R::text(text);
        return outcome(b.eval(arch_if, reinterpret_cast<const wsobj*>(arg.data()), area(), ws_free, &PROCS, errmsg_));
    }
    // With handle 1 the name may be a whole R expression, evaluated in the session. With an
    // object's handle it names something to ask of that object, such as "nrow" of a data frame.
    Outcome get(uint64_t handle, const std::string& name, int flags = 0) {
        return outcome(b.get(arch_if, as_ref(handle), 0, name.c_str(), area(), AREA_BYTES, &PROCS, errmsg_, flags));
    }
    // The value is taken by copy because the entry point wants a non-const record.
    Outcome set(uint64_t handle, const std::string& name, Bytes value) {
        return outcome(b.set(arch_if, as_ref(handle), 0, name.c_str(), reinterpret_cast<wsobj*>(value.data()),
                             &PROCS, errmsg_));
    }
    // The arguments must fit in AREA_BYTES, as the copy is not checked. The same area is passed as
    // both argument and result, so the bridge must be done with an argument before it writes over
    // it.
    Outcome run(uint64_t handle, const std::string& name, const Bytes& args, int flags = 0) {
        // The arguments lie in the result area, as the engine places them.
        std::memcpy(area_.data(), args.data(), args.size());
        return outcome(b.run(arch_if, as_ref(handle), 0, name.c_str(), area(), area(), AREA_BYTES, &PROCS, errmsg_,
                             flags));
    }
    // The argument is the class name alone, or a nested vector with the class name first and the
    // constructor's arguments after it.
    Outcome create(Bytes args) {
        void* ref = nullptr;
        Outcome o = outcome(b.make(arch_if, &ref, reinterpret_cast<wsobj*>(args.data()), &PROCS, errmsg_));
        // Set after outcome(), which may have picked up a handle from an old record in the area.
        // If nothing was made, ref is still null and the handle is 0.
        o.handle = reinterpret_cast<uintptr_t>(ref);
        return o;
    }
    Outcome to_string(uint64_t handle, int64_t ws_free = AREA_BYTES) {
        return outcome(b.to_string(arch_if, as_ref(handle), 0, area(), ws_free, &PROCS, errmsg_));
    }
    Outcome class_name(uint64_t handle) {
        return outcome(b.class_name(arch_if, as_ref(handle), 0, area(), AREA_BYTES, &PROCS, errmsg_));
    }
    Outcome unbox(uint64_t handle) {
        return outcome(b.unbox(arch_if, as_ref(handle), 0, area(), AREA_BYTES, &PROCS, errmsg_));
    }
    // Member lists of the session run to megabytes.
    Outcome names(uint64_t handle, int code, bool descriptions = false) {
        auto entry = descriptions ? b.quad_desc : b.quad_nl;
        // Resizing can move the storage, so area() must be called after it. The result is already
        // rendered into strings when the area shrinks again, so nothing is lost.
        area_.resize(MEMBER_AREA_BYTES / 8);
        Outcome o = outcome(entry(arch_if, as_ref(handle), 0, code, area(), MEMBER_AREA_BYTES, &PROCS, errmsg_));
        area_.resize(AREA_BYTES / 8);
        return o;
    }
    // A reference to the value of an R expression.
    uint64_t reference(const std::string& text) {
        // The flag asks for a handle even where the value could be converted, as with 1:10000. The
        // check below is not fatal, since ASSERT macros cannot be used in a function that returns
        // a value; on failure the handle returned is 0.
        Outcome o = get(1, text, KOVA_RETURN_REFERENCE);
        EXPECT_EQ(o.rc, 0) << text << ": " << o.message;
        return o.handle;
    }
    // Assigns x in R's global environment and tests it against an R value.
    std::string assigned_matches(const Bytes& value, const std::string& expected) {
        // R's identical() compares type and shape as well as values, so 7L and 7 differ. A match
        // gives "[1]b1"; a refused assignment gives its code and message instead, which then show
        // in the failed comparison.
        Outcome o = set(1, "x", value);
        if (o.rc) return "rc " + std::to_string(o.rc) + " " + o.message;
        return eval("identical(x, " + expected + ")").value;
    }
};

BridgeEntries RBridge::b;
void* RBridge::arch_if = nullptr;

// --- R to APL ------------------------------------------------------------------

TEST_F(RBridge, ValuesFromR) {
    // In the rendered form brackets hold the shape, braces an item of a nested vector, b a Boolean
    // and @ a reference, with @3 for NA and @5 for NaN. R stores arrays by column and APL by row,
    // so the second item of array(1:24, c(2, 3, 4)) is the one at [1,1,2]: 1 + 2×3 = 7.
    struct Case {
        const char* r;
        const char* apl;
    } cases[] = {
        {"1:3", "1 2 3"},
        {"pi", "[1]3.14159"},
        {"c(2.5, -1)", "2.5 -1"},
        {"c(TRUE, NA, FALSE)", "[3]{b1}{@3}{b0}"},
        {"c(1.5, NaN)", "[2]{1.5}{@5}"},
        {"c(1L, NA)", "[2]{1}{@3}"},
        {"NA", "[1]{@3}"},
        {"'x'", "'x'"},
        {"'abc'", "'abc'"},
        {"c('a', 'bc')", "[2]{'a'}{'bc'}"},
        {"c(NA, 'b')", "[2]{@3}{'b'}"},
        {"character(0)", "[0]"},
        {"integer(0)", "[0]"},
        {"NULL", "@0"},
        {"matrix(1:6, 2, 3)", "[2 3]1 3 5 2 4 6"},
        {"matrix(c(TRUE, FALSE, FALSE, TRUE, TRUE, FALSE), 2)", "[2 3]b1 b0 b1 b0 b1 b0"},
        {"matrix(c(1, NA, 3, 4), 2)", "[2 2]{1}{3}{@3}{4}"},
        {"matrix(c('a', 'b', 'c', 'd'), 2)", "[2 2]{'a'}{'c'}{'b'}{'d'}"},
        {"array(1:24, c(2, 3, 4))",
         "[2 3 4]1 7 13 19 3 9 15 21 5 11 17 23 2 8 14 20 4 10 16 22 6 12 18 24"},
        {"list(1, 'a')", "@ref"},
        {"data.frame(a = 1:2)", "@ref"},
        {"factor(c('u', 'v'))", "@ref"},
        {"complex(real = 1, imaginary = 2)", "@ref"},
        {"sum", "@ref"},
    };
    for (const Case& c : cases) {
        Outcome o = eval(c.r);
        EXPECT_EQ(o.rc, 0) << c.r << ": " << o.message;
        EXPECT_EQ(o.value, c.apl) << c.r;
    }
    // Nine dimensions of length 1 hold a single number, so it is the rank that is refused and not
    // the size.
    EXPECT_EQ(eval("array(0, rep(1, 9))").rc, KOVA_ERR_SYSTEM_LIMIT);
}

// --- APL to R ------------------------------------------------------------------

TEST_F(RBridge, ValuesToR) {
    // The expected R values fix the type too: Booleans arrive as integers, and 2^40, too large for
    // R's 32-bit integers, as a double. NA or NaN among numbers still gives a numeric vector, but
    // NA beside text gives a list. The characters abcd by row are a, c, b, d in R's column order.
    struct Case {
        const char* what;
        Bytes apl;
        const char* r;
    } cases[] = {
        {"integers", R::integers({1, 2, 3}, {3}), "1:3"},
        {"integer scalar", R::integers({7}, {}), "7L"},
        {"large integers", R::integers({int64_t(1) << 40}, {1}), "2^40"},
        {"floats", R::floats({1.5, 2.5}, {2}), "c(1.5, 2.5)"},
        {"Booleans", R::booleans({1, 0, 1}, {3}), "c(1L, 0L, 1L)"},
        {"text", R::text("abc"), "'abc'"},
        {"empty text", R::text(""), "''"},
        {"texts", R::nested({R::text("a"), R::text("bc")}), "c('a', 'bc')"},
        {"integer matrix", R::integers({1, 2, 3, 4, 5, 6}, {2, 3}), "matrix(1:6, 2, 3, byrow = TRUE)"},
        {"Boolean matrix", R::booleans({1, 0, 0, 1}, {2, 2}), "matrix(c(1L, 0L, 0L, 1L), 2)"},
        {"character matrix", R::chars("abcd", {2, 2}), "matrix(c('a', 'c', 'b', 'd'), 2)"},
        {"NA and NaN", R::nested({R::objects({3}, {}), R::objects({5}, {})}), "c(NA, NaN)"},
        {"number and NaN", R::nested({R::floats({1.5}, {}), R::objects({5}, {})}), "c(1.5, NaN)"},
        {"NA and text", R::nested({R::objects({3}, {}), R::text("a")}), "list(NA_real_, 'a')"},
        {"mixed", R::nested({R::integers({1}, {}), R::integers({2, 3}, {2})}), "list(1L, 2:3)"},
        {"null reference", R::objects({0}, {}), "NULL"},
        {"NA reference", R::objects({3}, {}), "NA_real_"},
    };
    for (Case& c : cases) EXPECT_EQ(assigned_matches(c.apl, c.r), "[1]b1") << c.what;

    // Handle 1 is the session itself and has no R value to assign, unlike the null and NA
    // references in the table.
    Outcome session = set(1, "x", R::objects({1}, {}));
    EXPECT_EQ(session.rc, KOVA_ERR_DOMAIN);
    EXPECT_EQ(session.message, "Cannot pass reference to R object as argument");
    Bytes rank9 = R::integers({1}, {1, 1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(set(1, "x", rank9).rc, KOVA_ERR_SYSTEM_LIMIT);
}

TEST_F(RBridge, ValuesRoundTrip) {
    for (const char* r : {"c(1.5, NaN)", "c(TRUE, NA, FALSE)", "matrix(1:6, 2, 3)", "array(1:24, c(2, 3, 4))",
                          "c('a', 'bc')", "matrix(c(2.5, NA, 3, NaN), 2)"}) {
        Outcome o = eval(r);
        ASSERT_EQ(o.rc, 0) << r;
        // The record is copied out at its exact length because the eval() inside
        // assigned_matches() writes its own result into the same area.
        Bytes value(bytes(), bytes() + wsobj_length<L>(bytes()));
        // Booleans with NA come back as numbers.
        std::string same = std::string("local({y <- ") + r + "; storage.mode(y) <- typeof(x); y})";
        // The expected value is first cast to the type of x, the variable just assigned, so this
        // checks values and shape but not type. local() keeps the helper y out of the global
        // environment.
        EXPECT_EQ(assigned_matches(value, same), "[1]b1") << r;
    }
}

// --- the session -----------------------------------------------------------------

TEST_F(RBridge, SessionPropertiesAndEvaluation) {
    // These three names give fixed handles instead of new objects, whatever the case of their
    // letters. A name that is only an R function, such as matrix, is not a class.
    EXPECT_EQ(create(R::text("R")).handle, 1u);
    EXPECT_EQ(create(R::text("Na")).handle, 3u);
    EXPECT_EQ(create(R::text("NAN")).handle, 5u);
    Outcome missing = create(R::text("matrix"));
    EXPECT_EQ(missing.rc, KOVA_ERR_DOMAIN);
    EXPECT_EQ(missing.message, "Class not found");

    EXPECT_EQ(get(1, "pi").value, "[1]3.14159");
    EXPECT_EQ(set(1, "answer", R::integers({42}, {})).rc, 0);
    EXPECT_EQ(get(1, "answer").value, "[1]42");
    // The braces appear because ls gives several names, x from the earlier tests among them. A
    // single name would come back as bare text, as 'abc' does in ValuesFromR.
    EXPECT_NE(get(1, "ls").value.find("{'answer'}"), std::string::npos);

    // The same parse failure has two codes: a VALUE error when the text is given as a name, a
    // SYNTAX error when it is evaluated.
    Outcome syntax = get(1, "1 +");
    EXPECT_EQ(syntax.rc, KOVA_ERR_VALUE);
    EXPECT_EQ(syntax.message, "R syntax error parsing expression");
    syntax = eval("1 +");
    EXPECT_EQ(syntax.rc, KOVA_ERR_SYNTAX);
    EXPECT_EQ(syntax.message, "R syntax error parsing expression");

    Outcome failure = eval("stop('boom')");
    EXPECT_EQ(failure.rc, KOVA_ERR_DOMAIN);
    EXPECT_NE(failure.message.find("boom"), std::string::npos) << failure.message;
    // R ends its error text with a newline; a last character of 'm', from "boom", shows that it
    // was removed.
    EXPECT_EQ(failure.message.back(), 'm');
    // Argument 0 asks for the text of the latest failure, so no other failing call may come
    // between it and the stop() above. Argument 1 asks for an exception object, which is refused.
    Bytes zero = R::integers({0}, {});
    EXPECT_EQ(outcome(b.last_exception(arch_if, reinterpret_cast<const wsobj*>(zero.data()), area(), AREA_BYTES, &PROCS,
                                       errmsg_))
                  .value,
              "'" + failure.message + "'");
    Bytes one = R::integers({1}, {});
    Outcome exception = outcome(
        b.last_exception(arch_if, reinterpret_cast<const wsobj*>(one.data()), area(), AREA_BYTES, &PROCS, errmsg_));
    EXPECT_EQ(exception.rc, KOVA_ERR_DOMAIN);
    EXPECT_EQ(exception.message, "Exception objects not supported in R interface");

    // A nested vector supplies one argument per item: paste('a', 'b') gives 'a b', whereas the
    // single argument c('a', 'b') would give two strings. Simple text is one argument, so nchar
    // counts its four characters.
    EXPECT_EQ(run(1, "sum", R::integers({1, 2, 3}, {3})).value, "[1]6");
    EXPECT_EQ(run(1, "paste", R::nested({R::text("a"), R::text("b")})).value, "'a b'");
    EXPECT_EQ(run(1, "nchar", R::text("four")).value, "[1]4");

    // Twelve characters are the opening quote and the eleven of "R version 4".
    EXPECT_EQ(to_string(1).value.substr(0, 12), "'R version 4");
    EXPECT_EQ(to_string(3).value, "'NA'");
    EXPECT_EQ(to_string(5).value, "'NAN'");
    EXPECT_EQ(class_name(1).value, "'R'");
    EXPECT_EQ(class_name(3).value, "'NA'");
}

TEST_F(RBridge, ReferencesAndDataFrames) {
    uint64_t frame = reference("data.frame(a = 1:2, b = c('x', 'y'))");
    EXPECT_EQ(class_name(frame).value, "'data.frame'");
    EXPECT_EQ(get(frame, "names").value, "[2]{'a'}{'b'}");
    EXPECT_EQ(get(frame, "nrow").value, "[1]2");
    EXPECT_EQ(unbox(frame).value, "[2]{1 2}{[2]{'x'}{'y'}}");
    // A reference may be an item among the arguments; R receives the data frame it stands for.
    EXPECT_EQ(run(1, "getElement", R::nested({R::objects({int64_t(frame)}, {}), R::text("b")})).value,
              "[2]{'x'}{'y'}");
    // The change must be visible through the same handle, although R's replacement functions yield
    // a new value.
    EXPECT_EQ(set(frame, "names", R::nested({R::text("p"), R::text("q")})).rc, 0);
    EXPECT_EQ(get(frame, "names").value, "[2]{'p'}{'q'}");
    // The prefix is a single character in the host's character set. It reaches a value kept on the
    // object under that name, so "note" can be set and read back though it is neither a column nor
    // an R function.
    std::string delta(1, char(to_host(from_unicode(0x2206))));
    EXPECT_EQ(get(frame, delta + "names").value, "[2]{'p'}{'q'}");
    EXPECT_EQ(set(frame, delta + "note", R::text("kept")).rc, 0);
    EXPECT_EQ(get(frame, delta + "note").value, "'kept'");
    Outcome printed = to_string(frame);
    // Printed lines end with a carriage return, the last one included.
    EXPECT_EQ(printed.value, "'  p q\r1 1 x\r2 2 y\r'");
    // With only 300 bytes declared free the long printout must be refused, even though the real
    // area is larger.
    EXPECT_EQ(to_string(reference("1:10000"), 300).rc, KOVA_ERR_WS_FULL);

    Outcome failure = get(frame, "no_such_function");
    EXPECT_EQ(failure.rc, KOVA_ERR_DOMAIN);
    EXPECT_NE(failure.message.find("no_such_function"), std::string::npos) << failure.message;
}

TEST_F(RBridge, HandlesReleasedInAnyOrder) {
    std::vector<uint64_t> h;
    // h[i] refers to list(i + 1), so h[1] must still unlist to 2 and h[3] to 4 after the others
    // are released. The garbage collection makes R reclaim whatever the bridge no longer protects,
    // which would expose a wrong release.
    for (int i = 1; i <= 5; ++i) h.push_back(reference("list(" + std::to_string(i) + ")"));
    b.release(arch_if, as_ref(h[2]));  // a middle one
    b.release(arch_if, as_ref(h[4]));  // the newest
    b.release(arch_if, as_ref(h[0]));  // the oldest
    eval("invisible(gc())");
    EXPECT_EQ(run(1, "unlist", R::objects({int64_t(h[1])}, {})).value, "[1]2");
    EXPECT_EQ(run(1, "unlist", R::objects({int64_t(h[3])}, {})).value, "[1]4");

    Outcome copies = outcome(b.clone(arch_if, as_ref(h[3]), 2, area(), AREA_BYTES, &PROCS, errmsg_));
    ASSERT_EQ(copies.value, "@ref @ref");
    // A vector has one shape word after the first 16 bytes, so its items begin at 24 and the
    // second is at 32. They are read at once, before another call reuses the area.
    uint64_t copy1 = wsobj_word<L>(bytes(), 24), copy2 = wsobj_word<L>(bytes(), 32);
    // The copies have handles of their own and must outlive the original, and then each other.
    b.release(arch_if, as_ref(h[3]));
    b.release(arch_if, as_ref(h[1]));
    eval("invisible(gc())");
    EXPECT_EQ(run(1, "unlist", R::objects({int64_t(copy1)}, {})).value, "[1]4");
    b.release(arch_if, as_ref(copy1));
    EXPECT_EQ(run(1, "unlist", R::objects({int64_t(copy2)}, {})).value, "[1]4");
    b.release(arch_if, as_ref(copy2));
    // NA has a fixed handle, so its copies are that same handle repeated.
    EXPECT_EQ(outcome(b.clone(arch_if, as_ref(3), 3, area(), AREA_BYTES, &PROCS, errmsg_)).value, "@3 @3 @3");
}

TEST_F(RBridge, ComplexValues) {
    Outcome bare = create(R::text("complex"));
    EXPECT_EQ(bare.rc, KOVA_ERR_DOMAIN);
    EXPECT_EQ(bare.message, "Class 'complex' requires arguments");

    uint64_t z = create(R::nested({R::text("complex"), R::integers({1}, {}), R::floats({2.5}, {})})).handle;
    // A new object's handle must lie above 15, clear of the fixed 1, 3 and 5.
    ASSERT_GT(z, 15u);
    EXPECT_EQ(get(z, "real").value, "[1]1");
    EXPECT_EQ(get(z, "IMAG").value, "[1]2.5");
    EXPECT_EQ(to_string(z).value, "'[1] 1+2.5i\r'");
    // A character matrix with one name per row: imag, then real.
    EXPECT_EQ(names(z, 4).value, "[2 4]'imagreal'");
    EXPECT_EQ(set(z, "real", R::integers({5}, {})).rc, 0);
    EXPECT_EQ(get(z, "real").value, "[1]5");

    // Each item is a real and imaginary pair, or a reference to NA for a missing element. The
    // imaginary parts are therefore 2, 4 and NA, which need a nested result; once replaced by 7 8
    // 9 they come back as a simple vector.
    Bytes pairs = R::nested({R::integers({1, 2}, {2}), R::integers({3, 4}, {2}), R::objects({3}, {})});
    uint64_t v = create(R::nested({R::text("complex"), pairs})).handle;
    EXPECT_EQ(get(v, "imag").value, "[3]{2}{4}{@3}");
    EXPECT_EQ(set(v, "imag", R::floats({7, 8, 9}, {3})).rc, 0);
    EXPECT_EQ(get(v, "imag").value, "7 8 9");
    EXPECT_EQ(set(v, "imag", R::floats({7, 8}, {2})).rc, KOVA_ERR_LENGTH);
    // Four values for three elements are also the wrong length, so this shows that rank is checked
    // first.
    EXPECT_EQ(set(v, "imag", R::floats({7, 8, 9, 1}, {2, 2})).rc, KOVA_ERR_RANK);
    EXPECT_EQ(set(v, "imag", R::text("no")).rc, KOVA_ERR_DOMAIN);

    Outcome unpaired = create(R::nested({R::text("complex"), R::nested({R::integers({1, 2, 3}, {3})})}));
    EXPECT_EQ(unpaired.rc, KOVA_ERR_DOMAIN);
    EXPECT_EQ(unpaired.message, "Expecting nested array of numeric real/imaginary pairs");
    b.release(arch_if, as_ref(z));
    b.release(arch_if, as_ref(v));
}

TEST_F(RBridge, MemberLists) {
    EXPECT_EQ(set(1, "listed_value", R::integers({1}, {})).rc, 0);
    Outcome fields = names(1, KOVA_MEMBERS_FIELDS);
    EXPECT_EQ(fields.rc, 0);
    EXPECT_NE(fields.value.find("listed_value"), std::string::npos);
    // Functions are left out of the fields and, below, variables out of the methods.
    EXPECT_EQ(fields.value.find("paste"), std::string::npos);
    Outcome methods = names(1, KOVA_MEMBERS_METHODS, true);
    EXPECT_EQ(methods.rc, 0);
    EXPECT_NE(methods.value.find("nchar (x, type = \"chars\", allowNA = FALSE, keepNA = NA) "), std::string::npos);
    EXPECT_EQ(methods.value.find("listed_value"), std::string::npos);
    EXPECT_EQ(names(3, KOVA_MEMBERS_FIELDS).value, "[0 0]''");
}

TEST_F(RBridge, Refusals) {
    Bytes text = R::text("anything");
    auto* arg = reinterpret_cast<wsobj*>(text.data());
    // Called without outcome() because only the code matters here; a message left in errmsg_ stays
    // until a later outcome() clears it.
    EXPECT_EQ(b.setup(arch_if, arg, area(), AREA_BYTES, &PROCS, errmsg_), KOVA_ERR_DOMAIN);
    EXPECT_EQ(b.call(arch_if, arg, area(), AREA_BYTES, &PROCS, errmsg_, 0), KOVA_ERR_NONCE);
    EXPECT_EQ(b.next_event(arch_if, area(), AREA_BYTES, &PROCS, errmsg_), KOVA_ERR_VALUE);
    Outcome no_class = outcome(b.get_class(arch_if, arg, area(), AREA_BYTES, &PROCS, errmsg_));
    EXPECT_EQ(no_class.rc, KOVA_ERR_DOMAIN);
    EXPECT_EQ(no_class.message, "Class references not supported in R");
    EXPECT_EQ(outcome(b.class_ref(arch_if, as_ref(1), area(), AREA_BYTES, &PROCS, errmsg_)).message,
              "Class references not supported in R");
    EXPECT_EQ(outcome(b.parent(arch_if, as_ref(1), 0, area(), AREA_BYTES, &PROCS, errmsg_)).value, "@0");
    EXPECT_EQ(get(3, "length").rc, KOVA_ERR_VALUE);
    EXPECT_EQ(run(5, "length", text).rc, KOVA_ERR_DOMAIN);
    EXPECT_EQ(set(0, "names", text).rc, KOVA_ERR_DOMAIN);
    // A matrix cannot serve as an argument list, although the vector 1 2 3 can.
    EXPECT_EQ(run(1, "sum", R::integers({1, 2, 3, 4}, {2, 2})).rc, KOVA_ERR_RANK);
    // Quitting R would end the process; endless recursion would overflow the
    // stack.  Both come back as R errors and R goes on.
    Outcome quit = eval("q('no')");
    EXPECT_EQ(quit.rc, KOVA_ERR_DOMAIN);
    EXPECT_NE(quit.message.find("R cannot be ended from the APL session"), std::string::npos) << quit.message;
    Outcome deep = eval("local({f <- function(n) f(n + 1); f(1)})");
    EXPECT_EQ(deep.rc, KOVA_ERR_DOMAIN);
    EXPECT_EQ(get(1, "pi").value, "[1]3.14159");
    // The temporary record lives until the end of the full expression, so the pointer is valid
    // throughout the call. Numbers are not R source text and are refused.
    EXPECT_EQ(b.eval(arch_if, reinterpret_cast<const wsobj*>(R::integers({1}, {1}).data()), area(), AREA_BYTES, &PROCS,
                     errmsg_),
              KOVA_ERR_DOMAIN);
}

// Runs last: a second open is refused while the bridge is open; closing
// empties R's global environment and a new open finds it empty.
TEST_F(RBridge, ZzOpenAndClose) {
    // A separate variable, so that the refused open cannot disturb the interface in use.
    void* other = nullptr;
    int version = 0;
    EXPECT_EQ(b.open(&other, &version), KOVA_ERR_FILE_LOCKED);
    EXPECT_EQ(set(1, "kept", R::integers({1}, {})).rc, 0);
    // Left unreleased on purpose: closing must succeed with a reference still held.
    reference("list(1)");
    EXPECT_EQ(b.close(&arch_if), 0);
    ASSERT_EQ(b.open(&arch_if, &version), 0);
    EXPECT_EQ(eval("exists('kept')").value, "[1]b0");
    EXPECT_EQ(eval("length(ls())").value, "[1]0");
}

}  // namespace
