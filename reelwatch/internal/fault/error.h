#pragma once

#include <any>
#include <expected>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace reelwatch::fault {

/// A failure with the chain of its causes. It never changes and is cheap to copy. Test it by kind, never by text.
class Error {
public:
    struct Node;

    /// An error without a cause. Each one made is a kind of its own, for `Is`.
    explicit Error(std::string text);
    Error(platform::Error error);
    explicit Error(Node node);

    /// Its own sentence. `Reason` and `Details` word the whole chain.
    [[nodiscard]] std::string text() const;

    /// Whether the chain holds this very error, or a failure of the system of this kind.
    [[nodiscard]] bool Is(const Error& kind) const;
    [[nodiscard]] bool Is(platform::ErrorKind kind) const;
    /// The first failure in the chain of an operation on a named file.
    [[nodiscard]] const platform::Error* PathError() const;

    /// The first mark of this type in the chain; see `Marked`.
    template <class Mark>
    [[nodiscard]] const Mark* As() const {
        return std::any_cast<Mark>(findMark(typeid(Mark)));
    }

    [[nodiscard]] const Node& node() const { return *node_; }

private:
    [[nodiscard]] const std::any* findMark(const std::type_info& type) const;

    std::shared_ptr<const Node> node_;
};

using MaybeError = std::optional<Error>;

template <class T>
using Result = std::expected<T, Error>;

/// The error of a result, if it has one.
template <class T, class E>
[[nodiscard]] MaybeError ErrorOf(const std::expected<T, E>& result) {
    return result.has_value() ? MaybeError() : MaybeError(result.error());
}

/// A failed result whose error has no cause.
[[nodiscard]] inline std::unexpected<Error> Fail(std::string text) {
    return std::unexpected(Error(std::move(text)));
}

/// A failure with a sentence for the user. The cause goes only to the log.
[[nodiscard]] Error Wrap(std::string message, MaybeError cause = {});
/// An error whose text is the cause's between `before` and `after`.
[[nodiscard]] Error Annotate(std::string_view before, Error cause, std::string_view after = {});
/// Several errors reported as one. Absent ones are left out.
[[nodiscard]] MaybeError Join(std::initializer_list<MaybeError> errors);
/// `error` with a value that `As` finds again.
[[nodiscard]] Error Marked(Error error, std::any mark);
/// An error that keeps the kind of `cause` but lets none of its words into the log.
[[nodiscard]] Error Conceal(std::string text, Error cause);

/// Marks a failure that will not pass until the user does something, such as free disk space.
[[nodiscard]] Error Action(Error error);
[[nodiscard]] bool RequiresAction(const MaybeError& error);

/// One line for the user; empty for no error.
[[nodiscard]] std::string Reason(const MaybeError& error);
/// The whole chain, redacted, for the log; empty for no error.
[[nodiscard]] std::string Details(const MaybeError& error);
/// `text` without its URLs and the values of session cookies.
[[nodiscard]] std::string Redact(std::string text);

}  // namespace reelwatch::fault
