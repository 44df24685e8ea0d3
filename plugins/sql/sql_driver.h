// What the units of the SQL driver share: the connection block, the status
// words, the driver's messages and the failure reporters.
//
// The driver keeps no state of its own: everything it holds between calls
// lies in the connection block and the statement slots the engine gives it.
// Every call of the call-level interface counts as successful only when it
// answers success or success with information.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>

#include "common/plugin_abi.h"
#include "common/wsobj.h"

// The record form of this build.
using Layout = Wsobj64;
using AplInteger = Layout::Integer;

// The driver's state of one connection, inside the engine's 256 bytes.
struct ConnectionBlock {
    SQLHENV henv;
    SQLHDBC hdbc;
};
static_assert(sizeof(ConnectionBlock) <= KOVA_SQL_CONNECTION_BLOCK_BYTES);

// The statement handle of a named statement, inside the engine's block.
using StatementSlot = SQLHSTMT;
static_assert(sizeof(StatementSlot) <= KOVA_SQL_STATEMENT_BLOCK_BYTES);

// The driver's own status codes (kind 2).
enum DriverCode : int64_t {
    CODE_NOT_CONNECTED = 2001,
    CODE_NO_DETAILS = 2002,
    CODE_NO_STATEMENT = 2003,
    CODE_PARAMETER_COUNT = 2004,
    CODE_PARAMETER_TYPE = 2006,
    CODE_PARAMETER_RANK = 2007,
    CODE_ISOLATION_LEVEL = 2009,
};

inline constexpr const char* MSG_NOT_CONNECTED = "Not connected to database";
inline constexpr const char* MSG_NO_DETAILS = "The database reported an error, but no details are available";
inline constexpr const char* MSG_DRIVER_NO_DETAILS = "The ODBC driver reported an error, but no details are available";
inline constexpr const char* MSG_NO_STATEMENT = "Statement handle not found";
inline constexpr const char* MSG_PARAMETER_COUNT = "Wrong number of parameters: expecting %d, got %d";
inline constexpr const char* MSG_PARAMETER_TYPE = "Could not convert APL parameter to SQL parameter %d (type code = %d)";
inline constexpr const char* MSG_PARAMETER_RANK = "RANK ERROR converting APL parameter to SQL parameter %d";
inline constexpr const char* MSG_ISOLATION_LEVEL = "Isolation level not recognized - specify one of UR, CS, RS, RR";

// Row limit meaning "all rows".
inline constexpr int64_t NO_ROW_LIMIT = 2147483647;
// Length of the buffer for diagnostic texts (the message buffer less its NUL).
inline constexpr SQLSMALLINT DIAGNOSTIC_BYTES = KOVA_SQL_MESSAGE_BYTES - 1;

inline bool sql_ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// A statement ran: also "no data", which is what an update or delete that
// touches no row answers.
inline bool statement_ran(SQLRETURN rc) { return sql_ok(rc) || rc == SQL_NO_DATA; }

// Sets kind 2 with `code` and a formatted message.
void set_driver_status(char* errmsg, int64_t* status, int64_t code, const char* format, ...);

// kind 2, 2001 when the connection block holds no connection.
bool check_connected(const ConnectionBlock* conn, char* errmsg, int64_t* status);
// The first diagnostic of the connection (kind 3), or 2002.
void report_connect_error(const ConnectionBlock* conn, char* errmsg, int64_t* status);
// The first diagnostic of the statement (kind 3), 2002, or 2003 without one.
void report_statement_error(SQLHSTMT statement, char* errmsg, int64_t* status);

// The number of result columns of a statement; false after reporting a
// failure.
bool result_column_count(SQLHSTMT statement, char* errmsg, int64_t* status, SQLSMALLINT& columns);

// Reads the rows of an executed statement into a value in the result area
// (at most `limit` rows; `more` set when the limit stopped the reading).
int return_result_set(SQLHSTMT statement, char* errmsg, int64_t* status, uint8_t* result_area,
                      int64_t wsfree, int64_t limit, const _ExportedProcs* procs);

// Host text (UTF-8) and interpreter characters.  In place: the count of
// characters the bytes held.
uint64_t host_to_apl_in_place(uint8_t* text, uint64_t length, const _ExportedProcs* procs);
std::string apl_to_host_text(const uint8_t* chars, uint64_t count, const _ExportedProcs* procs);
// A character vector of NUL-ended host text; 4 when it does not fit.
int return_host_text(uint8_t* result_area, const char* text, int64_t wsfree, const _ExportedProcs* procs);
// Host text of a character scalar, vector or one-row matrix of at most
// `max_chars` characters; the wsobj text errors (12, 16, 20).
int get_host_text(const void* data, std::string& out, int64_t max_chars, const _ExportedProcs* procs);

// Text naming an SQL type with its size and decimal digits.
void convert_type_to_string(SQLSMALLINT type, SQLULEN size, SQLSMALLINT digits, char* text, size_t text_size);
