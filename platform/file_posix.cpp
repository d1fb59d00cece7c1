#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/calls_posix.h"
#include "platform/file.h"

namespace platform {
namespace {

using posix::descriptor;
using posix::last_error;
using posix::uninterrupted;

/// A path with a NUL in it would name another file, so it becomes one that names none.
const char* native(const Path& path) {
    return path.text().contains('\0') ? "" : path.text().c_str();
}

Result<void> checked(long result, const char* operation, const Path& path) {
    if (result < 0) return last_error(operation, path);
    return {};
}

int open_flags(File::Mode mode) {
    switch (mode) {
        case File::Mode::read: return O_RDONLY;
        case File::Mode::update: return O_RDWR;
        case File::Mode::append: return O_WRONLY | O_CREAT | O_APPEND;
        case File::Mode::create_new: return O_RDWR | O_CREAT | O_EXCL;
        case File::Mode::overwrite: return O_WRONLY | O_CREAT | O_TRUNC;
    }
    std::unreachable();
}

FileType type_of(mode_t mode) {
    if (S_ISREG(mode)) return FileType::regular;
    if (S_ISDIR(mode)) return FileType::folder;
    return S_ISLNK(mode) ? FileType::link : FileType::other;
}

FileStatus status_from(const struct stat& info) {
    using namespace std::chrono;
    const auto whole = std::clamp(sys_seconds(seconds(info.st_mtim.tv_sec)), ceil<seconds>(earliest_time),
                                  floor<seconds>(latest_time));
    return {.type = type_of(info.st_mode),
            .size = info.st_size,
            .modified = whole + nanoseconds(info.st_mtim.tv_nsec),
            .id = {info.st_dev, info.st_ino}};
}

using MallocText = std::unique_ptr<char, decltype([](char* text) { std::free(text); })>;

}  // namespace

Result<File> File::open(const Path& path, Mode mode, Access access) {
    const mode_t rights = access == Access::owner ? 0600 : 0644;
    const int opened = uninterrupted([&] { return ::open(native(path), open_flags(mode) | O_CLOEXEC, rights); });
    TRY(checked(opened, "open", path));
    return File(Handle(opened), path);
}

Result<std::size_t> File::read(std::span<char> buffer) {
    const ssize_t count = uninterrupted([&] { return ::read(descriptor(handle_), buffer.data(), buffer.size()); });
    TRY(checked(count, "read", path_));
    return count;
}

Result<void> File::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = uninterrupted([&] { return ::write(descriptor(handle_), bytes.data(), bytes.size()); });
        TRY(checked(count, "write", path_));
        written_ += count;
        bytes.remove_prefix(count);
    }
    return {};
}

Result<void> File::seek(std::int64_t offset) {
    return checked(::lseek(descriptor(handle_), offset, SEEK_SET), "seek", path_);
}

Result<void> File::flush() {
    return checked(uninterrupted([&] { return ::fdatasync(descriptor(handle_)); }), "sync", path_);
}

Result<FileStatus> File::status() const {
    struct stat info;
    TRY(checked(::fstat(descriptor(handle_), &info), "stat", path_));
    return status_from(info);
}

Result<bool> File::try_lock() {
    if (::flock(descriptor(handle_), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    return last_error("lock", path_);
}

Result<FileStatus> status(const Path& path) {
    struct stat info;
    TRY(checked(::stat(native(path), &info), "stat", path));
    return status_from(info);
}

Result<FileStatus> link_status(const Path& path) {
    struct stat info;
    TRY(checked(::lstat(native(path), &info), "stat", path));
    return status_from(info);
}

Result<Path> absolute(const Path& path) {
    if (path.is_absolute()) return path.normal();
    const MallocText working(::getcwd(nullptr, 0));
    if (!working) return last_error("resolve", path);
    return (Path(working.get()) / path.text()).normal();
}

Result<Path> canonical(const Path& path) {
    const MallocText resolved(::realpath(native(path), nullptr));
    if (!resolved) return last_error("resolve", path);
    return Path(resolved.get());
}

Result<void> rename_replacing(const Path& from, const Path& to, IfHeld) {
    return checked(::rename(native(from), native(to)), "rename", from);
}

Result<void> rename_exclusive(const Path& from, const Path& to) {
    if (::renameat2(AT_FDCWD, native(from), AT_FDCWD, native(to), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return last_error("rename", from);

    // Network and FUSE drives may lack the flag. Claiming the name first replaces nothing but our own empty file.
    TRY(File::open(to, File::Mode::create_new));
    auto renamed = rename_replacing(from, to);
    if (!renamed) (void)remove_file(to);
    return renamed;
}

Result<void> hard_link(const Path& existing, const Path& link) {
    return checked(::link(native(existing), native(link)), "link", link);
}

Result<void> remove_file(const Path& path) {
    return checked(::unlink(native(path)), "remove", path);
}

Result<void> make_executable(const Path& path) {
    return checked(::chmod(native(path), 0700), "chmod", path);
}

Result<void> restrict_to_owner(const Path& path) {
    return checked(::chmod(native(path), 0600), "chmod", path);
}

Result<void> hide(const Path&) {
    return {};
}

Result<std::vector<FolderEntry>> list_folder(const Path& path) {
    const std::unique_ptr<DIR, decltype([](DIR* open) { ::closedir(open); })> folder(::opendir(native(path)));
    if (!folder) return last_error("list", path);

    std::vector<FolderEntry> entries;
    for (errno = 0; const dirent* entry = ::readdir(folder.get()); errno = 0) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const FileType type = entry->d_type == DT_UNKNOWN ? link_status(path / name).value_or(FileStatus{}).type
                                                          : type_of(DTTOIF(entry->d_type));
        entries.push_back({name, type});
    }
    if (errno != 0) return last_error("list", path);
    std::ranges::sort(entries, {}, &FolderEntry::name);
    return entries;
}

Result<void> create_folder(const Path& path, Access access) {
    return checked(::mkdir(native(path), access == Access::owner ? 0700 : 0755), "mkdir", path);
}

Result<void> flush_folder(const Path& path) {
    const Handle folder(::open(native(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return last_error("open", path);
    // Some file systems cannot flush a folder, and have no need to.
    if (::fsync(descriptor(folder)) != 0 && errno != EINVAL) return last_error("sync", path);
    return {};
}

Result<void> remove_folder(const Path& path) {
    return checked(::rmdir(native(path)), "remove", path);
}

}  // namespace platform
