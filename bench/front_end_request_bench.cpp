// The front end's requests that may need room in the workspace, served
// among 1E3 and 1E4 names just after one of the lowest was erased: the text
// form of an array the front end holds (the CSV text of a 10 by 10 integer
// matrix, request 1055) beside a plain loop writing the same text, and a
// named empty instance (request 1043) beside a map taking a new entry for
// the name.  Only the request is timed; a name is erased before each one,
// so that a request that closed the holes would slide every name above it
// down.  The time per request should not grow with the number of names:
// the ratio (request ÷ plain) should stay flat.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/textforms/array_image.h"
#include "engine/objects/object_requests.h"
#include "engine/objects/text_form_functions.h"

namespace {

constexpr uint64_t WORKSPACE_BYTES = uint64_t(64) << 20;
constexpr uint64_t MATRIX_SIDE = 10;

// A session holding the names V1 to Vn, which erases them one at a time
// from the lowest and makes them again once all are gone.
class ErasingSession : public TypingSession {
public:
    explicit ErasingSession(int64_t names) : TypingSession(WORKSPACE_BYTES), names_(names) {
        ready_ = type(")SYMBOLS 20000") && type("∇F N;I") && type(":For I :In ⍳N") && type("⍎'V',(⍕I),'←I 2'") &&
                 type(":EndFor") && type("∇") && make_names();
    }
    bool ready() const { return ready_; }
    Workspace* ws() { return ws_; }
    // Erases the next name, and `also` (a line of its own when not empty).
    bool erase_next(const std::string& also = "") {
        if (next_ > names_ && !make_names()) return false;
        return type("⎕EX 'V" + std::to_string(next_++) + "'") && (also.empty() || type(also));
    }

private:
    bool make_names() {
        next_ = 1;
        return type("F " + std::to_string(names_));
    }
    int64_t names_;
    int64_t next_ = 1;
    bool ready_ = false;
};

std::vector<uint8_t> integer_matrix_image() {
    textforms::ImageBuilder b;
    uint64_t at = b.begin(textforms::IMAGE_INT, {MATRIX_SIDE, MATRIX_SIDE}, 8 * MATRIX_SIDE * MATRIX_SIDE);
    for (uint64_t i = 0; i < MATRIX_SIDE * MATRIX_SIDE; ++i) {
        int64_t v = int64_t(i) - 50;
        std::memcpy(b.data(at) + 8 * i, &v, 8);
    }
    b.end(at);
    return b.bytes();
}

void BM_ArrayTextFormAmongErasedNames(benchmark::State& state) {
    ErasingSession session(state.range(0));
    if (!session.ready()) {
        state.SkipWithError("set-up failed");
        return;
    }
    std::vector<uint8_t> matrix = integer_matrix_image();
    std::string message;
    std::vector<uint8_t> text;
    std::vector<uint8_t> plain_text;
    compare_prepared_with_plain(
        state, 0, [&] { return session.erase_next(); },
        [&] {
            if (array_text_form(matrix.data(), textforms::FORM_CSV, message, text, session.ws()) != 0)
                state.SkipWithError("the text form failed");
            benchmark::DoNotOptimize(text.data());
        },
        [&] {
            plain_text.clear();
            const auto* values = reinterpret_cast<const int64_t*>(matrix.data() + textforms::IMAGE_SHAPE + 16);
            for (uint64_t r = 0; r < MATRIX_SIDE; ++r) {
                for (uint64_t c = 0; c < MATRIX_SIDE; ++c) {
                    char digits[24];
                    auto end = std::to_chars(digits, digits + sizeof digits, values[r * MATRIX_SIDE + c]).ptr;
                    plain_text.insert(plain_text.end(), digits, end);
                    plain_text.push_back(c + 1 < MATRIX_SIDE ? ',' : '\r');
                }
                plain_text.push_back('\n');
            }
            benchmark::DoNotOptimize(plain_text.data());
        });
}
BENCHMARK(BM_ArrayTextFormAmongErasedNames)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_NamedInstanceAmongErasedNames(benchmark::State& state) {
    ErasingSession session(state.range(0));
    if (!session.ready()) {
        state.SkipWithError("set-up failed");
        return;
    }
    struct Instance {
        std::string cls;
    };
    std::map<std::string, std::unique_ptr<Instance>> plain_names;
    compare_prepared_with_plain(
        state, 0, [&] { return session.erase_next("⎕EX 'T'"); },
        [&] {
            if (create_named_instance("T", "", session.ws()) != 0) state.SkipWithError("the instance was refused");
        },
        [&] {
            plain_names.erase("T");
            plain_names.emplace("T", std::make_unique<Instance>());
            benchmark::DoNotOptimize(plain_names.size());
        });
}
BENCHMARK(BM_NamedInstanceAmongErasedNames)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
