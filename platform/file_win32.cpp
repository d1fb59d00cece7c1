#include <algorithm>
#include <cstring>

#include "platform/calls_win32.h"
#include "platform/file.h"
#include "platform/task.h"

namespace platform {
namespace {

using win32::last_error;
using win32::native;
using win32::portion;

Result<void> checked(BOOL succeeded, const char* operation, const Path& path) {
    if (!succeeded) return last_error(operation, path);
    return {};
}

struct Opening {
    DWORD access;
    DWORD disposition;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
};

Opening opening_for(File::Mode mode) {
    constexpr DWORD both = GENERIC_READ | GENERIC_WRITE;
    switch (mode) {
        case File::Mode::read: return {GENERIC_READ, OPEN_EXISTING};
        case File::Mode::update: return {both, OPEN_EXISTING};
        case File::Mode::append: return {FILE_GENERIC_READ | (FILE_GENERIC_WRITE & ~FILE_WRITE_DATA), OPEN_ALWAYS};
        case File::Mode::create_new: return {both, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT};
        case File::Mode::overwrite: return {both, CREATE_ALWAYS};
    }
    std::unreachable();
}

constexpr Opening look{FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS};
constexpr Opening look_at_link{look.access, look.disposition, look.flags | FILE_FLAG_OPEN_REPARSE_POINT};

Result<Handle> open_handle(const Path& path, const Opening& how, const char* operation) {
    const std::wstring name = native(path);
    Handle handle =
        win32::own(::CreateFileW(name.c_str(), how.access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, how.disposition, how.flags, nullptr));
    if (!handle) return last_error(operation, path);
    return handle;
}

/// Runs a call on a path, or on two. The names outlive it, so that its error code is still the last one.
template <class Call>
Result<void> on_paths(const char* operation, const Path& first, const Path& second, Call call) {
    const std::wstring first_name = native(first);
    const std::wstring second_name = native(second);
    return checked(call(first_name.c_str(), second_name.c_str()), operation, first);
}

template <class Call>
Result<void> on_path(const char* operation, const Path& path, Call call) {
    return on_paths(operation, path, {}, [&](const wchar_t* name, const wchar_t*) { return call(name); });
}

/// Only a reparse point that stands for another name is a link. Others are files, such as those a cloud drive syncs.
FileType type_of(DWORD attributes, DWORD reparse_tag) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparse_tag))
        return FileType::link;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileType::folder : FileType::regular;
}

std::uint64_t joined(DWORD high, DWORD low) {
    return std::uint64_t{high} << 32 | low;
}

Time time_of(FILETIME stamp) {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    constexpr std::chrono::seconds from_1601_to_1970(11'644'473'600);
    const Ticks since_1970 = Ticks(joined(stamp.dwHighDateTime & 0x7FFFFFFF, stamp.dwLowDateTime)) - from_1601_to_1970;
    return Time(std::clamp(since_1970, std::chrono::ceil<Ticks>(earliest_time.time_since_epoch()),
                           std::chrono::floor<Ticks>(latest_time.time_since_epoch())));
}

Result<FileStatus> status_of(const Handle& handle, const Path& path) {
    if (::GetFileType(native(handle)) != FILE_TYPE_DISK) return FileStatus{};
    BY_HANDLE_FILE_INFORMATION info;
    TRY(checked(::GetFileInformationByHandle(native(handle), &info), "stat", path));
    FILE_ATTRIBUTE_TAG_INFO reparse{};
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        ::GetFileInformationByHandleEx(native(handle), FileAttributeTagInfo, &reparse, sizeof reparse);
    }
    return FileStatus{.type = type_of(info.dwFileAttributes, reparse.ReparseTag),
                      .size = static_cast<std::int64_t>(joined(info.nFileSizeHigh, info.nFileSizeLow)),
                      .modified = time_of(info.ftLastWriteTime),
                      .id = {info.dwVolumeSerialNumber, joined(info.nFileIndexHigh, info.nFileIndexLow)}};
}

/// Replaces a file even while somebody reads it, which NTFS can do since Windows 10.
bool rename_over_readers(const Path& from, const Path& to) {
    constexpr auto extended_rename = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    constexpr DWORD replace_with_posix_semantics = 0x3;
    const auto source =
        open_handle(from, {DELETE | SYNCHRONIZE, look_at_link.disposition, look_at_link.flags}, "rename");
    const auto target = absolute(to);
    if (!source || !target) return false;

    const std::wstring name = native(*target);
    const std::size_t name_size = name.size() * sizeof(wchar_t);
    std::vector<char> storage(sizeof(FILE_RENAME_INFO) + name_size);
    auto* request = reinterpret_cast<FILE_RENAME_INFO*>(storage.data());
    std::memcpy(storage.data(), &replace_with_posix_semantics, sizeof(DWORD));  // Older headers lack the Flags member.
    std::memcpy(storage.data() + offsetof(FILE_RENAME_INFO, FileName), name.data(), name_size);
    request->FileNameLength = static_cast<DWORD>(name_size);
    return ::SetFileInformationByHandle(native(*source), extended_rename, request, portion(storage.size())) != 0;
}

Result<void> move_file(const Path& from, const Path& to, DWORD flags, IfHeld if_held) {
    for (DWORD pause_milliseconds = 1;; pause_milliseconds *= 2) {
        auto moved = on_paths("rename", from, to, [&](auto source, auto target) {
            return ::MoveFileExW(source, target, flags | MOVEFILE_WRITE_THROUGH);
        });
        if (moved || moved.error().kind != ErrorKind::denied || if_held == IfHeld::fail || pause_milliseconds > 1024)
            return moved;
        ::Sleep(pause_milliseconds);
    }
}

}  // namespace

Result<File> File::open(const Path& path, Mode mode, Access) {
    auto handle = open_handle(path, opening_for(mode), "open");
    // A folder in the way is reported as a lack of rights.
    if (!handle && mode == Mode::create_new && is_folder(path)) return last_error("open", path, ERROR_FILE_EXISTS);
    if (!handle) return std::unexpected(handle.error());
    return File(*std::move(handle), path);
}

Result<std::size_t> File::read(std::span<char> buffer) {
    DWORD count = 0;
    TRY(checked(::ReadFile(native(handle_), buffer.data(), portion(buffer.size()), &count, nullptr), "read", path_));
    return count;
}

Result<void> File::write(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD count = 0;
        const BOOL succeeded = ::WriteFile(native(handle_), bytes.data(), portion(bytes.size()), &count, nullptr);
        written_ += count;
        TRY(checked(succeeded, "write", path_));
        bytes.remove_prefix(count);
    }
    return {};
}

Result<void> File::seek(std::int64_t offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    return checked(::SetFilePointerEx(native(handle_), distance, nullptr, FILE_BEGIN), "seek", path_);
}

Result<void> File::flush() {
    return checked(::FlushFileBuffers(native(handle_)), "sync", path_);
}

Result<FileStatus> File::status() const {
    return status_of(handle_, path_);
}

Result<bool> File::try_lock() {
    // Windows' locks bar reading, so this one covers a byte far beyond any content.
    OVERLAPPED place{};
    place.OffsetHigh = 0x4000'0000;
    if (::LockFileEx(native(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place))
        return true;
    if (::GetLastError() == ERROR_LOCK_VIOLATION) return false;
    return last_error("lock", path_);
}

Result<FileStatus> status(const Path& path) {
    TRY_ASSIGN(const Handle handle, open_handle(path, look, "stat"));
    return status_of(handle, path);
}

Result<FileStatus> link_status(const Path& path) {
    TRY_ASSIGN(const Handle handle, open_handle(path, look_at_link, "stat"));
    return status_of(handle, path);
}

Result<Path> absolute(const Path& path) {
    if (path.is_absolute()) return path.normal();
    const std::wstring name = win32::to_wide(path.empty() ? "." : path.text());
    const auto full = win32::filled_text(
        [&](wchar_t* text, DWORD size) { return ::GetFullPathNameW(name.c_str(), size, text, nullptr); });
    if (!full) return last_error("resolve", path);
    return Path(win32::from_wide(*full)).normal();
}

Result<Path> canonical(const Path& path) {
    TRY_ASSIGN(const Handle handle, open_handle(path, look, "resolve"));
    const auto name = win32::filled_text(
        [&](wchar_t* text, DWORD size) { return ::GetFinalPathNameByHandleW(native(handle), text, size, 0); });
    // Some RAM disks and cloud drives cannot tell the final name.
    return name ? Path(win32::from_wide(*name)) : absolute(path);
}

Result<void> rename_replacing(const Path& from, const Path& to, IfHeld if_held) {
    if (rename_over_readers(from, to)) return {};
    return move_file(from, to, MOVEFILE_REPLACE_EXISTING, if_held);
}

Result<void> rename_exclusive(const Path& from, const Path& to) {
    return move_file(from, to, 0, IfHeld::wait);
}

Result<void> hard_link(const Path& existing, const Path& link) {
    return on_paths("link", link, existing,
                    [](auto name, auto file) { return ::CreateHardLinkW(name, file, nullptr); });
}

Result<void> remove_file(const Path& path) {
    auto removed = on_path("remove", path, ::DeleteFileW);
    // A link to a folder is removed as a folder is.
    if (!removed && link_status(path).value_or(FileStatus{}).type == FileType::link && remove_folder(path)) return {};
    return removed;
}

Result<void> make_executable(const Path&) {
    return {};
}

Result<void> restrict_to_owner(const Path&) {
    return {};
}

Result<void> hide(const Path& path) {
    return on_path("hide", path, [](const wchar_t* name) {
        const DWORD attributes = ::GetFileAttributesW(name);
        return attributes != INVALID_FILE_ATTRIBUTES && ::SetFileAttributesW(name, attributes | FILE_ATTRIBUTE_HIDDEN);
    });
}

Result<std::vector<FolderEntry>> list_folder(const Path& path) {
    if (path.empty()) return last_error("list", path, ERROR_PATH_NOT_FOUND);
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW found;
    const std::wstring pattern = native(path / "*");
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND && is_folder(path)) return entries;  // An empty drive lists not even ".".
        return last_error("list", path, code);
    }
    const OnExit close([&] { ::FindClose(search); });

    do {
        std::string name = win32::from_wide(found.cFileName);
        if (name == "." || name == "..") continue;
        entries.push_back({std::move(name), type_of(found.dwFileAttributes, found.dwReserved0)});
    } while (::FindNextFileW(search, &found));
    if (::GetLastError() != ERROR_NO_MORE_FILES) return last_error("list", path);
    std::ranges::sort(entries, {}, &FolderEntry::name);
    return entries;
}

Result<void> create_folder(const Path& path, Access) {
    return on_path("mkdir", path, [](const wchar_t* name) { return ::CreateDirectoryW(name, nullptr); });
}

Result<void> flush_folder(const Path&) {
    return {};
}

Result<void> remove_folder(const Path& path) {
    return on_path("remove", path, ::RemoveDirectoryW);
}

}  // namespace platform
