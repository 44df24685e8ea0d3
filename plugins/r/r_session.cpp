// The embedded R session: starting R once per process, its console hooks,
// the protection list behind the handles APL holds, R's error texts, text
// between interpreter characters and UTF-8, and parsing and evaluation.
#include <pthread.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "plugins/r/r_bridge.h"

#define R_INTERFACE_PTRS
#define CSTACK_DEFNS
#include <R_ext/Parse.h>
#include <Rembedded.h>
#include <Rinterface.h>

#include "platform/config_store.h"

namespace r_bridge {

namespace {

// The program name and options R starts with; R refuses to start without
// being told what to do with its workspace at the end when no terminal is
// attached, and the bridge never saves one.
char PROGRAM_NAME[] = "RKOVA";
char SILENT_OPTION[] = "--silent";
char NO_SAVE_OPTION[] = "--no-save";

// Where R's home folder is named: R's own variable, then our configuration,
// then the folder R was found in when the bridge was built.
constexpr const char* R_HOME_VARIABLE = "R_HOME";
constexpr const char* R_HOME_CONFIG_VALUE = "R_HOME";
// A folder is R's home when it holds R's base package.
constexpr const char* R_HOME_MARK = "/library/base";

constexpr char CR = '\r';
constexpr char LF = '\n';
constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

struct Session {
    bool started = false;
    std::thread::id thread;
    SEXP geterrmessage_fn = nullptr;
    SEXP protect_head = nullptr;
    char* last_error = nullptr;
    char* capture_buffer = nullptr;
    int64_t capture_capacity = 0;
    int64_t capture_used = 0;
};
Session session;

// Scratch for texts on their way into R.
std::string utf8_scratch;

bool is_r_home(const std::string& folder) {
    struct stat st;
    return !folder.empty() && ::stat((folder + R_HOME_MARK).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string find_r_home() {
    if (const char* home = std::getenv(R_HOME_VARIABLE); home && is_r_home(home)) return home;
    if (auto configured = config_value(R_HOME_CONFIG_VALUE); configured && is_r_home(*configured)) return *configured;
    if (is_r_home(KOVA_BUILT_R_HOME)) return KOVA_BUILT_R_HOME;
    return {};
}

// Console hooks: no input is ever read; output is kept only while a
// capture is on; messages and the busy signal are dropped.
int read_console(const char*, unsigned char* buffer, int length, int) {
    if (length > 0) buffer[0] = 0;
    return 0;
}

void write_console(const char* text, int length) {
    if (!session.capture_buffer || length <= 0) return;
    if (session.capture_used + length + 1 > session.capture_capacity) {
        session.capture_used = session.capture_capacity;
        return;
    }
    std::memcpy(session.capture_buffer + session.capture_used, text, size_t(length));
    session.capture_used += length;
    session.capture_buffer[session.capture_used] = 0;
}

// R checks its stack use against the bounds it found for the process's
// first thread; APL may call it from another, so the bounds become those
// of the calling thread.  Without them the check is turned off.
void set_stack_bounds() {
    pthread_attr_t attributes;
    void* base = nullptr;
    size_t size = 0;
    bool known = ::pthread_getattr_np(::pthread_self(), &attributes) == 0;
    if (known) {
        known = ::pthread_attr_getstack(&attributes, &base, &size) == 0 && size > 0;
        ::pthread_attr_destroy(&attributes);
    }
    if (!known) {
        R_CStackLimit = uintptr_t(-1);
        return;
    }
    R_CStackStart = reinterpret_cast<uintptr_t>(base) + size;
    R_CStackLimit = size;
}

// R's quit would end the whole process, and with it the APL session: it is
// refused as an R error.  R's own fatal ends still end the process.
void (*default_clean_up)(SA_TYPE, int, int) = nullptr;

void refuse_quit(SA_TYPE action, int status, int run_last) {
    if (action == SA_SUICIDE) default_clean_up(action, status, run_last);
    Rf_error("%s", text::NO_QUIT);
}

void show_message(const char*) {}
void busy(int) {}

void put_utf8(uint32_t u, std::string& out) {
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

// The next character of UTF-8 text at `p` (before `end`): its code, with
// `p` moved past it; malformed bytes give the replacement character.
uint32_t next_utf8(const uint8_t*& p, const uint8_t* end) {
    uint8_t b = *p++;
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0 || end - p < extra) return REPLACEMENT_CHARACTER;
    uint32_t u = b & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return REPLACEMENT_CHARACTER;
        u = (u << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return u;
}

struct ParseJob {
    const char* text;
    SEXP expressions;
};

void parse_job(void* p) {
    auto* job = static_cast<ParseJob*>(p);
    SEXP source = PROTECT(Rf_ScalarString(Rf_mkCharCE(job->text, CE_UTF8)));
    ParseStatus status;
    SEXP parsed = R_ParseVector(source, 1, &status, R_NilValue);
    job->expressions = status == PARSE_OK && Rf_length(parsed) > 0 ? parsed : nullptr;
    if (job->expressions) R_PreserveObject(job->expressions);
    UNPROTECT(1);
}

}  // namespace

int start_r() {
    if (session.started) return KOVA_OK;
    std::string home = find_r_home();
    if (home.empty()) return KOVA_ERR_DOMAIN;
    // R reads its home from the environment while it initialises and ends
    // the process when it is missing, so it is set first.
    ::setenv(R_HOME_VARIABLE, home.c_str(), 1);
    char* argv[] = {PROGRAM_NAME, SILENT_OPTION, NO_SAVE_OPTION};
    // The engine keeps its own signal handling.
    R_SignalHandlers = 0;
    Rf_initialize_R(3, argv);
    set_stack_bounds();
    R_Interactive = TRUE;
    R_Outputfile = nullptr;
    R_Consolefile = nullptr;
    ptr_R_ReadConsole = read_console;
    ptr_R_WriteConsole = write_console;
    ptr_R_WriteConsoleEx = nullptr;
    ptr_R_ShowMessage = show_message;
    ptr_R_Busy = busy;
    default_clean_up = ptr_R_CleanUp;
    ptr_R_CleanUp = refuse_quit;
    setup_Rmainloop();
    session.geterrmessage_fn = Rf_findFun(Rf_install("geterrmessage"), R_BaseNamespace);
    R_PreserveObject(session.geterrmessage_fn);
    session.thread = std::this_thread::get_id();
    session.started = true;
    return KOVA_OK;
}

bool r_running() { return session.started; }

bool on_r_thread() { return !session.started || session.thread == std::this_thread::get_id(); }

// R is ended when the library leaves the process, so that its exit
// finalizers run and its temporary folder goes.
__attribute__((destructor)) static void end_r() {
    if (session.started && on_r_thread()) Rf_endEmbeddedR(0);
}

// --- handles -------------------------------------------------------------------
// A node is an R list {value, older node, newer node}.  Only the newest
// node is preserved against R's collector; every older one is reachable
// from it, so one preserved slot keeps every value APL holds.

enum { NODE_VALUE = 0, NODE_OLDER = 1, NODE_NEWER = 2 };

bool is_fixed_handle(uintptr_t handle) {
    return handle == HANDLE_NULL || handle == HANDLE_SESSION || handle == HANDLE_NA || handle == HANDLE_NAN;
}

uintptr_t protect_r_object(SEXP value) {
    if (value == R_NilValue) return HANDLE_NULL;
    PROTECT(value);
    SEXP node = PROTECT(Rf_allocVector(VECSXP, 3));
    SET_VECTOR_ELT(node, NODE_VALUE, value);
    SET_VECTOR_ELT(node, NODE_OLDER, session.protect_head ? session.protect_head : R_NilValue);
    R_PreserveObject(node);
    if (session.protect_head) {
        SET_VECTOR_ELT(session.protect_head, NODE_NEWER, node);
        R_ReleaseObject(session.protect_head);
    }
    session.protect_head = node;
    UNPROTECT(2);
    return reinterpret_cast<uintptr_t>(node);
}

SEXP r_object_from_handle(uintptr_t handle) {
    if (is_fixed_handle(handle)) return R_NilValue;
    return VECTOR_ELT(reinterpret_cast<SEXP>(handle), NODE_VALUE);
}

void replace_r_object(uintptr_t handle, SEXP value) {
    if (!is_fixed_handle(handle)) SET_VECTOR_ELT(reinterpret_cast<SEXP>(handle), NODE_VALUE, value);
}

void release_r_object(uintptr_t handle) {
    if (is_fixed_handle(handle)) return;
    SEXP node = reinterpret_cast<SEXP>(handle);
    SEXP older = VECTOR_ELT(node, NODE_OLDER);
    SEXP newer = VECTOR_ELT(node, NODE_NEWER);
    if (node == session.protect_head) {
        if (older != R_NilValue) {
            R_PreserveObject(older);
            SET_VECTOR_ELT(older, NODE_NEWER, R_NilValue);
            session.protect_head = older;
        } else {
            session.protect_head = nullptr;
        }
        R_ReleaseObject(node);
    } else {
        SET_VECTOR_ELT(newer, NODE_OLDER, older);
        if (older != R_NilValue) SET_VECTOR_ELT(older, NODE_NEWER, newer);
    }
}

void clear_protection_list(bool release) {
    if (release && session.protect_head) R_ReleaseObject(session.protect_head);
    session.protect_head = nullptr;
}

// --- console output and errors ------------------------------------------------

void begin_capture(char* buffer, int64_t capacity) {
    session.capture_buffer = buffer;
    session.capture_capacity = capacity;
    session.capture_used = 0;
    if (capacity > 0) buffer[0] = 0;
}

int64_t end_capture() {
    session.capture_buffer = nullptr;
    return session.capture_used;
}

bool capture_overflowed() { return session.capture_used >= session.capture_capacity; }

void report_message(const char* message, char* errmsg, const _ExportedProcs* procs) {
    report_error(message, errmsg, procs);
}

void report_r_error(char* errmsg, const _ExportedProcs* procs) {
    forget_last_error();
    SEXP call = PROTECT(Rf_lang1(session.geterrmessage_fn));
    int failed = 0;
    SEXP text = R_tryEval(call, R_GlobalEnv, &failed);
    if (failed || TYPEOF(text) != STRSXP || XLENGTH(text) < 1 || STRING_ELT(text, 0) == NA_STRING) {
        report_message(text::UNKNOWN_ERROR, errmsg, procs);
        UNPROTECT(1);
        return;
    }
    PROTECT(text);
    if (errmsg) {
        const char* utf8 = Rf_translateCharUTF8(STRING_ELT(text, 0));
        int64_t n = apl_of_utf8(utf8, std::strlen(utf8), reinterpret_cast<uint8_t*>(errmsg), KOVA_MESSAGE_BYTES - 1,
                                true, procs);
        if (n < 0) n = KOVA_MESSAGE_BYTES - 1;
        if (n > 0 && (errmsg[n - 1] == CR || errmsg[n - 1] == LF)) --n;
        errmsg[n] = 0;
        session.last_error = ::strdup(errmsg);
    }
    UNPROTECT(2);
}

const char* last_error_text() { return session.last_error; }

void forget_last_error() {
    std::free(session.last_error);
    session.last_error = nullptr;
}

// --- text ----------------------------------------------------------------------

const char* utf8_of_apl(const uint8_t* chars, uint64_t count, const _ExportedProcs* procs) {
    utf8_scratch.clear();
    for (uint64_t i = 0; i < count; ++i) put_utf8(uint32_t(procs->apl_char_to_unicode(chars[i])) & 0xFFFF, utf8_scratch);
    return utf8_scratch.c_str();
}

const char* utf8_of_unicode(const uint16_t* units, uint64_t count) {
    utf8_scratch.clear();
    for (uint64_t i = 0; i < count; ++i) put_utf8(units[i], utf8_scratch);
    return utf8_scratch.c_str();
}

const char* utf8_of_host(const char* host, const _ExportedProcs* procs) {
    utf8_scratch.clear();
    for (const char* p = host; *p; ++p) {
        int apl = procs->host_to_apl_char(uint8_t(*p));
        put_utf8(uint32_t(procs->apl_char_to_unicode(apl)) & 0xFFFF, utf8_scratch);
    }
    return utf8_scratch.c_str();
}

int64_t apl_of_utf8(const char* text, uint64_t length, uint8_t* out, uint64_t limit, bool fold_line_ends,
                    const _ExportedProcs* procs) {
    auto* p = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* end = p + length;
    uint64_t n = 0;
    while (p < end) {
        if (n == limit) return -1;
        uint32_t u = next_utf8(p, end);
        if (fold_line_ends && (u == uint32_t(CR) || u == uint32_t(LF))) {
            if (u == uint32_t(CR) && p < end && *p == LF) ++p;
            out[n++] = CR;
        } else {
            out[n++] = uint8_t(procs->unicode_to_apl_char(int(u > 0xFFFF ? REPLACEMENT_CHARACTER : u)));
        }
    }
    return int64_t(n);
}

int write_utf8_text(uint8_t* area, const char* text, int64_t ws_free, const _ExportedProcs* procs) {
    constexpr size_t at = wsobj_data_offset<L>(1);
    if (ws_free <= int64_t(at)) return KOVA_ERR_WS_FULL;
    uint64_t length = std::strlen(text);
    int64_t n = apl_of_utf8(text, length, area + at, uint64_t(ws_free) - at, false, procs);
    if (n < 0 || wsobj_padded<L>(at + uint64_t(n)) > uint64_t(ws_free)) return KOVA_ERR_WS_FULL;
    uint64_t shape = uint64_t(n);
    uint64_t record = wsobj_padded<L>(at + shape);
    wsobj_write_header<L>(area, record, WSOBJ_CHAR, 1, &shape);
    std::memset(area + at + shape, 0, record - at - shape);
    return KOVA_OK;
}

// --- evaluation ----------------------------------------------------------------

SEXP parse_r_text(const char* text) {
    ParseJob job{text, nullptr};
    if (!R_ToplevelExec(parse_job, &job) || !job.expressions) return nullptr;
    // Releasing allocates nothing, so the expression stays intact until the
    // caller protects it.
    SEXP first = VECTOR_ELT(job.expressions, 0);
    R_ReleaseObject(job.expressions);
    return first;
}

SEXP evaluate(SEXP expression) {
    int failed = 0;
    SEXP value = R_tryEval(expression, R_GlobalEnv, &failed);
    return failed ? nullptr : value;
}

SEXP call_argument(SEXP value) {
    switch (TYPEOF(value)) {
    case SYMSXP:
    case LANGSXP:
    case PROMSXP:
    case DOTSXP:
    case BCODESXP: return Rf_lang2(Rf_install("quote"), value);
    default: return value;
    }
}

}  // namespace r_bridge
