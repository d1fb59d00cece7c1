/*
 * Keeps each error as an immutable tree of shared nodes and words it for the user or the log.
 * Wrapping an error builds a new node above it, whose shape decides how the texts are put together
 * later. Tests by kind, file or mark search the tree depth-first and ignore the shapes on their
 * way. Reason picks a single explanation from the tree, whereas Details strings its texts together
 * and redacts the result.
 */
#include "fault/error.h"

#include <re2/re2.h>

#include <vector>

#include "platform/text.h"

namespace reelwatch::fault {

struct Error::Node {
    // A failure holds a sentence for the user, and a plain node may already quote its causes.
    // Action and join carry a copy of their causes' text and add no words of their own. A
    // concealing node hides the words below it.
    enum class Shape { plain, failure, action, join, concealing };

    Shape shape = Shape::plain;
    std::string text;
    std::vector<Error> causes{};
    // Set only on a node made from a system failure; the tests by kind and by path look here.
    std::optional<platform::Error> system{};
    std::any mark{};
};

namespace {

using platform::ErrorKind;
using Node = Error::Node;
using Shape = Node::Shape;

/// In the order in which they are looked for.
constexpr std::pair<ErrorKind, std::string_view> kindReasons[] = {
    {ErrorKind::cancelled, "the operation was canceled"},
    {ErrorKind::timed_out, "the operation timed out"},
    {ErrorKind::cut_off, "the connection closed before more data arrived"},
    {ErrorKind::network, "the network connection failed"},
    {ErrorKind::request, "the network request failed"},
};

/// Walks the chain depth-first to the first match.
template <class Matches>
const Node* find(const Error& error, const Matches& matches) {
    // A node is tested before its causes, so the outermost match wins. The result points into a
    // shared node and lasts only as long as some error still holds that node.
    if (matches(error.node())) return &error.node();
    for (const Error& cause : error.node().causes) {
        if (const Node* found = find(cause, matches)) return found;
    }
    return nullptr;
}

const Node* findShape(const Error& error, Shape shape) {
    return find(error, [&](const Node& node) { return node.shape == shape; });
}

template <class Describe>
std::string lines(const std::vector<Error>& errors, Describe describe) {
    std::string text;
    for (const Error& error : errors) text += (&error == errors.data() ? "" : "\n") + describe(error);
    return text;
}

std::string diagnosticText(const Error& error) {
    const Node& node = error.node();
    // The descent ends at a concealing node, so the words of its causes stay out of the log,
    // although `Is` still finds their kinds.
    if (node.causes.empty() || node.shape == Shape::concealing) return node.text;
    const std::string causes = lines(node.causes, diagnosticText);
    switch (node.shape) {
        case Shape::failure: return node.text + ": " + causes;
        // Annotating "disk full" with "save: " gives "save: disk full", which already contains its
        // cause, so nothing is repeated. Causes with more to tell than the text quotes are
        // appended.
        case Shape::plain: return node.text.contains(causes) ? node.text : node.text + ": " + causes;
        default: return causes;
    }
}

}  // namespace

Error::Error(Node node) : node_(std::make_shared<const Node>(std::move(node))) {}
Error::Error(std::string text) : Error(Node{.text = std::move(text)}) {}
Error::Error(platform::Error error) : Error(Node{.text = error.text(), .system = error}) {}

std::string Error::text() const {
    return node_->shape == Shape::failure ? Redact(node_->text) : node_->text;
}

bool Error::Is(const Error& kind) const {
    // Compares addresses, not words: copies of an error share their node and match, while two
    // errors made from the same text do not.
    return find(*this, [&](const Node& node) { return &node == kind.node_.get(); }) != nullptr;
}

bool Error::Is(ErrorKind kind) const {
    return find(*this, [&](const Node& node) { return node.system && node.system->kind == kind; }) != nullptr;
}

const platform::Error* Error::PathError() const {
    const Node* found = find(*this, [](const Node& node) { return node.system && !node.system->path.empty(); });
    return found ? &*found->system : nullptr;
}

const std::any* Error::findMark(const std::type_info& type) const {
    // An empty mark has the type void, so unmarked nodes are passed over.
    const Node* found = find(*this, [&](const Node& node) { return node.mark.type() == type; });
    return found ? &found->mark : nullptr;
}

Error Wrap(std::string message, MaybeError cause) {
    Node node{Shape::failure, std::move(message)};
    if (cause) node.causes.push_back(*std::move(cause));
    return Error(std::move(node));
}

Error Annotate(std::string_view before, Error cause, std::string_view after) {
    return Error(Node{Shape::plain, std::string(before) + cause.text() + std::string(after), {cause}});
}

MaybeError Join(std::initializer_list<MaybeError> errors) {
    Node node{Shape::join};
    for (const MaybeError& error : errors) {
        if (error) node.causes.push_back(*error);
    }
    // Absent errors alone make no error, so the result can be returned as it is by a caller with
    // nothing to report.
    if (node.causes.empty()) return std::nullopt;
    node.text = lines(node.causes, [](const Error& error) { return error.text(); });
    return Error(std::move(node));
}

Error Marked(Error error, std::any mark) {
    // As a join of one, it adds no words to the chain.
    return Error(Node{.shape = Shape::join, .text = error.text(), .causes = {error}, .mark = std::move(mark)});
}

Error Conceal(std::string text, Error cause) {
    return Error(Node{Shape::concealing, std::move(text), {std::move(cause)}});
}

Error Action(Error error) {
    return Error(Node{Shape::action, error.text(), {error}});
}

bool RequiresAction(const MaybeError& error) {
    return error && findShape(*error, Shape::action);
}

std::string Reason(const MaybeError& error) {
    if (!error) return {};
    const Node* action = findShape(*error, Shape::action);
    // An action outranks the sentences around it. For Wrap("Recording failed", Action(Wrap("Disk
    // is full"))) the search restarts below the action and gives "Disk is full". Action always
    // stores exactly one cause, so front() is valid.
    const Error& chain = action ? action->causes.front() : *error;

    if (const Node* failure = findShape(chain, Shape::failure)) return Redact(failure->text);
    // Reached only if no failure has a sentence. The table's order decides, so a chain with both a
    // cancellation and a network error reads as canceled.
    for (const auto& [kind, reason] : kindReasons) {
        if (chain.Is(kind)) return std::string(reason);
    }
    if (const platform::Error* file = chain.PathError()) return "the file operation failed: " + file->message;
    // Joined errors are separated by line breaks, and the user gets one line: "a\nb" becomes "a;
    // b".
    return platform::replace_all(Redact(chain.text()), "\n", "; ");
}

std::string Details(const MaybeError& error) {
    return error ? Redact(diagnosticText(*error)) : "";
}

std::string Redact(std::string text) {
    // Read as Latin-1, so that a byte that is not UTF-8 cannot end a match in the middle of a secret.
    static const RE2 url(R"((?i)(?:https?|socks5h?)://[^\s<>"']+)", RE2::Latin1);
    static const RE2 cookie(
        R"((?i)\b(sessionid(?:_ss)?|sid_tt|sid_guard|uid_tt(?:_ss)?|tt_chain_token|msToken|passport_csrf_token)\s*=\s*[^;\s]+)",
        RE2::Latin1);
    RE2::GlobalReplace(&text, url, "[URL omitted]");
    // The name is kept and the value ends at a semicolon or white space, so "sid_tt=abc; x"
    // becomes "sid_tt=[omitted]; x".
    RE2::GlobalReplace(&text, cookie, R"(\1=[omitted])");
    return text;
}

}  // namespace reelwatch::fault
