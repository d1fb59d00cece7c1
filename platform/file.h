#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/handle.h"
#include "platform/io.h"
#include "platform/path.h"
#include "platform/time.h"

namespace platform {

enum class FileType { regular, folder, link, other };

/// What tells one file from another, whatever their names.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileId&) const = default;
};

struct FileStatus {
    FileType type = FileType::other;
    std::int64_t size = 0;
    Time modified;
    FileId id;

    [[nodiscard]] bool is_regular() const { return type == FileType::regular; }
    [[nodiscard]] bool is_folder() const { return type == FileType::folder; }
    /// Equal statuses are the same file, unchanged.
    bool operator==(const FileStatus&) const = default;
};

/// Who may read a new file or folder. On Windows both inherit their folder's rights.
enum class Access { everyone, owner };

/// An open, unbuffered file. Others may read, rename and delete it meanwhile.
class File final : public Reader {
public:
    enum class Mode {
        read,
        update,      ///< Reads and writes a file that exists.
        append,      ///< Creates the file if need be; every write goes to its end.
        create_new,  ///< Reads and writes a new file; `exists` if the name is taken, even by a dangling link.
        overwrite,   ///< Creates the file or empties it.
    };

    [[nodiscard]] static Result<File> open(const Path& path, Mode mode = Mode::read, Access access = Access::everyone);

    [[nodiscard]] Result<std::size_t> read(std::span<char> buffer) override;
    /// Writes all of `bytes`. After a failure `written()` tells how many reached the file.
    [[nodiscard]] Result<void> write(std::string_view bytes);
    [[nodiscard]] Result<void> seek(std::int64_t offset);
    /// Returns once the bytes are on the disk.
    [[nodiscard]] Result<void> flush();
    [[nodiscard]] Result<FileStatus> status() const;
    /// Takes the file's lock without waiting; false if another holds it. Closing, or the end of the process, frees it.
    [[nodiscard]] Result<bool> try_lock();
    /// The destructor closes too, but cannot report a write that failed late.
    [[nodiscard]] Result<void> close();

    [[nodiscard]] const Path& path() const { return path_; }
    /// The bytes written through this object.
    [[nodiscard]] std::int64_t written() const { return written_; }

private:
    File(Handle handle, Path path) : handle_(std::move(handle)), path_(std::move(path)) {}

    Handle handle_;
    Path path_;
    std::int64_t written_ = 0;
};

/// The status of what `path` leads to.
[[nodiscard]] Result<FileStatus> status(const Path& path);
/// The status of `path` itself, which may be a link.
[[nodiscard]] Result<FileStatus> link_status(const Path& path);

/// These follow links, and answer false when the status cannot be read.
[[nodiscard]] bool exists(const Path& path);
[[nodiscard]] bool is_file(const Path& path);
[[nodiscard]] bool is_folder(const Path& path);
[[nodiscard]] bool same_file(const Path& a, const Path& b);

/// `path` against the working folder, in normal form. It need not exist.
[[nodiscard]] Result<Path> absolute(const Path& path);
/// The final path of something that exists, links resolved; on Windows in the `\\?\` form.
[[nodiscard]] Result<Path> canonical(const Path& path);
/// `path` as a person can find it from anywhere: its final path where it exists, else `absolute`; never in the `\\?\`
/// form. A ".." after a link is resolved by the system, as the file was reached, and not by text.
[[nodiscard]] Path full_path(const Path& path);

[[nodiscard]] Result<std::string> read_file(const Path& path, std::size_t limit = no_size_limit);
/// Creates or empties `path` and writes `bytes`. State that must survive a crash goes through `replace_file`.
[[nodiscard]] Result<void> write_file(const Path& path, std::string_view bytes);
/// Replaces `target` in one step, flushed to disk and readable by the owner only: a reader sees the old bytes or the
/// new, never a mixture.
[[nodiscard]] Result<void> replace_file(const Path& target, std::string_view bytes);
/// Whether `name`, in the folder of `target`, is a draft of `replace_file` that a crash left there.
[[nodiscard]] bool is_draft_of(std::string_view name, const Path& target);

/// On Windows a file cannot be renamed while certain programs have it open. A virus scanner lets go within a moment, so
/// a rename waits up to two seconds; a viewer does not, so a log that is rotated at every write should not wait.
enum class IfHeld { wait, fail };

/// Renames in one step, replacing a file at `to`.
[[nodiscard]] Result<void> rename_replacing(const Path& from, const Path& to, IfHeld if_held = IfHeld::wait);
/// Renames in one step; `exists` if anything is at `to`.
[[nodiscard]] Result<void> rename_exclusive(const Path& from, const Path& to);
/// Gives `existing` the second name `link`; `exists` if that is taken. Some drives have no hard links.
[[nodiscard]] Result<void> hard_link(const Path& existing, const Path& link);
/// Removes a file or a link, never a folder.
[[nodiscard]] Result<void> remove_file(const Path& path);
/// Lets the owner run the file, where the system has such a right.
[[nodiscard]] Result<void> make_executable(const Path& path);
/// Lets only the owner read and write the file, as if it had been created with `Access::owner`.
[[nodiscard]] Result<void> restrict_to_owner(const Path& path);
/// Hides a file or folder, where that takes more than a leading dot.
[[nodiscard]] Result<void> hide(const Path& path);

struct FolderEntry {
    std::string name;
    FileType type;  ///< Of the entry itself; links are not followed.
};

/// The entries of a folder, sorted by name.
[[nodiscard]] Result<std::vector<FolderEntry>> list_folder(const Path& path);
/// Creates one folder; `exists` if the name is taken.
[[nodiscard]] Result<void> create_folder(const Path& path, Access access = Access::everyone);
/// Creates a folder and its missing parents. Succeeds if it is there already.
[[nodiscard]] Result<void> create_folders(const Path& path, Access access = Access::everyone);
/// Makes the folder's list of names durable, where the system needs to be asked.
[[nodiscard]] Result<void> flush_folder(const Path& path);
/// Removes an empty folder.
[[nodiscard]] Result<void> remove_folder(const Path& path);
/// Removes `path` with everything in it, following no link. Succeeds if nothing is there.
[[nodiscard]] Result<void> remove_tree(const Path& path);

/// Creates an empty file in `folder` for the owner only, named `prefix`, random digits, `suffix`.
[[nodiscard]] Result<File> create_unique_file(const Path& folder, std::string_view prefix,
                                              std::string_view suffix = {});

/// Whether `name` is one that `create_unique_file` or `Temporary::folder` could have given with this prefix and suffix.
[[nodiscard]] bool is_unique_name(std::string_view name, std::string_view prefix, std::string_view suffix = {});

/// Owns a file or folder and removes it, with all it holds, when it goes out of scope.
class Temporary {
public:
    explicit Temporary(Path path) : path_(std::move(path)) {}
    Temporary(Temporary&& other) noexcept : path_(other.keep()) {}
    Temporary& operator=(Temporary&&) = delete;
    ~Temporary();

    /// Creates a folder in `parent` for the owner only, named `prefix` and random digits.
    [[nodiscard]] static Result<Temporary> folder(const Path& parent, std::string_view prefix);

    [[nodiscard]] const Path& path() const { return path_; }
    /// Leaves it in place after all.
    Path keep() { return std::exchange(path_, {}); }

private:
    Path path_;
};

}  // namespace platform
