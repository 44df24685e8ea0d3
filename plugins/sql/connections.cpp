// Connection-level entry points of the SQL driver and the failure
// reporters every entry point shares.
//
// A connection lives in the engine's connection block from a connect whose
// status kind stays 0 to the disconnect; a failed connect leaves the block
// without handles.  Nothing here writes a connection text or password
// anywhere but to the driver manager; the completed connection string that
// connect returns carries its password attributes masked.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "plugins/sql/sql_driver.h"

namespace {

// Bytes of the completed connection string.
constexpr SQLSMALLINT COMPLETED_STRING_BYTES = 2048;
// Name and description buffers of the data-source listing.
constexpr SQLSMALLINT SOURCE_NAME_BYTES = 33;
constexpr SQLSMALLINT SOURCE_DESCRIPTION_BYTES = 512;
// What stands for a password in a returned connection string.
constexpr const char* MASKED_VALUE = "********";

// Names are kept in lower case because `KOVA_SQLIsolation` folds the caller's letters before
// comparing, and raises them to upper case when it answers.
struct IsolationLevel {
    const char* name;
    SQLUINTEGER level;
};
// Serves both setting and querying. The names do not line up with ODBC's wording: "rs" is ODBC's
// repeatable read, while "rr" is serializable.
constexpr IsolationLevel ISOLATION_LEVELS[] = {
    {"ur", SQL_TXN_READ_UNCOMMITTED},
    {"cs", SQL_TXN_READ_COMMITTED},
    {"rs", SQL_TXN_REPEATABLE_READ},
    {"rr", SQL_TXN_SERIALIZABLE},
};

// Kind 3 with the first diagnostic record of a handle, or kind 2 with
// `fallback` when there is none.
void report_diagnostic(SQLSMALLINT handle_type, SQLHANDLE handle, char* errmsg, int64_t* status,
                       const char* fallback) {
    // Five characters of SQLSTATE and a NUL. ODBC fills it in, but only the message and the native
    // code are passed on.
    SQLCHAR state[6];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    errmsg[0] = 0;
    // A null handle skips the query and goes to the fallback. Only record 1 is read, and its text
    // lands directly in `errmsg`.
    if (handle && sql_ok(SQLGetDiagRec(handle_type, handle, 1, state, &native,
                                       reinterpret_cast<SQLCHAR*>(errmsg), DIAGNOSTIC_BYTES, &length))) {
        status[KOVA_SQL_STATUS_KIND] = KOVA_SQL_BY_DATABASE;
        // This is the data source's own error number, not the SQLSTATE.
        status[KOVA_SQL_STATUS_CODE] = native;
        return;
    }
    set_driver_status(errmsg, status, CODE_NO_DETAILS, "%s", fallback);
}

// Leaves `henv` either ready for use or null, so a caller that gets false has nothing to free.
// ODBC wants the version declared before a connection handle is allocated from the environment.
bool allocate_environment(SQLHENV& henv) {
    henv = SQL_NULL_HENV;
    if (!sql_ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv))) return false;
    // An integer attribute travels in the pointer argument itself, so no address is passed.
    if (!sql_ok(SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
        SQLFreeHandle(SQL_HANDLE_ENV, henv);
        henv = SQL_NULL_HENV;
        return false;
    }
    return true;
}

// The connection handle goes first, because ODBC does not free an environment that still has
// connections allocated. Nulling both fields makes a second call harmless and makes
// `check_connected` answer false. It does not disconnect; that comes before this call.
void free_connection(ConnectionBlock* conn) {
    if (conn->hdbc) SQLFreeHandle(SQL_HANDLE_DBC, conn->hdbc);
    if (conn->henv) SQLFreeHandle(SQL_HANDLE_ENV, conn->henv);
    conn->hdbc = SQL_NULL_HDBC;
    conn->henv = SQL_NULL_HENV;
}

// Case and blanks are ignored, so " Pwd " counts as "pwd". The cast to `uint8_t` keeps bytes above
// 127 from reaching `tolower` as negative values, for which it is undefined.
bool is_password_key(const std::string& key) {
    std::string k;
    for (char c : key) {
        if (c != ' ') k += char(std::tolower(uint8_t(c)));
    }
    return k == "pwd" || k == "password";
}

// A connection string with the value of every password attribute replaced
// by the mask; values in braces may hold ";".
std::string mask_passwords(const char* text) {
    // Each round copies either one stretch without "=" or one key and its value. "DSN=x;PWD=abc;"
    // is taken as "DSN=" and "x", then ";", then "PWD=" and the mask, then ";", giving
    // "DSN=x;PWD=********;".
    std::string out;
    const char* p = text;
    while (*p) {
        const char* eq = std::strpbrk(p, "=;");
        // A ";" that comes before any "=" is copied along with what precedes it. The separator
        // left after each value is consumed here too, which keeps the loop moving.
        if (!eq || *eq == ';') {
            const char* end = eq ? eq + 1 : p + std::strlen(p);
            out.append(p, end);
            p = end;
            continue;
        }
        std::string key(p, eq);
        out.append(p, eq + 1);
        const char* value = eq + 1;
        const char* end = value;
        if (*end == '{') {
            end = std::strchr(end, '}');
            end = end ? end + 1 : value + std::strlen(value);
        }
        while (*end && *end != ';') ++end;
        if (is_password_key(key)) out += MASKED_VALUE;
        else out.append(value, end);
        p = end;
    }
    return out;
}

// ODBC declares its input texts without const, hence the cast.
SQLCHAR* sql_text(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

}  // namespace

// Works like printf and cuts the message to KOVA_SQL_MESSAGE_BYTES, NUL included. `format` is
// interpreted, so the callers here pass their texts as the argument of "%s".
void set_driver_status(char* errmsg, int64_t* status, int64_t code, const char* format, ...) {
    status[KOVA_SQL_STATUS_KIND] = KOVA_SQL_BY_DRIVER;
    status[KOVA_SQL_STATUS_CODE] = code;
    va_list args;
    va_start(args, format);
    std::vsnprintf(errmsg, KOVA_SQL_MESSAGE_BYTES, format, args);
    va_end(args);
}

// `hdbc` alone tells whether the block is connected. On false the status is already filled, and
// the entry points return KOVA_OK: database and driver failures travel in `status`, not in the
// return code.
bool check_connected(const ConnectionBlock* conn, char* errmsg, int64_t* status) {
    if (conn->hdbc) return true;
    set_driver_status(errmsg, status, CODE_NOT_CONNECTED, "%s", MSG_NOT_CONNECTED);
    return false;
}

// Has to run before `free_connection`, since ODBC keeps the diagnostic records in the handle.
void report_connect_error(const ConnectionBlock* conn, char* errmsg, int64_t* status) {
    report_diagnostic(SQL_HANDLE_DBC, conn->hdbc, errmsg, status, MSG_NO_DETAILS);
}

// Without a statement there is no handle to ask, so that case gets its own code and message.
void report_statement_error(SQLHSTMT statement, char* errmsg, int64_t* status) {
    if (!statement) {
        set_driver_status(errmsg, status, CODE_NO_STATEMENT, "%s", MSG_NO_STATEMENT);
        return;
    }
    report_diagnostic(SQL_HANDLE_STMT, statement, errmsg, status, MSG_NO_DETAILS);
}

extern "C" {

// Failing to allocate a handle comes back as the return code; a refused connection comes back as
// KOVA_OK with `status` and `errmsg` filled and the block emptied. Only the connection-string path
// writes a result.
[[gnu::visibility("default")]] int KOVA_SQLConnect(ConnectionBlock* conn, const _ExportedProcs* procs,
                                                   uint8_t* result_area, int64_t wsfree, char* errmsg,
                                                   int64_t* status, const char* text, const char* user,
                                                   const char* password) {
    // The old contents are overwritten without being freed, so a block that is still connected has
    // to be disconnected first.
    conn->henv = SQL_NULL_HENV;
    conn->hdbc = SQL_NULL_HDBC;
    if (!allocate_environment(conn->henv)) return KOVA_ERR_FILE_IO;
    if (!sql_ok(SQLAllocHandle(SQL_HANDLE_DBC, conn->henv, &conn->hdbc))) {
        // Makes sure `free_connection` releases just the environment.
        conn->hdbc = SQL_NULL_HDBC;
        free_connection(conn);
        return KOVA_ERR_FILE_IO;
    }
    if (!text) text = "";
    size_t length = std::strlen(text);
    // The last character decides the kind of text. "sales" is a data-source name and is used with
    // `user` and `password`; "DSN=sales;" is a connection string, for which those two arguments
    // are not used. Null or empty text also takes the connection-string path.
    if (length > 0 && text[length - 1] != ';') {
        SQLRETURN r = SQLConnect(conn->hdbc, sql_text(text), SQL_NTS, sql_text(user ? user : ""), SQL_NTS,
                                 sql_text(password ? password : ""), SQL_NTS);
        if (!sql_ok(r)) {
            report_connect_error(conn, errmsg, status);
            free_connection(conn);
        }
        return KOVA_OK;
    }
    SQLCHAR completed[COMPLETED_STRING_BYTES];
    SQLSMALLINT completed_length = 0;
    // With no window and no prompting, a string that lacks needed details fails instead of opening
    // a dialog.
    SQLRETURN r = SQLDriverConnect(conn->hdbc, nullptr, sql_text(text), SQL_NTS, completed, COMPLETED_STRING_BYTES,
                                   &completed_length, SQL_DRIVER_NOPROMPT);
    if (!sql_ok(r)) {
        report_connect_error(conn, errmsg, status);
        free_connection(conn);
        return KOVA_OK;
    }
    std::string shown = mask_passwords(reinterpret_cast<const char*>(completed));
    return return_host_text(result_area, shown.c_str(), wsfree, procs);
}

[[gnu::visibility("default")]] int KOVA_SQLDisconnect(ConnectionBlock* conn, const _ExportedProcs*, uint8_t*,
                                                      int64_t, char* errmsg, int64_t* status) {
    if (check_connected(conn, errmsg, status)) {
        // ODBC refuses to disconnect while a transaction is open, so uncommitted work is rolled
        // back first. The result is not examined; a failing disconnect is reported by the next
        // step.
        SQLEndTran(SQL_HANDLE_DBC, conn->hdbc, SQL_ROLLBACK);
        if (!sql_ok(SQLDisconnect(conn->hdbc))) report_connect_error(conn, errmsg, status);
    }
    // Runs for an unconnected block as well, so the handles are null on every way out.
    free_connection(conn);
    return KOVA_OK;
}

[[gnu::visibility("default")]] int KOVA_SQLCommit(ConnectionBlock* conn, const _ExportedProcs*, uint8_t*, int64_t,
                                                  char* errmsg, int64_t* status) {
    if (!check_connected(conn, errmsg, status)) return KOVA_OK;
    // Ending the transaction on the connection handle covers all of its statements at once.
    if (!sql_ok(SQLEndTran(SQL_HANDLE_DBC, conn->hdbc, SQL_COMMIT))) report_connect_error(conn, errmsg, status);
    return KOVA_OK;
}

[[gnu::visibility("default")]] int KOVA_SQLRollback(ConnectionBlock* conn, const _ExportedProcs*, uint8_t*,
                                                    int64_t, char* errmsg, int64_t* status) {
    if (!check_connected(conn, errmsg, status)) return KOVA_OK;
    if (!sql_ok(SQLEndTran(SQL_HANDLE_DBC, conn->hdbc, SQL_ROLLBACK))) report_connect_error(conn, errmsg, status);
    return KOVA_OK;
}

// With a `level` it sets the isolation and writes no result; with null it answers the current
// level as text.
[[gnu::visibility("default")]] int KOVA_SQLIsolation(ConnectionBlock* conn, const _ExportedProcs* procs,
                                                     uint8_t* result_area, int64_t wsfree, char* errmsg,
                                                     int64_t* status, const char* level) {
    if (!check_connected(conn, errmsg, status)) return KOVA_OK;
    if (level) {
        const IsolationLevel* found = nullptr;
        // The exact length keeps both index reads inside the text and stops longer words that
        // merely begin with a valid name.
        if (std::strlen(level) == 2) {
            char pair[3] = {char(std::tolower(uint8_t(level[0]))), char(std::tolower(uint8_t(level[1]))), 0};
            for (const auto& l : ISOLATION_LEVELS) {
                if (std::strcmp(pair, l.name) == 0) found = &l;
            }
        }
        if (!found) {
            set_driver_status(errmsg, status, CODE_ISOLATION_LEVEL, "%s", MSG_ISOLATION_LEVEL);
            return KOVA_OK;
        }
        // The level is passed by value in the pointer. ODBC rejects the change while a transaction
        // is open, and that arrives as an ordinary connection error.
        if (!sql_ok(SQLSetConnectAttr(conn->hdbc, SQL_ATTR_TXN_ISOLATION,
                                      reinterpret_cast<SQLPOINTER>(uintptr_t(found->level)), 0)))
            report_connect_error(conn, errmsg, status);
        return KOVA_OK;
    }
    SQLUINTEGER current = 0;
    if (!sql_ok(SQLGetConnectAttr(conn->hdbc, SQL_ATTR_TXN_ISOLATION, &current, 0, nullptr))) {
        report_connect_error(conn, errmsg, status);
        return KOVA_OK;
    }
    // Stays empty when the driver reports a level outside the table; serializable gives "RR".
    char name[3] = "";
    for (const auto& l : ISOLATION_LEVELS) {
        if (l.level == current) {
            name[0] = char(std::toupper(uint8_t(l.name[0])));
            name[1] = char(std::toupper(uint8_t(l.name[1])));
        }
    }
    return return_host_text(result_area, name, wsfree, procs);
}

// Modes 0 and 1 set autocommit off and on without writing a result; any other `mode` is a query
// answered with a boolean.
[[gnu::visibility("default")]] int KOVA_SQLAutocommit(ConnectionBlock* conn, const _ExportedProcs*,
                                                      uint8_t* result_area, int64_t, char* errmsg,
                                                      int64_t* status, int64_t mode) {
    if (!check_connected(conn, errmsg, status)) return KOVA_OK;
    if (mode == 0 || mode == 1) {
        // Switching from off to on makes ODBC commit a transaction that is still open.
        SQLULEN value = mode ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
        if (!sql_ok(SQLSetConnectAttr(conn->hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0)))
            report_connect_error(conn, errmsg, status);
        return KOVA_OK;
    }
    SQLUINTEGER current = SQL_AUTOCOMMIT_OFF;
    if (!sql_ok(SQLGetConnectAttr(conn->hdbc, SQL_ATTR_AUTOCOMMIT, &current, 0, nullptr)))
        report_connect_error(conn, errmsg, status);
    return return_boolean_scalar<Layout>(result_area, current == SQL_AUTOCOMMIT_ON);
}

// With a `slot` it answers that statement handle, otherwise the environment and connection handles
// as a pair. No connection is required; after a disconnect both of the pair are null. The numbers
// are only copies, and the block keeps the handles.
[[gnu::visibility("default")]] int KOVA_SQLHandle(ConnectionBlock* conn, const _ExportedProcs*,
                                                  uint8_t* result_area, int64_t, char*, int64_t*,
                                                  const StatementSlot* slot) {
    if (slot) return return_integer_scalar<Layout>(result_area, AplInteger(reinterpret_cast<intptr_t>(*slot)));
    return return_integer_pair<Layout>(result_area, AplInteger(reinterpret_cast<intptr_t>(conn->henv)),
                                       AplInteger(reinterpret_cast<intptr_t>(conn->hdbc)));
}

// Needs no connection, as it allocates an environment of its own. Texts are appended right after
// the header while the row count is unknown; once it is known, they are shifted up to make room
// for the offset table.
[[gnu::visibility("default")]] int KOVA_SQLDataSources(const _ExportedProcs* procs, uint8_t* result_area,
                                                       int64_t wsfree, char* errmsg, int64_t* status) {
    SQLHENV henv;
    if (!allocate_environment(henv)) return KOVA_ERR_FILE_IO;
    // An empty n-by-2 nested matrix keeps its prototype item, the empty
    // character vector, right after its shape.
    constexpr uint64_t header = wsobj_data_offset<Layout>(2);
    constexpr uint64_t empty_text = wsobj_data_offset<Layout>(1);
    int rc = KOVA_OK;
    uint64_t shape[2] = {0, 2};
    if (wsfree < int64_t(header + empty_text)) {
        SQLFreeHandle(SQL_HANDLE_ENV, henv);
        return KOVA_ERR_WS_FULL;
    }
    // Written before the listing starts, so that finding no sources already leaves a complete
    // 0-by-2 result.
    wsobj_write_header<Layout>(result_area, header + empty_text, WSOBJ_NESTED, 2, shape);
    return_raw_text<Layout>(result_area + header, "", 256);

    // Starts at the prototype item, so the first name overwrites it.
    uint64_t end = header;
    uint64_t rows = 0;
    SQLCHAR name[SOURCE_NAME_BYTES];
    SQLCHAR description[SOURCE_DESCRIPTION_BYTES];
    SQLSMALLINT name_length, description_length;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLRETURN r = SQLDataSources(henv, direction, name, SOURCE_NAME_BYTES, &name_length, description,
                                     SOURCE_DESCRIPTION_BYTES, &description_length);
        // Only a failure of the very first call is reported. An empty list answers SQL_NO_DATA
        // there and leaves the status alone.
        if (r == SQL_ERROR && direction == SQL_FETCH_FIRST)
            report_diagnostic(SQL_HANDLE_ENV, henv, errmsg, status, MSG_DRIVER_NO_DETAILS);
        if (!sql_ok(r)) break;
        direction = SQL_FETCH_NEXT;
        // A text that does not fit leaves the loop rather than returning, so that the environment
        // is still freed.
        rc = return_host_text(result_area + end, reinterpret_cast<char*>(name), wsfree - int64_t(end), procs);
        if (rc) break;
        // The item's length is read back from its header, since padding makes it longer than the
        // text.
        end += wsobj_length<Layout>(result_area + end);
        rc = return_host_text(result_area + end, reinterpret_cast<char*>(description), wsfree - int64_t(end), procs);
        if (rc) break;
        end += wsobj_length<Layout>(result_area + end);
        ++rows;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, henv);
    if (rc || rows == 0) return rc;

    uint64_t table = 2 * rows * Layout::WORD;
    if (int64_t(end + table) > wsfree) return KOVA_ERR_WS_FULL;
    // The old and new places overlap whenever the items take more room than the table, which
    // `memcpy` would not allow.
    std::memmove(result_area + header + table, result_area + header, end - header);
    uint64_t at = header + table;
    for (uint64_t k = 0; k < 2 * rows; ++k) {
        // Offsets count from the start of the result area and run row by row: word 0 is the first
        // name, word 1 its description, word 2 the second name.
        wsobj_set_word<Layout>(result_area, header + k * Layout::WORD, at);
        at += wsobj_length<Layout>(result_area + at);
    }
    shape[0] = rows;
    // The header goes in again because the shape and the total length have changed since the empty
    // matrix was written.
    wsobj_write_header<Layout>(result_area, end + table, WSOBJ_NESTED, 2, shape);
    return KOVA_OK;
}

[[gnu::visibility("default")]] int KOVA_SQLVersion(const _ExportedProcs*, uint8_t* result_area, int64_t, char*,
                                                   int64_t*) {
    return return_integer_scalar<Layout>(result_area, KOVA_SQL_DRIVER_VERSION);
}

// Answers with the return code alone, leaving the message, status and result area untouched.
[[gnu::visibility("default")]] int KOVA_SQLUnknown(ConnectionBlock*, const _ExportedProcs*, uint8_t*, int64_t,
                                                   char*, int64_t*, const uint8_t*) {
    return KOVA_ERR_NONCE;
}

}  // extern "C"
