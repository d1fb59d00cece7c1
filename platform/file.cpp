/*
 * Builds the file operations that need no system call of their own from the primitives declared in
 * the header. Random names serve both drafts and temporary folders: creation is exclusive and is
 * repeated while a name is taken. `replace_file` writes such a draft beside its target and renames
 * it over the target, with a `Temporary` to remove the draft if a step fails. `is_draft_of`
 * recognizes drafts by the same prefix, suffix and length, so these must change together.
 */
#include "platform/file.h"

#include "platform/crypto.h"
#include "platform/text.h"

namespace platform {
namespace {

// Each byte becomes two hex digits, so a name has 12 of them.
constexpr std::size_t unique_bytes = 6;

/// Calls `create` with random names until it finds one that is free.
template <class Create>
auto with_unique_name(const Path& folder, std::string_view prefix, std::string_view suffix, Create create) {
    while (true) {
        auto created =
            create(folder / (std::string(prefix) + to_hex(random_bytes(unique_bytes)) + std::string(suffix)));
        // Only a taken name is worth another try; a denied or missing folder would fail again for
        // ever.
        if (created || created.error().kind != ErrorKind::exists) return created;
    }
}

// For "state.json" a draft is named like ".state.json-0123456789ab.tmp".
std::string draft_prefix(const Path& target) {
    return "." + target.name() + "-";
}

constexpr std::string_view draft_suffix = ".tmp";

}  // namespace

Result<void> File::close() {
    auto closed = handle_.close();
    // The handle does not know its file, so the verb and the path are added here.
    if (!closed) return std::unexpected(Error{closed.error().kind, closed.error().message, "close", path_.text()});
    return {};
}

bool exists(const Path& path) {
    return status(path).has_value();
}

bool is_file(const Path& path) {
    const auto found = status(path);
    return found && found->is_regular();
}

bool is_folder(const Path& path) {
    const auto found = status(path);
    return found && found->is_folder();
}

Path full_path(const Path& path) {
    if (const auto final = canonical(path)) return final->plain();
    return absolute(path).value_or(path).plain();
}

bool same_file(const Path& a, const Path& b) {
    const auto first = status(a);
    const auto second = status(b);
    // Two paths that cannot be read are not the same file, even if they are spelled alike.
    return first && second && first->id == second->id;
}

Result<std::string> read_file(const Path& path, std::size_t limit) {
    TRY_ASSIGN(File file, File::open(path));
    return read_all(file, limit);
}

Result<void> write_file(const Path& path, std::string_view bytes) {
    TRY_ASSIGN(File file, File::open(path, File::Mode::overwrite));
    TRY(file.write(bytes));
    return file.close();
}

Result<void> replace_file(const Path& target, std::string_view bytes) {
    // The draft lies in the target's own folder, so the rename stays on one volume and can be a
    // single step.
    TRY_ASSIGN(File file, create_unique_file(target.parent(), draft_prefix(target), draft_suffix));
    // From here on, each early return removes the draft.
    Temporary draft(file.path());
    TRY(file.write(bytes));
    // Has to come before the rename, or a crash could leave the target's name on bytes that never
    // reached the disk.
    TRY(file.flush());
    TRY(file.close());
    TRY(rename_replacing(draft.path(), target));
    // The draft's name is gone after the rename, so the destructor must not remove anything under
    // it.
    draft.keep();
    // The new bytes are in force by now, so to report a failure would leave the caller believing in the old ones.
    (void)flush_folder(target.parent().empty() ? "." : target.parent());
    return {};
}

Result<void> create_folders(const Path& path, Access access) {
    // The empty path ends the recursion for relative paths: "a/b" leads to "a" and then to "".
    if (path.empty() || is_folder(path)) return {};
    // A path that is its own parent is a root, where going on would never end.
    if (const Path parent = path.parent(); parent != path) TRY(create_folders(parent, access));
    auto created = create_folder(path, access);
    if (!created && is_folder(path)) return {};  // Somebody else was quicker.
    return created;
}

Result<void> remove_tree(const Path& path) {
    // Looks at the link itself, so a link to a folder is removed as a link and the folder's
    // contents survive.
    const auto found = link_status(path);
    if (!found && found.error().kind == ErrorKind::not_found) return {};
    // If the status failed for another reason, the removal is still tried and its error is the one
    // reported.
    if (!found || !found->is_folder()) return remove_file(path);

    TRY_ASSIGN(const auto entries, list_folder(path));
    Result<void> outcome;
    for (const FolderEntry& entry : entries) {
        // Goes on after a failure to remove as much as possible, but keeps the first error.
        if (auto removed = remove_tree(path / entry.name); outcome) outcome = std::move(removed);
    }
    // With an entry left over the folder cannot be empty, so the first error is returned in place
    // of a second one.
    return outcome ? remove_folder(path) : outcome;
}

bool is_draft_of(std::string_view name, const Path& target) {
    return is_unique_name(name, draft_prefix(target), draft_suffix);
}

Result<File> create_unique_file(const Path& folder, std::string_view prefix, std::string_view suffix) {
    return with_unique_name(folder, prefix, suffix,
                            [](const Path& path) { return File::open(path, File::Mode::create_new, Access::owner); });
}

bool is_unique_name(std::string_view name, std::string_view prefix, std::string_view suffix) {
    // The exact length keeps prefix and suffix from overlapping. With ".a-" and ".tmp" it is 3 +
    // 12 + 4 = 19.
    if (name.size() != prefix.size() + 2 * unique_bytes + suffix.size()) return false;
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
    return name.substr(prefix.size(), 2 * unique_bytes).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

Temporary::~Temporary() {
    // An empty path means that ownership was given up, by `keep` or by a move.
    if (!path_.empty()) (void)remove_tree(path_);
}

Result<Temporary> Temporary::folder(const Path& parent, std::string_view prefix) {
    return with_unique_name(parent, prefix, {}, [](const Path& path) -> Result<Temporary> {
        // An `exists` error returned from here makes `with_unique_name` try another name. The
        // `Temporary` is made only after the folder, so it never removes one that somebody else
        // created.
        TRY(create_folder(path, Access::owner));
        return Temporary(path);
    });
}

}  // namespace platform
