// The Java bridge loaded as the engine loads it and called through its
// entry points with wsobj records: the settings and the machine's start,
// a table of conversions both ways (with the passes that choose among
// overloads), objects, fields, dotted paths, member lists, exceptions and
// a second task.  The probe class lies in KOVA_JAVA_PROBE_DIR.
//
// The machine cannot run under the address sanitizer: there every test
// that starts it skips.  Each test runs in a process of its own (one machine per process).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "common/plugin_abi.h"
#include "tests/bridge_entries.h"
#include "tests/wsobj_records.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with this macro, while Clang answers through __has_feature.
// The test for __has_feature sits in a nested #if because a compiler without it could not parse
// the call, even behind a defined() on the same line.
#define KOVA_NO_JVM 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVA_NO_JVM 1
#endif
#endif

namespace {

using namespace wsobj_test;
using L = Wsobj64;
using R = Records<L>;
using Bytes = R::Bytes;

// The entries are loaded on the first call and kept in a static, so the tasks of a process share
// one loaded bridge. Two tasks in one test therefore meet the same machine.
const BridgeEntries& bridge() {
    static BridgeEntries b = load_bridge_entries(
        KOVA_JAVA_BRIDGE, {"KOVAObj_GetNextEvent", "KOVAObj_GetEventArgs", "KOVAObj_GetEventTarget",
                           "KOVAObj_GetEventName", "KOVAObj_Eval"});
    return b;
}

// 65536 bytes, the size told to the bridge with each result area. It must match the real size of
// area_, which is 65536 / 8 = 8192 words.
constexpr int64_t AREA_BYTES = 1 << 16;

// One entry point's answer: its code, its result record rendered, and the
// message in host characters (CR as \r).
struct Outcome {
    int rc = 0;
    // Stays empty unless rc is 0, so a table row that expects a refusal expects "" here.
    std::string value;
    std::string message;
};

// One task's use of the bridge: Open on construction, Close at the end.
class Task {
public:
    // Open fills in state_ through the pointer. The checks are EXPECT because gtest's ASSERT
    // macros return from the function, which a constructor does not allow.
    Task() {
        int version = 0;
        EXPECT_EQ(bridge().open(&state_, &version), 0);
        EXPECT_EQ(version, 105);
    }
    ~Task() { close(); }
    // May be called more than once: state_ is cleared after the bridge's Close, so the destructor
    // does nothing for a task that a test has already closed.
    void close() {
        if (state_) bridge().close(&state_);
        state_ = nullptr;
    }
    void* state() const { return state_; }

    // One area serves all the calls of a task, and the next call may overwrite the last result.
    // Take handle() or render the value before calling again.
    wsobj* area() { return reinterpret_cast<wsobj*>(area_.data()); }
    // Empties the buffer as the call's arguments are built, so a call that writes no message
    // yields "" and not the message of the call before.
    char* errmsg() {
        errmsg_[0] = 0;
        return errmsg_;
    }
    // Turns the return code and the two buffers into values that outlive the next call. The area
    // is rendered only for rc 0, since after a failure it may still hold an earlier result.
    Outcome outcome(int rc) {
        Outcome o{rc, "", host(reinterpret_cast<const uint8_t*>(errmsg_), std::strlen(errmsg_))};
        if (rc == 0) o.value = render<L>(reinterpret_cast<const uint8_t*>(area_.data()));
        return o;
    }
    // The handle of an object-reference scalar result.
    void* handle() const {
        // Reads the first data word of a rank 0 record. It means something only right after a call
        // that answered with an object scalar; a null reference gives nullptr.
        return reinterpret_cast<void*>(wsobj_word<L>(area_.data(), wsobj_data_offset<L>(0)));
    }

    // The shape of the argument chooses the action: a bare name asks for a setting, and a nested
    // list of the name and its values changes it.
    Outcome setup(const Bytes& arg) {
        return outcome(bridge().setup(state_, rec(arg), area(), AREA_BYTES, &PROCS, errmsg()));
    }
    // Points the class path at the probe class.
    void use_probe() { ASSERT_EQ(setup(R::nested({R::text("classpath"), R::text(KOVA_JAVA_PROBE_DIR)})).rc, 0); }

    // The method's path and its argument travel in one record: the path alone as text, or a nested
    // pair of path and argument. The pair is a local, so it lives until the bridge has returned.
    Outcome call(const std::string& name, const Bytes* arg = nullptr, int flags = 0) {
        Bytes args = arg ? R::nested({R::text(name), *arg}) : R::text(name);
        return outcome(bridge().call(state_, rec(args), area(), AREA_BYTES, &PROCS, errmsg(), flags));
    }
    Outcome call_with(const std::string& name, const Bytes& arg) { return call(name, &arg); }
    // Without `o` a failure fails the test; with it the caller judges the answer. Make is given no
    // result area, so o's value says nothing about the new object: use its rc and message, and the
    // returned handle.
    void* make(const Bytes& args, Outcome* o = nullptr) {
        void* obj = nullptr;
        int rc = bridge().make(state_, &obj, rec(args), &PROCS, errmsg());
        if (o) *o = outcome(rc);
        else EXPECT_EQ(rc, 0) << errmsg_;
        return obj;
    }
    // A null `args` reaches the bridge as a null record, which is how a method is called without
    // arguments. Otherwise a copy is passed, so the caller's bytes stay as they were. `cls` says
    // that `obj` is a class reference and not an instance.
    Outcome run(void* obj, const char* name, const Bytes* args = nullptr, bool cls = false, int flags = 0) {
        Bytes copy = args ? *args : Bytes{};
        return outcome(bridge().run(state_, obj, cls, name, args ? rec(copy) : nullptr, area(), AREA_BYTES, &PROCS,
                                    errmsg(), flags));
    }
    Outcome run_with(void* obj, const char* name, const Bytes& args) { return run(obj, name, &args); }
    Outcome get(void* obj, const char* name, bool cls = false, int flags = 0) {
        return outcome(bridge().get(state_, obj, cls, name, area(), AREA_BYTES, &PROCS, errmsg(), flags));
    }
    Outcome set(void* obj, const char* name, const Bytes& value, bool cls = false) {
        Bytes copy = value;
        return outcome(bridge().set(state_, obj, cls, name, rec(copy), &PROCS, errmsg()));
    }
    // Serves the entry points that share one signature, such as class_name, to_string, parent and
    // unbox; the caller passes the entry itself.
    Outcome query(KOVAObj_ObjectQuery_fn f, void* obj, bool cls = false) {
        return outcome(f(state_, obj, cls, area(), AREA_BYTES, &PROCS, errmsg()));
    }
    Outcome members(KOVAObj_MemberList_fn f, void* obj, bool cls, int code) {
        return outcome(f(state_, obj, cls, code, area(), AREA_BYTES, &PROCS, errmsg()));
    }
    // The class reference comes back in the result area, so it is read out at once. Asking twice
    // for one class gives two handles, each released on its own.
    void* get_class(const std::string& name) {
        Bytes text = R::text(name);
        EXPECT_EQ(bridge().get_class(state_, rec(text), area(), AREA_BYTES, &PROCS, errmsg()), 0) << errmsg_;
        return handle();
    }
    // 0 asks for the text of the last exception and 1 for a reference to the exception object; 2
    // is refused with rc 12.
    Outcome last_exception(int which) {
        Bytes arg = R::integers({which}, {});
        return outcome(bridge().last_exception(state_, rec(arg), area(), AREA_BYTES, &PROCS, errmsg()));
    }

private:
    // A view of the vector's own bytes, not a copy: the vector must stay alive and unchanged in
    // size until the call returns.
    static wsobj* rec(const Bytes& b) { return reinterpret_cast<wsobj*>(const_cast<uint8_t*>(b.data())); }
    void* state_ = nullptr;
    // Words rather than bytes, so that the records in it are aligned for 8-byte data. The vector
    // is spelled out with parentheses because braces would make a single element holding 8192.
    std::vector<uint64_t> area_ = std::vector<uint64_t>(AREA_BYTES / 8);
    char errmsg_[KOVA_MESSAGE_BYTES] = {};
};

class JavaBridge : public testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running, so no test of this fixture gets as
    // far as starting the machine.
    void SetUp() override {
#ifdef KOVA_NO_JVM
        GTEST_SKIP() << "the Java virtual machine cannot run under the address sanitizer";
#endif
    }
};

TEST_F(JavaBridge, SettingsAreKeptUntilTheMachineStarts) {
    Task t;
    EXPECT_EQ(t.setup(R::text("classpath")).value, "'.'");
    EXPECT_EQ(t.setup(R::text("vmoptions")).value, "[0]''");
    // A change replaces the whole setting: these three options read back as a list of three, and
    // the single option set after them reads back alone, as plain text and not as a list of one.
    ASSERT_EQ(t.setup(R::nested({R::text("vmoptions"), R::text("-Xss2m"), R::text("-Da=1"), R::text("-Db=2")})).rc, 0);
    // Names of settings are matched without regard to case.
    EXPECT_EQ(t.setup(R::text("VMOPTIONS")).value, "[3]{'-Xss2m'}{'-Da=1'}{'-Db=2'}");
    ASSERT_EQ(t.setup(R::nested({R::text("vmoptions"), R::text("-Dkova.probe=1")})).rc, 0);
    EXPECT_EQ(t.setup(R::text("vmoptions")).value, "'-Dkova.probe=1'");
    ASSERT_EQ(t.setup(R::nested({R::text("classpath"), R::text("probe.jar")})).rc, 0);
    EXPECT_EQ(t.setup(R::text("classpath")).value, "'probe.jar'");
    // The default library depends on the computer, so only its being there is checked.
    EXPECT_NE(t.setup(R::text("vm")).value, "");

    // The two codes part the causes: 12 for a setting that is unknown or not named by text, 20 for
    // a known setting with the wrong number of values, as with "classpath" and none or "vm" and
    // two.
    struct Refusal {
        Bytes arg;
        int rc;
    } refusals[] = {
        {R::text("colour"), 12},
        {R::nested({R::text("classpath")}), 20},
        {R::nested({R::text("vm"), R::text("a"), R::text("b")}), 20},
        {R::nested({R::text("vmoptions")}), 20},
        {R::nested({R::text("colour"), R::text("x")}), 12},
        {R::integers({1}, {}), 12},
    };
    for (auto& r : refusals) EXPECT_EQ(t.setup(r.arg).rc, r.rc) << render<L>(r.arg.data());

    // Must come before the version is asked for, because that question starts the machine and
    // fixes the settings.
    t.use_probe();
    Outcome version = t.setup(R::text("version"));
    ASSERT_EQ(version.rc, 0) << version.message;
    EXPECT_TRUE(std::regex_match(version.value, std::regex("'[0-9]+\\.[0-9]+'"))) << version.value;
    Outcome late = t.setup(R::nested({R::text("classpath"), R::text("other")}));
    EXPECT_EQ(late.rc, 12);
    EXPECT_EQ(late.message, "Values cannot be changed after the Java Virtual Machine (JVM) has been loaded");
    EXPECT_EQ(t.setup(R::text("classpath")).value, "'" KOVA_JAVA_PROBE_DIR "'");
    // Shows that the option kept before the start reached the machine as a system property.
    EXPECT_EQ(t.call_with("java.lang.System.getProperty", R::text("kova.probe")).value, "'1'");
}

// Starts no machine, so it runs under the sanitizers too.
TEST(JavaBridgeWithoutMachine, AMissingMachineLibraryIsReported) {
    Task t;
    // The path is accepted unchecked; the failure shows only when the version is asked for and the
    // library is needed. The setting keeps its value afterwards.
    ASSERT_EQ(t.setup(R::nested({R::text("vm"), R::text("/nonexistent/libjvm.so")})).rc, 0);
    Outcome o = t.setup(R::text("version"));
    EXPECT_EQ(o.rc, 12);
    EXPECT_EQ(o.message, "Cannot load Java Virtual Machine (JVM) library \"/nonexistent/libjvm.so\"");
    EXPECT_EQ(t.setup(R::text("vm")).value, "'/nonexistent/libjvm.so'");
}

// APL arguments to Java parameters and Java results to APL values, through
// static methods of the probe class called on its class reference: rc 12
// is a refusal in every pass.
TEST_F(JavaBridge, ConversionTable) {
    Task t;
    t.use_probe();
    // Some rows show the limits. 2.5 is cut to 2 for takesLong but refused by takesInt, which
    // takes 2.9999995 as 3. 300 is beyond a Java byte, whose largest value is 127. A scalar 4
    // serves as an array of one for sum, while a 2 by 2 matrix does not.
    struct Case {
        const char* method;
        // Empty bytes mean a call without arguments; the loop turns them into a null pointer.
        Bytes arg;
        int rc;
        const char* value;
    } cases[] = {
        {"takesLong", R::floats({2.5}, {}), 0, "2"},
        {"takesInt", R::floats({2.5}, {}), 12, ""},
        {"takesInt", R::floats({2.9999995}, {}), 0, "3"},
        {"takesByte", R::integers({300}, {}), 12, ""},
        {"takesByte", R::integers({100}, {}), 0, "100"},
        {"takesFloat", R::floats({1.5}, {}), 0, "1.5"},
        {"next", R::integers({7}, {}), 0, "8"},
        {"which", R::floats({2.5}, {}), 0, "'double'"},
        {"which", R::integers({5, 6, 7}, {3}), 12, ""},
        {"reversed", R::text("abc"), 0, "'cba'"},
        {"text", R::text("abc"), 0, "'<abc>'"},
        {"text", R::integers({1}, {}), 12, ""},
        {"sum", R::integers({1, 2, 3}, {3}), 0, "6"},
        {"sum", R::integers({4}, {}), 0, "4"},
        {"sum", R::floats({1.5, 2}, {2}), 12, ""},
        {"sum", R::integers({1, 2, 3, 4}, {2, 2}), 12, ""},
        {"kind", R::integers({1, 2, 3}, {3}), 0, "'ints'"},
        {"kind", R::integers({1, 2, 3, 4}, {2, 2}), 0, "'matrix'"},
        {"countTrue", R::booleans({1, 0, 1}, {3}), 0, "2"},
        {"countTrue", R::integers({1, 0, 1}, {3}), 0, "2"},
        {"join", R::nested({R::text("ab"), R::text("cd")}), 0, "'ab,cd'"},
        {"join", R::text("one"), 0, "'one'"},
        {"trace", R::integers({1, 2, 3, 4}, {2, 2}), 0, "5"},
        {"named", R::objects({0}, {}), 0, "'null'"},
        {"doubles", {}, 0, "[2]{1.5}{@}"},
        {"noInts", {}, 0, "[0]"},
        {"noStrings", {}, 0, "[0]"},
        {"names", {}, 0, "[2]{'a'}{@0}"},
        {"matrix", {}, 0, "[2]{1 2}{3 4}"},
        {"flags", {}, 0, "b1 b0 b1"},
        {"boxes", {}, 0, "1 2"},
        {"letter", {}, 0, "'x'"},
        {"fail", {}, 12, ""},
    };
    void* cls = t.get_class("KovaProbe");
    for (auto& c : cases) {
        Outcome o = t.run(cls, c.method, c.arg.empty() ? nullptr : &c.arg, true);
        EXPECT_EQ(o.rc, c.rc) << c.method << ": " << o.message;
        EXPECT_EQ(o.value, c.value) << c.method;
    }
    // This is 2^53 + 1, which a double cannot hold, so an exact answer shows that the long was not
    // passed through floating point.
    EXPECT_EQ(t.call_with("java.lang.Long.parseLong", R::text("9007199254740993")).value, "9007199254740993");
    // "@0" is how a null reference is rendered; a reference to an object shows as "@".
    EXPECT_EQ(t.call("KovaProbe.nothing").value, "@0");
    EXPECT_EQ(t.handle(), nullptr);
}

TEST_F(JavaBridge, StringBuilderIsMadeAppendedAndRead) {
    Task t;
    void* sb = t.make(R::text("java.lang.StringBuilder"));
    ASSERT_NE(sb, nullptr);
    // Text and a number go to the same method name, so the bridge has to pick a different overload
    // of append for each.
    Bytes abc = R::text("abc"), five = R::integers({5}, {});
    EXPECT_EQ(t.run(sb, "append", &abc).rc, 0);
    EXPECT_EQ(t.run(sb, "append", &five).rc, 0);
    EXPECT_EQ(t.run(sb, "toString").value, "'abc5'");
    EXPECT_EQ(t.query(bridge().to_string, sb).value, "'abc5'");
    // StringBuilder has no public field of this name: reading a member also reaches a method
    // without arguments.
    EXPECT_EQ(t.get(sb, "length").value, "4");
    EXPECT_EQ(t.query(bridge().class_name, sb).value, "'java.lang.StringBuilder'");
    // The flag keeps the result as a reference where the text would otherwise come back. Java's
    // reverse returns the builder itself, so `reversed` is a second handle to the object behind
    // `sb`, and releasing it leaves `sb` usable.
    Outcome reference = t.run(sb, "reverse", nullptr, false, KOVA_RETURN_REFERENCE);
    EXPECT_EQ(reference.value, "@");
    void* reversed = t.handle();
    EXPECT_EQ(t.query(bridge().to_string, reversed).value, "'5cba'");
    EXPECT_EQ(bridge().release(t.state(), reversed), 0);

    void* made = t.make(R::nested({R::text("java.lang.StringBuilder"), R::text("xy")}));
    EXPECT_EQ(t.query(bridge().to_string, made).value, "'xy'");
    Outcome o;
    t.make(R::text("java.lang.NoSuchThing"), &o);
    EXPECT_EQ(o.rc, 12);
    EXPECT_EQ(o.message, "Cannot find class");
    t.make(R::objects({int64_t(reinterpret_cast<intptr_t>(sb))}, {}), &o);
    EXPECT_EQ(o.message, "Cannot find class") << "an instance is no class";
    // From here each way of missing a method has its own message: no such name, arguments given to
    // a method that has none, none given where some are needed, and arguments that fit no
    // overload.
    EXPECT_EQ(t.run(sb, "noSuchMethod").message, "Cannot find method");
    EXPECT_EQ(t.run(sb, "toString", &abc).message, "Method does not take any arguments");
    EXPECT_EQ(t.run(sb, "charAt").message, "Method expects arguments");
    EXPECT_EQ(t.run_with(sb, "append", R::objects({0, 0}, {2})).message,
              "Cannot convert APL arguments for method call");
    for (void* h : {sb, made}) EXPECT_EQ(bridge().release(t.state(), h), 0);
    EXPECT_EQ(bridge().release(t.state(), nullptr), 12);
}

TEST_F(JavaBridge, FieldsAndDottedPaths) {
    Task t;
    t.use_probe();
    void* probe = t.make(R::nested({R::text("KovaProbe"), R::integers({3}, {}), R::text("made")}));
    EXPECT_EQ(t.get(probe, "count").value, "3");
    EXPECT_EQ(t.get(probe, "label").value, "'made'");
    // A float with a whole value is accepted for this field and reads back as the integer 9.
    EXPECT_EQ(t.set(probe, "count", R::floats({9}, {})).rc, 0);
    EXPECT_EQ(t.get(probe, "count").value, "9");
    EXPECT_EQ(t.set(probe, "boxed", R::integers({41}, {})).rc, 0);
    EXPECT_EQ(t.get(probe, "boxed").value, "41");
    // This name belongs to a method, not a field, so it cannot be set.
    EXPECT_EQ(t.set(probe, "nothing", R::integers({1}, {})).rc, 12);
    EXPECT_EQ(t.get(probe, "empty").value, "@0");
    EXPECT_EQ(t.handle(), nullptr);

    void* cls = t.get_class("KovaProbe");
    EXPECT_EQ(t.get(cls, "RATE", true).value, "1.5");
    EXPECT_EQ(t.set(cls, "RATE", R::integers({2}, {}), true).rc, 0);
    EXPECT_EQ(t.get(cls, "RATE", true).value, "2");
    EXPECT_EQ(t.run(cls, "self", nullptr, true).message, "Method does not take any arguments");

    t.call("KovaProbe.chain", nullptr, KOVA_RETURN_REFERENCE);
    // Taken before the next call, which would overwrite the area that holds the reference.
    void* top = t.handle();
    EXPECT_EQ(t.get(top, "child.label").value, "'child'");
    // A step of a path may be a method: `self` is not among the class's fields. The value set
    // below through "child.count" is seen again through this longer path, so both lead to the same
    // object.
    EXPECT_EQ(t.get(top, "self.child.count").value, "2");
    EXPECT_EQ(t.set(top, "child.count", R::integers({5}, {})).rc, 0);
    EXPECT_EQ(t.get(top, "self.child.count").value, "5");
    // A null in the middle of a path ends in a refusal, whereas a null as the final value is an
    // ordinary result.
    EXPECT_EQ(t.get(top, "empty.count").rc, 12);
}

TEST_F(JavaBridge, ExceptionsAreReportedAndKept) {
    Task t;
    t.use_probe();
    EXPECT_EQ(t.last_exception(1).value, "@0");
    EXPECT_EQ(t.handle(), nullptr);
    void* cls = t.get_class("KovaProbe");
    Outcome o = t.run(cls, "fail", nullptr, true);
    EXPECT_EQ(o.rc, 12);
    // The bridge's own message comes first, then a carriage return and the exception as Java
    // describes it.
    EXPECT_EQ(o.message, "Cannot call method\rJVM: java.lang.IllegalStateException: boom");
    EXPECT_EQ(t.last_exception(0).value, "'java.lang.IllegalStateException: boom'");
    // Reading the text did not use the exception up: the object can still be fetched, and its
    // handle is released by the test.
    EXPECT_EQ(t.last_exception(1).rc, 0);
    void* exception = t.handle();
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(t.query(bridge().class_name, exception).value, "'java.lang.IllegalStateException'");
    EXPECT_EQ(t.last_exception(2).rc, 12);
    bridge().release(t.state(), exception);
}

TEST_F(JavaBridge, MemberListsAndClassQueries) {
    Task t;
    t.use_probe();
    void* probe_class = t.get_class("KovaProbe");
    // The names form a character matrix of 6 rows and 5 columns, as wide as the longest name, so
    // RATE is padded with a blank. RATE comes last, so the order does not put capitals first.
    EXPECT_EQ(t.members(bridge().quad_nl, probe_class, true, KOVA_MEMBERS_FIELDS).value,
              "[6 5]'boxedchildcountemptylabelRATE '");
    Outcome methods = t.members(bridge().quad_nl, probe_class, true, KOVA_MEMBERS_METHODS);
    EXPECT_EQ(methods.value.find("which which"), std::string::npos) << "overloads are listed once";
    EXPECT_NE(methods.value.find("which"), std::string::npos);

    void* string_class = t.get_class("java.lang.String");
    Outcome desc = t.members(bridge().quad_desc, string_class, true, KOVA_MEMBERS_METHODS | KOVA_MEMBERS_FIELDS);
    EXPECT_NE(desc.value.find("int length()"), std::string::npos);
    EXPECT_NE(desc.value.find("boolean equals(java.lang.Object)"), std::string::npos);
    EXPECT_LT(desc.value.find("CASE_INSENSITIVE_ORDER"), desc.value.find("charAt")) << "fields come first";

    void* object_class = t.get_class("java.lang.Object");
    // Object is the root of Java's classes, so its parent is a null reference and the call still
    // succeeds.
    EXPECT_EQ(t.query(bridge().parent, object_class, true).value, "@0");
    EXPECT_EQ(t.handle(), nullptr);
    EXPECT_EQ(t.query(bridge().parent, string_class, true).rc, 0);
    // handle() is evaluated before the query runs, so it still reads the parent class that the
    // line above left in the area.
    EXPECT_EQ(t.query(bridge().class_name, t.handle(), true).value, "'java.lang.Object'");

    void* again = t.get_class("java.lang.String");
    EXPECT_NE(again, string_class);
    EXPECT_EQ(bridge().release(t.state(), again), 0);
    EXPECT_EQ(t.query(bridge().class_name, string_class, true).value, "'java.lang.String'");

    void* number = t.make(R::nested({R::text("java.lang.Integer"), R::integers({42}, {})}));
    EXPECT_EQ(t.query(bridge().unbox, number).value, "42");
    void* list = t.make(R::text("java.util.ArrayList"));
    // An Integer unboxes to a number, but a list has no such value: the answer is a new reference,
    // to be released apart from `list`.
    EXPECT_EQ(t.query(bridge().unbox, list).rc, 0);
    void* copy = t.handle();
    EXPECT_NE(copy, list);
    EXPECT_EQ(bridge().release(t.state(), copy), 0);
    EXPECT_EQ(t.query(bridge().class_name, list).value, "'java.util.ArrayList'");
    EXPECT_EQ(bridge().class_ref(t.state(), list, t.area(), AREA_BYTES, &PROCS, t.errmsg()), 0);
    EXPECT_EQ(t.query(bridge().class_name, t.handle(), true).value, "'java.util.ArrayList'");
    // Asks for two copies, which come back as one vector of length 2. ArrayList is cloneable in
    // Java; StringBuilder is not, so its clone below is refused.
    EXPECT_EQ(bridge().clone(t.state(), list, 2, t.area(), AREA_BYTES, &PROCS, t.errmsg()), 0);
    EXPECT_EQ(wsobj_axis<L>(t.area(), 0), 2u);
    void* sb = t.make(R::text("java.lang.StringBuilder"));
    EXPECT_EQ(bridge().clone(t.state(), sb, 1, t.area(), AREA_BYTES, &PROCS, t.errmsg()), 12);
}

TEST_F(JavaBridge, OneTaskAtATimeHoldsTheMachine) {
    Task first;
    // Asking for the version is what takes the machine. Opening a second task beside it succeeds;
    // only its use of the machine is refused.
    ASSERT_EQ(first.setup(R::text("version")).rc, 0);
    Task second;
    Outcome refused = second.setup(R::text("version"));
    EXPECT_EQ(refused.rc, 12);
    EXPECT_EQ(refused.message, "Java Virtual Machine (JVM) is already in use by another APL task");
    // Closing gives the machine up within the same process, and the task that was refused can then
    // use it without being opened again.
    first.close();
    EXPECT_EQ(second.setup(R::text("version")).rc, 0);
    void* sb = second.make(R::text("java.lang.StringBuilder"));
    EXPECT_EQ(second.query(bridge().class_name, sb).value, "'java.lang.StringBuilder'");
}

}  // namespace
