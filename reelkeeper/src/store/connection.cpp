/*
 * Wraps an SQLite connection so that failures come back as results with SQLite's own message. Each
 * statement goes through run, which takes it from a cache of prepared statements, binds the
 * parameters, hands each row to a visitor and resets it for the next use. Transactions are built
 * from ordinary statements on the same path, and roll back unless the commit succeeds. Rows read
 * their columns strictly, without SQLite's type conversions.
 */
#include "store/connection.h"

#include <sqlite3.h>

#include <utility>

#include "platform/task.h"
#include "platform/text.h"

namespace reelkeeper {
namespace {

constexpr int busy_timeout_ms = 5000;

int bind_parameter(sqlite3_stmt* statement, int index, const Parameter& parameter) {
    if (const auto* number = std::get_if<std::int64_t>(&parameter.value))
        return sqlite3_bind_int64(statement, index, *number);
    if (const auto* text = std::get_if<std::string_view>(&parameter.value)) {
        const char* bytes = text->empty() ? "" : text->data();  // A null pointer would bind NULL.
        // SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must live until
        // run clears the bindings.
        return sqlite3_bind_text64(statement, index, bytes, text->size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    return sqlite3_bind_null(statement, index);
}

}  // namespace

bool Row::is_null() const {
    return sqlite3_column_type(statement_, column_) == SQLITE_NULL;
}

Result<void> Row::expect_type(int type) const {
    static constexpr auto names = word_table("Integer", "Real", "Text", "Blob", "Null");
    const int found = sqlite3_column_type(statement_, column_);
    if (found == type) return {};
    // SQLite numbers its types from 1, integer, to 5, null, in the order of the names.
    return fail("Invalid column type {} at index: {}, name: {}", names[static_cast<std::size_t>(found - 1)], column_,
                sqlite3_column_name(statement_, column_));
}

Result<void> Row::read_column(std::int64_t& target) {
    TRY(expect_type(SQLITE_INTEGER));
    target = sqlite3_column_int64(statement_, column_);
    return {};
}

Result<void> Row::read_column(std::uint32_t& target) {
    std::int64_t number = 0;
    TRY(read_column(number));
    // Both -1 and 4294967296 fail here instead of wrapping.
    if (!std::in_range<std::uint32_t>(number)) return fail("Integer {} out of range at index {}", number, column_);
    target = static_cast<std::uint32_t>(number);
    return {};
}

Result<void> Row::read_column(bool& target) {
    std::int64_t number = 0;
    TRY(read_column(number));
    target = number != 0;
    return {};
}

Result<void> Row::read_column(std::string& target) {
    TRY(expect_type(SQLITE_TEXT));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column_));
    // The length comes from SQLite, so text with a NUL inside is read whole. The copy is needed
    // because SQLite's buffer lasts only until the next step.
    target.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column_)));
    if (!platform::is_utf8(target)) return fail("Invalid UTF-8 text at index: {}", column_);
    return {};
}

void Connection::Release::operator()(sqlite3* connection) const {
    // This variant puts off the closing until the last statement is finalized, so the order of
    // destruction does not matter.
    sqlite3_close_v2(connection);
}

void Connection::Release::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Result<Connection> Connection::open(const std::string& name) {
    if (!platform::is_utf8(name)) return fail("Invalid path: {}", platform::lossy_utf8(name));
    // SQLite takes a C string and would open the path cut off at the NUL.
    if (name.contains('\0')) return fail("the path holds a NUL character");

    sqlite3* handle = nullptr;
    // Without SQLite's mutex, two threads must not use one connection at the same time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(name.c_str(), &handle, flags, nullptr);
    // Owns the handle before the check, since a failed open usually leaves one that holds the
    // message and must be closed.
    Connection connection(handle);
    if (code != SQLITE_OK) return connection.last_error();
    sqlite3_busy_timeout(handle, busy_timeout_ms);
    return connection;
}

Result<int> Connection::execute(std::string_view sql, Parameters parameters) {
    TRY(run(sql, parameters, [](Row&) { return Result<void>(); }));
    // The count belongs to the latest INSERT, UPDATE or DELETE; after other statements it is an
    // old one.
    return sqlite3_changes(handle());
}

Result<void> Connection::transaction(const std::function<Result<void>()>& work) {
    // A nested call fails here, before the guard exists, and so leaves the outer transaction open.
    TRY(execute("BEGIN DEFERRED"));
    const platform::OnExit roll_back([this] {
        // Autocommit is off only while a transaction is open. After a commit nothing is rolled
        // back, but after a failed one, such as on a busy database, it is.
        if (sqlite3_get_autocommit(handle()) == 0) (void)execute("ROLLBACK");
    });
    TRY(work());
    TRY(execute("COMMIT"));
    return {};
}

Result<void> Connection::execute_all(std::initializer_list<std::string_view> statements, Parameters parameters) {
    return transaction([&]() -> Result<void> {
        // Every statement gets all the parameters, and binding more than a statement has is an
        // error.
        for (const std::string_view sql : statements) TRY(execute(sql, parameters));
        return {};
    });
}

std::int64_t Connection::last_insert_id() const {
    return sqlite3_last_insert_rowid(handle());
}

Result<sqlite3_stmt*> Connection::prepare(std::string_view sql) {
    // The cache owns the statement, and the same text gives the same one. A visitor must therefore
    // not run the SQL that is feeding it rows.
    if (const auto known = statements_.find(sql); known != statements_.end()) return known->second.get();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle(), sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
        return last_error();
    statements_[std::string(sql)].reset(statement);
    return statement;
}

Result<void> Connection::run(std::string_view sql, Parameters parameters,
                             const std::function<Result<void>(Row&)>& visit) {
    TRY_ASSIGN(sqlite3_stmt* const statement, prepare(sql));
    // Runs on every way out, also when a visitor fails midway, so that the cached statement holds
    // no read open and no pointers to the caller's text.
    const platform::OnExit reset([statement] {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    });

    int index = 0;
    // SQLite counts parameters from 1, hence the increment before use.
    for (const Parameter& parameter : parameters)
        if (bind_parameter(statement, ++index, parameter) != SQLITE_OK) return last_error();

    int code = 0;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        Row row(statement);
        TRY(visit(row));
    }
    if (code != SQLITE_DONE) return last_error();
    return {};
}

std::unexpected<std::string> Connection::last_error() const {
    // Formats the message into a string at once, because SQLite may overwrite its buffer on the
    // next call.
    return fail("{}", sqlite3_errmsg(handle()));
}

}  // namespace reelkeeper
