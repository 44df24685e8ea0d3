// Tolerant comparison of floats and of the extended registers.
//
// The extended test rejects operands of different sign or distant exponent
// without arithmetic; only operands that could be within the tolerance pay
// for the subtraction and multiplication, done on copies so that the
// registers are left as they were.
#include "engine/runtime/tolerant.h"

#include "engine/runtime/arrays.h"
#include "engine/runtime/extended.h"

namespace {

// ⎕CT exponents below which the cheap tests decide: a tolerance of at least
// 0.5 lets operands whose exponents are far apart be equal, and one below
// 2^−32 cannot bridge a difference in the high mantissa words.
constexpr int CT_HALF_EXPONENT = 16382;
constexpr int CT_HIGH_WORD_EXPONENT = 16351;

// The distance to the neighbouring integer beyond which a value is never
// taken for it, whatever ⎕CT is.
constexpr double NEIGHBOUR_LIMIT = 0.1;

// The reach bound: a relative distance of `margin` spans fewer than
// margin ÷ (1 − margin) × 2^53 + 1 representable doubles, since a double's
// spacing is more than its magnitude × 2^−53.  The margin allows twice ⎕CT
// and the rounding of the comparison and of integers converted to doubles;
// beyond REACH_MARGIN_LIMIT the reach would span whole binades.
constexpr double REACH_SLACK = 1E-15;
constexpr double REACH_MARGIN_LIMIT = 0.25;
constexpr uint64_t REACH_EXTRA_STEPS = 2;

ExtendedValue magnitude(ExtendedValue v) {
    v.sign_exponent &= EXTENDED_EXPONENT_MASK;
    return v;
}

ExtendedValue negative(ExtendedValue v) {
    if (!extended_is_zero(v)) v.sign_exponent ^= EXTENDED_SIGN;
    return v;
}

bool same_words(const ExtendedValue& x, const ExtendedValue& y) {
    return x.sign_exponent == y.sign_exponent && x.mantissa_high == y.mantissa_high &&
           x.mantissa_low == y.mantissa_low;
}

// The saved registers, put back when the comparison is done.
struct SavedRegisters {
    explicit SavedRegisters(Workspace* w) : ws(w), a(ext_a(w)), b(ext_b(w)), r(ext_r(w)) {}
    ~SavedRegisters() {
        ext_a(ws) = a;
        ext_b(ws) = b;
        ext_r(ws) = r;
    }
    Workspace* ws;
    ExtendedValue a, b, r;
};

// A − B in R and max(|A|, |B|) × ⎕CT in `tolerance`, through the registers.
ExtendedValue difference_and_tolerance(Workspace* ws, ExtendedValue& tolerance) {
    AlignedOperands ops;
    extended_align_operands(ws, ops);
    ExtendedValue larger = magnitude(ops.larger);
    ext_b(ws) = negative(ext_b(ws));
    extended_add(ws);
    ExtendedValue difference = ext_r(ws);
    ext_a(ws) = larger;
    ext_b(ws) = ext_ct(ws);
    extended_multiply_checked(ws);
    tolerance = ext_r(ws);
    return difference;
}

// The tolerant test of step 8: |A − B| ≤ max(|A|, |B|) × ⎕CT.
bool within_tolerance(Workspace* ws) {
    SavedRegisters saved(ws);
    ExtendedValue tolerance;
    ExtendedValue difference = difference_and_tolerance(ws, tolerance);
    return !extended_less_by_value(tolerance, magnitude(difference));
}

bool numbers_tolerantly_equal(Workspace* ws) {
    const ExtendedValue& a = ext_a(ws);
    const ExtendedValue& b = ext_b(ws);
    if (same_words(a, b)) return true;
    if (ext_type_a(ws) != TYPE_FLOAT && ext_type_b(ws) != TYPE_FLOAT) return false;
    if ((a.sign_exponent ^ b.sign_exponent) & EXTENDED_SIGN) return false;
    int ea = extended_biased_exponent(a), eb = extended_biased_exponent(b);
    int ct_exponent = extended_biased_exponent(ext_ct(ws));
    int gap = ea > eb ? ea - eb : eb - ea;
    if (gap >= 2) {
        if (ct_exponent < CT_HALF_EXPONENT) return false;
    } else {
        uint32_t ha = a.mantissa_high, hb = b.mantissa_high;
        if (ea < eb) ha >>= 1;
        if (eb < ea) hb >>= 1;
        uint32_t apart = ha > hb ? ha - hb : hb - ha;
        if (apart >= 2 && ct_exponent < CT_HIGH_WORD_EXPONENT) return false;
    }
    return within_tolerance(ws);
}

}  // namespace

double ct_as_double(Workspace* ws) { return extended_to_double(ext_ct(ws), ws); }

bool tolerant_reach(double ct, uint64_t& reach) {
    if (ct == 0) {
        reach = 0;
        return true;
    }
    double margin = 2 * ct + REACH_SLACK;
    if (!(margin < REACH_MARGIN_LIMIT)) return false;
    reach = uint64_t(std::ceil(std::ldexp(margin / (1 - margin), 53))) + REACH_EXTRA_STEPS;
    return true;
}

double tolerant_floor_double(double x, double ct) {
    double c = std::ceil(x);
    if (c == x) return x;
    if (ct >= std::fabs(x)) return 0.0;
    double d = c - x;
    if (std::fabs(c) * ct > d && d < NEIGHBOUR_LIMIT) return c;
    return c - 1.0;
}

double float_tolerant_ceiling(double x, double ct) {
    double f = std::floor(x);
    if (f == x) return x;
    if (ct >= std::fabs(x)) return 0.0;
    double d = x - f;
    if (std::fabs(f) * ct > d && d < NEIGHBOUR_LIMIT) return f;
    return f + 1.0;
}

int extended_tolerant_equal(Workspace* ws) {
    uint8_t left = ext_type_a(ws), right = ext_type_b(ws);
    if (left == TYPE_CHAR || right == TYPE_CHAR) {
        bool equal = left == right && ws_ref<uint8_t>(ws, EXT_A_POS) == ws_ref<uint8_t>(ws, EXT_B_POS);
        return equal ? 0 : 4;
    }
    if (left == TYPE_REF || right == TYPE_REF) {
        bool equal = left == right && ws_load<uint64_t>(ws, EXT_A_POS) == ws_load<uint64_t>(ws, EXT_B_POS);
        return equal ? 0 : 4;
    }
    return numbers_tolerantly_equal(ws) ? 0 : 4;
}

int extended_equal_op(Workspace* ws) {
    int answer = extended_tolerant_equal(ws);
    ext_r(ws) = answer == 0 ? EXTENDED_ONE : EXTENDED_ZERO;
    return answer;
}

int extended_not_equal_op(Workspace* ws) {
    int answer = extended_tolerant_equal(ws);
    ext_r(ws) = answer == 0 ? EXTENDED_ZERO : EXTENDED_ONE;
    return answer;
}

void extended_ge_op(Workspace* ws) {
    bool greater_equal;
    if (ext_type_a(ws) == TYPE_FLOAT || ext_type_b(ws) == TYPE_FLOAT) {
        SavedRegisters saved(ws);
        ExtendedValue tolerance;
        ExtendedValue difference = difference_and_tolerance(ws, tolerance);
        greater_equal = !extended_less_by_value(difference, negative(tolerance));
    } else {
        greater_equal = !extended_compare(ws);
    }
    ext_r(ws) = greater_equal ? EXTENDED_ONE : EXTENDED_ZERO;
}
