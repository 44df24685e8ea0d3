// How the cost of primitives and idioms grows with the size of the data.
// Each idiom is a few set-up lines and one timed line, typed into a clear
// workspace with N standing for the size; sizes are 2^10, the powers of
// ten between, and 2^20.  The counter ns/item is the time per element: it
// should stay flat or grow like log N.  The counter growth is ns/item over
// its value at the smallest size, divided by the growth of log N: near 1
// (or below) for an idiom in N log N, about N/1024 for a quadratic one.  A
// size whose time, projected from the two sizes before it, would pass ten
// seconds is skipped, so a quadratic path shows as a steep ns/item and
// skipped rows instead of hours of waiting.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cctype>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

constexpr uint64_t WORKSPACE_BYTES = uint64_t(1) << 30;
// The workspace a terminal session gets when no size is asked for.
constexpr uint64_t SESSION_WORKSPACE_BYTES = uint64_t(20480) << 10;
// A size is skipped when the time the last two sizes project for it (the
// growth between them continued) passes this.
constexpr double LONGEST_SECONDS = 10.0;

struct Idiom {
    const char* name;
    std::vector<const char*> setup;
    const char* timed;
    int64_t largest = int64_t(1) << 20;  // sizes above are skipped (a limit of the system)
    const char* input = "";              // the line every read of input gets
    uint64_t workspace_bytes = WORKSPACE_BYTES;
    bool catches_errors = false;  // the timed line leaves the code of an error it caught
};

// Names erased one by one among many, each erasure followed by `step`,
// after the lines `before`: the hole each erasure leaves must not cost the
// step the whole heap.
Idiom among_erased_names(const char* name, const char* step, const std::vector<const char*>& before = {}) {
    Idiom idiom{name,
                {")SYMBOLS 20000", "∇F N;I", ":For I :In ⍳N", "⍎'V',(⍕I),'←I 2'", ":EndFor", "∇", "∇G N;I;X",
                 ":For I :In 2×⍳⌊N÷2", "X←⎕EX 'V',⍕I", step, ":EndFor", "∇"},
                "F N ⋄ G N",
                10000};
    idiom.setup.insert(idiom.setup.begin() + 1, before.begin(), before.end());
    return idiom;
}

// Large arrays remade among many names, each followed by `step`: the holes
// they leave wait for reuse past the compaction threshold, and must not
// cost the step the whole heap.
Idiom among_remade_arrays(const char* name, const char* step) {
    return {name,
            {")SYMBOLS 20000", "∇F N;I", ":For I :In ⍳N", "⍎'V',(⍕I),'←I 2'", ":EndFor", "∇", "∇G N;I;X;A;B",
             ":For I :In ⍳⌈N÷10", "A←30000⍴0.5", step, "B←30000⍴0.25", step, ":EndFor", "∇"},
            "F N ⋄ G N",
            10000};
}

// Arrays remade among many names in a workspace small enough that the holes
// they leave pass the compaction threshold, each followed by an error
// caught in the function: the report of each error must not cost the whole
// heap.
Idiom trapped_errors_among_remade_arrays() {
    Idiom idiom{"TrappedErrorAmongRemadeArrays",
                {")SYMBOLS 20000", "∇F N;I", ":For I :In ⍳N", "⍎'V',(⍕I),'←I 2'", ":EndFor", "∇", "∇G N;I;X;A;B",
                 ":For I :In ⍳⌈N÷10", "A←100000⍴0.5", ":Try", "X←1÷0", ":CatchAll", ":EndTry", "B←100000⍴0.25",
                 ":Try", "X←1÷0", ":CatchAll", ":EndTry", ":EndFor", "∇"},
                "F N ⋄ G N",
                10000};
    idiom.workspace_bytes = uint64_t(1) << 26;
    idiom.catches_errors = true;
    return idiom;
}

// An append loop in a workspace of `bytes`, small enough that the array
// soon holds more than the compaction threshold's share of the free space:
// each step must still cost the same.  Only the result's shape is kept, so
// that the array alone fills the workspace; sizes past `largest` do not
// fit.
Idiom append_in_workspace(const char* name, const char* start, const char* step, uint64_t bytes, int64_t largest) {
    Idiom idiom{name, {"∇R←F N;I", start, ":For I :In ⍳N", step, ":EndFor", "∇"}, "X←⍴F N", largest};
    idiom.workspace_bytes = bytes;
    return idiom;
}

// A step taken N times beside an append loop, whose growth rooms are holes
// in the heap, after the lines `before`: the holes must not cost each step
// the whole heap.
Idiom beside_append(const char* name, const std::vector<const char*>& before, const char* step) {
    Idiom idiom{name, {"∇R←F N;I;X", "R←⍬", ":For I :In ⍳N", step, "R←R,I", ":EndFor", "∇"}, "X←⍴F N"};
    idiom.setup.insert(idiom.setup.begin(), before.begin(), before.end());
    return idiom;
}

// Set-up lines may define functions with the ∇ editor; N is replaced by the
// size in every line but a function's header, where it names the argument.
const std::vector<Idiom>& idioms() {
    static const std::vector<Idiom> table = {
        // Assignments in loops: each step must cost the same at any size.
        {"IndexedAssignLoop", {"∇R←F N;I", "R←N⍴0", ":For I :In ⍳N", "R[I]←I", ":EndFor", "∇"}, "X←F N"},
        {"IndexedAssignFloatLoop", {"∇R←F N;I", "R←N⍴0.5", ":For I :In ⍳N", "R[I]←I", ":EndFor", "∇"}, "X←F N"},
        {"IndexedAssignCharLoop", {"∇R←F N;I", "R←N⍴' '", ":For I :In ⍳N", "R[I]←'a'", ":EndFor", "∇"}, "X←F N"},
        {"IndexedAssignBoolLoop", {"∇R←F N;I", "R←N⍴0", ":For I :In ⍳N", "R[I]←1", ":EndFor", "∇"}, "X←F N"},
        {"IndexedAssignNestedLoop",
         {"∇R←F N;I", "R←N⍴⊂'ab'", ":For I :In ⍳N", "R[I]←⊂'xyz'", ":EndFor", "∇"},
         "X←F N"},
        {"MatrixIndexedAssignLoop",
         {"∇R←F N;I", "R←(N,4)⍴0", ":For I :In ⍳N", "R[I;2]←I", ":EndFor", "∇"},
         "X←F N"},
        {"PickAssignLoop", {"∇R←F N;I", "R←N⍴0", ":For I :In ⍳N", "(I⊃R)←I", ":EndFor", "∇"}, "X←F N"},
        {"NestedPickAssignLoop",
         {"∇R←F N;I", "R←N⍴⊂1 2", ":For I :In ⍳N", "((I 2)⊃R)←I", ":EndFor", "∇"},
         "X←F N"},
        {"AppendCharLoop", {"∇R←F N;I", "R←''", ":For I :In ⍳N", "R←R,'ab'", ":EndFor", "∇"}, "X←F N"},
        {"AppendNestedLoop", {"∇R←F N;I", "R←⍬", ":For I :In ⍳N", "R←R,⊂'ab'", ":EndFor", "∇"}, "X←F N"},
        {"AppendNestedItemLoop",
         {"∇R←F N;I", "R←⍬", ":For I :In ⍳N", "R←R,⊂I 'ab' (1 2)", ":EndFor", "∇"},
         "X←F N"},
        {"AppendNestedInParensLoop",
         {"∇R←F N;I", "R←⍬", ":For I :In ⍳N", "(R←R,⊂'ab')", ":EndFor", "∇"},
         "X←F N"},
        {"AppendNestedRowLoop",
         {"∇R←F N;I", "R←1 2⍴⊂'ab'", ":For I :In ⍳N", "R←R⍪'cd' I", ":EndFor", "∇"},
         "X←F N"},
        {"AppendRowLoop", {"∇R←F N;I", "R←0 3⍴0", ":For I :In ⍳N", "R←R⍪I I I", ":EndFor", "∇"}, "X←F N"},
        {"AppendRowAxisLoop",
         {"∇R←F N;I", "R←0 3⍴0", ":For I :In ⍳N", "R←R,[1]I I I", ":EndFor", "∇"},
         "X←F N"},
        append_in_workspace("AppendLoopInSessionWorkspace", "R←⍬", "R←R,I", SESSION_WORKSPACE_BYTES, int64_t(1) << 20),
        append_in_workspace("AppendNestedLoopInSessionWorkspace", "R←⍬", "R←R,⊂'ab'", SESSION_WORKSPACE_BYTES, 200000),
        append_in_workspace("AppendRowLoopInSessionWorkspace", "R←0 3⍴0", "R←R⍪I I I", SESSION_WORKSPACE_BYTES, 200000),
        append_in_workspace("AppendNestedLoopIn128MBWorkspace", "R←⍬", "R←R,⊂'ab'", uint64_t(128) << 20,
                            int64_t(1) << 20),
        // Derived functions that apply a primitive operand: a defined
        // operator's operand, a primitive given a list of axes, and each of
        // one.
        beside_append("DefinedOperatorPrimitiveOperandBesideAppend", {"∇Z←(G OP)Y", "Z←G Y", "∇"}, "X←- OP 1"),
        beside_append("AxisListBesideAppend", {"M←2 3 4⍴⍳24"}, "X←,[1 2]M"),
        beside_append("AxisListEachBesideAppend", {"M←2 3 4⍴⍳24"}, "X←,[2 3]¨M M"),
        // Searches and sets on nested and character data.
        {"NestedIndexOf", {"W←⊂[2]⎕A[1+⍉(4⍴26)⊤⍳N]", "V←⌽W"}, "X←W⍳V"},
        {"NestedMembership", {"W←⊂[2]⎕A[1+⍉(4⍴26)⊤⍳N]", "V←⌽W"}, "X←V∊W"},
        {"NestedUnique", {"W←⊂[2]⎕A[1+⍉(4⍴26)⊤⍳N]", "V←W,W"}, "X←∪V"},
        {"NestedWithout", {"W←⊂[2]⎕A[1+⍉(4⍴26)⊤⍳N]", "V←W[⍳⌊N÷2]"}, "X←W~V"},
        {"NestedNumberIndexOf", {"W←⊂[2]N 2⍴⍳2×N", "V←⌽W"}, "X←W⍳V"},
        {"NestedIntersection", {"W←⊂[2]⎕A[1+⍉(4⍴26)⊤⍳N]", "V←⌽W"}, "X←W∩V"},
        {"NestedFloatIndexOf", {"W←⊂[2]N 2⍴0.1×⍳2×N", "V←⌽W"}, "X←W⍳V"},
        {"NestedFloatUnique", {"W←⊂[2]N 2⍴0.1×⍳2×N", "V←W,W"}, "X←∪V"},
        {"NestedDeepMembership", {"W←(⍳N),¨⊂⊂'ab'", "V←⌽W"}, "X←V∊W"},
        {"NestedTextUnique", {"V←⍕¨(2×N)⍴⍳N"}, "X←∪V"},
        {"CharMatrixFind", {"T←(N,8)⍴'abcdefghij'", "P←2 3⍴'cdedef'"}, "X←P⍷T"},
        {"TextFind", {"T←N⍴'abcdefghij'"}, "X←'cdef'⍷T"},
        {"TextSearchReplace", {"T←N⍴'abcdefghij'"}, "X←⎕SS T 'cd' 'xyz'"},
        {"CollatedGrade", {"M←⎕A[1+⍉(4⍴26)⊤⌽⍳N]"}, "X←⎕A⍋M"},
        // Structural work on nested data.
        {"Partition", {"V←⍳N", "P←N⍴1 1 2 2 2 0 3"}, "X←P⊂V"},
        {"Mix", {"W←(⌊N÷4)⍴⊂1 2 3 4"}, "X←⊃W"},
        {"EncloseRows", {"M←(N,4)⍴⍳N"}, "X←⊂[2]M"},
        {"FirstOfNested", {"W←N⍴⊂1 2 3"}, "X←↑W"},
        {"DropNested", {"W←N⍴⊂1 2 3"}, "X←1↓W"},
        {"EnclosingEach", {"W←N⍴⊂1 2 3"}, "X←⍴¨W"},
        {"MatchNested", {"W←N⍴⊂1 2 3", "V←N⍴⊂1 2 3"}, "X←W≡V"},
        {"PlusNested", {"W←N⍴⊂1 2 3"}, "X←W+W"},
        {"EnlistNested", {"W←N⍴⊂1 2 3"}, "X←∊W"},
        {"EncloseColumns", {"M←(N,4)⍴⍳N"}, "X←⊂[1]M"},
        {"CatenateReduce", {"W←N⍴⊂1 2 3"}, "X←⊃,/W"},
        {"CatenateReduceFirstAxis", {"M←(N,2)⍴⊂1 2 3"}, "X←⍪⌿M"},
        {"CatenateReduceSimple", {"V←N⍴1 2 3"}, "X←,/V"},
        {"TransposeMatrix", {"M←(1024,⌈N÷1024)⍴⍳N"}, "X←⍉M"},
        {"ReverseFirstNested", {"W←(N,2)⍴⊂'ab'"}, "X←⊖W"},
        // Text from numbers and numbers from text.
        {"FormatMatrix", {"M←(N,4)⍴⍳N"}, "X←⍕M"},
        {"FormatFloatMatrix", {"M←(N,4)⍴1.5×⍳N"}, "X←⍕M"},
        {"FmtMatrix", {"M←(N,4)⍴⍳N"}, "X←'I8' ⎕FMT M"},
        {"FormatNested", {"W←N⍴⊂1 2"}, "X←⍕W"},
        {"ExecuteLongText", {"T←,⍕⍳N"}, "X←⍎T"},
        // Defined functions applied many times.
        {"ReduceDefined", {"∇R←A PLUS B", "R←A+B", "∇", "V←⍳N"}, "X←PLUS/V"},
        {"EachDefined", {"∇R←TWICE B", "R←2×B", "∇", "V←⍳N"}, "X←TWICE¨V"},
        // The symbol table, names and functions.
        // The symbol table holds at most 20007 names and a function at
        // most 10000 lines.
        {"ManyNames",
         {")SYMBOLS 20000", "∇F N;I", ":For I :In ⍳N", "⍎'V',(⍕I),'←I'", ":EndFor", "∇"},
         "F N",
         10000},
        {"NameListOfMany",
         {")SYMBOLS 20000", "∇F N;I", ":For I :In ⍳N", "⍎'V',(⍕I),'←I'", ":EndFor", "∇", "F N"},
         "X←⎕NL 2",
         10000},
        {"ExpungeMany",
         {")SYMBOLS 20000", "∇F N;I", ":For I :In ⍳N", "⍎'V',(⍕I),'←I'", ":EndFor", "∇", "F N", "L←⎕NL 2"},
         "X←⎕EX L",
         10000},
        among_erased_names("FormatAmongErasedNames", "X←⍕3.5"),
        among_erased_names("FmtAmongErasedNames", "X←'F5.1' ⎕FMT 3.5"),
        among_erased_names("EnclosedIndexedAssignAmongErasedNames", "X←5⍴0 ⋄ X[2]←⊂1 2"),
        among_erased_names("PickAssignAmongErasedNames", "X←5⍴0 ⋄ (2⊃X)←1 2"),
        among_erased_names("NestedUniqueAmongErasedNames", "X←∪(1 2)(1 2)"),
        among_erased_names("NestedIntersectionAmongErasedNames", "X←(1 2)(3 4)∩⊂1 2"),
        among_erased_names("MatrixInverseAmongErasedNames", "X←⌹2 2⍴1 2 3 4"),
        among_erased_names("NestedFormatAmongErasedNames", "X←⍕(1 2)(3 4)"),
        among_remade_arrays("ExecuteAmongRemadeArrays", "X←⍎'1'"),
        among_remade_arrays("ExecuteAlternateAmongRemadeArrays", "X←'0' ⎕EA '1'"),
        among_remade_arrays("NestedNegateAmongRemadeArrays", "X←-(1 2)(3 4)"),
        among_remade_arrays("NestedReplicateAmongRemadeArrays", "X←1 0 2/(1 2)(3 4)(5 6)"),
        among_remade_arrays("NestedReshapeAmongRemadeArrays", "X←4⍴(1 2)(3 4)"),
        among_remade_arrays("NestedTakeAmongRemadeArrays", "X←¯3↑(1 2)(3 4)"),
        among_remade_arrays("NestedCatenateAmongRemadeArrays", "X←(1 2)(3 4),⊂5 6"),
        among_remade_arrays("NestedTransposeAmongRemadeArrays", "X←⍉2 2⍴(1 2)(3 4)"),
        among_remade_arrays("PartitionAmongRemadeArrays", "X←1 1 2⊂(1 2)(3 4) 5"),
        among_remade_arrays("NestedDiscloseAmongRemadeArrays", "X←⊃(1 (2 3))((4 5) 6)"),
        among_remade_arrays("NestedScalarPairAmongRemadeArrays", "X←(1 2)(3 4)+1"),
        among_remade_arrays("NestedDisplayAmongRemadeArrays", "⎕←(1 2)(3 4)"),
        trapped_errors_among_remade_arrays(),
        among_erased_names("BoxedDisplayAmongErasedNames", "X←⎕DISPLAY (1 2)(3 'ab')"),
        among_erased_names("EnlistAssignAmongErasedNames", "Q←(1 2)(3 (4 5)) ⋄ (∊Q)←⍳5"),
        among_erased_names("StringSearchAmongErasedNames", "X←⎕SS 'abcd' 'cd' 'x'"),
        among_erased_names("XmlOfTextAmongErasedNames", "X←⎕XML '<a>x</a>'"),
        among_erased_names("XmlOfArrayAmongErasedNames", "X←⎕XML 1 3⍴0 'a' 'x'"),
        // A class made before the names; format of its instances ends in
        // the NONCE ERROR that the timed line catches.
        [] {
            Idiom idiom = among_erased_names("ReferenceFormatAmongErasedNames", "X←'0' ⎕EA '⍕P P'",
                                             {"S←0", "X←'K' ⎕IC 'S'", "P←⎕NEW 'K'"});
            idiom.catches_errors = true;
            return idiom;
        }(),
        among_erased_names("ClassMemberMovedInAndOutAmongErasedNames", "S←I ⋄ X←'K' ⎕IC 'S' ⋄ X←'K' ⎕RC 'S'",
                           {"S←0", "X←'K' ⎕IC 'S'"}),
        [] {
            Idiom idiom = among_erased_names("CharacterInputAmongErasedNames", "X←⍞");
            idiom.input = "typed";
            return idiom;
        }(),
        {"FixLongFunction", {"T←⊃(⊂'R←G'),N⍴⊂'R←1'"}, "X←⎕FX T", 10000},
        {"CanonicalLongFunction", {"X←⎕FX ⊃(⊂'R←G'),N⍴⊂'R←1'"}, "X←⎕CR 'G'", 10000},
    };
    return table;
}

std::string with_size(const char* text, int64_t n) {
    std::string out;
    if (std::string(text).rfind("∇", 0) == 0) return text;
    for (const char* p = text; *p; ++p) {
        if (*p == 'N' && (p == text || !std::isalpha(static_cast<unsigned char>(p[-1]))) &&
            !std::isalpha(static_cast<unsigned char>(p[1])))
            out += std::to_string(n);
        else
            out += *p;
    }
    return out;
}

// The sizes run so far and the time each took, per idiom.
using Runs = std::vector<std::pair<double, double>>;

double projected_seconds(const Runs& runs, double n) {
    if (runs.size() < 2) return 0;
    auto [n1, t1] = runs[runs.size() - 2];
    auto [n2, t2] = runs.back();
    double power = std::max(1.0, std::log(t2 / t1) / std::log(n2 / n1));
    return t2 * std::pow(n / n2, power);
}

void run_idiom(benchmark::State& state, const Idiom& idiom) {
    static std::map<std::string, Runs> runs;
    int64_t n = state.range(0);
    Runs& done = runs[idiom.name];
    if (projected_seconds(done, double(n)) > LONGEST_SECONDS) {
        state.SkipWithError("skipped: the smaller sizes project more than 10 s");
        return;
    }
    if (n > idiom.largest) {
        state.SkipWithError("skipped: beyond the system's limit");
        return;
    }
    TypingSession session(idiom.workspace_bytes);
    session.answer_reads_with(idiom.input);
    for (const char* line : idiom.setup) {
        std::string typed = with_size(line, n);
        if (!session.type(typed) && typed.rfind("∇", 0) != 0) {
            state.SkipWithError(("set-up failed: " + typed).c_str());
            return;
        }
    }
    std::string timed = with_size(idiom.timed, n);
    double total = 0;
    for (auto _ : state) {
        bool ok = true;
        double s = seconds_of([&] { ok = session.type(timed); });
        if (!ok && !idiom.catches_errors) {
            state.SkipWithError(("failed: " + timed).c_str());
            return;
        }
        state.SetIterationTime(s);
        total += s;
    }
    // The library runs a size more than once while it settles the number
    // of iterations: the last run stands for the size.
    if (!done.empty() && done.back().first == double(n)) done.pop_back();
    done.emplace_back(double(n), total / double(state.iterations()));
    double per_item = 1e9 * total / double(state.iterations()) / double(n);
    state.counters["ns/item"] = per_item;
    // Growth of the time per item since the smallest size, beyond log N.
    static std::map<std::string, std::pair<int64_t, double>> first;
    auto [smallest, at_smallest] = first.try_emplace(idiom.name, n, per_item).first->second;
    state.counters["growth"] = per_item / at_smallest / (std::log2(double(n)) / std::log2(double(smallest)));
}

const bool registered = [] {
    for (const Idiom& idiom : idioms())
        benchmark::RegisterBenchmark(("BM_Growth/" + std::string(idiom.name)).c_str(),
                                     [&idiom](benchmark::State& state) { run_idiom(state, idiom); })
            ->RangeMultiplier(10)
            ->Range(1 << 10, 1 << 20)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
