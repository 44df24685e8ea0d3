// Every value survives every store: generated arrays of every type the
// interpreter holds (Booleans, integers, floats, characters, object
// references; ranks 0 to 4, empty axes anywhere, nested to depth 4, empty
// nested arrays at every level with every kind of prototype; and complex
// arrays, made directly, through the stores that keep them) go through
// each store a session has and come back the same:
// - exactly, storage types and stored prototype items included, through
//   )SAVE and )LOAD, )COPY, )PCOPY, and ⎕FAPPEND/⎕FREPLACE then ⎕FREAD
//   (references only through )SAVE and )LOAD: a copy reports them as not
//   copied, and a component file refuses them);
// - as the same value (≡ and the prototype) through 2 ⎕TF, 1 ⎕TF for
//   simple values, )OUT and )IN, the array record that crosses the link
//   (integers beyond 32 bits travel as floats there), and ⎕NAPPEND and
//   ⎕NREPLACE then ⎕NREAD for the conversion codes that hold each simple
//   vector.
// The workspace loader's and the component reader's damage checks, and the
// checksums the writers keep of what they write, run against the writers'
// own output on every value.
//
// KOVA_ROUND_TRIP_SEED and KOVA_ROUND_TRIP_VALUES choose another seed and
// count for hand runs; a failure names the seed, the value's expression and
// the store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/array_record.h"
#include "common/array_records.h"
#include "common/char_tables.h"
#include "engine/core/names.h"
#include "engine/objects/plugin_records.h"
#include "engine/primitives/enclose.h"
#include "engine/workspace/file_ties.h"
#include "workspace_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

#if defined(__SANITIZE_ADDRESS__)
constexpr int DEFAULT_VALUES = 400;
#else
constexpr int DEFAULT_VALUES = 3000;
#endif
constexpr int STRESSED_VALUES = 150;
constexpr int COMPLEX_VALUES = 6;   // per batch
constexpr int BATCH = 150;
constexpr uint64_t DEFAULT_SEED = 20261216;

uint64_t env_number(const char* name, uint64_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// ---------------------------------------------------------------------------
// Reading array blocks held as bytes (a copy of a workspace block, or a
// block converted from a record): every offset is checked against the
// block, so a damaged copy fails the comparison instead of the test.

template <class T>
T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

struct View {
    const uint8_t* p = nullptr;
    uint64_t limit = 0;   // bytes from p that belong to the array

    uint64_t size() const { return std::min(load<uint64_t>(p + BLOCK_SIZE), limit); }
    uint8_t type() const { return p[ARRAY_TYPE]; }
    unsigned rank() const { return load<uint16_t>(p + ARRAY_RANK_FIELD) / 4; }
    uint64_t axis(unsigned k) const { return load<uint64_t>(p + ARRAY_SHAPE + 8 * k); }
    uint64_t data_at() const { return ARRAY_SHAPE + 8 * uint64_t(rank()); }
    uint64_t count() const {
        uint64_t n = 1;
        for (unsigned k = 0; k < rank(); ++k) n *= axis(k);
        return n;
    }
    bool numeric() const { return type() == TYPE_BOOL || type() == TYPE_INT || type() == TYPE_FLOAT || type() == TYPE_IOTA; }
    // Element i of a simple numeric array: an integer, or a float when `is_float`.
    int64_t integer(uint64_t i) const {
        const uint8_t* d = p + data_at();
        if (type() == TYPE_BOOL) return (load<uint64_t>(d + 8 * (i / 64)) >> (63 - i % 64)) & 1;
        if (type() == TYPE_IOTA) return load<int64_t>(d) + int64_t(i);
        return load<int64_t>(d + 8 * i);
    }
    double real(uint64_t i) const { return load<double>(p + data_at() + 8 * i); }
    uint8_t character(uint64_t i) const { return p[data_at() + i]; }
    uint64_t word(uint64_t i) const { return load<uint64_t>(p + data_at() + 8 * i); }
    // Item i of a nested array, or an empty view when its offset is bad.
    View item(uint64_t i) const {
        uint64_t at = word(i);
        if (at < data_at() + 8 * count() || at + ARRAY_SHAPE > limit) return {};
        return {p + at, limit - at};
    }
    // The prototype item an empty nested array keeps, or an empty view.
    View prototype() const {
        if (size() < data_at() + STORED_PROTOTYPE_BYTES) return {};
        return {p + data_at(), limit - data_at()};
    }
};

enum class Match {
    EXACT,       // storage types, stored prototypes and reference numbers
    RENUMBERED,  // exact, but references are only known to be non-null
    VALUE,       // the same APL value: ≡ and the prototype
    RECORD,      // VALUE, integers compared as the doubles a record makes of
                 // those beyond 32 bits
};

bool same_view(View a, View b, Match m, int depth, std::string& why);

// One element of a simple or nested array, as ≡ sees it.
struct Element {
    enum Kind { NUMBER, CHARACTER, REFERENCE, COMPLEX, ARRAY } kind = NUMBER;
    bool is_float = false;
    int64_t i = 0;
    double f = 0;
    uint64_t imaginary = 0;   // a complex element's second word
    View array;
};

Element element_of(View v, uint64_t i) {
    Element e;
    switch (v.type()) {
        case TYPE_CHAR: e.kind = Element::CHARACTER; e.i = v.character(i); break;
        case TYPE_REF: e.kind = Element::REFERENCE; e.i = int64_t(v.word(i)); break;
        case TYPE_WIDE:
            e.kind = Element::COMPLEX;
            e.i = int64_t(v.word(2 * i));
            e.imaginary = v.word(2 * i + 1);
            break;
        case TYPE_FLOAT: e.is_float = true; e.f = v.real(i); break;
        case TYPE_NESTED: {
            View item = v.item(i);
            if (item.p && item.rank() == 0 && item.type() != TYPE_NESTED) return element_of(item, 0);
            e.kind = Element::ARRAY;
            e.array = item;
            break;
        }
        default: e.i = v.integer(i); break;
    }
    return e;
}

bool same_number(const Element& a, const Element& b, Match m) {
    if (!a.is_float && !b.is_float) return a.i == b.i;
    if (a.is_float && b.is_float) return std::bit_cast<uint64_t>(a.f) == std::bit_cast<uint64_t>(b.f) || a.f == b.f;
    const Element& n = a.is_float ? b : a;
    double f = a.is_float ? a.f : b.f;
    if (m == Match::RECORD) return double(n.i) == f;
    return f >= -9223372036854775808.0 && f < 9223372036854775808.0 && double(int64_t(f)) == f && int64_t(f) == n.i;
}

bool same_element(const Element& a, const Element& b, Match m, int depth, std::string& why) {
    if (a.kind != b.kind) return why = "an element changed its kind", false;
    switch (a.kind) {
        case Element::NUMBER:
            if (!same_number(a, b, m)) return why = "a number changed", false;
            return true;
        case Element::CHARACTER:
            if (a.i != b.i) return why = "a character changed", false;
            return true;
        case Element::COMPLEX:
            if (a.i != b.i || a.imaginary != b.imaginary) return why = "a complex number changed", false;
            return true;
        case Element::REFERENCE:
            if (m == Match::RENUMBERED ? (a.i == 0) != (b.i == 0) : a.i != b.i) return why = "a reference changed", false;
            return true;
        case Element::ARRAY: return same_view(a.array, b.array, m, depth + 1, why);
    }
    return false;
}

// The prototype of an empty array: numbers, characters or references for
// a simple one; the stored item (or the Boolean zero it stands for) for a
// nested one.
bool same_prototype(View a, View b, Match m, int depth, std::string& why) {
    bool a_nested = a.type() == TYPE_NESTED, b_nested = b.type() == TYPE_NESTED;
    if (m == Match::EXACT || m == Match::RENUMBERED) {
        if (a.type() != b.type() && !(a.numeric() && b.numeric() && a.type() != TYPE_FLOAT && b.type() != TYPE_FLOAT))
            return why = "an empty array changed its type", false;
        if (!a_nested) return true;
        View pa = a.prototype(), pb = b.prototype();
        if ((pa.p == nullptr) != (pb.p == nullptr)) return why = "a stored prototype item was lost or added", false;
        return pa.p == nullptr || same_view(pa, pb, m, depth + 1, why);
    }
    // As ≡ sees it: a nested array's missing prototype is a numeric zero.
    auto kind_of = [](View v) {
        if (v.type() != TYPE_NESTED) return v.type() == TYPE_CHAR ? 1 : v.type() == TYPE_REF ? 2 : 0;
        return 3;
    };
    if (!a_nested && !b_nested) {
        if (kind_of(a) != kind_of(b)) return why = "an empty array changed its prototype", false;
        return true;
    }
    View pa = a_nested ? a.prototype() : View{}, pb = b_nested ? b.prototype() : View{};
    if (pa.p && pb.p) return same_view(pa, pb, m, depth + 1, why);
    // One side's prototype is a simple scalar: both must be that kind of zero.
    auto simple_kind = [&](View nested_proto) {
        if (!nested_proto.p) return 0;   // numeric zero
        if (nested_proto.type() == TYPE_NESTED || nested_proto.rank() != 0) return -1;
        return kind_of(nested_proto);
    };
    int ka = a_nested ? simple_kind(pa) : kind_of(a);
    int kb = b_nested ? simple_kind(pb) : kind_of(b);
    if (ka < 0 || kb < 0 || ka != kb) return why = "an empty nested array changed its prototype", false;
    return true;
}

bool same_view(View a, View b, Match m, int depth, std::string& why) {
    if (!a.p || !b.p) return why = "an item lies outside its block", false;
    if (depth > NESTING_DEPTH_BUDGET) return why = "nested too deep", false;
    if (a.rank() != b.rank()) return why = "the rank changed", false;
    for (unsigned k = 0; k < a.rank(); ++k)
        if (a.axis(k) != b.axis(k)) return why = "the shape changed", false;
    uint64_t n = a.count();
    bool exact = m == Match::EXACT || m == Match::RENUMBERED;
    if (exact) {
        auto storage = [](uint8_t t) { return t == TYPE_IOTA ? uint8_t(TYPE_INT) : t; };
        if (storage(a.type()) != storage(b.type())) return why = "the storage type changed", false;
    }
    if (n == 0) return same_prototype(a, b, m, depth, why);
    for (uint64_t i = 0; i < n; ++i)
        if (!same_element(element_of(a, i), element_of(b, i), m, depth, why)) return false;
    return true;
}

bool same_value(const Bytes& a, const Bytes& b, Match m, std::string& why) {
    return same_view({a.data(), a.size()}, {b.data(), b.size()}, m, 0, why);
}

// Whether the value or one of its items holds references; with
// `prototypes`, empty ones and the (null) references of prototype items
// count too.
bool holds_references(View v, bool prototypes, int depth = 0) {
    if (!v.p || depth > NESTING_DEPTH_BUDGET) return false;
    if (v.type() == TYPE_REF) {
        for (uint64_t i = 0; i < v.count(); ++i)
            if (v.word(i) != 0) return true;
        return prototypes;
    }
    if (v.type() != TYPE_NESTED) return false;
    for (uint64_t i = 0; i < v.count(); ++i)
        if (holds_references(v.item(i), prototypes, depth + 1)) return true;
    return prototypes && v.count() == 0 && holds_references(v.prototype(), prototypes, depth + 1);
}

// ---------------------------------------------------------------------------
// The generator: APL expressions whose values cover the interpreter's
// arrays.  Each expression is evaluated once in the session, so the
// interpreter lays the value out as it does every value.

const std::vector<std::string> INTEGERS = {"2",         "¯3",         "100",         "65535",
                                           "2147483647", "¯2147483648", "2147483648", "¯9007199254740993",
                                           "9223372036854775807", "42",  "¯1"};
const std::vector<std::string> FLOATS = {"1.5",   "¯0.25",  "0.1",  "1E300",  "¯2.5E¯300", "3.141592653589793",
                                         "1E¯5",  "2.718281828459045", "0.30000000000000004", "¯1234567.125",
                                         "4.9E¯324", "1.7976931348623157E308"};
// Characters that every store carries, the transfer file's tables included.
const std::vector<std::string> CHARACTERS = {"a", "Z", "q", "0", "9", " ", "''", "⍴", "⍳", "←", "∇",
                                             "⎕", "¨", "¯", "≠", "∧", "÷", "⌈", "⍺", "⍵", "⊂", "."};

// Values that were once lost by a store, given before the generated ones:
// empty nested arrays of every kind of prototype (a saved workspace or a
// component holding one could not be read back), a ⎕XML result, one-element
// vectors and integers beyond 2^53 (the transfer forms changed them),
// Booleans past eight in a record from the front end; and index vectors,
// which the interpreter may hold in a form of their own.
const std::vector<std::string> CORPUS = {
    "0⍴⊂'ab'", "0 3⍴⊂'ab'", "0⍴⊂⍬", "1↓⊂'ab'", "0⍴⊂0⍴⊂'a'", "0⍴⊂''", "2 0 3⍴⊂2 2⍴⍳4",
    "(0⍴⊂'ab') (1↓⊂0⍴⊂1 2)", "⊂0⍴⊂'ab'", "0↑⊂⎕NEW 'C'", "⎕XML '<a><b>x</b></a>'",
    "⎕XML '<r k=''v''><e/><e>t</e></r>'", ",5", ",⊂'ab'", "1 1⍴⊂'a'", ",'a'",
    "9007199254740993 ¯9223372036854775807", "20⍴1 0 0", "0.1 (1÷3) 1E¯300", "⍳5", "⍳0", "(⍳3) 'a'", "⊂⍳4",
};

class Generator {
public:
    explicit Generator(uint64_t seed) : rng_(seed) {}

    // An expression for a value: the corpus first, then generated ones;
    // `references` lets those hold new instances of the class C.
    std::string value(bool references) {
        if (corpus_next_ < CORPUS.size()) return "(" + CORPUS[corpus_next_++] + ")";
        references_ = references;
        return array(0);
    }

private:
    int pick(int n) { return int(rng_() % uint64_t(n)); }

    std::vector<uint64_t> shape(uint64_t limit) {
        static const int RANKS[] = {0, 0, 1, 1, 1, 1, 2, 2, 2, 3, 4};
        int rank = RANKS[pick(int(std::size(RANKS)))];
        std::vector<uint64_t> s(size_t(rank), 0);
        uint64_t n = 1;
        for (auto& d : s) {
            d = pick(6) == 0 ? 0 : uint64_t(1 + pick(3));
            if (n * d > limit) d = d == 0 ? 0 : 1;
            n *= d;
        }
        return s;
    }

    static std::string shape_text(const std::vector<uint64_t>& s) {
        if (s.empty()) return "⍬";
        std::string t;
        for (uint64_t d : s) t += (t.empty() ? "" : " ") + std::to_string(d);
        return t;
    }

    static uint64_t count(const std::vector<uint64_t>& s) {
        uint64_t n = 1;
        for (uint64_t d : s) n *= d;
        return n;
    }

    std::string simple(const std::vector<uint64_t>& s) {
        uint64_t n = std::max<uint64_t>(count(s), 1);
        std::string items;
        switch (pick(4)) {
            case 0:
                for (uint64_t i = 0; i < n; ++i) items += (i ? " " : "") + std::to_string(pick(2));
                break;
            case 1:
                for (uint64_t i = 0; i < n; ++i)
                    items += (i ? " " : "") + (pick(3) == 0 ? std::to_string(pick(2)) : INTEGERS[size_t(pick(int(INTEGERS.size())))]);
                break;
            case 2:
                for (uint64_t i = 0; i < n; ++i)
                    items += (i ? " " : "") + (pick(4) == 0 ? INTEGERS[size_t(pick(int(INTEGERS.size())))]
                                                             : FLOATS[size_t(pick(int(FLOATS.size())))]);
                break;
            default:
                items = "'";
                for (uint64_t i = 0; i < n; ++i) items += CHARACTERS[size_t(pick(int(CHARACTERS.size())))];
                items += "'";
                break;
        }
        return "(" + shape_text(s) + "⍴" + items + ")";
    }

    std::string array(int depth) {
        if (references_ && pick(8) == 0) return "(" + shape_text(shape(3)) + "⍴⎕NEW 'C')";
        std::vector<uint64_t> s = shape(depth == 0 ? 12 : 6);
        if (depth >= 4 || pick(5) < 3) return simple(s);
        uint64_t n = count(s);
        if (n == 0) {
            // Empty nested arrays, their prototype made in each way a
            // session makes one.
            std::string item = array(depth + 1);
            switch (pick(4)) {
                case 0: return "(1↓⊂" + item + ")";
                case 1: return "(0↑⊂" + item + ")";
                case 2: return "(0⍴⊂" + item + ")";
                default: return "(" + shape_text(s) + "⍴⊂" + item + ")";
            }
        }
        std::string items;
        for (uint64_t i = 0; i < std::min<uint64_t>(n, 4); ++i) items += (i ? "," : "") + ("(⊂" + array(depth + 1) + ")");
        return "(" + shape_text(s) + "⍴" + items + ")";
    }

    std::mt19937_64 rng_;
    bool references_ = false;
    size_t corpus_next_ = 0;
};

// ---------------------------------------------------------------------------

class StoreRoundTripTest : public SessionTest {
protected:
    StoreRoundTripTest() : SessionTest(16 << 20) {}

    void SetUp() override {
        SessionTest::SetUp();
        alloc_file_tables();
        char pattern[] = "/tmp/kova-stores-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        seed = env_number("KOVA_ROUND_TRIP_SEED", DEFAULT_SEED);
        // The heap's stress modes move or fail every allocation: a sample.
        bool stressed = std::getenv("KOVA_HEAP_STRESS") != nullptr;
        values = int(env_number("KOVA_ROUND_TRIP_VALUES", stressed ? STRESSED_VALUES : DEFAULT_VALUES));
    }
    void TearDown() override {
        fs::remove_all(folder);
        SessionTest::TearDown();
    }

    // Runs lines one by one (a load or a clear replaces the workspace);
    // returns what they printed without the echoes, prompts and empty lines.
    std::string lines(const std::vector<std::string>& typed) {
        std::string printed;
        for (const std::string& line : typed) {
            std::string text = play_line(line);
            std::string echo = "      " + line + "\r";
            if (text.compare(0, echo.size(), echo) == 0) text.erase(0, echo.size());
            if (text.size() >= 6 && text.compare(text.size() - 6, 6, "      ") == 0) text.resize(text.size() - 6);
            // An empty result shows as an empty line.
            if (text != "\r") printed += text;
        }
        return printed;
    }

    // What lines printed, cut short for a failure's message.
    std::string printed_by(const std::vector<std::string>& typed) {
        std::string text = lines(typed);
        if (text.size() > 600) text = text.substr(0, 600) + "...";
        return text;
    }

    Bytes block_of(const std::string& name) {
        uint64_t b = value_of(name);
        if (b == 0) return {};
        const uint8_t* p = ws_ptr(ws, b);
        return Bytes(p, p + block_size(ws, b));
    }

    struct Value {
        std::string expression;
        Bytes block;
        bool references = false;   // of any kind, null ones in prototypes too
        bool copied = true;        // travels by )COPY: no references but null ones
    };

    // Compares the names V1.. (or `prefix`1..) with the values; every
    // difference is a failure naming the store.
    void expect_values(const std::vector<Value>& batch, const std::string& store, Match m,
                       const std::string& prefix = "V", bool (*takes)(const Value&) = nullptr) {
        for (size_t i = 0; i < batch.size(); ++i) {
            if (takes && !takes(batch[i])) continue;
            std::string name = prefix + std::to_string(i + 1);
            Bytes got = block_of(name);
            std::string why;
            if (got.empty()) why = "the value is gone";
            else if (!same_value(batch[i].block, got, m, why)) {}
            else continue;
            ADD_FAILURE() << store << ": " << why << "\n  value: " << batch[i].expression << "\n  seed " << seed;
        }
    }

    static bool simple_store(const Value& v) { return !v.references; }

    // Complex arrays (16-byte elements), which only the bridges make: put
    // in as W1.. (scalars, vectors, matrices, empty ones) for the stores
    // that keep every array as it is.
    std::vector<Value> complex_values(std::mt19937_64& rng, int count) {
        std::vector<Value> made;
        for (int k = 0; k < count; ++k) {
            std::vector<uint64_t> shape(rng() % 3);
            uint64_t n = 1;
            for (uint64_t& d : shape) n *= (d = rng() % 4);
            uint64_t data_at = ARRAY_SHAPE + 8 * shape.size();
            uint64_t b = alloc_block(data_at + 16 * n - BLOCK_DATA, ws);
            array_type(ws, b) = TYPE_WIDE;
            ws_ref<uint8_t>(ws, b + ARRAY_TYPE + 1) = 0;
            array_rank_field(ws, b) = uint16_t(4 * shape.size());
            for (size_t a = 0; a < shape.size(); ++a) array_shape(ws, b)[a] = shape[a];
            for (uint64_t w = 0; w < 2 * n; ++w) {
                double part = double(int64_t(rng() % 2001) - 1000) / 8;
                std::memcpy(ws_ptr(ws, b + data_at + 8 * w), &part, 8);
            }
            give_block_to_symbol(b, symbol("W" + std::to_string(k + 1)), ws);
            Value v;
            v.expression = "a complex array of shape " + std::to_string(shape.size() ? shape[0] : 0) + "...";
            v.block = block_of("W" + std::to_string(k + 1));
            made.push_back(v);
        }
        return made;
    }

    // The values of V1.. as they stand now.
    void take_blocks(std::vector<Value>& batch) {
        for (size_t i = 0; i < batch.size(); ++i) {
            batch[i].block = block_of("V" + std::to_string(i + 1));
            View v{batch[i].block.data(), batch[i].block.size()};
            batch[i].references = holds_references(v, true);
            batch[i].copied = !holds_references(v, false);
        }
    }

    // The lines that define the values again, each from its expression.
    static std::vector<std::string> definitions(const std::vector<Value>& batch) {
        std::vector<std::string> typed;
        for (size_t i = 0; i < batch.size(); ++i) typed.push_back("V" + std::to_string(i + 1) + "←" + batch[i].expression);
        return typed;
    }

    void run_batch(Generator& gen, int first, int size);

    fs::path folder;
    uint64_t seed = 0;
    int values = 0;
};

// The conversion codes of ⎕NREAD that hold each simple vector exactly, with
// the count ⎕NREAD is given for it.  Code 163 is written from signed and
// read as unsigned 16-bit integers: only 0 to 32767 go both ways.
struct NativeForm {
    int code;
    uint64_t count;
};

std::vector<NativeForm> native_forms(View v) {
    uint64_t n = v.count();
    std::vector<NativeForm> forms;
    switch (v.type()) {
        case TYPE_BOOL:
            forms = {{1, n}};
            if (n % 8 == 0) forms.push_back({11, n / 8});
            break;
        case TYPE_CHAR: {
            forms = {{0, n}, {82, n}, {5, n}, {-162, n}};
            std::string utf8 = apl_to_utf8(v.p + v.data_at(), n);
            forms.push_back({8, utf8.size()});
            break;
        }
        case TYPE_INT: case TYPE_IOTA: {
            forms = {{7, n}, {-643, n}};
            bool fits32 = true, fits16 = true;
            for (uint64_t i = 0; i < n; ++i) {
                int64_t x = v.integer(i);
                fits32 = fits32 && x >= INT32_MIN && x <= INT32_MAX;
                fits16 = fits16 && x >= 0 && x <= 32767;
            }
            if (fits32) forms.push_back({2, n}), forms.push_back({-323, n});
            if (fits16) forms.push_back({163, n});
            break;
        }
        case TYPE_FLOAT: {
            forms = {{3, n}, {-645, n}};
            bool single = true;
            for (uint64_t i = 0; i < n; ++i) single = single && double(float(v.real(i))) == v.real(i);
            if (single) forms.push_back({6, n});
            break;
        }
        default: break;
    }
    return forms;
}

// A clear workspace with the class whose instances the values hold.
const std::vector<std::string> CLASS_LINES = {")CLEAR", "∇C {", "F←1", "}"};

void StoreRoundTripTest::run_batch(Generator& gen, int first, int size) {
    const std::string ws_file = (folder / "stores").string();
    const std::string transfer_file = (folder / "transfer").string();
    const std::string component_file = (folder / "components").string();
    const std::string native_file = (folder / "native").string();
    fs::remove(component_file);

    // The values, each defined once, and a class for the references.
    std::vector<Value> batch(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        batch[size_t(i)].references = (first + i) % 10 == 9;
        batch[size_t(i)].expression = gen.value(batch[size_t(i)].references);
    }
    lines(CLASS_LINES);
    ASSERT_EQ(printed_by(definitions(batch)), "") << "the generator made a line the session refused; seed " << seed;
    std::vector<std::string> typed;
    take_blocks(batch);

    // The array record of the link, and its reading by the engine as a
    // value from the front end takes it.
    for (const Value& v : batch) {
        if (v.references) continue;
        Bytes block = v.block;
        Bytes record(4 * block.size() + 4096), back(8 * block.size() + 4096);
        std::string why;
        if (int rc = array_to_record(block.data(), record.data(), record.size()))
            why = "writing the record failed with " + std::to_string(rc);
        else if (int rc = record_to_array(record.data(), load<uint32_t>(record.data() + 4), back.data(), back.size()))
            why = "reading the record failed with " + std::to_string(rc);
        else if (uint32_t rc = check_wsobj_record(back.data(), back.size(), false))
            why = "the record's array was refused with " + std::to_string(rc);
        else if (same_value(v.block, Bytes(back.begin(), back.begin() + int64_t(record_length(back.data()))), Match::RECORD, why))
            continue;
        ADD_FAILURE() << "array record: " << why << "\n  value: " << v.expression << "\n  seed " << seed;
    }

    // Component files: append, read; replace each by another, read.
    typed = {"T←'" + component_file + "' ⎕FCREATE 0"};
    for (int i = 1; i <= size; ++i)
        if (!batch[size_t(i - 1)].references) typed.push_back("K←V" + std::to_string(i) + " ⎕FAPPEND T");
        else typed.push_back("K←(⍳0) ⎕FAPPEND T");
    for (int i = 1; i <= size; ++i) typed.push_back("R" + std::to_string(i) + "←⎕FREAD T " + std::to_string(i));
    ASSERT_EQ(printed_by(typed), "") << "seed " << seed;
    expect_values(batch, "⎕FAPPEND then ⎕FREAD", Match::EXACT, "R", simple_store);
    typed.clear();
    for (int i = 1; i <= size; ++i)
        if (!batch[size_t(size - i)].references)
            typed.push_back("V" + std::to_string(size + 1 - i) + " ⎕FREPLACE T " + std::to_string(i));
    for (int i = 1; i <= size; ++i) typed.push_back("R" + std::to_string(size + 1 - i) + "←⎕FREAD T " + std::to_string(i));
    typed.push_back("⎕FUNTIE T");
    typed.push_back(")ERASE T K");
    ASSERT_EQ(printed_by(typed), "") << "seed " << seed;
    expect_values(batch, "⎕FREPLACE then ⎕FREAD", Match::EXACT, "R", simple_store);

    // Native files, for each code that holds a simple vector.
    typed = {"N←'" + native_file + "' ⎕NCREATE 0"};
    std::vector<std::pair<size_t, int>> native_reads;
    for (size_t i = 0; i < batch.size(); ++i) {
        View v{batch[i].block.data(), batch[i].block.size()};
        if (v.rank() != 1 || v.count() == 0) continue;
        std::string name = "V" + std::to_string(i + 1);
        for (const NativeForm& f : native_forms(v)) {
            std::string code = (f.code < 0 ? "¯" : "") + std::to_string(std::abs(f.code)), count = std::to_string(f.count);
            std::string read = "Q" + std::to_string(native_reads.size() + 1);
            // Written at the end of an empty file, then over other bytes.
            typed.push_back("0 ⎕NRESIZE N");
            typed.push_back(name + " ⎕NAPPEND N " + code);
            typed.push_back(read + "←⎕NREAD N " + code + " " + count + " 0");
            native_reads.push_back({i, f.code});
            typed.push_back("(⌽" + name + ") ⎕NREPLACE N 0 " + code);
            typed.push_back(name + " ⎕NREPLACE N 0 " + code);
            typed.push_back("Q" + std::to_string(native_reads.size() + 1) + "←⎕NREAD N " + code + " " + count + " 0");
            native_reads.push_back({i, f.code});
        }
    }
    typed.push_back("⎕NUNTIE N");
    ASSERT_EQ(printed_by(typed), "") << "seed " << seed;
    for (size_t k = 0; k < native_reads.size(); ++k) {
        const Value& v = batch[native_reads[k].first];
        std::string why;
        Bytes got = block_of("Q" + std::to_string(k + 1));
        if (got.empty()) why = "the value is gone";
        else if (same_value(v.block, got, Match::VALUE, why)) continue;
        ADD_FAILURE() << "⎕NREAD code " << native_reads[k].second << ": " << why << "\n  value: " << v.expression
                      << "\n  seed " << seed;
    }

    // The transfer forms, read back under the same name.
    typed.clear();
    for (int i = 1; i <= size; ++i) {
        if (batch[size_t(i - 1)].references) continue;
        std::string name = "V" + std::to_string(i), x = "X" + std::to_string(i);
        typed.push_back(x + "←2 ⎕TF '" + name + "'");
        typed.push_back("K←⎕EX '" + name + "'");
        typed.push_back(x + "←2 ⎕TF " + x);
    }
    ASSERT_EQ(printed_by(typed), "") << "seed " << seed;
    expect_values(batch, "2 ⎕TF", Match::VALUE, "V", simple_store);
    typed = definitions(batch);
    for (int i = 1; i <= size; ++i) {
        View v{batch[size_t(i - 1)].block.data(), batch[size_t(i - 1)].block.size()};
        if (v.type() == TYPE_NESTED || v.type() == TYPE_REF) continue;
        std::string name = "V" + std::to_string(i), x = "X" + std::to_string(i);
        typed.push_back(x + "←1 ⎕TF '" + name + "'");
        typed.push_back("K←⎕EX '" + name + "'");
        typed.push_back(x + "←1 ⎕TF " + x);
    }
    ASSERT_EQ(printed_by(typed), "") << "seed " << seed;
    expect_values(batch, "1 ⎕TF", Match::VALUE, "V",
                  [](const Value& v) { return View{v.block.data(), v.block.size()}.type() != TYPE_NESTED && !v.references; });

    // Put the values back exactly for the workspace stores.
    lines({")ERASE T N"});
    typed = definitions(batch);
    for (int i = 1; i <= size; ++i) typed.push_back("K←⎕EX 'R" + std::to_string(i) + "'");
    ASSERT_EQ(printed_by(typed), "") << "seed " << seed;

    // )OUT and )IN.
 lines({")OUT " + transfer_file, ")CLEAR", ")IN " + transfer_file});
    expect_values(batch, ")OUT then )IN", Match::VALUE, "V", simple_store);

    // )SAVE and )LOAD, )COPY and )PCOPY of the whole workspace.
    lines(CLASS_LINES);
    ASSERT_EQ(printed_by(definitions(batch)), "") << "seed " << seed;
    // The instances made again have new numbers: the saved ones are these.
    take_blocks(batch);
    std::mt19937_64 rng(seed + uint64_t(first));
    std::vector<Value> complex = complex_values(rng, COMPLEX_VALUES);
    lines({")WSID " + ws_file, ")SAVE", ")CLEAR", ")LOAD " + ws_file});
    expect_values(batch, ")SAVE then )LOAD", Match::EXACT);
    expect_values(complex, ")SAVE then )LOAD", Match::EXACT, "W");
    typed = {"T←'" + component_file + "' ⎕FCREATE 0"};
    for (size_t k = 1; k <= complex.size(); ++k) typed.push_back("K←W" + std::to_string(k) + " ⎕FAPPEND T");
    for (size_t k = 1; k <= complex.size(); ++k)
        typed.push_back("W" + std::to_string(k) + "←⎕FREAD T " + std::to_string(k));
    typed.push_back("K←⎕FUNTIE T");
    typed.push_back(")ERASE T K");
    fs::remove(component_file);
    ASSERT_EQ(printed_by(typed), "") << "seed " << seed;
    expect_values(complex, "complex: ⎕FAPPEND then ⎕FREAD", Match::EXACT, "W");
    // A value that refers to objects does not travel by copy, and the
    // copy says so.
    bool refers = std::any_of(batch.begin(), batch.end(), [](const Value& v) { return !v.copied; });
    for (const char* command : {")COPY ", ")PCOPY "}) {
        std::string said = lines({")CLEAR", command + ws_file});
        EXPECT_EQ(said.find("NOT COPIED") != std::string::npos, refers) << command << said.substr(0, 300);
        expect_values(batch, command, Match::EXACT, "V", [](const Value& v) { return v.copied; });
        expect_values(complex, command, Match::EXACT, "W");
    }
}

TEST_F(StoreRoundTripTest, EveryValueSurvivesEveryStore) {
    Generator gen(seed);
    for (int first = 0; first < values && !HasFailure(); first += BATCH) run_batch(gen, first, std::min(BATCH, values - first));
    if (HasFailure()) std::printf("round trip: seed %llu, %d values\n", static_cast<unsigned long long>(seed), values);
}

}  // namespace
