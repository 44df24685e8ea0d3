// Statement-level entry points of the SQL driver: direct statements, named
// statements with their parameters, descriptions, fetches and the
// table and column listings.
//
// Parameter values are always bound to the statement's markers, never
// spliced into its text.  The parameter slots of one execution and the
// translated texts they point to live only for that execution; binary
// values point into the argument, which the engine keeps for the call.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "plugins/sql/sql_driver.h"

namespace {

// The C integer type of integer parameters and columns in this build.
constexpr SQLSMALLINT C_INTEGER = SQL_C_SBIGINT;
// Column size and decimal digits of numeric parameters.
constexpr SQLULEN NUMERIC_COLUMN_SIZE = 15;
// Column size of a null parameter.
constexpr SQLULEN NULL_COLUMN_SIZE = 8;
// Buffers of the statement entry points.
constexpr SQLSMALLINT CURSOR_NAME_BYTES = 99;
constexpr SQLSMALLINT COLUMN_NAME_BYTES = 256;
constexpr SQLSMALLINT INFO_BYTES = 255;
constexpr int TYPE_TEXT_BYTES = 64;
// Longest catalog, schema and table pattern, and longest last pattern, of
// the listings.
constexpr int64_t LISTING_NAME_LIMIT = 127;
constexpr int64_t LISTING_LAST_LIMIT = 511;
// Room a column description keeps after its three texts.
constexpr int64_t DESCRIBE_RESERVE = 100;
// DB2's BLOB type code among the binary types.
constexpr SQLSMALLINT SQL_DB2_BLOB = -98;
constexpr SQLSMALLINT SQL_DB2_BINARY_CLASS = -450;

// The information the data-source description lists, in order.
constexpr SQLUSMALLINT SOURCE_FACTS[] = {
    SQL_DATA_SOURCE_NAME, SQL_DRIVER_ODBC_VER, SQL_DBMS_NAME, SQL_DBMS_VER,
    SQL_DRIVER_NAME,      SQL_DRIVER_VER,      SQL_DATABASE_NAME, SQL_USER_NAME,
};
// Indexed by the number SQLGetInfo gives for SQL_ODBC_SQL_CONFORMANCE, so the order is fixed: 0 is
// minimum, 1 core, 2 extended.
constexpr const char* CONFORMANCE_NAMES[] = {"Minimum SQL Grammar", "Core SQL Grammar", "Extended SQL Grammar"};
constexpr const char* CONFORMANCE_UNKNOWN = "Unknown SQL Grammar (%d)";

// One parameter of an execution.
struct ParameterSlot {
    // The call-level interface keeps the address of this field from the bind and reads it at
    // SQLExecute, so a slot must not move or be freed in between. Numeric values are bound without
    // an indicator and leave it zero.
    SQLLEN indicator;
    // Nonzero once value.text holds a malloc'd buffer that free_parameters has to release. For
    // null, numeric and binary parameters it stays zero, and the union must not be freed as a
    // pointer.
    int32_t own_buffer;
    union {
        int64_t integer;
        double real;
        char* text;
    } value;
};

// The ODBC prototypes take statement text as non-const SQLCHAR*, although it is an input argument;
// the cast bridges that difference.
SQLCHAR* sql_text(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// Items of a nested argument; none for a missing one (the engine passes none
// when the command came alone) or a simple one.
uint64_t item_count(const uint8_t* argument) {
    if (!argument) return 0;
    return wsobj_type_word<Layout>(argument) == WSOBJ_NESTED_VECTOR ? wsobj_axis<Layout>(argument, 0) : 0;
}

// Items are stored as byte offsets from the start of the argument, not as pointers. There is no
// bound check here: callers compare i with item_count first.
const uint8_t* item_of(const uint8_t* argument, uint64_t i) {
    return argument + wsobj_word<Layout>(argument, wsobj_data_offset<Layout>(1) + Layout::WORD * i);
}

// Decides how character data travels: to these SQL types it goes as raw bytes, to others as
// translated host text.
bool is_binary_type(SQLSMALLINT type) {
    return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY || type == SQL_DB2_BLOB ||
           type == SQL_DB2_BINARY_CLASS;
}

// The data and element count of a value of rank 0, 1 or a one-row matrix;
// false for other shapes.
bool value_elements(const uint8_t* value, const uint8_t*& data, uint64_t& count) {
    uint32_t rank = wsobj_rank<Layout>(value);
    // A 1-by-5 matrix passes with count 5, a 2-by-5 one is refused. After false, data and count
    // are unset and must not be read.
    if (rank > 2 || (rank == 2 && wsobj_axis<Layout>(value, 0) != 1)) return false;
    count = rank == 0 ? 1 : wsobj_axis<Layout>(value, rank - 1);
    data = value + wsobj_data_offset<Layout>(rank);
    return true;
}

// Works on a partly filled array as well: slots that were never set up are still zero from calloc,
// so their own_buffer skips the free. The texts go first because their pointers lie in the array.
void free_parameters(ParameterSlot* slots, SQLSMALLINT count) {
    for (SQLSMALLINT i = 0; i < count; ++i) {
        if (slots[i].own_buffer) std::free(slots[i].value.text);
    }
    std::free(slots);
}

// Binds one value to marker n, counted from 1. A nonzero return means that memory ran out; binding
// and conversion failures are put in the status and still return KOVA_OK, so the caller has to
// test both.
int setup_parameter(SQLHSTMT statement, char* errmsg, int64_t* status, ParameterSlot* slot,
                    const uint8_t* value, SQLUSMALLINT n, const _ExportedProcs* procs) {
    uint8_t type = wsobj_type<Layout>(value);
    // An empty numeric vector stands for SQL NULL. An empty character vector does not: it is bound
    // as an empty text. A numeric 1-by-0 matrix is no null either and ends in the rank error
    // below.
    bool empty_numeric_vector = wsobj_rank<Layout>(value) == 1 && wsobj_axis<Layout>(value, 0) == 0 &&
                                (type == WSOBJ_BOOLEAN || type == WSOBJ_INTEGER || type == WSOBJ_FLOAT);
    if (empty_numeric_vector) {
        slot->indicator = SQL_NULL_DATA;
        // The value pointer may be null because the indicator says SQL_NULL_DATA, so no data is
        // read at execution.
        if (!sql_ok(SQLBindParameter(statement, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, NULL_COLUMN_SIZE, 0,
                                     nullptr, 0, &slot->indicator)))
            report_statement_error(statement, errmsg, status);
        return KOVA_OK;
    }
    SQLSMALLINT sql_type = SQL_CHAR;
    SQLULEN size;
    SQLSMALLINT digits, nullable;
    // Not every ODBC driver can describe parameters, so a failure here is not an error. The type
    // is set to SQL_CHAR again in case the failed call had changed it.
    if (!sql_ok(SQLDescribeParam(statement, n, &sql_type, &size, &digits, &nullable))) sql_type = SQL_CHAR;

    const uint8_t* data;
    uint64_t count;
    bool shape_ok = value_elements(value, data, count);
    SQLRETURN r = SQL_SUCCESS;
    int64_t code = 0;
    switch (type) {
    case WSOBJ_BOOLEAN:
    case WSOBJ_INTEGER:
    case WSOBJ_FLOAT:
        // One-element vectors and 1-by-1 matrices count as scalars; a two-element vector gives the
        // rank error. The shape test must come first, since count is unset when it fails.
        if (!shape_ok || count != 1) {
            code = CODE_PARAMETER_RANK;
            break;
        }
        if (type == WSOBJ_FLOAT) {
            std::memcpy(&slot->value.real, data, sizeof(double));
        } else if (type == WSOBJ_BOOLEAN) {
            // Booleans are packed bits, and the first element is the top bit of the first word's
            // last byte: 0x80 there yields 1, 0x7F yields 0.
            slot->value.integer = data[Layout::WORD - 1] >> 7;
        } else {
            std::memcpy(&slot->value.integer, data, sizeof(int64_t));
        }
        // What is bound is the address of the slot's union, so the number is fetched from the slot
        // at SQLExecute. A null indicator pointer is enough for a fixed-length value that is not
        // null.
        r = SQLBindParameter(statement, n, SQL_PARAM_INPUT, type == WSOBJ_FLOAT ? SQL_C_DOUBLE : C_INTEGER,
                             sql_type, NUMERIC_COLUMN_SIZE, 0, &slot->value, 0, nullptr);
        break;
    case WSOBJ_CHAR:
        if (!shape_ok) {
            code = CODE_PARAMETER_RANK;
            break;
        }
        if (is_binary_type(sql_type)) {
            // The length is given explicitly, because binary data may contain zero bytes and has
            // no terminator. No copy is made, so own_buffer stays zero.
            slot->indicator = SQLLEN(count);
            r = SQLBindParameter(statement, n, SQL_PARAM_INPUT, SQL_C_BINARY, sql_type, count, 0,
                                 const_cast<uint8_t*>(data), SQLLEN(count), &slot->indicator);
            break;
        }
        {
            // Translation can change the length, so the sizes below come from the text and not
            // from count: a single é is one character but two bytes in UTF-8, which makes the
            // buffer three bytes with its NUL.
            std::string text = apl_to_host_text(data, count, procs);
            // The local string is gone before SQLExecute reads the parameter, so the bytes need a
            // buffer that lives as long as the slot.
            slot->value.text = static_cast<char*>(std::malloc(text.size() + 1));
            // own_buffer is still zero at this point, so the caller's clean-up does not touch this
            // slot's pointer.
            if (!slot->value.text) return KOVA_ERR_FILE_IO;
            slot->own_buffer = 1;
            std::memcpy(slot->value.text, text.c_str(), text.size() + 1);
            slot->indicator = SQL_NTS;
            r = SQLBindParameter(statement, n, SQL_PARAM_INPUT, SQL_C_CHAR, sql_type, text.size() + 1, 0,
                                 slot->value.text, SQLLEN(text.size() + 1), &slot->indicator);
        }
        break;
    default:
        code = CODE_PARAMETER_TYPE;
        break;
    }
    // The conversion errors come before the test of r, which is still SQL_SUCCESS when no bind was
    // tried. A two-element number for the third marker gives "RANK ERROR converting APL parameter
    // to SQL parameter 3".
    if (code == CODE_PARAMETER_RANK) {
        set_driver_status(errmsg, status, code, MSG_PARAMETER_RANK, int(n));
    } else if (code == CODE_PARAMETER_TYPE) {
        set_driver_status(errmsg, status, code, MSG_PARAMETER_TYPE, int(n), int(sql_type));
    } else if (!sql_ok(r)) {
        report_statement_error(statement, errmsg, status);
    }
    return KOVA_OK;
}

// Reads the listing patterns from items 2 to 5 of the argument: null and
// length 0 for a missing or empty one.
struct ListingPatterns {
    // Owns the characters that pointer refers to. The struct must therefore stay in place, neither
    // copied nor moved, until the listing call has returned.
    std::string text[4];
    SQLCHAR* pointer[4];
    SQLSMALLINT length[4];
};

// Returns the text error of the first pattern that cannot be converted; the patterns after it are
// then left unset.
int read_patterns(const uint8_t* argument, const _ExportedProcs* procs, ListingPatterns& patterns) {
    uint64_t items = item_count(argument);
    for (uint64_t k = 0; k < 4; ++k) {
        patterns.pointer[k] = nullptr;
        patterns.length[k] = 0;
        // Item 0 is not a pattern, so pattern k lies in item k + 1. With three items, k = 0 and k
        // = 1 are read, while k = 2 and k = 3 stay null, which tells the listing call not to
        // restrict on them.
        if (k + 1 >= items) continue;
        int64_t limit = k == 3 ? LISTING_LAST_LIMIT : LISTING_NAME_LIMIT;
        if (int rc = get_host_text(item_of(argument, k + 1), patterns.text[k], limit, procs)) return rc;
        if (!patterns.text[k].empty()) {
            // std::string keeps a NUL after its last character, which is what SQL_NTS relies on.
            patterns.pointer[k] = reinterpret_cast<SQLCHAR*>(patterns.text[k].data());
            patterns.length[k] = SQL_NTS;
        }
    }
    return KOVA_OK;
}

using ListingCall = SQLRETURN (*)(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                  SQLCHAR*, SQLSMALLINT);

// SQLTables and SQLColumns have the same parameter list, so one routine serves both through the
// function pointer. The statement handle lives for this one call.
int run_listing(ConnectionBlock* conn, const _ExportedProcs* procs, uint8_t* result_area, int64_t wsfree,
                char* errmsg, int64_t* status, const uint8_t* argument, ListingCall call) {
    if (!check_connected(conn, errmsg, status)) return KOVA_OK;
    ListingPatterns patterns;
    // Read before the handle is allocated, so that returning on a bad pattern leaves no handle
    // behind.
    if (int rc = read_patterns(argument, procs, patterns)) return rc;
    SQLHSTMT statement;
    if (!sql_ok(SQLAllocHandle(SQL_HANDLE_STMT, conn->hdbc, &statement))) {
        // Without a statement handle the diagnostic lies on the connection, so it is asked for
        // there.
        report_connect_error(conn, errmsg, status);
        return KOVA_OK;
    }
    int rc = KOVA_OK;
    if (sql_ok(call(statement, patterns.pointer[0], patterns.length[0], patterns.pointer[1], patterns.length[1],
                    patterns.pointer[2], patterns.length[2], patterns.pointer[3], patterns.length[3])))
        rc = return_result_set(statement, errmsg, status, result_area, wsfree, NO_ROW_LIMIT, procs);
    else
        report_statement_error(statement, errmsg, status);
    // Freed last: both the rows and the statement's diagnostics are reached through this handle.
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return rc;
}

// The 4-by-n description of a statement's result columns.
int describe_columns(SQLHSTMT statement, uint8_t* result_area, int64_t wsfree, char* errmsg,
                     int64_t* status, const _ExportedProcs* procs) {
    SQLSMALLINT n;
    // A statement without result columns, such as an update, is no error: the call returns KOVA_OK
    // and writes nothing to the result area.
    if (!result_column_count(statement, errmsg, status, n) || n == 0) return KOVA_OK;
    uint64_t columns = uint64_t(n);
    // The matrix holds one offset word for each of its 4 * columns cells; the items themselves
    // follow from here on.
    uint64_t header = wsobj_data_offset<Layout>(2) + 4 * columns * Layout::WORD;
    if (int64_t(header) > wsfree) return KOVA_ERR_WS_FULL;
    uint64_t shape[2] = {4, columns};
    // Serves both as the first free byte and as the offset to store for the next item, so each
    // item must be written before its length is added.
    uint64_t end = header;
    for (SQLUSMALLINT j = 1; j <= n; ++j) {
        SQLCHAR name[COLUMN_NAME_BYTES];
        char label[COLUMN_NAME_BYTES];
        char type_text[TYPE_TEXT_BYTES];
        SQLSMALLINT name_length, type, digits, nullable, label_length;
        SQLULEN size;
        if (!sql_ok(SQLDescribeCol(statement, j, name, COLUMN_NAME_BYTES, &name_length, &type, &size, &digits,
                                   &nullable)) ||
            !sql_ok(SQLColAttribute(statement, j, SQL_DESC_LABEL, label, COLUMN_NAME_BYTES, &label_length,
                                    nullptr))) {
            report_statement_error(statement, errmsg, status);
            return KOVA_OK;
        }
        convert_type_to_string(type, size, digits, type_text, sizeof type_text);
        const char* texts[3] = {reinterpret_cast<const char*>(name), label, type_text};
        for (uint64_t row = 0; row < 3; ++row) {
            if (int rc = return_host_text(result_area + end, texts[row], wsfree - int64_t(end), procs))
                return rc;
            // Cells are in row order while the loop goes column by column. With three columns, the
            // label (row 1) of column 2 goes to cell 1 * 3 + 2 - 1 = 4.
            wsobj_set_word<Layout>(result_area, wsobj_data_offset<Layout>(2) + (row * columns + j - 1) * Layout::WORD,
                                   end);
            end += wsobj_length<Layout>(result_area + end);
        }
        // return_boolean_scalar is given no limit, so the room for it has to be checked before the
        // call.
        if (wsfree - int64_t(end) < DESCRIBE_RESERVE) return KOVA_ERR_WS_FULL;
        // A column whose nullability the driver does not know counts as nullable too: the flag is
        // 0 just for SQL_NO_NULLS.
        return_boolean_scalar<Layout>(result_area + end, nullable != SQL_NO_NULLS);
        wsobj_set_word<Layout>(result_area, wsobj_data_offset<Layout>(2) + (3 * columns + j - 1) * Layout::WORD, end);
        end += wsobj_length<Layout>(result_area + end);
    }
    // The header needs the total length, which is known once the last item is in place. An early
    // return therefore leaves the area without this header.
    wsobj_write_header<Layout>(result_area, end, WSOBJ_NESTED, 2, shape);
    return KOVA_OK;
}

// The nine facts of the data source.
int describe_source(ConnectionBlock* conn, uint8_t* result_area, int64_t wsfree, char* errmsg,
                    int64_t* status, const _ExportedProcs* procs) {
    // One more than the table, because the SQL conformance level arrives as a number and is turned
    // into text separately.
    constexpr uint64_t items = std::size(SOURCE_FACTS) + 1;
    constexpr uint64_t header = wsobj_data_offset<Layout>(1) + items * Layout::WORD;
    if (int64_t(header) > wsfree) return KOVA_ERR_WS_FULL;
    uint64_t end = header;
    char text[INFO_BYTES + 1];
    for (uint64_t k = 0; k < items; ++k) {
        SQLSMALLINT length = 0;
        // The first eight facts come as text straight from the driver; k = 8 is the conformance
        // level.
        if (k < std::size(SOURCE_FACTS)) {
            if (!sql_ok(SQLGetInfo(conn->hdbc, SOURCE_FACTS[k], text, INFO_BYTES, &length))) {
                report_connect_error(conn, errmsg, status);
                return KOVA_OK;
            }
        } else {
            SQLUSMALLINT conformance = 0;
            if (!sql_ok(SQLGetInfo(conn->hdbc, SQL_ODBC_SQL_CONFORMANCE, &conformance, sizeof conformance,
                                   &length))) {
                report_connect_error(conn, errmsg, status);
                return KOVA_OK;
            }
            // Guards the table lookup: a level of 3 has no entry and becomes "Unknown SQL Grammar
            // (3)".
            if (conformance < std::size(CONFORMANCE_NAMES))
                std::snprintf(text, sizeof text, "%s", CONFORMANCE_NAMES[conformance]);
            else
                std::snprintf(text, sizeof text, CONFORMANCE_UNKNOWN, int(conformance));
        }
        if (int rc = return_host_text(result_area + end, text, wsfree - int64_t(end), procs)) return rc;
        wsobj_set_word<Layout>(result_area, wsobj_data_offset<Layout>(1) + k * Layout::WORD, end);
        end += wsobj_length<Layout>(result_area + end);
    }
    const uint64_t shape = items;
    wsobj_write_header<Layout>(result_area, end, WSOBJ_NESTED, 1, &shape);
    return KOVA_OK;
}

}  // namespace

extern "C" {

// Runs a text once on a statement handle of its own, with no parameters and no row limit, and
// releases the handle on success and failure alike.
[[gnu::visibility("default")]] int KOVA_SQLDo(ConnectionBlock* conn, const _ExportedProcs* procs,
                                              uint8_t* result_area, int64_t wsfree, char* errmsg,
                                              int64_t* status, const char* text) {
    if (!check_connected(conn, errmsg, status)) return KOVA_OK;
    SQLHSTMT statement;
    if (!sql_ok(SQLAllocHandle(SQL_HANDLE_STMT, conn->hdbc, &statement))) {
        report_connect_error(conn, errmsg, status);
        return KOVA_OK;
    }
    int rc = KOVA_OK;
    // "No data" passes this test, so a delete that matches no row is not reported as an error.
    if (statement_ran(SQLExecDirect(statement, sql_text(text), SQL_NTS)))
        rc = return_result_set(statement, errmsg, status, result_area, wsfree, NO_ROW_LIMIT, procs);
    else
        report_statement_error(statement, errmsg, status);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return rc;
}

// Leaves the new handle in the engine's slot, where Execute, Describe, Fetch and Close find it.
[[gnu::visibility("default")]] int KOVA_SQLPrepare(ConnectionBlock* conn, const _ExportedProcs*, uint8_t*, int64_t,
                                                   char* errmsg, int64_t* status, StatementSlot* slot,
                                                   const char* text) {
    if (!check_connected(conn, errmsg, status)) return KOVA_OK;
    if (!sql_ok(SQLAllocHandle(SQL_HANDLE_STMT, conn->hdbc, slot))) {
        *slot = SQL_NULL_HSTMT;
        // The slot was set to null just before, so later calls answer 2003 instead of using
        // whatever the failed allocation left there.
        report_connect_error(conn, errmsg, status);
        return KOVA_OK;
    }
    // A failed prepare keeps the handle in the slot, so KOVA_SQLClose can still release it.
    if (!sql_ok(SQLPrepare(*slot, sql_text(text), SQL_NTS))) report_statement_error(*slot, errmsg, status);
    return KOVA_OK;
}

// Runs a prepared statement with fresh parameters. Rows are not read here: the result is the
// cursor name, and the "more" status tells that there are rows to fetch.
[[gnu::visibility("default")]] int KOVA_SQLExecute(ConnectionBlock* conn, const _ExportedProcs* procs,
                                                   uint8_t* result_area, int64_t wsfree, char* errmsg,
                                                   int64_t* status, StatementSlot* slot,
                                                   const uint8_t* argument) {
    if (!check_connected(conn, errmsg, status)) return KOVA_OK;
    SQLHSTMT statement = *slot;
    if (!statement) {
        // Called with the null handle on purpose: the reporter answers 2003 for it.
        report_statement_error(statement, errmsg, status);
        return KOVA_OK;
    }
    if (!argument || wsobj_type_word<Layout>(argument) != WSOBJ_NESTED_VECTOR) return KOVA_ERR_DOMAIN;
    // A cursor still open from an earlier execution would make SQLExecute fail with an invalid
    // cursor state. Closing is harmless when none is open.
    SQLFreeStmt(statement, SQL_CLOSE);
    // The bindings of the previous execution point to slots that were freed when it ended, so they
    // must be dropped before the statement runs again.
    SQLFreeStmt(statement, SQL_RESET_PARAMS);
    SQLSMALLINT p = 0;
    if (!sql_ok(SQLNumParams(statement, &p))) {
        report_statement_error(statement, errmsg, status);
        return KOVA_OK;
    }
    uint64_t items = item_count(argument);
    // The first two items of the argument are not parameters. A statement with three markers needs
    // five items; with four, the message reads "expecting 3, got 2".
    if (items != uint64_t(p) + 2) {
        set_driver_status(errmsg, status, CODE_PARAMETER_COUNT, MSG_PARAMETER_COUNT, int(p), int(items) - 2);
        return KOVA_OK;
    }
    ParameterSlot* parameters = nullptr;
    if (p > 0) {
        // The zero fill matters: free_parameters may run when just some of the slots have been set
        // up. The array is allocated at full size at once, because the bound addresses forbid
        // growing it later.
        parameters = static_cast<ParameterSlot*>(std::calloc(size_t(p), sizeof(ParameterSlot)));
        if (!parameters) return KOVA_ERR_FILE_IO;
        for (SQLSMALLINT i = 0; i < p; ++i) {
            int rc = setup_parameter(statement, errmsg, status, &parameters[i], item_of(argument, uint64_t(i) + 2),
                                     SQLUSMALLINT(i + 1), procs);
            // setup_parameter returns KOVA_OK after reporting an error, so the status kind is
            // tested as well. This relies on the kind being zero when the call begins.
            if (rc || status[KOVA_SQL_STATUS_KIND]) {
                free_parameters(parameters, p);
                return rc;
            }
        }
    }
    // The bound values are read during this call, so the slots can be freed right after it,
    // whatever it answers.
    SQLRETURN r = SQLExecute(statement);
    if (parameters) free_parameters(parameters, p);
    if (!statement_ran(r)) {
        report_statement_error(statement, errmsg, status);
        return KOVA_OK;
    }
    SQLSMALLINT columns = 0;
    // Having result columns is what sets this flag; whether there is any row is not tested. If the
    // column count cannot be read, the flag is left alone and no error is reported.
    if (sql_ok(SQLNumResultCols(statement, &columns)) && columns != 0) status[KOVA_SQL_STATUS_MORE] = 1;
    SQLCHAR cursor[CURSOR_NAME_BYTES];
    SQLSMALLINT cursor_length;
    // A statement without a cursor name is no failure: the call then succeeds without a value.
    if (sql_ok(SQLGetCursorName(statement, cursor, CURSOR_NAME_BYTES, &cursor_length)))
        return return_host_text(result_area, reinterpret_cast<char*>(cursor), wsfree, procs);
    return KOVA_OK;
}

[[gnu::visibility("default")]] int KOVA_SQLDescribe(ConnectionBlock* conn, const _ExportedProcs* procs,
                                                    uint8_t* result_area, int64_t wsfree, char* errmsg,
                                                    int64_t* status, const StatementSlot* slot) {
    if (!check_connected(conn, errmsg, status)) return KOVA_OK;
    // A null slot pointer means that no statement was named, and the data source is described
    // instead.
    if (slot) return describe_columns(*slot, result_area, wsfree, errmsg, status, procs);
    return describe_source(conn, result_area, wsfree, errmsg, status, procs);
}

[[gnu::visibility("default")]] int KOVA_SQLFetch(ConnectionBlock* conn, const _ExportedProcs* procs,
                                                 uint8_t* result_area, int64_t wsfree, char* errmsg,
                                                 int64_t* status, const StatementSlot* slot, int64_t limit) {
    if (!check_connected(conn, errmsg, status)) return KOVA_OK;
    if (!*slot) {
        report_statement_error(*slot, errmsg, status);
        return KOVA_OK;
    }
    // A limit of zero or less asks for all rows. The handle stays in the slot, so the statement
    // can be used again afterwards.
    return return_result_set(*slot, errmsg, status, result_area, wsfree, limit > 0 ? limit : NO_ROW_LIMIT, procs);
}

[[gnu::visibility("default")]] int KOVA_SQLClose(ConnectionBlock* conn, const _ExportedProcs*, uint8_t*, int64_t,
                                                 char* errmsg, int64_t* status, StatementSlot* slot) {
    if (!check_connected(conn, errmsg, status)) return KOVA_OK;
    // Also catches a second close: the first one sets the slot to null, so the handle cannot be
    // freed twice.
    if (!*slot) {
        report_statement_error(*slot, errmsg, status);
        return KOVA_OK;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, *slot);
    *slot = SQL_NULL_HSTMT;
    return KOVA_OK;
}

// For SQLTables the four patterns are catalog, schema, table and a list of table types.
[[gnu::visibility("default")]] int KOVA_SQLTables(ConnectionBlock* conn, const _ExportedProcs* procs,
                                                  uint8_t* result_area, int64_t wsfree, char* errmsg,
                                                  int64_t* status, const uint8_t* argument) {
    return run_listing(conn, procs, result_area, wsfree, errmsg, status, argument, SQLTables);
}

// Differs from the table listing in its last pattern, which SQLColumns takes as a column name.
[[gnu::visibility("default")]] int KOVA_SQLColumns(ConnectionBlock* conn, const _ExportedProcs* procs,
                                                   uint8_t* result_area, int64_t wsfree, char* errmsg,
                                                   int64_t* status, const uint8_t* argument) {
    return run_listing(conn, procs, result_area, wsfree, errmsg, status, argument, SQLColumns);
}

}  // extern "C"
