#include "recording/work.h"

namespace reelwatch::recording {
namespace {

using platform::File;
using platform::Path;

constexpr std::string_view folderPrefix = ".processing-";
constexpr std::string_view lockName = "reelwatch.lock";

/// The lock's file is empty until its owner has taken it, so a folder that is just being made never counts.
bool abandoned(const Path& folder) {
    const auto status = platform::link_status(folder / lockName);
    if (!status || status->size == 0) return false;
    auto lock = File::open(folder / lockName, File::Mode::update);
    return lock && lock->try_lock().value_or(false);
}

}  // namespace

platform::Result<workFolder> workFolder::create(const Path& parent) {
    TRY_ASSIGN(platform::Temporary folder, platform::Temporary::folder(parent, folderPrefix));
    TRY_ASSIGN(File lock, File::open(folder.path() / lockName, File::Mode::create_new));
    // A drive without locks can still convert.
    if (lock.try_lock().value_or(false)) TRY(lock.write("locked while in use\n"));
    return workFolder(std::move(folder), std::move(lock));
}

void RemoveAbandonedWork(const Path& parent) {
    const auto entries = platform::list_folder(parent);
    if (!entries) return;
    for (const auto& [name, type] : *entries) {
        if (type == platform::FileType::folder && name.starts_with(folderPrefix) && abandoned(parent / name)) {
            (void)platform::remove_tree(parent / name);
        }
    }
}

}  // namespace reelwatch::recording
