// ⎕SQL through driver libraries.
#include "engine/objects/sql_host.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <string>

#include "common/char_tables.h"
#include "common/plugin_abi.h"
#include "engine/core/executor.h"
#include "engine/objects/plugin_records.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/stack.h"
#include "engine/sysfns/form_results.h"
#include "platform/plugin_library.h"

namespace {

// The driver's entry points, in the order of their names.
enum SqlEntry : unsigned {
    // These values index both SQL_ENTRY_NAMES and a connection's `entries`, so a change of order
    // here must be matched in KOVA_SQL_ENTRY_NAMES, or a command would call a different function
    // through the wrong signature.
    SQL_CONNECT, SQL_DISCONNECT, SQL_COMMIT, SQL_ROLLBACK, SQL_HANDLE, SQL_DO, SQL_PREPARE, SQL_EXECUTE,
    SQL_DESCRIBE, SQL_FETCH, SQL_CLOSE, SQL_ISOLATION, SQL_AUTOCOMMIT, SQL_TABLES, SQL_COLUMNS,
    SQL_DATA_SOURCES, SQL_VERSION, SQL_UNKNOWN,
};
const char* const SQL_ENTRY_NAMES[KOVA_SQL_ENTRY_COUNT] = {KOVA_SQL_ENTRY_NAMES};

// Status codes of the engine's own conditions, and their messages.
enum EngineStatus : int64_t {
    // These reach the user in the status words of an ordinary result, not as a raised error.
    NO_CONNECTION = 1001, NO_LIBRARY = 1002, ALREADY_CONNECTED = 1003, NAME_IN_USE = 1004, NAME_NOT_FOUND = 1005,
};
struct StatusMessage {
    EngineStatus code;
    const char* text;
};
constexpr StatusMessage STATUS_MESSAGES[] = {
    {NO_CONNECTION, "No database connection found for this tie number"},
    {NO_LIBRARY, "Database interface library not loaded"},
    {ALREADY_CONNECTED, "Already have a database connection for this tie number"},
    {NAME_IN_USE, "Statement name already in use"},
    {NAME_NOT_FOUND, "Statement name not found"},
};

// Limits of the texts the commands take.
constexpr size_t COMMAND_LIMIT = 1023;
constexpr size_t DRIVER_NAME_LIMIT = 1023;
constexpr size_t CONNECTION_TEXT_LIMIT = 1023;
// Applies to both the third and the fourth argument of connect.
constexpr size_t USER_LIMIT = 99;
constexpr size_t ISOLATION_LIMIT = 511;
// Free workspace a call needs, what it keeps back, and the result's frame.
constexpr uint64_t SQL_FREE_MINIMUM = 1000;
// With 5000 bytes free, the result may take 5000 − 100 = 4900, and the driver's value 4900 − 128 =
// 4772 of them.
constexpr uint64_t SQL_AREA_RESERVE = 100;
constexpr uint64_t SQL_AREA_MINIMUM = 304;
// A vector's record header takes 24 bytes, so the frame is 24 plus three 8-byte item offsets, and
// the status item 24 plus 32 bytes of status words.
constexpr uint64_t RESULT_FRAME_BYTES = 48;
constexpr uint64_t STATUS_BYTES = 56;
constexpr uint64_t EMPTY_TEXT_BYTES = 24;
// 48 + 56 + 24 = 128, where the value starts when the message is empty.
constexpr uint64_t VALUE_OFFSET = RESULT_FRAME_BYTES + STATUS_BYTES + EMPTY_TEXT_BYTES;
// Stands for "no mode given", distinct from the Boolean 0 and 1 a caller can pass.
constexpr int64_t AUTOCOMMIT_ASK = -1;

// The block is the driver's storage for the statement. It is filled before the statement joins the
// connection's list, and its bytes are moved there; once listed, it keeps its address until it is
// closed.
struct Statement {
    alignas(8) uint8_t block[KOVA_SQL_STATEMENT_BLOCK_BYTES] = {};
    std::string name;
};

// What one tie number stands for: the loaded driver, its entry points, its connection block and
// its prepared statements. The list owns it through a pointer, so the block's address handed to
// the driver does not change while connected.
struct SqlConnection {
    void* library = nullptr;
    int64_t tie = 0;
    std::list<Statement> statements;  // newest first
    // After a successful load only the SQL_VERSION slot can be null.
    void* entries[KOVA_SQL_ENTRY_COUNT] = {};
    alignas(8) uint8_t block[KOVA_SQL_CONNECTION_BLOCK_BYTES] = {};
    template <class F>
    F entry(SqlEntry e) const {
        // The slots are untyped, so the caller must name the function type that belongs to the
        // entry.
        return reinterpret_cast<F>(entries[e]);
    }
};

// The task's connections, newest first.
using SqlConnections = std::list<std::unique_ptr<SqlConnection>>;
SqlConnections& connections() { return task_part<SqlConnections>(PART_SQL); }

// One command in progress: its arguments, status, message and value area.
struct Call {
    const uint8_t* right = nullptr;  // the whole right argument (a copy), or null
    uint64_t items = 0;              // items after the command
    int64_t status[KOVA_SQL_STATUS_WORDS] = {};
    char message[KOVA_SQL_MESSAGE_BYTES] = {};
    RecordBuffer value;
    int64_t value_room = 0;
    // Counts from the first argument after the command: `item(0)` is item 1 of the record. It must
    // not be called when `items` is 0, as `right` may then be null.
    const uint8_t* item(uint64_t k) const { return record_item(right, k + 1); }
    const wsobj* whole() const { return reinterpret_cast<const wsobj*>(right); }
};

[[noreturn]] void fail(uint32_t code, Workspace* ws) { raise_with_event(code, EVENT_RAISED_BY_CODE, ws); }

// Reports a condition without raising it: the caller returns 0 afterwards, and the status and
// message go back in the normal result.
void engine_status(Call& call, EngineStatus code) {
    call.status[KOVA_SQL_STATUS_KIND] = KOVA_SQL_BY_ENGINE;
    call.status[KOVA_SQL_STATUS_CODE] = code;
    for (const StatusMessage& m : STATUS_MESSAGES)
        if (m.code == code) std::snprintf(call.message, sizeof call.message, "%s", m.text);
}

// A text argument (a character scalar, vector or one-row matrix of at most
// `limit` characters), untranslated; its error is raised.
std::string raw_text(const uint8_t* item, size_t limit, Workspace* ws) {
    // Sized by the shorter of limit and text, plus the closing NUL, so the huge limit used for
    // statement texts does not become an allocation.
    std::string text(std::min<uint64_t>(limit, record_count(item)) + 1, '\0');
    if (uint32_t e = get_raw_text(item, text.data(), limit)) fail(e, ws);
    // Cuts the buffer down to the text before the first NUL.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Texts cross to the drivers as UTF-8, the narrow text of the platform's
// call-level interfaces, so that characters outside ASCII reach the database
// as typed; messages come back the same way.
std::string host_text(const uint8_t* item, size_t limit, Workspace* ws) {
    // The limit counts interpreter characters, not UTF-8 bytes, so the returned text can be longer
    // than `limit`.
    std::string raw = raw_text(item, limit, ws);
    return apl_to_utf8(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
}

SqlConnection* find_sql_connection(int64_t tie) {
    for (auto& c : connections())
        if (c->tie == tie) return c.get();
    return nullptr;
}

// 0, 88 when the library does not load, 80 when it lacks an entry point.
uint32_t load_sql_driver(const std::string& file, SqlConnection& c, int64_t tie) {
    c.library = load_library(file);
    if (!c.library) return ERR_LOGICAL_UNIT_NOT_FOUND;
    c.tie = tie;
    for (unsigned e = 0; e < KOVA_SQL_ENTRY_COUNT; ++e) {
        c.entries[e] = find_library_entry(c.library, SQL_ENTRY_NAMES[e]);
        // The version entry is the one a driver may lack; its absence is dealt with where the
        // version command runs. Any other gap releases the library again, so that a failed load
        // leaves no half-filled connection holding it.
        if (!c.entries[e] && e != SQL_VERSION) {
            free_library(c.library);
            c.library = nullptr;
            return ERR_DATA_DAMAGED;
        }
    }
    return 0;
}

void check_items(const Call& call, uint64_t least, uint64_t most, Workspace* ws) {
    // `items` leaves out the command itself, so `least` and `most` count only what follows it.
    if (call.items < least || call.items > most) length_error(ws);
}

Statement* find_prepared_statement(SqlConnection& c, Call& call, Workspace* ws) {
    // Names are compared untranslated and exactly, so case matters here although it does not in
    // the command. An unknown name gives a status and null, on which the callers return 0.
    std::string name = raw_text(call.item(0), KOVA_SQL_STATEMENT_NAME_LIMIT, ws);
    for (Statement& s : c.statements)
        if (s.name == name) return &s;
    engine_status(call, NAME_NOT_FOUND);
    return nullptr;
}

// The common leading arguments of a call on a connection.
#define SQL_LEAD(c, call) (c).block, &exported_procs, (call).value.record(), (call).value_room, (call).message, (call).status

uint32_t run_connection_command(SqlConnection* c, const std::string& command, Call& call, Workspace* ws) {
    // All bits set: no upper bound for `check_items`. Halved, it serves as the limit of statement
    // texts.
    const uint64_t ANY = ~uint64_t(0);
    // Tested before the arguments, so a wrong number of items on an unknown tie gives status 1001,
    // not a LENGTH ERROR.
    if (!c) {
        engine_status(call, NO_CONNECTION);
        return 0;
    }
    if (!c->library) {
        engine_status(call, NO_LIBRARY);
        return 0;
    }
    if (command == "do") {
        check_items(call, 1, 1, ws);
        std::string text = host_text(call.item(0), ANY >> 1, ws);
        return c->entry<KOVA_SQLText_fn>(SQL_DO)(SQL_LEAD(*c, call), text.c_str());
    }
    if (command == "prepare") {
        check_items(call, 2, 2, ws);
        std::string name = raw_text(call.item(0), KOVA_SQL_STATEMENT_NAME_LIMIT, ws);
        std::string text = host_text(call.item(1), ANY >> 1, ws);
        // A name in use is refused before the driver is called, so the older statement is left as
        // it was.
        for (Statement& s : c->statements)
            if (s.name == name) {
                engine_status(call, NAME_IN_USE);
                return 0;
            }
        // Built outside the list and added only when the driver both returns 0 and reports
        // success, so the name stays free after a failed prepare.
        auto s = std::make_unique<Statement>();
        s->name = name;
        uint32_t answer = c->entry<KOVA_SQLPrepare_fn>(SQL_PREPARE)(SQL_LEAD(*c, call), s->block, text.c_str());
        if (answer == 0 && call.status[KOVA_SQL_STATUS_KIND] == KOVA_SQL_SUCCESS)
            c->statements.push_front(std::move(*s));
        return answer;
    }
    if (command == "execute" || command == "fetch" || command == "close") {
        // Execute has no upper bound because the values after the statement name go to the driver
        // in the whole argument.
        if (command == "execute") check_items(call, 1, ANY, ws);
        else if (command == "fetch") check_items(call, 1, 2, ws);
        else check_items(call, 1, 1, ws);
        int64_t rows = 0;
        // The row count is read before the name is looked up, so a bad count raises its error even
        // for an unknown statement. Without a count the driver gets 0.
        if (command == "fetch" && call.items == 2)
            if (uint32_t e = get_one_integer(call.item(1), rows)) fail(e, ws);
        Statement* s = find_prepared_statement(*c, call, ws);
        if (!s) return 0;
        if (command == "execute")
            return c->entry<KOVA_SQLExecute_fn>(SQL_EXECUTE)(SQL_LEAD(*c, call), s->block, call.whole());
        if (command == "fetch") return c->entry<KOVA_SQLFetch_fn>(SQL_FETCH)(SQL_LEAD(*c, call), s->block, rows);
        uint32_t answer = c->entry<KOVA_SQLStatement_fn>(SQL_CLOSE)(SQL_LEAD(*c, call), s->block);
        // Comes after the driver's call, which still uses the block. The statement goes whatever
        // the driver answered, and its name can be prepared again.
        c->statements.remove_if([s](const Statement& x) { return &x == s; });
        return answer;
    }
    if (command == "describe") {
        check_items(call, 0, 1, ws);
        // A null slot tells the driver that no statement was named.
        void* slot = nullptr;
        if (call.items == 1) {
            Statement* s = find_prepared_statement(*c, call, ws);
            if (!s) return 0;
            slot = s->block;
        }
        return c->entry<KOVA_SQLStatement_fn>(SQL_DESCRIBE)(SQL_LEAD(*c, call), slot);
    }
    if (command == "handle") {
        void* slot = nullptr;
        // Only the first item is looked at, and further ones are ignored, since this command does
        // not check their number.
        if (call.items >= 1) {
            Statement* s = find_prepared_statement(*c, call, ws);
            if (!s) return 0;
            slot = s->block;
        }
        return c->entry<KOVA_SQLHandle_fn>(SQL_HANDLE)(SQL_LEAD(*c, call), slot);
    }
    if (command == "commit" || command == "rollback") {
        check_items(call, 0, 0, ws);
        return c->entry<KOVA_SQLPlain_fn>(command == "commit" ? SQL_COMMIT : SQL_ROLLBACK)(SQL_LEAD(*c, call));
    }
    if (command == "isolation") {
        check_items(call, 0, 1, ws);
        // Kept in a variable so that the pointer lasts through the call. A missing level is passed
        // as null, which the driver can tell from an empty text.
        std::string level = call.items == 1 ? host_text(call.item(0), ISOLATION_LIMIT, ws) : std::string();
        return c->entry<KOVA_SQLText_fn>(SQL_ISOLATION)(SQL_LEAD(*c, call), call.items == 1 ? level.c_str() : nullptr);
    }
    if (command == "autocommit") {
        check_items(call, 0, 1, ws);
        int64_t mode = AUTOCOMMIT_ASK;
        if (call.items == 1) {
            const uint8_t* v = call.item(0);
            // The type must be Boolean, so a 1 held as an integer is a DOMAIN ERROR too.
            if (record_type(v) != WSOBJ_BOOLEAN || get_one_integer(v, mode) != 0) domain_error(ws);
        }
        return c->entry<KOVA_SQLAutocommit_fn>(SQL_AUTOCOMMIT)(SQL_LEAD(*c, call), mode);
    }
    if (command == "tables" || command == "columns")
        return c->entry<KOVA_SQLArgument_fn>(command == "tables" ? SQL_TABLES : SQL_COLUMNS)(SQL_LEAD(*c, call),
                                                                                           call.whole());
    // Any other command word goes to the driver with the whole argument, so a driver can offer
    // commands the engine does not know. The argument is null when the command was given alone.
    return c->entry<KOVA_SQLArgument_fn>(SQL_UNKNOWN)(SQL_LEAD(*c, call), call.whole());
}

uint32_t run_sql_command(int64_t tie, const std::string& command, Call& call, Workspace* ws) {
    SqlConnection* c = find_sql_connection(tie);
    if (command == "connect") {
        check_items(call, 1, 4, ws);
        const size_t limits[] = {DRIVER_NAME_LIMIT, CONNECTION_TEXT_LIMIT, USER_LIMIT, USER_LIMIT};
        std::string texts[4];
        // All texts are converted before the tie is tested, so a faulty argument raises its error
        // even when the tie is already connected.
        for (uint64_t k = 0; k < call.items; ++k) texts[k] = host_text(call.item(k), limits[k], ws);
        if (c) {
            engine_status(call, ALREADY_CONNECTED);
            return 0;
        }
        auto fresh = std::make_unique<SqlConnection>();
        if (uint32_t e = load_sql_driver(texts[0], *fresh, tie)) fail(e, ws);
        // Arguments left off the end become null, not empty texts. The pointers are into `texts`,
        // which outlives the call.
        auto optional = [&](uint64_t k) { return call.items > k ? texts[k].c_str() : nullptr; };
        uint32_t answer = fresh->entry<KOVA_SQLConnect_fn>(SQL_CONNECT)(SQL_LEAD(*fresh, call), optional(1),
                                                                          optional(2), optional(3));
        // Only a connection the driver reports as successful enters the list; after a refusal the
        // tie number is still free.
        if (call.status[KOVA_SQL_STATUS_KIND] == KOVA_SQL_SUCCESS) connections().push_front(std::move(fresh));
        return answer;
    }
    if (command == "disconnect") {
        check_items(call, 0, 0, ws);
        // Disconnecting an unconnected tie is no error: the result has zero status and an empty
        // value.
        if (!c) return 0;
        // Statements are closed while their connection still exists. What these calls return is
        // not looked at; the answer is that of the disconnect.
        for (Statement& s : c->statements) c->entry<KOVA_SQLStatement_fn>(SQL_CLOSE)(SQL_LEAD(*c, call), s.block);
        uint32_t answer = c->entry<KOVA_SQLPlain_fn>(SQL_DISCONNECT)(SQL_LEAD(*c, call));
        // Must be last, since this destroys the object `c` points to, along with the blocks just
        // used.
        connections().remove_if([c](const std::unique_ptr<SqlConnection>& x) { return x.get() == c; });
        return answer;
    }
    if (command == "datasources" || command == "version") {
        check_items(call, 1, 1, ws);
        std::string file = host_text(call.item(0), DRIVER_NAME_LIMIT, ws);
        // These two commands ask the driver itself, so they need no connection and the entry made
        // here never joins the list.
        SqlConnection temporary;
        if (uint32_t e = load_sql_driver(file, temporary, tie)) fail(e, ws);
        SqlEntry e = command == "version" ? SQL_VERSION : SQL_DATA_SOURCES;
        if (!temporary.entries[e]) {
            // A driver without a version function answers with an empty integer vector and zero
            // status.
            write_record_header(call.value.bytes(), WSOBJ_INTEGER, {}, 8);
            return 0;
        }
        return temporary.entry<KOVA_SQLDriver_fn>(e)(&exported_procs, call.value.record(), call.value_room,
                                                     call.message, call.status);
    }
    if (command == "connections") {
        check_items(call, 0, ~uint64_t(0), ws);
        // Newest first: after connecting tie 3 and then tie 7 the value is 7 3.
        std::vector<int64_t> ties = sql_connection_ties();
        uint8_t* data = write_record_header(call.value.bytes(), WSOBJ_INTEGER, {ties.size()}, 8 * ties.size());
        if (!ties.empty()) std::memcpy(data, ties.data(), 8 * ties.size());
        return 0;
    }
    return run_connection_command(c, command, call, ws);
}

// The right argument: a character vector (the command alone) or a nested
// vector of the command and its arguments.
void check_right_argument(const uint8_t* right, Workspace* ws) {
    uint8_t type = record_type(right);
    if (type != WSOBJ_CHAR && type != WSOBJ_NESTED) domain_error(ws);
    if (record_rank(right) != 1) rank_error(ws);
    // A nested argument must have something after the command; a command alone has to come as a
    // plain character vector.
    if (type == WSOBJ_NESTED && record_count(right) < 2) length_error(ws);
}

int quad_sql(int64_t tie, Workspace* ws) {
    RecordBuffer right = copy_array_out(cursor_array(ws, RIGHT_CURSOR_POS), ws);
    check_right_argument(right.bytes(), ws);
    bool nested = record_type(right.bytes()) == WSOBJ_NESTED;
    const uint8_t* command_item = nested ? record_item(right.bytes(), 0) : right.bytes();
    std::string command = host_text(command_item, COMMAND_LIMIT, ws);
    // Only the letters A to Z are lowered, so `Connect` and `CONNECT` are the same command and the
    // bytes of other UTF-8 characters stay untouched.
    std::transform(command.begin(), command.end(), command.begin(),
                   [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch; });

    uint64_t free = free_workspace(ws);
    if (free < SQL_FREE_MINIMUM) ws_full_error(ws);
    uint64_t area = free - SQL_AREA_RESERVE;
    if (area < SQL_AREA_MINIMUM) ws_full_error(ws);
    Call call;
    call.right = nested ? right.bytes() : nullptr;
    call.items = nested ? record_count(right.bytes()) - 1 : 0;
    // What is left for the value beside the frame, the status and an empty message. A message with
    // text needs no more allowance here, as it displaces the value below.
    call.value_room = int64_t(area - VALUE_OFFSET);
    call.value = RecordBuffer(uint64_t(call.value_room));
    // Starts the value as a valid empty text, so a command that writes no value still passes the
    // record check.
    write_record_header(call.value.bytes(), WSOBJ_CHAR, {0}, 0);

    uint32_t answer;
    {
        // The printing callbacks need the workspace only while the command runs, so the scope
        // closes before the result is built.
        PluginCallScope scope(ws);
        answer = run_sql_command(tie, command, call, ws);
    }
    // Ends the message even when a driver filled the whole buffer; the conversions below read up
    // to a NUL.
    call.message[KOVA_SQL_MESSAGE_BYTES - 1] = 0;
    // A nonzero answer becomes an APL error with the message as its detail, and neither status nor
    // value is returned. Conditions told through the status words come with answer 0.
    if (answer != 0) {
        std::vector<uint8_t> text = utf8_to_apl(call.message);
        raise_error_with_detail(answer, apl_to_utf8(text.data(), text.size()).c_str(), ws);
    }
    // Nothing may read the value before this check. It refuses object references and rounds the
    // length up to 8, which the copying below relies on.
    if (check_wsobj_record(call.value.bytes(), uint64_t(call.value_room), false) != 0) domain_error(ws);

    std::vector<uint8_t> message = utf8_to_apl(call.message);
    RecordBuffer empty(EMPTY_TEXT_BYTES);
    write_record_header(empty.bytes(), WSOBJ_CHAR, {0}, 0);
    // A message and a value are never returned together: with any message text the value is
    // replaced by an empty one.
    const uint8_t* value = message.empty() ? call.value.bytes() : empty.bytes();
    uint64_t message_bytes = simple_record_length(WSOBJ_CHAR, 1, message.size());
    uint64_t total = RESULT_FRAME_BYTES + STATUS_BYTES + message_bytes + record_length(value);
    // The value was limited to `value_room`, so with an empty message the total fits; a long
    // message is what can exceed the area.
    if (total > area) ws_full_error(ws);
    RecordBuffer result(total);
    uint8_t* r = result.bytes();
    uint8_t* words = write_record_header(r, WSOBJ_NESTED, {3}, 24);
    // Offsets count from the start of the result. With an empty message they are 48, 104 and 128.
    uint64_t offsets[3] = {RESULT_FRAME_BYTES, RESULT_FRAME_BYTES + STATUS_BYTES,
                           RESULT_FRAME_BYTES + STATUS_BYTES + message_bytes};
    std::memcpy(words, offsets, sizeof offsets);
    std::memcpy(write_record_header(r + offsets[0], WSOBJ_INTEGER, {KOVA_SQL_STATUS_WORDS}, 32), call.status, 32);
    uint8_t* text = write_record_header(r + offsets[1], WSOBJ_CHAR, {message.size()}, message.size());
    if (!message.empty()) std::memcpy(text, message.data(), message.size());
    std::memcpy(r + offsets[2], value, record_length(value));
    // The header was written with the length of the frame alone; the record's length must also
    // cover the three items behind it.
    std::memcpy(r + WSOBJ_LENGTH, &total, 8);
    adopt_wsobj_result(r, ws);
    return STATE_FUNCTION_RESULT;
}

}  // namespace

// Without a left argument the tie is 0, so this form and a left argument of 0 reach the same
// connection.
int quad_sql_monadic(Workspace* ws) { return quad_sql(0, ws); }

int quad_sql_dyadic(Workspace* ws) {
    RecordBuffer left = copy_array_out(cursor_array(ws, LEFT_CURSOR_POS), ws);
    if (record_type(left.bytes()) == WSOBJ_CHAR) domain_error(ws);
    // The count is tested and not the rank, so a scalar, a one-element vector and a 1 by 1 matrix
    // are all accepted.
    if (record_count(left.bytes()) != 1) length_error(ws);
    int64_t tie;
    if (get_one_integer(left.bytes(), tie) != 0) domain_error(ws);
    return quad_sql(tie, ws);
}

std::vector<int64_t> sql_connection_ties() {
    std::vector<int64_t> ties;
    for (auto& c : connections()) ties.push_back(c->tie);
    return ties;
}
