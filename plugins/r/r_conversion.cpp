// Values between R and APL: R values written as records into the result
// area (data where APL has a form for them, references otherwise, R's NA
// and NaN as the references 3 and 5), and argument records made into R
// values.  R keeps arrays with the first axis varying fastest, APL with the
// last: element (i1, i2, ...) stays element (i1, i2, ...) in both.
#include <climits>
#include <cmath>
#include <cstring>

#include "plugins/r/r_bridge.h"

namespace r_bridge {

namespace {

// Sizes the fixed shape arrays in this unit. `write_value` and `apl_array_to_r` refuse a higher
// rank before any shape is copied, and new callers of `ColumnMajor` must do the same, because its
// constructor does not check.
constexpr uint32_t MAX_RANK = 8;
// `r_to_apl_array` refuses an area smaller than this before writing anything, whatever the value.
// `write_object_scalar` has no size argument and relies on its caller having at least
// `SCALAR_BYTES`.
constexpr int64_t SMALLEST_AREA = 256;
constexpr size_t SCALAR_BYTES = wsobj_data_offset<L>(0) + L::WORD;

// Walks the elements of an array in APL's order, giving for each the index
// of the same element in R's order.
struct ColumnMajor {
    uint32_t rank = 0;
    uint64_t dims[MAX_RANK] = {};
    // How far R's index moves when the counter of that axis goes up by one: the product of the
    // lengths of all earlier axes, so 1 for the first axis.
    uint64_t stride[MAX_RANK] = {};
    uint64_t counter[MAX_RANK] = {};
    uint64_t index = 0;

    // `shape` must have `r` entries, with `r` at most MAX_RANK. For shape 2 3 the strides become 1
    // and 2.
    ColumnMajor(uint32_t r, const uint64_t* shape) : rank(r) {
        uint64_t s = 1;
        for (uint32_t a = 0; a < rank; ++a) {
            dims[a] = shape[a];
            stride[a] = s;
            s *= shape[a];
        }
    }
    // Works like an odometer: the last axis advances first, and an axis that reaches its length is
    // wound back to 0 before the carry goes to the axis on its left. For shape 2 3 successive
    // calls give 0, 2, 4, 1, 3, 5. Each call moves the walk on, so a loop must call it exactly
    // once per element; after the last element it starts again at 0.
    uint64_t next() {
        uint64_t current = index;
        for (uint32_t a = rank; a-- > 0;) {
            index += stride[a];
            if (++counter[a] < dims[a]) break;
            index -= stride[a] * dims[a];
            counter[a] = 0;
        }
        return current;
    }
};

// --- R to APL --------------------------------------------------------------------

// The element kinds of an R vector as APL receives it.
enum class Kind { BOOLEAN, INTEGER, FLOAT, STRINGS, LIST, REFERENCE };

Kind kind_of(SEXP v, int flags) {
    switch (TYPEOF(v)) {
    case LGLSXP: return Kind::BOOLEAN;
    case INTSXP: return Kind::INTEGER;
    case REALSXP: return Kind::FLOAT;
    // Complex numbers have no single record form here: they go out as floats when the caller
    // picked a part, otherwise as a reference.
    case CPLXSXP: return flags & (CONVERT_REAL_PARTS | CONVERT_IMAGINARY_PARTS) ? Kind::FLOAT : Kind::REFERENCE;
    case STRSXP: return Kind::STRINGS;
    case VECSXP: return Kind::LIST;
    default: return Kind::REFERENCE;
    }
}

// Serves real and complex vectors alike. When both part flags are set the real part wins; the
// imaginary part is read only when CONVERT_REAL_PARTS is off.
double float_element(SEXP v, uint64_t i, int flags) {
    if (TYPEOF(v) == REALSXP) return REAL(v)[i];
    return flags & CONVERT_REAL_PARTS ? COMPLEX(v)[i].r : COMPLEX(v)[i].i;
}

// The handle standing for a missing element, or 0 for a present one.
uintptr_t missing_handle(SEXP v, uint64_t i, Kind kind, int flags) {
    // R stores a logical as an int with a third value for NA, so NA has to be recognised here;
    // tested as a plain truth value it would count as true.
    if (kind == Kind::BOOLEAN) return LOGICAL(v)[i] == NA_LOGICAL ? HANDLE_NA : HANDLE_NULL;
    if (kind == Kind::INTEGER) return INTEGER(v)[i] == NA_INTEGER ? HANDLE_NA : HANDLE_NULL;
    double x = float_element(v, i, flags);
    // The NA test has to come first: R's real NA is itself a NaN, so `std::isnan` holds for it too
    // and would turn every NA into the NaN handle.
    return R_IsNA(x) ? HANDLE_NA : std::isnan(x) ? HANDLE_NAN : HANDLE_NULL;
}

// Decides the form of the whole array: one missing element is enough to rule out a simple record.
// Only for the Boolean, integer and float kinds, as `missing_handle` reads any other kind as
// floating point.
bool has_missing(SEXP v, uint64_t n, Kind kind, int flags) {
    for (uint64_t i = 0; i < n; ++i) {
        if (missing_handle(v, i, kind, flags) != HANDLE_NULL) return true;
    }
    return false;
}

// A cursor over the result area. Records are laid down one after another from `base`, and `used`
// grows only by space that was checked first or by a record already written. After an error the
// bytes written so far are not a finished record, so each routine passes the error straight up.
struct Writer {
    uint8_t* base;
    uint64_t room;
    uint64_t used = 0;
    const _ExportedProcs* procs;

    uint8_t* here() { return base + used; }
    bool fits(uint64_t bytes) const { return used + bytes <= room; }
};

// `value` must point to a full word of L::WORD bytes, whatever the type, because the whole word is
// copied.
int write_scalar(Writer& w, uint8_t type, const void* value) {
    if (!w.fits(SCALAR_BYTES)) return KOVA_ERR_WS_FULL;
    wsobj_write_header<L>(w.here(), SCALAR_BYTES, type, 0, nullptr);
    std::memcpy(w.here() + wsobj_data_offset<L>(0), value, L::WORD);
    w.used += SCALAR_BYTES;
    return KOVA_OK;
}

int write_reference(Writer& w, uintptr_t handle) {
    uint64_t word = handle;
    return write_scalar(w, WSOBJ_OBJECT, &word);
}

int write_string(Writer& w, SEXP c) {
    // R has one NA_STRING object, so comparing pointers is enough. The test must precede the
    // translation, which would yield the ordinary text "NA" and lose the difference.
    if (c == NA_STRING) return write_reference(w, HANDLE_NA);
    int rc = write_utf8_text(w.here(), Rf_translateCharUTF8(c), int64_t(w.room - w.used), w.procs);
    // The text's record length is known only after conversion, so the cursor moves by the length
    // found in the record's own header.
    if (rc == KOVA_OK) w.used += wsobj_length<L>(w.here());
    return rc;
}

// One element of a numeric vector as a scalar record, or the reference of
// its missing value.
int write_element_scalar(Writer& w, SEXP v, uint64_t i, Kind kind, int flags) {
    if (uintptr_t missing = missing_handle(v, i, kind, flags)) return write_reference(w, missing);
    uint64_t word = 0;
    if (kind == Kind::BOOLEAN) {
        // Booleans are packed from the top bit of the word down, so a lone true value is bit 63.
        // This agrees with element 0 in `write_simple`, which sets 0x80 in byte 7 of the word.
        word = LOGICAL(v)[i] ? uint64_t(1) << 63 : 0;
        return write_scalar(w, WSOBJ_BOOLEAN, &word);
    }
    if (kind == Kind::INTEGER) {
        // R's 32-bit integer is widened first, since `write_scalar` copies a whole word.
        int64_t x = INTEGER(v)[i];
        return write_scalar(w, WSOBJ_INTEGER, &x);
    }
    double x = float_element(v, i, flags);
    return write_scalar(w, WSOBJ_FLOAT, &x);
}

int write_value(Writer& w, SEXP v, int flags);

// A nested array whose items are the elements of `v`.
int write_items(Writer& w, SEXP v, Kind kind, uint32_t rank, const uint64_t* shape, uint64_t n, int flags) {
    // Reserves the header and one offset word per item before any item is written; the items then
    // follow at `w.used`, each of whatever size it needs.
    uint64_t header = wsobj_data_offset<L>(rank) + L::WORD * n;
    if (!w.fits(header)) return KOVA_ERR_WS_FULL;
    uint64_t start = w.used;
    uint8_t* record = w.here();
    w.used += header;
    ColumnMajor order(rank, shape);
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t r = order.next();
        // An offset counts from the start of this nested record, not of the result area, so a
        // nested array inside another stays self-contained. `item_of` relies on the same rule when
        // reading.
        wsobj_set_word<L>(record, wsobj_data_offset<L>(rank) + L::WORD * i, w.used - start);
        int rc = kind == Kind::STRINGS ? write_string(w, STRING_ELT(v, R_xlen_t(r)))
                 : kind == Kind::LIST  ? write_value(w, VECTOR_ELT(v, R_xlen_t(r)), flags)
                                       : write_element_scalar(w, v, r, kind, flags);
        if (rc) return rc;
    }
    // Written last because the total length, items included, is known only now. `record` still
    // points to the start, while `w.used` has moved past the last item.
    wsobj_write_header<L>(record, w.used - start, WSOBJ_NESTED, rank, shape);
    return KOVA_OK;
}

// A simple array of Booleans, integers or floats.
int write_simple(Writer& w, SEXP v, Kind kind, uint32_t rank, const uint64_t* shape, uint64_t n, int flags) {
    // Booleans take one bit each, rounded up to whole words: 64 elements need 8 bytes, 65 need 16.
    uint64_t data = kind == Kind::BOOLEAN ? L::WORD * ((n + 63) / 64) : L::WORD * n;
    uint64_t size = wsobj_data_offset<L>(rank) + data;
    if (!w.fits(size)) return KOVA_ERR_WS_FULL;
    uint8_t* record = w.here();
    uint8_t type = kind == Kind::BOOLEAN ? WSOBJ_BOOLEAN : kind == Kind::INTEGER ? WSOBJ_INTEGER : WSOBJ_FLOAT;
    wsobj_write_header<L>(record, size, type, rank, shape);
    uint8_t* out = record + wsobj_data_offset<L>(rank);
    // Needed for Booleans, where the loop only sets bits for true elements and leaves false ones
    // and the padding of the last word as they are.
    std::memset(out, 0, data);
    ColumnMajor order(rank, shape);
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t r = order.next();
        if (kind == Kind::BOOLEAN) {
            // Element i lies in word i / 64; within a word the bytes run from 7 down to 0 and the
            // bits from 0x80 down. Element 10 is byte 6, mask 0x20; element 70 is byte 15, mask
            // 0x02. `boolean_at` reads by the same formula, so the two must change together.
            if (LOGICAL(v)[r]) out[L::WORD * (i / 64) + 7 - (i % 64) / 8] |= uint8_t(0x80 >> (i % 8));
        } else if (kind == Kind::INTEGER) {
            int64_t x = INTEGER(v)[r];
            std::memcpy(out + L::WORD * i, &x, L::WORD);
        } else {
            double x = float_element(v, r, flags);
            std::memcpy(out + L::WORD * i, &x, L::WORD);
        }
    }
    w.used += size;
    return KOVA_OK;
}

// Empty character vectors and empty lists both end here as an integer record with no data. The
// shape is kept, so a 0 by 3 matrix keeps its 3.
int write_empty(Writer& w, uint32_t rank, const uint64_t* shape) {
    uint64_t size = wsobj_data_offset<L>(rank);
    if (!w.fits(size)) return KOVA_ERR_WS_FULL;
    wsobj_write_header<L>(w.here(), size, WSOBJ_INTEGER, rank, shape);
    w.used += size;
    return KOVA_OK;
}

int write_value(Writer& w, SEXP v, int flags) {
    // Must come before the container test, because `Rf_isList` also holds for R's NULL, which
    // would then be treated as a list.
    if (v == R_NilValue) return write_reference(w, HANDLE_NULL);
    bool container = TYPEOF(v) == VECSXP || Rf_isFactor(v) || Rf_isFrame(v) || Rf_isList(v) || Rf_isTs(v);
    // Without CONVERT_UNBOX a container is handed over as a reference. `flags` is this call's own
    // copy, so the change does not reach the neighbouring items of an enclosing list.
    if (container && !(flags & CONVERT_UNBOX)) flags |= CONVERT_REFERENCE;
    if (flags & CONVERT_REFERENCE) return write_reference(w, protect_r_object(v));
    // A single R string rather than a character vector; `kind_of` has no case for it and would
    // make it a reference.
    if (TYPEOF(v) == CHARSXP) return write_string(w, v);

    uint64_t shape[MAX_RANK];
    uint32_t rank = 1;
    SEXP dims = Rf_getAttrib(v, R_DimSymbol);
    if (TYPEOF(dims) == INTSXP && XLENGTH(dims) > R_xlen_t(MAX_RANK)) return KOVA_ERR_SYSTEM_LIMIT;
    // Only two or more dimensions give an APL array of that rank. Everything else becomes a
    // vector, including a one-dimensional R array and a single number, which turns into a
    // one-element vector and not a scalar.
    if (TYPEOF(dims) == INTSXP && XLENGTH(dims) >= 2) {
        rank = uint32_t(XLENGTH(dims));
        for (uint32_t a = 0; a < rank; ++a) shape[a] = uint64_t(INTEGER(dims)[a]);
    } else {
        // For an unboxed data frame this is the number of columns, since R stores it as a list of
        // columns; the result has one item per column.
        shape[0] = uint64_t(Rf_xlength(v));
    }
    uint64_t n = 1;
    for (uint32_t a = 0; a < rank; ++a) n *= shape[a];

    Kind kind = kind_of(v, flags & ~CONVERT_REFERENCE);
    switch (kind) {
    case Kind::REFERENCE: return write_reference(w, protect_r_object(v));
    case Kind::STRINGS:
        // A character vector of length one becomes plain text instead of a nested vector with one
        // item. A 1 by 1 character matrix has rank 2 and stays nested.
        if (rank == 1 && n == 1) return write_string(w, STRING_ELT(v, 0));
        [[fallthrough]];
    case Kind::LIST:
        if (n == 0) return write_empty(w, rank, shape);
        return write_items(w, v, kind, rank, shape, n, flags);
    default:
        // A simple record has no place for a reference, so one missing element makes the whole
        // array nested. R's c(1, NA, 3) becomes three items: the scalar 1, the reference 3
        // (HANDLE_NA) and the scalar 3.
        if (has_missing(v, n, kind, flags)) return write_items(w, v, kind, rank, shape, n, flags);
        return write_simple(w, v, kind, rank, shape, n, flags);
    }
}

// --- APL to R --------------------------------------------------------------------

const uint8_t* data_of(const uint8_t* r) { return r + wsobj_data_offset<L>(wsobj_rank<L>(r)); }

// Follows the offset word that `write_items` describes: it counts from the start of `nested`
// itself, not from its data.
const uint8_t* item_of(const uint8_t* nested, uint64_t i) {
    return nested + wsobj_word<L>(data_of(nested), L::WORD * i);
}

int64_t integer_at(const uint8_t* data, uint64_t i) {
    int64_t x;
    std::memcpy(&x, data + L::WORD * i, L::WORD);
    return x;
}

double float_at(const uint8_t* data, uint64_t i) {
    double x;
    std::memcpy(&x, data + L::WORD * i, L::WORD);
    return x;
}

bool boolean_at(const uint8_t* data, uint64_t i) { return data[L::WORD * (i / 64) + 7 - (i % 64) / 8] & (0x80 >> (i % 8)); }

// Accepts a scalar or a one-element vector, so that both count as one number; a 1 by 1 matrix does
// not.
bool single(const uint8_t* r) {
    uint32_t rank = wsobj_rank<L>(r);
    return rank == 0 || (rank == 1 && wsobj_axis<L>(r, 0) == 1);
}

// An object-reference scalar or one-element vector holding NA or NaN: 0
// and the handle, else 12.
int get_special_object_ref(const uint8_t* r, uintptr_t& handle) {
    // `handle` is set only on success, so callers must look at the result before using it. Other
    // references, the session and the null handle among them, are refused.
    if (wsobj_type<L>(r) != WSOBJ_OBJECT || !single(r)) return KOVA_ERR_DOMAIN;
    uint64_t h = wsobj_word<L>(data_of(r), 0);
    if (h != HANDLE_NA && h != HANDLE_NAN) return KOVA_ERR_DOMAIN;
    handle = uintptr_t(h);
    return KOVA_OK;
}

bool is_numeric_type(uint8_t type) { return type == WSOBJ_BOOLEAN || type == WSOBJ_INTEGER || type == WSOBJ_FLOAT; }

enum class Items { TEXT, NUMERIC, MIXED };

// Picks the R type for a nested array. All character items give a character vector, all single
// numbers or NA/NaN references give doubles, and anything else a list. The items 'ab' and 3 are
// therefore MIXED.
Items classify(const uint8_t* nested, uint64_t n) {
    // Starting from false when there are no items makes an empty nested array MIXED, so it becomes
    // an empty R list.
    bool text = n > 0, numeric = n > 0;
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t* item = item_of(nested, i);
        uint8_t type = wsobj_type<L>(item);
        uint32_t rank = wsobj_rank<L>(item);
        uintptr_t special;
        // Such an item settles the matter at once, as neither a string nor a single number can
        // stand for it.
        if (rank >= 2 || type == WSOBJ_NESTED) return Items::MIXED;
        text = text && type == WSOBJ_CHAR;
        numeric = numeric && ((is_numeric_type(type) && single(item)) || get_special_object_ref(item, special) == 0);
    }
    return text ? Items::TEXT : numeric ? Items::NUMERIC : Items::MIXED;
}

SEXP string_of(const uint8_t* chars, uint64_t count, const _ExportedProcs* procs) {
    // The converted text sits in a shared buffer that lasts only until the next conversion.
    // `Rf_mkCharCE` makes R's own copy at once, so strings can be built one after another.
    return Rf_mkCharCE(utf8_of_apl(chars, count, procs), CE_UTF8);
}

double special_value(uintptr_t handle) { return handle == HANDLE_NA ? NA_REAL : R_NaN; }

// One object reference as an R value (not protected).
int reference_to_r(uint64_t handle, SEXP* out, const _ExportedProcs* procs, char* errmsg) {
    // The result may be a freshly allocated number, so the caller must protect it or store it in a
    // protected list before anything else allocates in R.
    switch (handle) {
    case HANDLE_NULL: *out = R_NilValue; return KOVA_OK;
    case HANDLE_SESSION: report_message(text::SESSION_AS_ARGUMENT, errmsg, procs); return KOVA_ERR_DOMAIN;
    case HANDLE_NA:
    case HANDLE_NAN: *out = Rf_ScalarReal(special_value(uintptr_t(handle))); return KOVA_OK;
    default: *out = r_object_from_handle(uintptr_t(handle)); return KOVA_OK;
    }
}

bool fits_r_integers(const uint8_t* data, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) {
        int64_t x = integer_at(data, i);
        // INT_MIN is excluded although it fits in 32 bits, because R uses that value for the
        // integer NA. The lowest number passed as an R integer is -2147483647.
        if (x <= INT_MIN || x > INT_MAX) return false;
    }
    return true;
}

// The R vector of a simple or nested array, its elements in R's order; the
// result is protected once.
int vector_to_r(const uint8_t* arg, SEXP* result, int flags, const _ExportedProcs* procs, char* errmsg) {
    uint8_t type = wsobj_type<L>(arg);
    uint32_t rank = wsobj_rank<L>(arg);
    uint64_t n = wsobj_count<L>(arg);
    uint64_t shape[MAX_RANK];
    for (uint32_t a = 0; a < rank; ++a) shape[a] = wsobj_axis<L>(arg, a);
    // A scalar has no axes, so it is walked as a one-element vector; R has no scalars apart from
    // vectors of length one.
    if (rank == 0) shape[0] = 1;
    const uint8_t* data = data_of(arg);
    ColumnMajor order(rank == 0 ? 1 : rank, shape);
    auto len = R_xlen_t(n);

    // Booleans become R integers 0 and 1, not logicals. One integer outside R's range sends the
    // whole vector to the branch below, so 1 2 3000000000 arrives as three doubles.
    if (type == WSOBJ_BOOLEAN || (type == WSOBJ_INTEGER && fits_r_integers(data, n))) {
        SEXP v = PROTECT(Rf_allocVector(INTSXP, len));
        for (uint64_t i = 0; i < n; ++i) {
            INTEGER(v)[order.next()] = type == WSOBJ_BOOLEAN ? int(boolean_at(data, i)) : int(integer_at(data, i));
        }
        *result = v;
        return KOVA_OK;
    }
    if (type == WSOBJ_INTEGER || type == WSOBJ_FLOAT) {
        SEXP v = PROTECT(Rf_allocVector(REALSXP, len));
        for (uint64_t i = 0; i < n; ++i) {
            REAL(v)[order.next()] = type == WSOBJ_FLOAT ? float_at(data, i) : double(integer_at(data, i));
        }
        *result = v;
        return KOVA_OK;
    }
    // `apl_array_to_r` has already turned character scalars and vectors into one string, so this
    // handles character matrices and higher ranks, with one R string per character.
    if (type == WSOBJ_CHAR) {
        SEXP v = PROTECT(Rf_allocVector(STRSXP, len));
        for (uint64_t i = 0; i < n; ++i) SET_STRING_ELT(v, R_xlen_t(order.next()), string_of(data + i, 1, procs));
        *result = v;
        return KOVA_OK;
    }
    if (type != WSOBJ_NESTED) return KOVA_ERR_NONCE;

    // Each item is one complex number: a pair such as 3 4 gives 3+4i, and a single NA or NaN
    // reference fills both parts.
    if (flags & CONVERT_COMPLEX) {
        SEXP v = PROTECT(Rf_allocVector(CPLXSXP, len));
        for (uint64_t i = 0; i < n; ++i) {
            const uint8_t* item = item_of(arg, i);
            Rcomplex& z = COMPLEX(v)[order.next()];
            uintptr_t special;
            uint8_t failed = 0;
            if (get_special_object_ref(item, special) == KOVA_OK) {
                z.r = z.i = special_value(special);
            } else if (is_numeric_type(wsobj_type<L>(item)) && wsobj_rank<L>(item) == 1 && wsobj_axis<L>(item, 0) == 2) {
                z.r = get_nth_float<L>(0, item, &failed);
                z.i = get_nth_float<L>(1, item, &failed);
            } else {
                failed = 1;
            }
            if (failed) {
                // An error leaves the protection stack as it was on entry. Callers count on that:
                // after a failure they unprotect only what they protected themselves.
                UNPROTECT(1);
                report_message(text::EXPECTING_PAIRS, errmsg, procs);
                return KOVA_ERR_DOMAIN;
            }
        }
        *result = v;
        return KOVA_OK;
    }
    switch (classify(arg, n)) {
    case Items::TEXT: {
        SEXP v = PROTECT(Rf_allocVector(STRSXP, len));
        for (uint64_t i = 0; i < n; ++i) {
            const uint8_t* item = item_of(arg, i);
            SET_STRING_ELT(v, R_xlen_t(order.next()), string_of(data_of(item), wsobj_count<L>(item), procs));
        }
        *result = v;
        return KOVA_OK;
    }
    case Items::NUMERIC: {
        SEXP v = PROTECT(Rf_allocVector(REALSXP, len));
        for (uint64_t i = 0; i < n; ++i) {
            uintptr_t special;
            uint8_t failed = 0;
            // The reference test comes first because NA and NaN items hold a handle, not a number
            // that could be read as a float.
            double x = get_special_object_ref(item_of(arg, i), special) == KOVA_OK ? special_value(special)
                                                                                 : get_nth_float<L>(int64_t(i), arg, &failed);
            if (failed) {
                UNPROTECT(1);
                report_message(text::EXPECTING_FLOATS, errmsg, procs);
                return KOVA_ERR_DOMAIN;
            }
            REAL(v)[order.next()] = x;
        }
        *result = v;
        return KOVA_OK;
    }
    case Items::MIXED: break;
    }
    SEXP v = PROTECT(Rf_allocVector(VECSXP, len));
    for (uint64_t i = 0; i < n; ++i) {
        SEXP element;
        // `apl_array_to_r` protects its result once, above `v` on the stack. The list keeps the
        // element alive as soon as it is stored, so the UNPROTECT that follows can drop it and
        // leave `v` on top.
        if (int rc = apl_array_to_r(item_of(arg, i), &element, 0, procs, errmsg)) {
            UNPROTECT(1);
            return rc;
        }
        SET_VECTOR_ELT(v, R_xlen_t(order.next()), element);
        UNPROTECT(1);
    }
    *result = v;
    return KOVA_OK;
}

}  // namespace

int write_object_scalar(uint8_t* area, uintptr_t handle) {
    // The room is exactly one scalar and `procs` is null, which is enough because writing a
    // reference converts no text.
    Writer w{area, SCALAR_BYTES, 0, nullptr};
    return write_reference(w, handle);
}

int r_to_apl_array(SEXP value, uint8_t* area, int64_t ws_free, int flags, const _ExportedProcs* procs) {
    if (ws_free < SMALLEST_AREA) return KOVA_ERR_WS_FULL;
    Writer w{area, uint64_t(ws_free), 0, procs};
    // Writing can allocate in R, for new protection-list nodes or translated strings, so the value
    // must be held until the whole record is done.
    PROTECT(value);
    int rc = write_value(w, value, flags);
    UNPROTECT(1);
    return rc;
}

int apl_array_to_r(const uint8_t* arg, SEXP* result, int flags, const _ExportedProcs* procs, char* errmsg) {
    uint8_t type = wsobj_type<L>(arg);
    uint32_t rank = wsobj_rank<L>(arg);
    if (rank > MAX_RANK) return KOVA_ERR_SYSTEM_LIMIT;
    // With CONVERT_COMPLEX only nested arrays can hold pairs, so even a simple numeric vector is
    // refused here, before its type is looked at further.
    if ((flags & CONVERT_COMPLEX) && type != WSOBJ_NESTED) {
        report_message(text::EXPECTING_PAIRS, errmsg, procs);
        return KOVA_ERR_DOMAIN;
    }
    if (rank < 2 && type == WSOBJ_CHAR) {
        *result = PROTECT(Rf_ScalarString(string_of(data_of(arg), wsobj_count<L>(arg), procs)));
        return KOVA_OK;
    }
    if (type == WSOBJ_OBJECT) {
        if (rank >= 2) return KOVA_ERR_NONCE;
        uint64_t n = wsobj_count<L>(arg);
        const uint8_t* data = data_of(arg);
        // A single reference gives the R value itself, not a list of one. Two or more, or none,
        // give a list in which the null reference becomes a NULL element.
        if (n == 1) {
            int rc = reference_to_r(wsobj_word<L>(data, 0), result, procs, errmsg);
            // `reference_to_r` returns its value unprotected, while this routine promises its
            // caller one protection on success and none on failure.
            if (rc == KOVA_OK) PROTECT(*result);
            return rc;
        }
        SEXP list = PROTECT(Rf_allocVector(VECSXP, R_xlen_t(n)));
        for (uint64_t i = 0; i < n; ++i) {
            SEXP element;
            if (int rc = reference_to_r(wsobj_word<L>(data, L::WORD * i), &element, procs, errmsg)) {
                UNPROTECT(1);
                return rc;
            }
            SET_VECTOR_ELT(list, R_xlen_t(i), element);
        }
        *result = list;
        return KOVA_OK;
    }
    if (int rc = vector_to_r(arg, result, flags, procs, errmsg)) return rc;
    // The elements are already in R's order, so setting the dim attribute is all it takes to shape
    // the vector. `dims` is the top of the stack, and removing it leaves `*result` protected for
    // the caller.
    if (rank >= 2) {
        SEXP dims = PROTECT(Rf_allocVector(INTSXP, R_xlen_t(rank)));
        for (uint32_t a = 0; a < rank; ++a) INTEGER(dims)[a] = int(wsobj_axis<L>(arg, a));
        Rf_setAttrib(*result, R_DimSymbol, dims);
        UNPROTECT(1);
    }
    return KOVA_OK;
}

int method_arguments_to_r(const uint8_t* args, SEXP* result, const _ExportedProcs* procs, char* errmsg) {
    uint8_t type = wsobj_type<L>(args);
    uint32_t rank = wsobj_rank<L>(args);
    if (rank >= 2) return KOVA_ERR_RANK;
    if (rank == 0 || type == WSOBJ_CHAR) {
        // An enclosed array is unwrapped here, which is how a whole vector is passed as one
        // argument: 1 2 3 gives three arguments, while the same vector enclosed in a scalar gives
        // one.
        const uint8_t* one = rank == 0 && type == WSOBJ_NESTED ? item_of(args, 0) : args;
        SEXP list = PROTECT(Rf_allocVector(VECSXP, 1));
        SEXP value;
        if (int rc = apl_array_to_r(one, &value, 0, procs, errmsg)) {
            UNPROTECT(1);
            return rc;
        }
        SET_VECTOR_ELT(list, 0, value);
        UNPROTECT(1);
        *result = list;
        return KOVA_OK;
    }
    uint64_t n = wsobj_count<L>(args);
    const uint8_t* data = data_of(args);
    // An empty vector that is not of character type gives an empty list, a call without arguments.
    SEXP list = PROTECT(Rf_allocVector(VECSXP, R_xlen_t(n)));
    for (uint64_t i = 0; i < n; ++i) {
        SEXP value = R_NilValue;
        int rc = KOVA_OK;
        switch (type) {
        case WSOBJ_BOOLEAN: value = Rf_ScalarInteger(boolean_at(data, i)); break;
        case WSOBJ_INTEGER:
            // Decided for each element on its own, unlike in `vector_to_r`: 5 3000000000 gives an
            // integer argument and a double one.
            value = fits_r_integers(data + L::WORD * i, 1) ? Rf_ScalarInteger(int(integer_at(data, i)))
                                                           : Rf_ScalarReal(double(integer_at(data, i)));
            break;
        case WSOBJ_FLOAT: value = Rf_ScalarReal(float_at(data, i)); break;
        case WSOBJ_OBJECT: rc = reference_to_r(wsobj_word<L>(data, L::WORD * i), &value, procs, errmsg); break;
        case WSOBJ_NESTED:
            rc = apl_array_to_r(item_of(args, i), &value, 0, procs, errmsg);
            // Dropping the protection this early works because nothing allocates before the value
            // is stored in `list` below. It also makes all cases alike: `value` is unprotected
            // after the switch and only `list` is on the stack.
            if (rc == KOVA_OK) UNPROTECT(1);
            break;
        default: rc = KOVA_ERR_NONCE; break;
        }
        if (rc) {
            UNPROTECT(1);
            return rc;
        }
        SET_VECTOR_ELT(list, R_xlen_t(i), value);
    }
    *result = list;
    return KOVA_OK;
}

}  // namespace r_bridge
