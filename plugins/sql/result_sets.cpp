// The result-set reader every row-returning entry point shares, and the
// texts that name SQL types.
//
// Rows are read straight into the caller's result area: each value becomes
// an item record appended after a matrix header, the column types wait in a
// table at the far end of the area, and at the end the items are either
// compacted in place into a simple integer or float matrix or indexed by an
// offset table moved in before them.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "plugins/sql/sql_driver.h"

namespace {

// Room kept after every item, and below the end of a text read.
constexpr int64_t ITEM_RESERVE = 256;
constexpr int64_t TEXT_RESERVE = 100;
// Bytes offered for the first piece of a text or binary value.
constexpr int64_t FIRST_PIECE = 256;

enum ColumnClass : int32_t { COLUMN_TEXT, COLUMN_INTEGER, COLUMN_FLOAT, COLUMN_BINARY };

ColumnClass column_class(SQLSMALLINT type) {
    switch (type) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR: case SQL_DATETIME: case SQL_INTERVAL:
    case SQL_TIMESTAMP: case SQL_TYPE_DATE: case SQL_TYPE_TIME: case SQL_TYPE_TIMESTAMP:
    case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR: case SQL_GUID:
    case -95: case -96: case -97: case -99: case -350: case -400:
        return COLUMN_TEXT;
    case SQL_INTEGER: case SQL_SMALLINT: case SQL_TINYINT: case SQL_BIT: case SQL_BIGINT:
    // Some drivers (SQLite's among them) give a BIGINT column the code of
    // the C type they would read it as.
    case SQL_C_SBIGINT: case SQL_C_UBIGINT:
        return COLUMN_INTEGER;
    case SQL_NUMERIC: case SQL_DECIMAL: case SQL_FLOAT: case SQL_REAL: case SQL_DOUBLE:
        return COLUMN_FLOAT;
    default:
        return COLUMN_BINARY;
    }
}

struct TypeName {
    SQLSMALLINT type;
    const char* format;
    enum { BARE, SIZE, SIZE_DIGITS } args;
};

constexpr TypeName TYPE_NAMES[] = {
    {1, "CHAR %u", TypeName::SIZE},
    {2, "NUMERIC %u.%d", TypeName::SIZE_DIGITS},
    {3, "DECIMAL %u.%d", TypeName::SIZE_DIGITS},
    {4, "INTEGER", TypeName::BARE},
    {5, "SMALLINT", TypeName::BARE},
    {6, "FLOAT", TypeName::BARE},
    {7, "REAL", TypeName::BARE},
    {8, "DOUBLE", TypeName::BARE},
    {9, "DATETIME", TypeName::BARE},
    {10, "INTERVAL", TypeName::BARE},
    {11, "TIMESTAMP", TypeName::BARE},
    {12, "VARCHAR %u", TypeName::SIZE},
    {91, "DATE", TypeName::BARE},
    {92, "TIME", TypeName::BARE},
    {93, "TIMESTAMP", TypeName::BARE},
    {-1, "LONGVARCHAR %u", TypeName::SIZE},
    {-2, "BINARY %u", TypeName::SIZE},
    {-3, "VARBINARY %u", TypeName::SIZE},
    {-4, "LONGVARBINARY %u", TypeName::SIZE},
    {-5, "BIGINT", TypeName::BARE},
    {-6, "TINYINT", TypeName::BARE},
    {-7, "BIT", TypeName::BARE},
    {-8, "UNICODECHAR %u", TypeName::SIZE},
    {-9, "UNICODEVARCHAR %u", TypeName::SIZE},
    {-10, "UNICODELONGVARCHAR %u", TypeName::SIZE},
    {-11, "GUID", TypeName::BARE},
    {-95, "DBCHAR %u", TypeName::SIZE},
    {-96, "DBVARCHAR %u", TypeName::SIZE},
    {-97, "DBLONGVARCHAR %u", TypeName::SIZE},
    {-98, "BLOB %u", TypeName::SIZE},
    {-99, "CLOB %u", TypeName::SIZE},
    {-350, "DBCLOB %u", TypeName::SIZE},
    {-400, "DATALINK %u", TypeName::SIZE},
};
constexpr const char* UNKNOWN_TYPE = "UNKNOWN=%d %u";

constexpr uint64_t MATRIX_HEADER = wsobj_data_offset<Layout>(2);
constexpr uint64_t SCALAR_ITEM = wsobj_data_offset<Layout>(0) + 8;
constexpr uint64_t VECTOR_DATA = wsobj_data_offset<Layout>(1);

// What `read_value` answers besides an item's length.
constexpr int64_t VALUE_DOES_NOT_FIT = 0;
constexpr int64_t VALUE_READ_FAILED = -1;

// What the rows read so far hold.
struct RowKinds {
    bool has_float = false;
    bool nested = false;
};

enum PiecesRead { PIECES_READ, PIECES_NULL, PIECES_TOO_LONG, PIECES_FAILED };

// Reads a text (C characters, each piece NUL-ended) or binary value into
// `space` bytes at `out`, in pieces that start small and double: some
// drivers fill the whole buffer they are offered, so offering all the space
// at once would cost the space for every value.  A text needs room for its
// NUL as well.  The first piece decides on null: the null value, or a length
// the source cannot tell.
PiecesRead read_long_value(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT c_type, uint8_t* out,
                           int64_t space, int64_t& n) {
    const int64_t terminator = c_type == SQL_C_CHAR ? 1 : 0;
    int64_t offer = FIRST_PIECE;
    n = 0;
    for (bool first = true;; first = false) {
        offer = std::min(offer, space - n);
        SQLLEN indicator = 0;
        if (!sql_ok(SQLGetData(statement, column, c_type, out + n, SQLLEN(offer), &indicator))) return PIECES_FAILED;
        if (first && (indicator == SQL_NULL_DATA || indicator == SQL_NO_TOTAL)) return PIECES_NULL;
        int64_t capacity = offer - terminator;
        if (indicator != SQL_NO_TOTAL && indicator <= capacity) {
            n += indicator;
            return PIECES_READ;
        }
        n += std::max<int64_t>(capacity, 0);
        if (n + terminator >= space) return PIECES_TOO_LONG;
        offer *= 2;
    }
}

// Reads one value of a row as an item record at `item` and answers the
// item's length, or one of the two answers above.
int64_t read_value(SQLHSTMT statement, SQLUSMALLINT column, ColumnClass cls, uint8_t* item, int64_t room,
                   const _ExportedProcs* procs, RowKinds& kinds) {
    SQLLEN indicator = 0;
    if (cls == COLUMN_INTEGER || cls == COLUMN_FLOAT) {
        uint8_t* value = item + wsobj_data_offset<Layout>(0);
        SQLSMALLINT c_type = cls == COLUMN_INTEGER ? SQL_C_SBIGINT : SQL_C_DOUBLE;
        if (!sql_ok(SQLGetData(statement, column, c_type, value, 8, &indicator))) return VALUE_READ_FAILED;
        if (indicator != SQL_NULL_DATA && indicator != SQL_NO_TOTAL) {
            wsobj_write_header<Layout>(item, SCALAR_ITEM, cls == COLUMN_INTEGER ? WSOBJ_INTEGER : WSOBJ_FLOAT, 0,
                                       nullptr);
            kinds.has_float |= cls == COLUMN_FLOAT;
            return int64_t(SCALAR_ITEM);
        }
    } else {
        int64_t space = room - int64_t(VECTOR_DATA) - TEXT_RESERVE;
        if (space <= 0) return VALUE_DOES_NOT_FIT;
        uint8_t* chars = item + VECTOR_DATA;
        int64_t n = 0;
        switch (read_long_value(statement, column, cls == COLUMN_TEXT ? SQL_C_CHAR : SQL_C_BINARY, chars, space, n)) {
        case PIECES_FAILED: return VALUE_READ_FAILED;
        case PIECES_TOO_LONG: return VALUE_DOES_NOT_FIT;
        case PIECES_NULL: break;
        case PIECES_READ: {
            uint64_t count = cls == COLUMN_TEXT ? host_to_apl_in_place(chars, uint64_t(n), procs) : uint64_t(n);
            uint64_t length = wsobj_padded<Layout>(VECTOR_DATA + count);
            wsobj_write_header<Layout>(item, length, WSOBJ_CHAR, 1, &count);
            std::memset(chars + count, 0, length - VECTOR_DATA - count);
            kinds.nested = true;
            return int64_t(length);
        }
        }
    }
    kinds.nested = true;
    return_empty_vector<Layout>(item);
    return int64_t(VECTOR_DATA);
}

// Turns the `count` scalar items after the header into the data of a simple
// integer or float matrix, in place.
uint64_t compact_scalars(uint8_t* result_area, uint64_t count, bool to_float) {
    uint8_t* data = result_area + MATRIX_HEADER;
    for (uint64_t k = 0; k < count; ++k) {
        uint8_t* item = data + k * SCALAR_ITEM;
        uint8_t* value = item + wsobj_data_offset<Layout>(0);
        if (to_float && wsobj_type<Layout>(item) == WSOBJ_INTEGER) {
            int64_t i;
            std::memcpy(&i, value, 8);
            double d = double(i);
            std::memcpy(data + 8 * k, &d, 8);
        } else {
            std::memmove(data + 8 * k, value, 8);
        }
    }
    return MATRIX_HEADER + 8 * count;
}

}  // namespace

void convert_type_to_string(SQLSMALLINT type, SQLULEN size, SQLSMALLINT digits, char* text, size_t text_size) {
    for (const auto& t : TYPE_NAMES) {
        if (t.type != type) continue;
        switch (t.args) {
        case TypeName::BARE: std::snprintf(text, text_size, "%s", t.format); break;
        case TypeName::SIZE: std::snprintf(text, text_size, t.format, unsigned(size)); break;
        case TypeName::SIZE_DIGITS: std::snprintf(text, text_size, t.format, unsigned(size), int(digits)); break;
        }
        return;
    }
    std::snprintf(text, text_size, UNKNOWN_TYPE, int(type), unsigned(size));
}

bool result_column_count(SQLHSTMT statement, char* errmsg, int64_t* status, SQLSMALLINT& columns) {
    columns = 0;
    if (sql_ok(SQLNumResultCols(statement, &columns))) return true;
    report_statement_error(statement, errmsg, status);
    return false;
}

int return_result_set(SQLHSTMT statement, char* errmsg, int64_t* status, uint8_t* result_area,
                      int64_t wsfree, int64_t limit, const _ExportedProcs* procs) {
    SQLSMALLINT n;
    if (!result_column_count(statement, errmsg, status, n) || n == 0) return KOVA_OK;
    uint64_t columns = uint64_t(n);

    wsfree -= int64_t(4 * columns);
    if (wsfree < 0) return KOVA_ERR_WS_FULL;
    uint8_t* classes = result_area + wsfree;
    for (SQLUSMALLINT j = 1; j <= n; ++j) {
        SQLLEN type = 0;
        if (!sql_ok(SQLColAttribute(statement, j, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &type))) {
            report_statement_error(statement, errmsg, status);
            return KOVA_OK;
        }
        int32_t cls = column_class(SQLSMALLINT(type));
        std::memcpy(classes + 4 * (j - 1), &cls, 4);
    }

    if (wsfree < int64_t(MATRIX_HEADER)) return KOVA_ERR_WS_FULL;
    uint64_t shape[2] = {0, columns};
    wsobj_write_header<Layout>(result_area, MATRIX_HEADER, WSOBJ_INTEGER, 2, shape);
    uint64_t end = MATRIX_HEADER;
    uint64_t rows = 0;
    RowKinds kinds;
    for (;;) {
        SQLRETURN fetched = SQLFetch(statement);
        if (fetched == SQL_NO_DATA) break;
        // A row that cannot be fetched is reported, not taken for the end.
        if (!sql_ok(fetched)) {
            report_statement_error(statement, errmsg, status);
            return KOVA_OK;
        }
        for (SQLUSMALLINT j = 1; j <= n; ++j) {
            int32_t cls;
            std::memcpy(&cls, classes + 4 * (j - 1), 4);
            int64_t length = read_value(statement, j, ColumnClass(cls), result_area + end,
                                        wsfree - int64_t(end), procs, kinds);
            if (length == VALUE_READ_FAILED) {
                report_statement_error(statement, errmsg, status);
                return KOVA_OK;
            }
            if (length == VALUE_DOES_NOT_FIT) return KOVA_ERR_WS_FULL;
            end += uint64_t(length);
            if (wsfree - int64_t(end) < ITEM_RESERVE) return KOVA_ERR_WS_FULL;
        }
        if (++rows == uint64_t(limit)) {
            status[KOVA_SQL_STATUS_MORE] = 1;
            break;
        }
    }
    if (rows == 0) return KOVA_OK;

    shape[0] = rows;
    uint64_t count = rows * columns;
    if (!kinds.nested) {
        uint64_t length = compact_scalars(result_area, count, kinds.has_float);
        wsobj_write_header<Layout>(result_area, length, kinds.has_float ? WSOBJ_FLOAT : WSOBJ_INTEGER, 2, shape);
        return KOVA_OK;
    }
    uint64_t table = count * Layout::WORD;
    if (int64_t(end + table) > wsfree) return KOVA_ERR_WS_FULL;
    std::memmove(result_area + MATRIX_HEADER + table, result_area + MATRIX_HEADER, end - MATRIX_HEADER);
    uint64_t at = MATRIX_HEADER + table;
    for (uint64_t k = 0; k < count; ++k) {
        wsobj_set_word<Layout>(result_area, MATRIX_HEADER + k * Layout::WORD, at);
        at += wsobj_length<Layout>(result_area + at);
    }
    wsobj_write_header<Layout>(result_area, end + table, WSOBJ_NESTED, 2, shape);
    return KOVA_OK;
}
