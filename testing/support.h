#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/path.h"
#include "testing/must.h"

// What every test shares. The test program's `main` gives each run a configuration folder of its own and no proxy.

namespace platform {
inline void PrintTo(const Path& path, std::ostream* out) {
    *out << path.text();
}
}  // namespace platform

namespace harness {

/// Waits until `condition` holds, and answers false if that takes unreasonably long: `ASSERT_TRUE(eventually(...))`.
[[nodiscard]] bool eventually(const std::function<bool()>& condition,
                              platform::Duration patience = std::chrono::seconds(90));

/// The kind of a result's error; nothing if it succeeded.
template <class T>
[[nodiscard]] std::optional<platform::ErrorKind> kind_of(const platform::Result<T>& result) {
    return result.has_value() ? std::nullopt : std::optional(result.error().kind);
}

/// An empty folder for one test. Its name holds Chinese and a space, as the users' folders do.
class Scratch {
public:
    Scratch();

    [[nodiscard]] const platform::Path& path() const { return folder_.path(); }
    [[nodiscard]] platform::Path operator/(std::string_view name) const { return path() / name; }

private:
    platform::Temporary folder_;
};

/// Every regular file under `folder`, sorted.
[[nodiscard]] std::vector<platform::Path> files_under(const platform::Path& folder);

/// Sets or removes an environment variable for as long as it lives.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::optional<std::string>& value);
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable();

private:
    std::string name_;
    std::optional<std::string> before_;
};

/// A helper program that is built beside the test programs.
[[nodiscard]] platform::Path helper_program(std::string_view name);

class Internet;

/// Sends this process's requests, and its children's, to `internet`, and trusts its certificates, just as a user
/// would: through `https_proxy`, `http_proxy` and `SSL_CERT_FILE`. Make it before starting the code under test.
class Online {
public:
    explicit Online(const Internet& internet);

private:
    ScopedVariable https_proxy_;
    ScopedVariable http_proxy_;
    ScopedVariable certificates_;
};

}  // namespace harness
