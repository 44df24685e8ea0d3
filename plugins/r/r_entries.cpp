// The R bridge's entry points: the library the engine loads for the
// architecture "r".  APL sees the R session (handle 1, standing for R's
// global environment), R's NA and NaN (handles 3 and 5) and R values kept
// as references.  The bridge keeps its state for the process, not per task,
// and lets one task at a time use it; R runs on the thread that started it.
#include <strings.h>

#include <cstring>
#include <mutex>

#include "plugins/r/r_bridge.h"

#include <R.h>

using namespace r_bridge;

namespace {

// Counted without the terminator. The buffer in text_is has one more byte, and a text that can't
// be translated within this limit simply matches no class name.
constexpr int64_t CLASS_NAME_LIMIT = 255;
constexpr int64_t EVAL_TEXT_LIMIT = 2046;
// Measured in bytes of the host name before "<-" is appended. The buffer needs three more: two for
// the arrow and one for the terminator, so 251 becomes 254.
constexpr size_t REPLACEMENT_NAME_LIMIT = 251;
// Measured in UTF-8 bytes, for a name together with its description. A longer name is left out of
// the list, while a description that doesn't fit is dropped and its name kept.
constexpr size_t MEMBER_ROW_LIMIT = 1023;
// Room left below a captured printed form.
constexpr int64_t CAPTURE_MARGIN = 10;
constexpr uint32_t DELTA = 0x2206;

constexpr const char* CLASS_SESSION = "r";
constexpr const char* CLASS_NA = "na";
constexpr const char* CLASS_NAN = "nan";
constexpr const char* CLASS_COMPLEX = "complex";
constexpr const char* NAME_SESSION = "R";
constexpr const char* NAME_NA = "NA";
constexpr const char* NAME_NAN = "NAN";
constexpr const char* NAME_UNKNOWN = "Unknown";
constexpr const char* PART_REAL = "real";
constexpr const char* PART_IMAGINARY = "imag";
constexpr const char* VERSION_EXPRESSION = "R.version.string";
constexpr const char* CLEAR_EXPRESSION = "rm(list = ls())";
constexpr const char* FUNCTION_WORD = "function";

// Guards task_active alone and is held just long enough to test or change it, not while R works.
std::mutex task_lock;
// Set by KOVAObj_Open when a task claims the bridge. It is cleared by KOVAObj_Close, or by the
// same open when R fails to start.
bool task_active = false;

// The object pointer carries the handle number itself, so it is converted and not dereferenced.
uintptr_t handle_of(void* objref) { return reinterpret_cast<uintptr_t>(objref); }

// These handles have no R object behind them, so callers test this before asking
// r_object_from_handle. The session is not among them and has its own branch in the callers.
bool is_missing_value(uintptr_t h) { return h == HANDLE_NULL || h == HANDLE_NA || h == HANDLE_NAN; }

// Runs `body` (answering an error number) in an R top-level context; an R
// error that ends it is reported with its text as 12.
template <class F>
int guarded(char* errmsg, const _ExportedProcs* procs, F body) {
    // Tested before anything touches R. A call from another thread, or while R is down, gets a
    // plain domain error without message text.
    if (!r_running() || !on_r_thread()) return KOVA_ERR_DOMAIN;
    int rc = KOVA_OK;
    // The body's result travels through rc because run_in_r itself tells just whether the body
    // reached its end. When an R error cut it short, rc is still KOVA_OK and must not be returned.
    auto run = [&] { rc = body(); };
    if (run_in_r(run)) return rc;
    // Reporting gets an R context of its own, since the body's context has ended by now. Whether
    // the report succeeds is ignored, and the caller gets the domain error either way.
    auto report = [&] { report_r_error(errmsg, procs); };
    run_in_r(report);
    return KOVA_ERR_DOMAIN;
}

// For evaluations that came back as null inside a guarded body: the context is still alive, so the
// report can be made directly and the body can return normally.
int r_failure(char* errmsg, const _ExportedProcs* procs) {
    report_r_error(errmsg, procs);
    return KOVA_ERR_DOMAIN;
}

int fail_with(const char* message, int rc, char* errmsg, const _ExportedProcs* procs) {
    report_message(message, errmsg, procs);
    return rc;
}

int write_host_text(void* area, const char* text, int64_t ws_free, const _ExportedProcs* procs) {
    return return_translated_text<L>(area, text, ws_free, procs);
}

// A member name that begins with the host character of ∆ names an attribute.
bool names_attribute(const char* member_name, const _ExportedProcs* procs) {
    // The test on the first character makes an empty name an ordinary name. The character goes
    // from host to interpreter to Unicode form so that it can be compared with a code point.
    return member_name[0] &&
           uint32_t(procs->apl_char_to_unicode(procs->host_to_apl_char(uint8_t(member_name[0])))) == DELTA;
}

// Applies to complex values alone and ignores case, so "Real" and "REAL" match as well. part_flag
// is written just on a match, which lets callers start it at 0.
bool names_part(const char* member_name, SEXP x, int& part_flag) {
    if (TYPEOF(x) != CPLXSXP) return false;
    if (::strcasecmp(member_name, PART_REAL) == 0) part_flag = CONVERT_REAL_PARTS;
    else if (::strcasecmp(member_name, PART_IMAGINARY) == 0) part_flag = CONVERT_IMAGINARY_PARTS;
    else return false;
    return true;
}

SEXP symbol_of_host(const char* host, const _ExportedProcs* procs) { return Rf_install(utf8_of_host(host, procs)); }

// The new string is not protected. The caller must protect it, or store it in a protected list,
// before the next R allocation.
SEXP string_of_host(const char* host, const _ExportedProcs* procs) {
    return Rf_ScalarString(Rf_mkCharCE(utf8_of_host(host, procs), CE_UTF8));
}

// Parses and evaluates a session property: a parse failure gives the
// syntax message and 28; a function value is called without arguments.
int eval_r_expression(const char* member_name, uint8_t* area, int64_t ws_free, int flags,
                      const _ExportedProcs* procs, char* errmsg) {
    const char* text = utf8_of_host(member_name, procs);
    SEXP expression = parse_r_text(text);
    if (!expression) return fail_with(text::SYNTAX_ERROR, KOVA_ERR_VALUE, errmsg, procs);
    // Stays protected to the end because the same expression may be used a second time, as the
    // function part of a call.
    PROTECT(expression);
    SEXP value = evaluate(expression);
    if (!value) {
        UNPROTECT(1);
        return r_failure(errmsg, procs);
    }
    if (Rf_isFunction(value)) {
        // The property `ls` gives a function, so `ls()` is built from the same expression and
        // evaluated. With `f(2)` returning a function the call is `f(2)()`, which runs `f(2)` once
        // more.
        SEXP call = PROTECT(Rf_lang1(expression));
        value = evaluate(call);
        UNPROTECT(1);
        if (!value) {
            UNPROTECT(1);
            return r_failure(errmsg, procs);
        }
    }
    int rc = r_to_apl_array(value, area, ws_free, flags, procs);
    UNPROTECT(1);
    return rc;
}

// Parses and evaluates a UTF-8 text: 8 for a parse failure.
int eval_r_text(const char* text, uint8_t* area, int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    SEXP expression = parse_r_text(text);
    if (!expression) return fail_with(text::SYNTAX_ERROR, KOVA_ERR_SYNTAX, errmsg, procs);
    PROTECT(expression);
    SEXP value = evaluate(expression);
    UNPROTECT(1);
    if (!value) return r_failure(errmsg, procs);
    // Flags of 0 mean that no reference is requested, unlike eval_r_expression, which passes on
    // the engine's wish.
    return r_to_apl_array(value, area, ws_free, 0, procs);
}

// Evaluates the call `function(arguments...)` with `first` (when given)
// before the list `arguments`.  The call's value, or null after an R error.
SEXP call_with(SEXP function, SEXP first, SEXP arguments) {
    R_xlen_t n = arguments ? XLENGTH(arguments) : 0;
    // One cell for the function, one for `first` if given, and one for each list element. `attr(x,
    // "names")` has a first value and one list element, so it takes three cells.
    SEXP call = PROTECT(Rf_allocList(int(n + 1 + (first ? 1 : 0))));
    // Rf_allocList makes a plain pairlist, which evaluates to itself. Retyping the head cell turns
    // it into a call.
    SET_TYPEOF(call, LANGSXP);
    // May be a symbol, in which case R looks the function up when the call is evaluated. An
    // unknown function therefore shows up as an evaluation error.
    SETCAR(call, function);
    SEXP cell = CDR(call);
    if (first) {
        SETCAR(cell, call_argument(first));
        cell = CDR(cell);
    }
    for (R_xlen_t i = 0; i < n; ++i, cell = CDR(cell)) SETCAR(cell, call_argument(VECTOR_ELT(arguments, i)));
    SEXP value = evaluate(call);
    // The value leaves here unprotected, so a caller that goes on allocating must protect it
    // first.
    UNPROTECT(1);
    return value;
}

SEXP call1(const char* function, SEXP x) { return call_with(Rf_install(function), x, nullptr); }

// The first string of class(x), or null.
const char* class_name_of(SEXP x) {
    SEXP classes = call1("class", x);
    // The class function can be redefined by user code, so the result is checked for type, length
    // and a missing string before its first element is read.
    if (!classes || TYPEOF(classes) != STRSXP || XLENGTH(classes) < 1 || STRING_ELT(classes, 0) == NA_STRING)
        return nullptr;
    return Rf_translateCharUTF8(STRING_ELT(classes, 0));
}

int write_class_name(uintptr_t h, uint8_t* area, int64_t ws_free, const _ExportedProcs* procs) {
    // The fixed handles are answered without R, which lets KOVAObj_GetClassName call this outside
    // guarded for them.
    switch (h) {
    case HANDLE_SESSION: return write_host_text(area, NAME_SESSION, ws_free, procs);
    case HANDLE_NA: return write_host_text(area, NAME_NA, ws_free, procs);
    case HANDLE_NAN: return write_host_text(area, NAME_NAN, ws_free, procs);
    default: break;
    }
    // Needs R, so callers reach this point from inside a guarded body.
    const char* name = class_name_of(r_object_from_handle(h));
    return name ? write_utf8_text(area, name, ws_free, procs) : write_host_text(area, NAME_UNKNOWN, ws_free, procs);
}

// Overwrites the real or imaginary parts of the complex value of `h` with
// the numbers of `value`: one number for all, or the same dimensions.
int set_complex_parts(uintptr_t h, SEXP value, int part_flag) {
    // The parts are written into a copy. A refused value leaves the object of the handle as it
    // was, and other R references to the old vector don't see the change.
    SEXP x = PROTECT(Rf_duplicate(r_object_from_handle(h)));
    R_xlen_t n = XLENGTH(x);
    R_xlen_t m = XLENGTH(value);
    int type = TYPEOF(value);
    // Logical, integer and double values are accepted, the three types the copy loop below can
    // read.
    if (type != LGLSXP && type != INTSXP && type != REALSXP) {
        UNPROTECT(1);
        return KOVA_ERR_DOMAIN;
    }
    // A single number fits any shape, so the shape checks are skipped for it.
    if (m != 1) {
        SEXP x_dims = Rf_getAttrib(x, R_DimSymbol);
        SEXP v_dims = Rf_getAttrib(value, R_DimSymbol);
        // A value without a dim attribute counts as rank 1. Setting parts of a 2 by 3 matrix from
        // a plain vector of 6 is therefore a rank error, although the counts agree.
        R_xlen_t x_rank = x_dims == R_NilValue ? 1 : XLENGTH(x_dims);
        R_xlen_t v_rank = v_dims == R_NilValue ? 1 : XLENGTH(v_dims);
        int rc = x_rank != v_rank ? KOVA_ERR_RANK : KOVA_OK;
        if (rc == KOVA_OK && x_rank == 1) rc = n == m ? KOVA_OK : KOVA_ERR_LENGTH;
        // Runs for matrices and higher ranks once the ranks agree. For 2 by 3 against 3 by 2 it
        // stops at the first axis, as 2 differs from 3, and gives a length error.
        for (R_xlen_t a = 0; rc == KOVA_OK && x_rank > 1 && a < x_rank; ++a) {
            if (INTEGER(x_dims)[a] != INTEGER(v_dims)[a]) rc = KOVA_ERR_LENGTH;
        }
        if (rc) {
            UNPROTECT(1);
            return rc;
        }
    }
    for (R_xlen_t i = 0; i < n; ++i) {
        R_xlen_t j = m == 1 ? 0 : i;
        double d;
        if (type == REALSXP) {
            d = REAL(value)[j];
        } else {
            int k = type == INTSXP ? INTEGER(value)[j] : LOGICAL(value)[j];
            // R marks a missing logical with the same integer as a missing integer, so one test
            // serves both. Without it a missing value would turn into a large negative number.
            d = k == NA_INTEGER ? NA_REAL : double(k);
        }
        (part_flag == CONVERT_REAL_PARTS ? COMPLEX(x)[i].r : COMPLEX(x)[i].i) = d;
    }
    // Comes before the unprotect, so the copy is held by the handle or the protect stack
    // throughout.
    replace_r_object(h, x);
    UNPROTECT(1);
    return KOVA_OK;
}

// Rows of a member list, gathered before the matrix is written: each row is
// a 4-byte length and its interpreter characters.  Held outside R's reach
// and freed by the caller.
struct Rows {
    uint8_t* bytes = nullptr;
    // Offset of the next free byte, and so the end of the packed rows.
    size_t used = 0;
    size_t capacity = 0;
    uint64_t count = 0;
    // Length of the longest row so far, which becomes the column count of the matrix.
    uint64_t width = 0;
    // Once set, gathering stops and list_members returns an error instead of a partial list.
    bool out_of_memory = false;
};

void add_row(Rows& rows, const char* utf8, const _ExportedProcs* procs) {
    size_t length = std::strlen(utf8);
    // Reserves one byte per UTF-8 byte plus the length prefix, which is the room handed to the
    // conversion below.
    if (rows.used + 4 + length > rows.capacity) {
        // Counting the new row before doubling guarantees that it fits. From empty, "imag" asks
        // for (0 + 4 + 4) * 2 = 16 bytes and uses 8, and "real" then fills the other 8 without
        // growing.
        size_t capacity = (rows.capacity + 4 + length) * 2;
        auto* bytes = static_cast<uint8_t*>(std::realloc(rows.bytes, capacity));
        // A failed realloc leaves the old block in place, so rows.bytes stays valid and is still
        // freed by list_members.
        if (!bytes) {
            rows.out_of_memory = true;
            return;
        }
        rows.bytes = bytes;
        rows.capacity = capacity;
    }
    uint8_t* row = rows.bytes + rows.used + 4;
    auto n = uint32_t(apl_of_utf8(utf8, length, row, length, false, procs));
    // Copied bytewise because rows have arbitrary lengths and the prefix may not be aligned.
    std::memcpy(rows.bytes + rows.used, &n, 4);
    // Advances by the converted length, not the reserved one, so rows stay packed. write_rows
    // depends on this when it steps from prefix to prefix.
    rows.used += 4 + n;
    rows.count += 1;
    if (n > rows.width) rows.width = n;
}

// The row of a function with its description: its name and the first line
// of its printed form without the word "function", i.e. its parameters.
void add_function_row(Rows& rows, const char* name, SEXP function, const _ExportedProcs* procs) {
    // Callers must pass a name of at most MEMBER_ROW_LIMIT bytes, because the name is copied in
    // without another check.
    char row[MEMBER_ROW_LIMIT + 1];
    SEXP form = call1("format", function);
    const char* first = form && TYPEOF(form) == STRSXP && XLENGTH(form) > 0 && STRING_ELT(form, 0) != NA_STRING
                            ? Rf_translateCharUTF8(STRING_ELT(form, 0))
                            : "";
    size_t word = std::strlen(FUNCTION_WORD);
    // For a function `nrow` whose printed form starts with "function (x) ", what remains is " (x)
    // " and the row reads "nrow (x) ".
    if (std::strncmp(first, FUNCTION_WORD, word) == 0) first += word;
    size_t name_length = std::strlen(name);
    if (name_length + std::strlen(first) > MEMBER_ROW_LIMIT) first = "";
    std::memcpy(row, name, name_length);
    std::strcpy(row + name_length, first);
    add_row(rows, row, procs);
}

// Every name on R's search path whose value is of the kinds in `code`.
void gather_session_members(Rows& rows, int code, bool descriptions, const _ExportedProcs* procs) {
    // Starts at the global environment and follows the enclosing environments through the attached
    // packages to the base package. Nothing removes duplicates, so a name found in two
    // environments gets two rows.
    for (SEXP env = R_GlobalEnv; env != R_EmptyEnv && !rows.out_of_memory; env = ENCLOS(env)) {
        // FALSE leaves out names that start with a dot, as ls() does by default.
        SEXP names = PROTECT(R_lsInternal(env, FALSE));
        for (R_xlen_t i = 0; i < XLENGTH(names) && !rows.out_of_memory; ++i) {
            char name[MEMBER_ROW_LIMIT + 1];
            const char* utf8 = Rf_translateCharUTF8(STRING_ELT(names, i));
            // Skipped as a whole, since a shortened name would denote something else. The check
            // also keeps the copy below within its buffer.
            if (std::strlen(utf8) > MEMBER_ROW_LIMIT) continue;
            std::strcpy(name, utf8);
            // The name is looked up as a symbol, never parsed: a listed
            // name such as `names<-.POSIXlt` reads as an assignment.
            SEXP value = evaluate(Rf_install(name));
            // A name whose evaluation fails is left out and the listing goes on with the next one.
            if (value) {
                // Describing a function calls R's format, which allocates, so the value must be
                // protected across it.
                PROTECT(value);
                bool function = Rf_isFunction(value);
                if (function && (code & KOVA_MEMBERS_METHODS)) {
                    if (descriptions) add_function_row(rows, name, value, procs);
                    else add_row(rows, name, procs);
                } else if (!function && (code & KOVA_MEMBERS_FIELDS)) {
                    add_row(rows, name, procs);
                }
                UNPROTECT(1);
            }
        }
        UNPROTECT(1);
    }
}

int write_rows(const Rows& rows, uint8_t* area, int64_t ws_free) {
    // An empty list gives a 0 by 0 matrix.
    uint64_t shape[2] = {rows.count, rows.count ? rows.width : 0};
    constexpr size_t at = wsobj_data_offset<L>(2);
    uint64_t size = wsobj_padded<L>(at + shape[0] * shape[1]);
    // The size is checked before the first byte is written.
    if (size > uint64_t(ws_free)) return KOVA_ERR_WS_FULL;
    wsobj_write_header<L>(area, size, WSOBJ_CHAR, 2, shape);
    uint8_t* out = area + at;
    // Blanks fill the shorter rows. "ls" and "print" give a 2 by 5 matrix in which the "ls" row
    // ends with three blanks.
    std::memset(out, ' ', shape[0] * shape[1]);
    // Clears the padding bytes between the last character and the rounded size.
    std::memset(out + shape[0] * shape[1], 0, size - at - shape[0] * shape[1]);
    size_t offset = 0;
    for (uint64_t r = 0; r < rows.count; ++r) {
        uint32_t n;
        std::memcpy(&n, rows.bytes + offset, 4);
        std::memcpy(out + r * shape[1], rows.bytes + offset + 4, n);
        offset += 4 + n;
    }
    return KOVA_OK;
}

int list_members(uintptr_t h, int code, uint8_t* area, int64_t ws_free, const _ExportedProcs* procs, char* errmsg,
                 bool descriptions) {
    // Lives outside the guarded body because an R error leaves that body without running
    // destructors or later lines. Here the buffer can be freed on every path.
    Rows rows;
    int rc = guarded(errmsg, procs, [&]() -> int {
        if (h == HANDLE_SESSION) {
            if (code & (KOVA_MEMBERS_FIELDS | KOVA_MEMBERS_METHODS))
                gather_session_members(rows, code, descriptions, procs);
        } else if (!is_missing_value(h) && TYPEOF(r_object_from_handle(h)) == CPLXSXP &&
                   (code & KOVA_MEMBERS_FIELDS)) {
            // Added in alphabetical order. Any other R value, and the missing values, add no rows
            // and end up as an empty matrix.
            add_row(rows, PART_IMAGINARY, procs);
            add_row(rows, PART_REAL, procs);
        }
        return KOVA_OK;
    });
    if (rc == KOVA_OK) rc = rows.out_of_memory ? KOVA_ERR_FILE_IO : write_rows(rows, area, ws_free);
    std::free(rows.bytes);
    return rc;
}

int class_references_unsupported(const _ExportedProcs* procs, char* errmsg) {
    return fail_with(text::NO_CLASS_REFERENCES, KOVA_ERR_DOMAIN, errmsg, procs);
}

// A failed translation counts as no match, not as an error. Case is ignored, so "R" names the
// session just as "r" does.
bool text_is(const uint8_t* record, const char* name, const _ExportedProcs* procs) {
    char text[CLASS_NAME_LIMIT + 1];
    return get_translated_text<L>(record, text, CLASS_NAME_LIMIT, procs) == KOVA_OK && ::strcasecmp(text, name) == 0;
}

// A complex value from {"complex", re, im} or {"complex", pairs}.
int new_complex(const uint8_t* args, uintptr_t& handle, const _ExportedProcs* procs, char* errmsg) {
    uint64_t n = wsobj_count<L>(args);
    SEXP value;
    // The count includes the class name: {"complex", 3, 4} has three elements and gives 3+4i.
    if (n == 3) {
        uint8_t failed = 0;
        Rcomplex z;
        z.r = get_nth_float<L>(1, args, &failed);
        z.i = get_nth_float<L>(2, args, &failed);
        if (failed) return KOVA_ERR_DOMAIN;
        value = PROTECT(Rf_allocVector(CPLXSXP, 1));
        COMPLEX(value)[0] = z;
    } else if (n == 2) {
        // Elements of a nested array are stored as offsets from the start of the record. This
        // reads the second one, after the class name.
        const uint8_t* pairs = args + wsobj_word<L>(args, wsobj_data_offset<L>(1) + L::WORD);
        // On success the value comes back with one protection on it, and on failure with none.
        // That matches the PROTECT of the other branch, so the single UNPROTECT below serves both.
        if (int rc = apl_array_to_r(pairs, &value, CONVERT_COMPLEX, procs, errmsg)) return rc;
    } else {
        return KOVA_ERR_DOMAIN;
    }
    // The value is registered under its handle before the unprotect, so R's collector can't take
    // it in between.
    handle = protect_r_object(value);
    UNPROTECT(1);
    return KOVA_OK;
}

}  // namespace

extern "C" {

[[gnu::visibility("default")]] int KOVAObj_Open(void** arch_if_ptr, int* version_ptr) {
    (void)arch_if_ptr;
    {
        std::lock_guard<std::mutex> hold(task_lock);
        // A second open is refused while a task holds the bridge, and so is one from a thread that
        // is not R's.
        if (task_active || !on_r_thread()) return KOVA_ERR_FILE_LOCKED;
        task_active = true;
    }
    *version_ptr = KOVA_BRIDGE_VERSION_R;
    // The leftovers are cleared after the claim succeeded, so a refused open can't wipe the error
    // text or references of the task in possession.
    forget_last_error();
    clear_protection_list(false);
    int rc = start_r();
    // A failed start gives the claim back. Otherwise later opens would be refused although no task
    // uses the bridge.
    if (rc) {
        std::lock_guard<std::mutex> hold(task_lock);
        task_active = false;
    }
    return rc;
}

[[gnu::visibility("default")]] int KOVAObj_Close(void** arch_if_ptr) {
    (void)arch_if_ptr;
    forget_last_error();
    // Without R, or on another thread, the cleanup is skipped but the claim is still released
    // below.
    if (r_running() && on_r_thread()) {
        auto clear = [] {
            // References go first, then the variables of the global environment. R itself is not
            // shut down here, and the next open goes through start_r again.
            clear_protection_list(true);
            if (SEXP expression = parse_r_text(CLEAR_EXPRESSION)) {
                PROTECT(expression);
                evaluate(expression);
                UNPROTECT(1);
            }
        };
        run_in_r(clear);
    }
    // Released last, so a new task can't get in while the old one's references and variables are
    // being removed.
    std::lock_guard<std::mutex> hold(task_lock);
    task_active = false;
    return KOVA_OK;
}

[[gnu::visibility("default")]] int KOVAObj_New(void*, void** objref, wsobj* args, const _ExportedProcs* procs,
                                               char* errmsg) {
    auto* a = reinterpret_cast<const uint8_t*>(args);
    *objref = nullptr;
    // A plain text names one of the fixed handles and needs no R call. "complex" is recognised
    // here just to give a more helpful message, as it needs values.
    if (wsobj_type<L>(a) == WSOBJ_CHAR) {
        if (text_is(a, CLASS_SESSION, procs)) *objref = reinterpret_cast<void*>(HANDLE_SESSION);
        else if (text_is(a, CLASS_NA, procs)) *objref = reinterpret_cast<void*>(HANDLE_NA);
        else if (text_is(a, CLASS_NAN, procs)) *objref = reinterpret_cast<void*>(HANDLE_NAN);
        else if (text_is(a, CLASS_COMPLEX, procs))
            return fail_with(text::COMPLEX_NEEDS_ARGUMENTS, KOVA_ERR_DOMAIN, errmsg, procs);
        else return fail_with(text::CLASS_NOT_FOUND, KOVA_ERR_DOMAIN, errmsg, procs);
        return KOVA_OK;
    }
    // The argument form must be a nested vector with the class name as its first element. These
    // checks come before any element offset is read.
    if (wsobj_type<L>(a) != WSOBJ_NESTED || wsobj_rank<L>(a) != 1 || wsobj_count<L>(a) < 1) return KOVA_ERR_DOMAIN;
    const uint8_t* first = a + wsobj_word<L>(a, wsobj_data_offset<L>(1));
    if (wsobj_type<L>(first) != WSOBJ_CHAR || !text_is(first, CLASS_COMPLEX, procs)) return KOVA_ERR_DOMAIN;
    // Kept apart from *objref until the call succeeds, so that a failure leaves the null object
    // there.
    uintptr_t handle = HANDLE_NULL;
    int rc = guarded(errmsg, procs, [&]() -> int { return new_complex(a, handle, procs, errmsg); });
    if (rc == KOVA_OK) *objref = reinterpret_cast<void*>(handle);
    return rc;
}

[[gnu::visibility("default")]] int KOVAObj_Delete(void*, void* objref) {
    // Deleting reports success even when R can't be reached, in which case nothing is released.
    if (r_running() && on_r_thread()) {
        auto release = [&] { release_r_object(handle_of(objref)); };
        run_in_r(release);
    }
    return KOVA_OK;
}

[[gnu::visibility("default")]] int KOVAObj_GetProperty(void*, void* objref, unsigned char, const char* member_name,
                                                       wsobj* result_area, int64_t ws_free,
                                                       const _ExportedProcs* procs, char* errmsg, int return_flags) {
    uintptr_t h = handle_of(objref);
    auto* area = reinterpret_cast<uint8_t*>(result_area);
    // Just the reference bit is taken from the engine's flags, so its other bits can't mix with
    // the conversion flags added below.
    int flags = return_flags & KOVA_RETURN_REFERENCE;
    if (h == HANDLE_SESSION)
        return guarded(errmsg, procs, [&]() -> int { return eval_r_expression(member_name, area, ws_free, flags, procs, errmsg); });
    if (is_missing_value(h)) return KOVA_ERR_VALUE;
    return guarded(errmsg, procs, [&]() -> int {
        SEXP x = r_object_from_handle(h);
        int part_flag = 0;
        // Tried before the function call below, so on a complex value `real` means the part and
        // not an R function of that name.
        if (names_part(member_name, x, part_flag)) return r_to_apl_array(x, area, ws_free, flags | part_flag, procs);
        SEXP value;
        if (names_attribute(member_name, procs)) {
            // Skips the leading ∆, one host character, so `∆names` becomes `attr(x, "names")`.
            SEXP which = PROTECT(string_of_host(member_name + 1, procs));
            SEXP arguments = PROTECT(Rf_allocVector(VECSXP, 1));
            SET_VECTOR_ELT(arguments, 0, which);
            value = call_with(Rf_install("attr"), x, arguments);
            UNPROTECT(2);
        } else {
            // Any other name is an R function applied to the value: `length` becomes `length(x)`.
            value = call_with(symbol_of_host(member_name, procs), x, nullptr);
        }
        if (!value) return r_failure(errmsg, procs);
        return r_to_apl_array(value, area, ws_free, flags, procs);
    });
}

[[gnu::visibility("default")]] int KOVAObj_SetProperty(void*, void* objref, unsigned char, const char* member_name,
                                                       wsobj* value, const _ExportedProcs* procs, char* errmsg) {
    uintptr_t h = handle_of(objref);
    return guarded(errmsg, procs, [&]() -> int {
        SEXP v;
        // Leaves v protected once on success, so each return below has to unprotect it.
        if (int rc = apl_array_to_r(reinterpret_cast<const uint8_t*>(value), &v, 0, procs, errmsg)) return rc;
        if (h == HANDLE_SESSION) {
            // Setting `x` on the session creates or overwrites the variable x in R's global
            // environment.
            Rf_defineVar(symbol_of_host(member_name, procs), v, R_GlobalEnv);
            UNPROTECT(1);
            return KOVA_OK;
        }
        if (is_missing_value(h)) {
            UNPROTECT(1);
            return KOVA_ERR_DOMAIN;
        }
        SEXP x = r_object_from_handle(h);
        int part_flag = 0;
        if (names_part(member_name, x, part_flag)) {
            int rc = set_complex_parts(h, v, part_flag);
            UNPROTECT(1);
            return rc;
        }
        SEXP function;
        SEXP arguments;
        if (names_attribute(member_name, procs)) {
            // R's replacement form: `∆names` calls `attr<-`(x, "names", v), with the attribute
            // name before the new value.
            function = Rf_install("attr<-");
            arguments = PROTECT(Rf_allocVector(VECSXP, 2));
            SET_VECTOR_ELT(arguments, 0, string_of_host(member_name + 1, procs));
            SET_VECTOR_ELT(arguments, 1, v);
        } else {
            // Checked before the name is assembled, as strcpy and strcat have no bound of their
            // own.
            if (std::strlen(member_name) > REPLACEMENT_NAME_LIMIT) {
                UNPROTECT(1);
                return KOVA_ERR_DOMAIN;
            }
            char name[REPLACEMENT_NAME_LIMIT + 3];
            std::strcpy(name, member_name);
            // The property `names` becomes the function `names<-`, called with the object and the
            // new value.
            std::strcat(name, "<-");
            function = symbol_of_host(name, procs);
            arguments = PROTECT(Rf_allocVector(VECSXP, 1));
            SET_VECTOR_ELT(arguments, 0, v);
        }
        SEXP result = call_with(function, x, arguments);
        // Two protections are open on both branches: the argument list and v.
        UNPROTECT(2);
        if (!result) return r_failure(errmsg, procs);
        // A replacement function returns the changed object, so the handle is pointed at that
        // result. After an R error the return above leaves the handle with its old value.
        replace_r_object(h, result);
        return KOVA_OK;
    });
}

[[gnu::visibility("default")]] int KOVAObj_RunMethod(void*, void* objref, unsigned char, const char* member_name,
                                                     wsobj* args, wsobj* result_area, int64_t ws_free,
                                                     const _ExportedProcs* procs, char* errmsg, int return_flags) {
    uintptr_t h = handle_of(objref);
    if (is_missing_value(h)) return KOVA_ERR_DOMAIN;
    return guarded(errmsg, procs, [&]() -> int {
        SEXP arguments;
        // On success the argument list comes back protected, which the UNPROTECT after the call
        // balances.
        if (int rc = method_arguments_to_r(reinterpret_cast<const uint8_t*>(args), &arguments, procs, errmsg))
            return rc;
        // On the session, method f is the plain call f(args). On a value the object itself goes
        // first, as f(x, args).
        SEXP first = h == HANDLE_SESSION ? nullptr : r_object_from_handle(h);
        SEXP value = call_with(symbol_of_host(member_name, procs), first, arguments);
        UNPROTECT(1);
        if (!value) return r_failure(errmsg, procs);
        return r_to_apl_array(value, reinterpret_cast<uint8_t*>(result_area), ws_free,
                              return_flags & KOVA_RETURN_REFERENCE, procs);
    });
}

[[gnu::visibility("default")]] int KOVAObj_ToString(void*, void* objref, unsigned char, wsobj* result_area,
                                                    int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    uintptr_t h = handle_of(objref);
    auto* area = reinterpret_cast<uint8_t*>(result_area);
    if (h == HANDLE_NA) return write_host_text(area, NAME_NA, ws_free, procs);
    if (h == HANDLE_NAN) return write_host_text(area, NAME_NAN, ws_free, procs);
    if (h == HANDLE_SESSION)
        return guarded(errmsg, procs, [&]() -> int { return eval_r_text(VERSION_EXPRESSION, area, ws_free, procs, errmsg); });
    int rc = guarded(errmsg, procs, [&]() -> int {
        constexpr size_t at = wsobj_data_offset<L>(1);
        // Writing an empty text first reports a full workspace if not even the header fits.
        if (int rc = write_host_text(area, "", ws_free, procs)) return rc;
        int64_t capacity = ws_free - int64_t(at) - CAPTURE_MARGIN;
        if (capacity <= 0) return KOVA_ERR_WS_FULL;
        char* buffer = reinterpret_cast<char*>(area + at);
        // R's output is captured straight into the result area behind the header, and later
        // converted in place to interpreter characters without a second buffer.
        begin_capture(buffer, capacity);
        SEXP printed = call1("print", r_object_from_handle(h));
        // Ends the capture before anything else can print, and gives the number of bytes
        // collected.
        int64_t used = end_capture();
        // If print fails, the class name stands in for the printed form and overwrites what was
        // captured.
        if (!printed) return write_class_name(h, area, ws_free, procs);
        // Output that didn't fit is an error, not a shortened text.
        if (capture_overflowed()) return KOVA_ERR_WS_FULL;
        int64_t n = apl_of_utf8(buffer, uint64_t(used), area + at, uint64_t(used), true, procs);
        uint64_t shape = uint64_t(n);
        uint64_t size = wsobj_padded<L>(at + shape);
        // The header is written last because the length is known only after the conversion.
        wsobj_write_header<L>(area, size, WSOBJ_CHAR, 1, &shape);
        std::memset(area + at + shape, 0, size - at - shape);
        return KOVA_OK;
    });
    // An R error that ends the body early must not leave the capture on.
    end_capture();
    return rc;
}

[[gnu::visibility("default")]] int KOVAObj_GetClassName(void*, void* objref, unsigned char, wsobj* result_area,
                                                        int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    uintptr_t h = handle_of(objref);
    auto* area = reinterpret_cast<uint8_t*>(result_area);
    // These names are constants, so they can be answered even when R is not running or the caller
    // is on another thread.
    if (h == HANDLE_SESSION || h == HANDLE_NA || h == HANDLE_NAN) return write_class_name(h, area, ws_free, procs);
    return guarded(errmsg, procs, [&]() -> int { return write_class_name(h, area, ws_free, procs); });
}

[[gnu::visibility("default")]] int KOVAObj_QuadNL(void*, void* objref, unsigned char, int code, wsobj* result_area,
                                                  int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    return list_members(handle_of(objref), code, reinterpret_cast<uint8_t*>(result_area), ws_free, procs, errmsg,
                        false);
}

[[gnu::visibility("default")]] int KOVAObj_QuadDESC(void*, void* objref, unsigned char, int code, wsobj* result_area,
                                                    int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    return list_members(handle_of(objref), code, reinterpret_cast<uint8_t*>(result_area), ws_free, procs, errmsg,
                        true);
}

[[gnu::visibility("default")]] int KOVAObj_GetNextEvent(void*, wsobj*, int64_t, const _ExportedProcs*, char*) {
    // Gives R a chance to handle its pending events, such as those of graphics windows. No event
    // is passed on to APL, so the answer is a value error in each case.
    if (r_running() && on_r_thread()) {
        auto events = [] { R_ProcessEvents(); };
        run_in_r(events);
    }
    return KOVA_ERR_VALUE;
}

[[gnu::visibility("default")]] int KOVAObj_Eval(void*, const wsobj* arg, wsobj* result_area, int64_t ws_free,
                                                const _ExportedProcs* procs, char* errmsg) {
    uint16_t units[EVAL_TEXT_LIMIT];
    int64_t count = 0;
    // The argument is translated before entering R, so a bad text is refused without an R context.
    if (int rc = get_translated_unicode_text<L>(arg, units, int64_t(sizeof units), &count, procs)) return rc;
    return guarded(errmsg, procs, [&]() -> int {
        return eval_r_text(utf8_of_unicode(units, uint64_t(count)), reinterpret_cast<uint8_t*>(result_area), ws_free,
                           procs, errmsg);
    });
}

[[gnu::visibility("default")]] int KOVAObj_Setup(void*, const wsobj*, wsobj*, int64_t, const _ExportedProcs*, char*) {
    return KOVA_ERR_DOMAIN;
}

[[gnu::visibility("default")]] int KOVAObj_Call(void*, wsobj*, wsobj*, int64_t, const _ExportedProcs*, char*, int) {
    return KOVA_ERR_NONCE;
}

[[gnu::visibility("default")]] int KOVAObj_Clone(void*, void* objref, int64_t count, wsobj* result_area,
                                                 int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    uintptr_t h = handle_of(objref);
    auto* area = reinterpret_cast<uint8_t*>(result_area);
    constexpr size_t at = wsobj_data_offset<L>(1);
    // Must come before the conversion to unsigned, which would turn a negative count into a huge
    // one.
    if (count < 0) return KOVA_ERR_DOMAIN;
    // Divides the free room instead of multiplying the count, so a very large count can't overflow
    // the comparison.
    if (ws_free < int64_t(at) || uint64_t(count) > (uint64_t(ws_free) - at) / L::WORD) return KOVA_ERR_WS_FULL;
    uint64_t shape = uint64_t(count);
    wsobj_write_header<L>(area, at + L::WORD * shape, WSOBJ_OBJECT, 1, &shape);
    if (is_fixed_handle(h)) {
        // A fixed handle has nothing to duplicate, so the same number is repeated and R is not
        // needed.
        for (uint64_t i = 0; i < shape; ++i) wsobj_set_word<L>(area, at + L::WORD * i, h);
        return KOVA_OK;
    }
    if (!r_running() || !on_r_thread()) return KOVA_ERR_DOMAIN;
    for (uint64_t i = 0; i < shape; ++i) {
        uintptr_t copy = HANDLE_NULL;
        // Each copy gets its own R context and is registered inside it. An R error then ends just
        // this step, and i tells how many copies exist.
        auto duplicate = [&] { copy = protect_r_object(Rf_duplicate(r_object_from_handle(h))); };
        if (!run_in_r(duplicate)) {
            auto release = [&] {
                // Undoes the finished copies by reading their handles back from the result area. A
                // failure at i = 2 releases copies 0 and 1.
                for (uint64_t j = 0; j < i; ++j) release_r_object(uintptr_t(wsobj_word<L>(area, at + L::WORD * j)));
            };
            run_in_r(release);
            return fail_with(text::CANNOT_DUPLICATE, KOVA_ERR_DOMAIN, errmsg, procs);
        }
        wsobj_set_word<L>(area, at + L::WORD * i, copy);
    }
    return KOVA_OK;
}

[[gnu::visibility("default")]] int KOVAObj_Unbox(void*, void* objref, unsigned char, wsobj* result_area,
                                                 int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    uintptr_t h = handle_of(objref);
    auto* area = reinterpret_cast<uint8_t*>(result_area);
    // The fixed handles have no array form, so the result is a scalar holding the object itself.
    if (is_fixed_handle(h)) return write_object_scalar(area, h);
    return guarded(errmsg, procs,
                   [&]() -> int { return r_to_apl_array(r_object_from_handle(h), area, ws_free, CONVERT_UNBOX, procs); });
}

[[gnu::visibility("default")]] int KOVAObj_ClassRef(void*, void*, wsobj*, int64_t, const _ExportedProcs* procs,
                                                    char* errmsg) {
    return class_references_unsupported(procs, errmsg);
}

[[gnu::visibility("default")]] int KOVAObj_GetClass(void*, const wsobj*, wsobj*, int64_t, const _ExportedProcs* procs,
                                                    char* errmsg) {
    return class_references_unsupported(procs, errmsg);
}

[[gnu::visibility("default")]] int KOVAObj_Parent(void*, void*, unsigned char, wsobj* result_area, int64_t,
                                                  const _ExportedProcs*, char*) {
    // R values have no parent here, so the answer is the null object for any handle.
    return write_object_scalar(reinterpret_cast<uint8_t*>(result_area), HANDLE_NULL);
}

[[gnu::visibility("default")]] int KOVAObj_LastException(void*, const wsobj* arg, wsobj* result_area,
                                                         int64_t ws_free, const _ExportedProcs* procs, char* errmsg) {
    int64_t which = 0;
    if (get_one_integer<L>(arg, &which) != KOVA_OK) return KOVA_ERR_DOMAIN;
    // 0 asks for the text of the last error, which is empty if there is none. It is read without
    // entering R, so it also works after R failed to start.
    if (which == 0) {
        const char* text = last_error_text();
        return return_raw_text<L>(result_area, text ? text : "", ws_free);
    }
    if (which == 1) return fail_with(text::NO_EXCEPTION_OBJECTS, KOVA_ERR_DOMAIN, errmsg, procs);
    return KOVA_ERR_DOMAIN;
}

}  // extern "C"
