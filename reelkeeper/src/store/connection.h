#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/result.h"
#include "store/words.h"

struct sqlite3;
struct sqlite3_stmt;

namespace reelkeeper {

/// A value for a statement. It borrows its text.
struct Parameter {
    Parameter(std::int64_t number) : value(number) {}
    Parameter(std::string_view text) : value(text) {}
    Parameter(const std::string& text) : value(std::string_view(text)) {}
    Parameter(const std::optional<std::string>& text) {
        if (text) value = std::string_view(*text);
    }
    template <Worded Enum>
    Parameter(Enum choice) : value(word(choice)) {}
    template <class Enum>
    Parameter(const StoredWord<Enum>& choice) : Parameter(choice.text) {}

    std::variant<std::monostate, std::int64_t, std::string_view> value;
};

/// Bound as ?1, ?2 and so on.
using Parameters = std::initializer_list<Parameter>;

/// The row that a statement stands on. A column must hold the storage class of its target, and NULL only if that is
/// optional.
class Row {
public:
    explicit Row(sqlite3_stmt* statement) : statement_(statement) {}

    /// Reads the next columns, one into each target.
    template <class... Targets>
    [[nodiscard]] Result<void> read(Targets&... targets) {
        Result<void> result;
        (void)((result = read_column(targets), ++column_, result.has_value()) && ...);
        return result;
    }

private:
    Result<void> read_column(std::int64_t& target);
    Result<void> read_column(std::uint32_t& target);
    Result<void> read_column(bool& target);
    Result<void> read_column(std::string& target);

    template <class Enum>
    Result<void> read_column(StoredWord<Enum>& target) {
        return read_column(target.text);
    }

    template <class T>
    Result<void> read_column(std::optional<T>& target) {
        return is_null() ? Result<void>() : read_column(target.emplace());
    }

    [[nodiscard]] bool is_null() const;
    [[nodiscard]] Result<void> expect_type(int type) const;

    sqlite3_stmt* statement_;
    int column_ = 0;
};

template <class T>
using RowReader = Result<T> (*)(Row&);

template <class T>
[[nodiscard]] Result<T> first_column(Row& row) {
    T value{};
    TRY(row.read(value));
    return value;
}

inline constexpr std::string_view no_rows = "Query returned no rows";

/// One SQLite connection, for one thread at a time. Each statement is prepared once. Errors are SQLite's own texts.
class Connection {
public:
    /// Creates the file if need be. A name that begins with "file:" is a URI.
    [[nodiscard]] static Result<Connection> open(const std::string& name);

    /// Returns the number of rows changed.
    [[nodiscard]] Result<int> execute(std::string_view sql, Parameters parameters = {});

    template <class T>
    [[nodiscard]] Result<std::vector<T>> query_all(std::string_view sql, Parameters parameters = {},
                                                   RowReader<T> read = first_column<T>) {
        std::vector<T> values;
        const auto keep = [&](Row& row) -> Result<void> {
            TRY_ASSIGN(T value, read(row));
            values.push_back(std::move(value));
            return {};
        };
        TRY(run(sql, parameters, keep));
        return values;
    }

    /// The first row; none is an error.
    template <class T>
    [[nodiscard]] Result<T> query_one(std::string_view sql, Parameters parameters = {},
                                      RowReader<T> read = first_column<T>) {
        TRY_ASSIGN(auto values, query_all<T>(sql, parameters, read));
        if (values.empty()) return fail("{}", no_rows);
        return T(std::move(values.front()));
    }

    /// Keeps all that `work` writes, or nothing.
    [[nodiscard]] Result<void> transaction(const std::function<Result<void>()>& work);
    /// Runs the statements in one transaction, each with the same parameters.
    [[nodiscard]] Result<void> execute_all(std::initializer_list<std::string_view> statements, Parameters parameters);

    [[nodiscard]] std::int64_t last_insert_id() const;
    [[nodiscard]] sqlite3* handle() const { return handle_.get(); }

private:
    struct Release {
        void operator()(sqlite3* connection) const;
        void operator()(sqlite3_stmt* statement) const;
    };

    explicit Connection(sqlite3* handle) : handle_(handle) {}

    Result<sqlite3_stmt*> prepare(std::string_view sql);
    Result<void> run(std::string_view sql, Parameters parameters, const std::function<Result<void>(Row&)>& visit);
    [[nodiscard]] std::unexpected<std::string> last_error() const;

    std::unique_ptr<sqlite3, Release> handle_;
    std::map<std::string, std::unique_ptr<sqlite3_stmt, Release>, std::less<>> statements_;
};

}  // namespace reelkeeper
