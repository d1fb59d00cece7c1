/*
 * Prepares the places on disk that recordings and temporary files are written to. A recording goes
 * either straight into the root folder or into a folder of its room, whose name is settled on
 * first use and then stored.
 */
#include "store/files.h"

#include "platform/crypto.h"
#include "store/names.h"
#include "store/rooms.h"

namespace reelkeeper {
namespace {

using platform::Path;

// Turns each random byte into a letter in place: byte 200 gives 200 % 62 = 14, the letter O. The
// cast matters where `char` is signed, as a negative value would become a huge index.
std::string random_name() {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = platform::random_bytes(6);
    for (char& letter : name) letter = alphabet[static_cast<unsigned char>(letter) % alphabet.size()];
    return name;
}

Result<Path> recordings_root(const AppSettings& settings) {
    if (!settings.recordings_dir.empty()) return Path(settings.recordings_dir);
    return default_recordings_dir();
}

}  // namespace

std::int64_t file_size_or_zero(const OptionalText& path) {
    if (!path) return 0;
    const auto status = platform::status(*path);
    return status ? status->size : 0;
}

// Opening with `create_new` tests and claims a name in one step, so two callers cannot get the
// same file. Only a name already taken leads to another try; any other error returns at once, with
// the path added.
platform::Result<platform::File> create_temporary_file(const Path& folder, std::string_view prefix,
                                                       std::string_view suffix, platform::Access access) {
    for (int tries = 0; tries < 100; ++tries) {
        const Path path = folder / fmt::format("{}{}{}", prefix, random_name(), suffix);
        auto file = platform::File::open(path, platform::File::Mode::create_new, access);
        if (file) return file;
        if (file.error().kind != platform::ErrorKind::exists)
            return platform::failure(file.error().kind,
                                     fmt::format("{} at path {}", file.error().message, path.text()));
    }
    return platform::failure(platform::ErrorKind::exists, "too many temporary files exist at path " + folder.text());
}

Result<Path> prepare_recording_dir(const AppSettings& settings, Connection& db, LiveRoom& room) {
    TRY_ASSIGN(const Path root, recordings_root(settings));
    if (!settings.organize_recordings_by_anchor) {
        TRY(explain("创建录制目录失败: {}", platform::create_folders(root)));
        return root;
    }

    const bool is_stored = room.recording_folder && !room.recording_folder->empty();
    const std::string name = is_stored ? *room.recording_folder : room_folder_name(room);
    // A stored name is checked as well as a new one, since either is joined to the root.
    if (!is_folder_name(name)) return fail("主播录制文件夹名无效，必须是合法的单层目录名");

    const Path folder = root / name;
    if (const auto created = platform::create_folders(folder); !created)
        return fail("创建主播录制目录失败（{}）: {}", folder.text(), created.error().message);
    // Saved only once the folder exists, and `room` changes only after the save. If either step
    // fails, `room` keeps its old value and the next call starts afresh.
    if (!is_stored) TRY(explain("保存主播录制文件夹失败: {}", set_room_recording_folder(db, room.id, name)));
    room.recording_folder = name;
    return folder;
}

}  // namespace reelkeeper
