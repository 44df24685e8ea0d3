// The SQL driver library loaded as the engine loads it and called through
// its entry points with wsobj records: one scenario against SQLite and
// against a throw-away PostgreSQL cluster, the driver's refusals as a
// table, and the calls that need no connection.
//
// The databases and the private ODBC configuration come from the
// sql_databases fixture, in the folder KOVA_SQL_TEST_DIR.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/plugin_abi.h"
#include "tests/wsobj_records.h"

namespace {

using namespace wsobj_test;
using L = Wsobj64;
using R = Records<L>;
using Bytes = R::Bytes;

// The entry points, looked up by name as the engine does.
struct Driver {
    KOVA_SQLConnect_fn connect;
    // Entries that take the same arguments share one function type: these three need nothing
    // beyond the arguments that Connection::call passes to each entry.
    KOVA_SQLPlain_fn disconnect, commit, rollback;
    KOVA_SQLHandle_fn handle;
    KOVA_SQLText_fn run, isolation;
    KOVA_SQLPrepare_fn prepare;
    KOVA_SQLExecute_fn execute;
    KOVA_SQLStatement_fn describe, close;
    KOVA_SQLFetch_fn fetch;
    KOVA_SQLAutocommit_fn autocommit;
    KOVA_SQLArgument_fn tables, columns, unknown;
    KOVA_SQLDriver_fn data_sources, version;
};

// The type F comes from the field passed in, so each address is cast to the type its caller will
// use. The result goes out through a reference because ASSERT_NE needs a function returning void.
// A missing name ends just this look-up: the entry stays null, the name is reported, and driver()
// goes on to the next.
template <class F>
void look_up(void* library, const char* name, F& entry) {
    entry = reinterpret_cast<F>(dlsym(library, name));
    ASSERT_NE(entry, nullptr) << name;
}

// Loads the library on the first call and keeps it open, so the entry addresses stay good for the
// rest of the process. If the load fails, the result is a Driver with every entry null.
const Driver& driver() {
    static Driver d = [] {
        Driver d{};
        // RTLD_NOW resolves the library's function references here, so one that is missing shows
        // up as a load failure with dlerror's text and not in the middle of a later test.
        void* library = dlopen(KOVA_SQL_DRIVER, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(library, nullptr) << dlerror();
        if (!library) return d;
        look_up(library, "KOVA_SQLConnect", d.connect);
        look_up(library, "KOVA_SQLDisconnect", d.disconnect);
        look_up(library, "KOVA_SQLCommit", d.commit);
        look_up(library, "KOVA_SQLRollback", d.rollback);
        look_up(library, "KOVA_SQLHandle", d.handle);
        look_up(library, "KOVA_SQLDo", d.run);
        look_up(library, "KOVA_SQLIsolation", d.isolation);
        look_up(library, "KOVA_SQLPrepare", d.prepare);
        look_up(library, "KOVA_SQLExecute", d.execute);
        look_up(library, "KOVA_SQLDescribe", d.describe);
        look_up(library, "KOVA_SQLClose", d.close);
        look_up(library, "KOVA_SQLFetch", d.fetch);
        look_up(library, "KOVA_SQLAutocommit", d.autocommit);
        look_up(library, "KOVA_SQLTables", d.tables);
        look_up(library, "KOVA_SQLColumns", d.columns);
        look_up(library, "KOVA_SQLUnknown", d.unknown);
        look_up(library, "KOVA_SQLDataSources", d.data_sources);
        look_up(library, "KOVA_SQLVersion", d.version);
        return d;
    }();
    return d;
}

// One driver call's result: its answer, status, message and value.
struct Outcome {
    // Separate from status: a refusal such as a wrong parameter count leaves rc at 0 and is told
    // through status, while a malformed argument or a full result area comes back here as a
    // KOVA_ERR code.
    int rc = 0;
    // status[0] is 0 for success, 2 where the driver itself refuses and 3 where the database
    // reports the failure. status[1] holds the code, such as 2004, and status[3] is 1 while a
    // statement may have more rows.
    int64_t status[4] = {};
    std::string message;
    std::string value;  // rendered; empty when nothing was written
};

// The engine's side of one connection: the connection block, the named
// statements' blocks, and a result area for each call.
class Connection {
public:
    // One area of 1 MiB serves every call made through this object, so a result has to be rendered
    // before the next call overwrites it.
    Connection() : area_(1 << 20) {}
    ~Connection() {
        if (connected()) disconnect();
    }

    // The second pointer of the connection block is filled in while a connection is open. The
    // driver keeps it, so this reads the driver's own view and not a flag that could drift from
    // it.
    bool connected() const { return block()[1] != nullptr; }
    void* const* block() const { return reinterpret_cast<void* const*>(block_); }
    // Asking for a name that was not prepared adds it to the map with a null block, which the
    // driver is then given.
    void* slot(const std::string& name) { return statements_[name]; }

    // Passes the arguments common to the entries in their fixed order and appends the entry's own.
    // The value is rendered into a string at once, so an Outcome stays valid after later calls
    // reuse the area.
    template <class F, class... A>
    Outcome call(F entry, A... extra) {
        Outcome o;
        char errmsg[KOVA_SQL_MESSAGE_BYTES] = "";
        // Marks the start of the area so that a call which writes no result can be told from one
        // that does. Without it the previous call's result would still be there and be rendered as
        // this one's. The test below relies on a result record not starting with the byte 0xEE.
        std::memset(area_.data(), 0xEE, 64);
        o.rc = entry(block_, &PROCS, reinterpret_cast<wsobj*>(area_.data()), int64_t(area_.size()), errmsg,
                     o.status, extra...);
        o.message = errmsg;
        if (area_[0] != 0xEE) o.value = render<L>(area_.data());
        return o;
    }

    Outcome connect(const char* text, const char* user = nullptr, const char* password = nullptr) {
        return call(driver().connect, text, user, password);
    }
    Outcome disconnect() { return call(driver().disconnect); }
    Outcome run(const std::string& sql) { return call(driver().run, sql.c_str()); }
    // The driver gets a zeroed block for the new statement. A name should be prepared once, since
    // a second block would replace the pointer to the first in the map.
    Outcome prepare(const std::string& name, const std::string& sql) {
        statements_[name] = calloc_block();
        return call(driver().prepare, statements_[name], sql.c_str());
    }
    // Builds the whole nested argument, command word and statement name first, so the first SQL
    // parameter is its third item. Executing "ins" with four parameters passes six items.
    Outcome execute(const std::string& name, std::vector<Bytes> parameters) {
        std::vector<Bytes> items = {R::text("execute"), R::text(name)};
        items.insert(items.end(), parameters.begin(), parameters.end());
        Bytes argument = R::nested(items);
        return call(driver().execute, statements_[name], reinterpret_cast<const wsobj*>(argument.data()));
    }
    // A limit of 0 asks for all the rows that are left.
    Outcome fetch(const std::string& name, int64_t limit = 0) {
        return call(driver().fetch, statements_[name], limit);
    }
    Outcome close(const std::string& name) {
        Outcome o = call(driver().close, statements_[name]);
        std::free(statements_[name]);
        statements_.erase(name);
        return o;
    }
    // The first word is the command's own name, as in "tables", and the search words follow it.
    Outcome listing(KOVA_SQLArgument_fn entry, std::vector<std::string> words) {
        std::vector<Bytes> items;
        for (const auto& w : words) items.push_back(R::text(w));
        Bytes argument = R::nested(items);
        return call(entry, reinterpret_cast<const wsobj*>(argument.data()));
    }
    // The driver closes each statement before its block is freed, because it works from what the
    // block holds. The map is cleared after the loop, so a second call finds nothing to free
    // twice.
    void close_all() {
        for (auto& [name, block] : statements_) {
            call(driver().close, block);
            std::free(block);
        }
        statements_.clear();
    }

private:
    static void* calloc_block() { return std::calloc(1, KOVA_SQL_STATEMENT_BLOCK_BYTES); }

    // Aligned for pointers, because block() reads these bytes as an array of them. The zeros make
    // a new object count as not connected.
    alignas(8) uint8_t block_[KOVA_SQL_CONNECTION_BLOCK_BYTES] = {};
    std::map<std::string, void*> statements_;
    std::vector<uint8_t> area_;
};

std::string test_dir() { return KOVA_SQL_TEST_DIR; }

// Points the driver manager at the fixture's configuration (or at its empty
// one) before the first ODBC call.
class OdbcConfiguration : public ::testing::Environment {
public:
    // googletest runs this before the first test, and the library is loaded only when a test first
    // calls driver(). Just the presence of KOVA_SQL_EMPTY_CONFIGURATION matters: an empty value
    // selects the empty folder too.
    void SetUp() override {
        std::string dir = test_dir();
        if (std::getenv("KOVA_SQL_EMPTY_CONFIGURATION")) dir += "/empty";
        setenv("ODBCSYSINI", dir.c_str(), 1);
        setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    }
};
::testing::Environment* const odbc_configuration = ::testing::AddGlobalTestEnvironment(new OdbcConfiguration);

// What differs between the two databases.
struct Database {
    // Also the suffix of the test's name, and what SetUp compares to find the PostgreSQL runs.
    const char* dsn;
    const char* real_type;     // the SQL type of a float column
    const char* id_nullable;   // how the source describes a NOT NULL column
    const char* read_committed; // the level read back after setting CS
};

// SQLite's driver calls every column nullable and runs every transaction
// serializable.
const Database SQLITE = {"kova_sqlite", "DOUBLE", "b1", "'RR'"};
// PostgreSQL reports the NOT NULL of id, hence b0, and reads back the level that was set.
const Database POSTGRES = {"kova_pg", "DOUBLE PRECISION", "b0", "'CS'"};

// Gives each test its own connection and a newly made goods table, once for each database. Tests
// can therefore insert the same ids without meeting one another's rows.
class SqlDatabase : public ::testing::TestWithParam<const Database*> {
protected:
    void SetUp() override {
        // The first line of pg_skip is the reason for skipping. If the file is missing or empty,
        // getline fails and the tests run. After a skip TearDown still runs, but finds no
        // connection and drops nothing.
        if (std::string(GetParam()->dsn) == "kova_pg") {
            std::ifstream skip(test_dir() + "/pg_skip");
            std::string reason;
            if (std::getline(skip, reason)) GTEST_SKIP() << "PostgreSQL tests skipped: " << reason;
        }
        Outcome o = db.connect(GetParam()->dsn);
        ASSERT_EQ(o.status[0], 0) << o.message;
        ASSERT_TRUE(db.connected());
        // Clears a table left by a run that was cut short, which would make the CREATE TABLE below
        // fail.
        db.run("DROP TABLE IF EXISTS goods");
        std::string create = std::string("CREATE TABLE goods (id INTEGER NOT NULL, name VARCHAR(20), price ") +
                             GetParam()->real_type + ", qty SMALLINT)";
        ASSERT_EQ(db.run(create).status[0], 0);
    }
    // Statements are closed first, since an open cursor can hold a lock that stops its table from
    // being dropped. The connection itself ends later, in the destructor of db.
    void TearDown() override {
        db.close_all();
        if (db.connected()) {
            db.run("DROP TABLE IF EXISTS goods");
            db.run("DROP TABLE IF EXISTS notes");
        }
    }

    // Leaves four rows: three complete ones and a fourth with null name and qty. The values come
    // as scalars, one-element vectors and a 1-by-1 matrix, so the inserts also show that one
    // element of any of these shapes is taken as a single value.
    void insert_rows() {
        ASSERT_EQ(db.prepare("ins", "INSERT INTO goods VALUES (?, ?, ?, ?)").status[0], 0);
        struct Row {
            int64_t id;
            const char* name;
            double price;
            int64_t qty;
        };
        const Row rows[] = {{1, "pen", 1.5, 10}, {2, "ink", 2.25, 3}, {3, "pad", 4, 7}};
        for (const auto& r : rows) {
            Outcome o = db.execute("ins", {R::integers({r.id}, {}), R::text(r.name), R::floats({r.price}, {}),
                                           R::integers({r.qty}, {1})});
            ASSERT_EQ(o.status[0], 0) << o.message;
        }
        // An empty numeric vector stands for SQL NULL. An empty text does not: it is stored as a
        // text of length 0.
        Outcome null_row = db.execute(
            "ins", {R::integers({4}, {1, 1}), R::integers({}, {0}), R::floats({0.5}, {1}), R::integers({}, {0})});
        ASSERT_EQ(null_row.status[0], 0) << null_row.message;
    }

    Connection db;
};

TEST_P(SqlDatabase, ConnectionStringComesBackCompletedWithItsPasswordMasked) {
    Connection other;
    std::string text = std::string("DSN=") + GetParam()->dsn + ";PWD=secret;";
    Outcome o = other.connect(text.c_str());
    ASSERT_EQ(o.status[0], 0) << o.message;
    EXPECT_NE(o.value.find(std::string("DSN=") + GetParam()->dsn), std::string::npos) << o.value;
    EXPECT_EQ(o.value.find("secret"), std::string::npos) << o.value;
    // Without a statement the handle entry answers for the connection, with two numbers that must
    // both be nonzero.
    Outcome h = other.call(driver().handle, static_cast<void*>(nullptr));
    unsigned long long henv = 0, hdbc = 0;
    EXPECT_EQ(std::sscanf(h.value.c_str(), "%llu %llu", &henv, &hdbc), 2) << h.value;
    EXPECT_NE(henv, 0u);
    EXPECT_NE(hdbc, 0u);
    EXPECT_EQ(other.disconnect().status[0], 0);
    EXPECT_FALSE(other.connected());
}

TEST_P(SqlDatabase, ParametersGoInAndResultsComeBackAsTheirKindOfMatrix) {
    insert_rows();
    struct Case {
        const char* sql;
        std::string expected;
    };
    // Columns that are all numbers give a simple matrix, listed row by row. A text column makes
    // the result nested, with a null cell shown as {[0]}: ids 3 and 4 give pad with 7, then two
    // nulls. No matching rows still leave the column count, as in [0 1]. The first query leaves
    // out the null qty to stay simple.
    const Case cases[] = {
        {"SELECT id, qty FROM goods WHERE qty IS NOT NULL ORDER BY id", "[3 2]1 10 2 3 3 7"},
        {"SELECT id, price FROM goods ORDER BY id", "[4 2]1 1.5 2 2.25 3 4 4 0.5"},
        {"SELECT name, qty FROM goods WHERE id >= 3 ORDER BY id", "[2 2]{'pad'}{7}{[0]}{[0]}"},
        {"SELECT id FROM goods WHERE id > 99", "[0 1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        Outcome o = db.run(c.sql);
        EXPECT_EQ(o.status[0], 0) << o.message;
        EXPECT_EQ(o.value, c.expected);
    }
    // Text goes to the database as a bound value, never as part of the SQL.
    ASSERT_EQ(db.prepare("by_name", "SELECT id FROM goods WHERE name = ?").status[0], 0);
    // Pasted into the statement, this would read name = 'x' OR '1'='1' and match all four rows. As
    // a value it equals no name, so the fetch below has no rows.
    Outcome quoted = db.execute("by_name", {R::text("x' OR '1'='1")});
    EXPECT_EQ(quoted.status[0], 0) << quoted.message;
    EXPECT_EQ(db.fetch("by_name").value, "[0 1]");
    // The same prepared statement runs again with a new value, and its fetch must see only the new
    // result.
    db.execute("by_name", {R::text("ink")});
    EXPECT_EQ(db.fetch("by_name").value, "[1 1]2");
    ASSERT_EQ(db.prepare("by_id", "SELECT name FROM goods WHERE id = ?").status[0], 0);
    // A Boolean 1 has to be bound as a number for it to match the integer id 1.
    db.execute("by_id", {R::booleans({1}, {})});
    EXPECT_EQ(db.fetch("by_id").value, "[1 1]{'pen'}");
}

TEST_P(SqlDatabase, LongTextsGoInAndComeBackWhole) {
    ASSERT_EQ(db.run("CREATE TABLE notes (body TEXT)").status[0], 0);
    ASSERT_EQ(db.prepare("note", "INSERT INTO notes VALUES (?)").status[0], 0);
    std::string body;
    // The numbered pieces differ from one another, so a part lost, repeated or swapped when a long
    // text is moved in chunks changes the result.
    for (int i = 0; body.size() < 5000; ++i) body += "line " + std::to_string(i) + ";";
    // Besides the long text, this tries an empty one and the lengths on either side of the step
    // from 255 to 256.
    for (const std::string& text : {body, std::string(), std::string(255, 'x'), std::string(256, 'y')}) {
        Outcome o = db.execute("note", {R::text(text)});
        ASSERT_EQ(o.status[0], 0) << o.message;
    }
    EXPECT_EQ(db.run("SELECT body FROM notes").value,
              "[4 1]{'" + body + "'}{[0]''}{'" + std::string(255, 'x') + "'}{'" + std::string(256, 'y') + "'}");
}

TEST_P(SqlDatabase, UpdatesThatTouchNoRowSucceed) {
    insert_rows();
    // ODBC can answer an update that matched nothing with SQL_NO_DATA, which must not be reported
    // as a failure. No result is written either, so the value stays empty.
    Outcome direct = db.run("UPDATE goods SET qty = 1 WHERE id = 999");
    EXPECT_EQ(direct.status[0], 0) << direct.message;
    EXPECT_EQ(direct.value, "");
    ASSERT_EQ(db.prepare("del", "DELETE FROM goods WHERE id = ?").status[0], 0);
    Outcome prepared = db.execute("del", {R::integers({999}, {})});
    EXPECT_EQ(prepared.status[0], 0) << prepared.message;
    EXPECT_EQ(prepared.status[3], 0);
}

TEST_P(SqlDatabase, FetchStopsAtItsLimitAndSaysMore) {
    insert_rows();
    ASSERT_EQ(db.prepare("sel", "SELECT id FROM goods ORDER BY id").status[0], 0);
    Outcome executed = db.execute("sel", {});
    EXPECT_EQ(executed.status[3], 1) << "a statement with result columns has more";
    EXPECT_EQ(executed.value.front(), '\'') << "the cursor name";
    // Three of the four rows are taken, so the cursor must stay open and keep its place for the
    // next fetch, which gets row 4, meets the end and reports 0.
    Outcome first = db.fetch("sel", 3);
    EXPECT_EQ(first.value, "[3 1]1 2 3");
    EXPECT_EQ(first.status[3], 1);
    Outcome rest = db.fetch("sel");
    EXPECT_EQ(rest.value, "[1 1]4");
    EXPECT_EQ(rest.status[3], 0);
    db.execute("sel", {});
    // The limit equals the number of rows. The fetch stops on reaching it, before the end has been
    // met, so it still says more although nothing is left.
    Outcome exact = db.fetch("sel", 4);
    EXPECT_EQ(exact.value, "[4 1]1 2 3 4");
    EXPECT_EQ(exact.status[3], 1);
}

TEST_P(SqlDatabase, DescribeNamesColumnsAndTheDataSource) {
    ASSERT_EQ(db.prepare("sel", "SELECT id, name FROM goods").status[0], 0);
    Outcome o = db.call(driver().describe, db.slot("sel"));
    EXPECT_EQ(o.status[0], 0) << o.message;
    // The matrix has a column for each result column and four rows: two of names, then the SQL
    // type with its length where it has one, then whether nulls are allowed. The statement is
    // described without having been executed.
    EXPECT_EQ(o.value, std::string("[4 2]{'id'}{'name'}{'id'}{'name'}{'INTEGER'}{'VARCHAR 20'}{") +
                           GetParam()->id_nullable + "}{b1}");
    // With no statement, describe answers about the data source instead, with a vector of nine
    // items.
    Outcome source = db.call(driver().describe, static_cast<void*>(nullptr));
    EXPECT_EQ(source.status[0], 0) << source.message;
    EXPECT_EQ(source.value.rfind("[9]", 0), 0u) << source.value;
    EXPECT_NE(source.value.find("SQL Grammar"), std::string::npos) << source.value;
}

TEST_P(SqlDatabase, TablesAndColumnsListTheSchema) {
    Outcome tables = db.listing(driver().tables, {"tables", "", "", "goods"});
    EXPECT_EQ(tables.status[0], 0) << tables.message;
    EXPECT_NE(tables.value.find("{'goods'}"), std::string::npos) << tables.value;
    Outcome columns = db.listing(driver().columns, {"columns", "", "", "goods", "qty"});
    EXPECT_EQ(columns.status[0], 0) << columns.message;
    // Exactly one row must match, since goods has one column called qty. The number of columns in
    // the listing is left open.
    EXPECT_EQ(columns.value.rfind("[1 ", 0), 0u) << columns.value;
    EXPECT_NE(columns.value.find("{'qty'}"), std::string::npos) << columns.value;
}

TEST_P(SqlDatabase, TransactionsCommitAndRollBack) {
    // The argument 0 turns autocommit off and 1 turns it on, while -1 and 2 only ask for the
    // present setting.
    EXPECT_EQ(db.call(driver().autocommit, int64_t(-1)).value, "b1");
    EXPECT_EQ(db.call(driver().autocommit, int64_t(0)).status[0], 0);
    EXPECT_EQ(db.call(driver().autocommit, int64_t(2)).value, "b0");
    db.run("INSERT INTO goods (id) VALUES (7)");
    EXPECT_EQ(db.call(driver().rollback).status[0], 0);
    // The rolled-back row 7 must be gone. Row 8 is then committed before autocommit is turned on
    // again, so the last query finds it alone.
    EXPECT_EQ(db.run("SELECT COUNT(*) FROM goods").value, "[1 1]0");
    db.run("INSERT INTO goods (id) VALUES (8)");
    EXPECT_EQ(db.call(driver().commit).status[0], 0);
    EXPECT_EQ(db.call(driver().autocommit, int64_t(1)).status[0], 0);
    EXPECT_EQ(db.run("SELECT id FROM goods").value, "[1 1]8");
}

TEST_P(SqlDatabase, IsolationTakesTwoLettersInAnyCase) {
    Outcome set = db.call(driver().isolation, "Cs");
    EXPECT_EQ(set.status[0], 0) << set.message;
    // A null level asks for the current one. On SQLite the request for CS succeeds, yet the level
    // read back is 'RR'.
    Outcome asked = db.call(driver().isolation, static_cast<const char*>(nullptr));
    EXPECT_EQ(asked.status[0], 0) << asked.message;
    EXPECT_EQ(asked.value, GetParam()->read_committed);
}

TEST_P(SqlDatabase, RefusalsComeBackAsStatus) {
    ASSERT_EQ(db.prepare("two", "SELECT id FROM goods WHERE id = ? AND qty = ?").status[0], 0);
    Connection closed;
    // Its address is passed in place of a statement block, so the driver finds a null where a
    // statement's handle would be.
    void* empty_slot = nullptr;
    struct Case {
        const char* what;
        Outcome outcome;
        int64_t kind;
        int64_t code;  // -1: the database's own
        const char* message;
    };
    Bytes nested_value = R::nested({R::integers({1}, {}), R::integers({2}, {})});
    // The calls are made while this table is being filled, from top to bottom, and the loop below
    // only compares what they returned. The level "CS " is refused for its trailing blank: the
    // case of the letters is free, but not the length.
    const Case cases[] = {
        {"one of two parameters", db.execute("two", {R::integers({1}, {})}), 2, 2004,
         "Wrong number of parameters: expecting 2, got 1"},
        {"a 2-by-2 matrix", db.execute("two", {R::integers({1, 2, 3, 4}, {2, 2}), R::integers({1}, {})}), 2, 2007,
         "RANK ERROR converting APL parameter to SQL parameter 1"},
        {"a two-row text", db.execute("two", {R::integers({1}, {}), R::chars("abcd", {2, 2})}), 2, 2007,
         "RANK ERROR converting APL parameter to SQL parameter 2"},
        {"a nested value", db.execute("two", {R::integers({1}, {}), nested_value}), 2, 2006,
         "Could not convert APL parameter to SQL parameter 2"},
        {"an unknown level", db.call(driver().isolation, "CS "), 2, 2009,
         "Isolation level not recognized - specify one of UR, CS, RS, RR"},
        {"a failing statement", db.run("SELECT * FROM missing_table"), 3, -1, ""},
        {"no statement handle", db.call(driver().fetch, &empty_slot, int64_t(0)), 2, 2003,
         "Statement handle not found"},
        {"not connected: do", closed.run("SELECT 1"), 2, 2001, "Not connected to database"},
        {"not connected: commit", closed.call(driver().commit), 2, 2001, "Not connected to database"},
        {"not connected: isolation", closed.call(driver().isolation, "cs"), 2, 2001, "Not connected to database"},
        {"not connected: autocommit", closed.call(driver().autocommit, int64_t(-1)), 2, 2001,
         "Not connected to database"},
        {"not connected: describe", closed.call(driver().describe, static_cast<void*>(nullptr)), 2, 2001,
         "Not connected to database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.outcome.rc, 0);
        EXPECT_EQ(c.outcome.status[0], c.kind);
        if (c.code >= 0) {
            EXPECT_EQ(c.outcome.status[1], c.code);
        }
        // Compares only the start of the message. An empty expected text matches anything, which
        // is why a database error is also checked for having some message.
        EXPECT_EQ(c.outcome.message.rfind(c.message, 0), 0u) << c.outcome.message;
        if (c.kind == 3) {
            EXPECT_FALSE(c.outcome.message.empty());
        }
        if (std::string(c.what).rfind("not connected", 0) == 0) {
            EXPECT_EQ(c.outcome.value, "");
        }
    }
    // A simple text where a nested argument belongs is an error in the call itself, so it comes
    // back as the return code and not as status.
    Bytes not_nested = R::text("execute");
    EXPECT_EQ(db.call(driver().execute, db.slot("two"), reinterpret_cast<const wsobj*>(not_nested.data())).rc,
              KOVA_ERR_DOMAIN);
    EXPECT_EQ(db.listing(driver().unknown, {"frobnicate"}).rc, KOVA_ERR_NONCE);
    // A failed connect must leave the connection block as not connected, or the destructor would
    // try to disconnect it.
    Outcome bad_connect = closed.connect("no_such_source");
    EXPECT_NE(bad_connect.status[0], 0);
    EXPECT_FALSE(closed.connected());
}

// Calls the entry directly, because Connection::call always offers its own large area. The four
// names as nested items need more than the 300 bytes given here, and the driver has to stop at the
// size it was told.
TEST_P(SqlDatabase, ResultsThatDoNotFitAreWsFull) {
    insert_rows();
    std::vector<uint8_t> small(300);
    char errmsg[KOVA_SQL_MESSAGE_BYTES] = "";
    int64_t status[4] = {};
    int rc = driver().run(const_cast<void**>(db.block()), &PROCS, reinterpret_cast<wsobj*>(small.data()),
                          int64_t(small.size()), errmsg, status, "SELECT name FROM goods");
    EXPECT_EQ(rc, KOVA_ERR_WS_FULL);
}

// SQLite's driver reads rows as they are fetched when asked to, so a row
// that fails is met by the fetch, after good ones.
TEST(SqlDriverFetch, ARowThatFailsIsReportedNotTakenForTheEnd) {
    Connection db;
    std::string text = "Driver=SQLite3;Database=" + test_dir() + "/test.db;StepAPI=1;";
    ASSERT_EQ(db.connect(text.c_str()).status[0], 0);
    // The first row gives 1. The second asks for the absolute value of the lowest 64-bit integer,
    // which would be one more than the highest, 9223372036854775807, so SQLite raises an overflow.
    // Execute still succeeds, and a fetch that took the error for the end would return one row as
    // if it were the whole result.
    ASSERT_EQ(db.prepare("overflow", "SELECT abs(x) FROM (SELECT 1 AS x UNION ALL SELECT -9223372036854775808)")
                  .status[0],
              0);
    ASSERT_EQ(db.execute("overflow", {}).status[0], 0);
    Outcome o = db.fetch("overflow");
    EXPECT_EQ(o.status[0], 3);
    EXPECT_FALSE(o.message.empty());
}

// Names each run after its data source, giving suffixes such as kova_sqlite. googletest accepts
// only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Databases, SqlDatabase, ::testing::Values(&SQLITE, &POSTGRES),
                         [](const auto& info) { return std::string(info.param->dsn); });

// These entries take no connection block, so they are called directly and not through
// Connection::call.
TEST(SqlDriverWithoutConnection, VersionAndDataSources) {
    std::vector<uint8_t> area(4096);
    char errmsg[KOVA_SQL_MESSAGE_BYTES] = "";
    int64_t status[4] = {};
    ASSERT_EQ(driver().version(&PROCS, reinterpret_cast<wsobj*>(area.data()), 256, errmsg, status), 0);
    EXPECT_EQ(render<L>(area.data()), "104");
    ASSERT_EQ(driver().data_sources(&PROCS, reinterpret_cast<wsobj*>(area.data()), int64_t(area.size()), errmsg,
                                    status),
              0);
    std::string sources = render<L>(area.data());
    EXPECT_EQ(sources.rfind("[", 0), 0u);
    // The name and its driver must stand side by side, as one row of the matrix. Other sources may
    // be listed around them.
    EXPECT_NE(sources.find("{'kova_sqlite'}{'SQLite3'}"), std::string::npos) << sources;
    // The same listing with only 40 bytes to write in must be refused, not cut short.
    EXPECT_EQ(driver().data_sources(&PROCS, reinterpret_cast<wsobj*>(area.data()), 40, errmsg, status),
              KOVA_ERR_WS_FULL);
}

// The driver manager keeps the configuration it has read for the life of
// the process, so this test runs in a process of its own, started by ctest
// with an empty configuration.
TEST(SqlDriverEmptyConfiguration, NoDataSourcesGiveAnEmptyTwoColumnMatrix) {
    // The same variable makes OdbcConfiguration choose the empty folder, so without it the sources
    // of the fixture would be found here.
    if (!std::getenv("KOVA_SQL_EMPTY_CONFIGURATION"))
        GTEST_SKIP() << "runs as a test of its own, with an empty ODBC configuration";
    std::vector<uint8_t> area(4096);
    char errmsg[KOVA_SQL_MESSAGE_BYTES] = "";
    int64_t status[4] = {};
    EXPECT_EQ(driver().data_sources(&PROCS, reinterpret_cast<wsobj*>(area.data()), int64_t(area.size()), errmsg,
                                    status),
              0);
    EXPECT_EQ(status[0], 0) << errmsg;
    // Finding no source is a success, and the result keeps its two columns with no rows.
    EXPECT_EQ(render<L>(area.data()), "[0 2]");
}

}  // namespace
