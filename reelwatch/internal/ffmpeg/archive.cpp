/*
 * Copies one executable out of a zip archive into a new file. The archive's whole directory is
 * examined first, so a link, a refused path or a second candidate fails the call before the target
 * is created. The entry is then copied block by block under the same size limit, and the file is
 * flushed and closed before it is made executable. The archive itself is opened read-only and
 * discarded, never written.
 */
#include "ffmpeg/archive.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/file.h"
#include "platform/text.h"

namespace reelwatch::ffmpeg {
namespace {

using fault::Fail;
using platform::File;
using platform::Path;
using zipArchive = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// The file types of a Unix mode, as zip archives store them.
constexpr zip_uint32_t typeMask = 0170000;
constexpr zip_uint32_t typeFolder = 0040000;
constexpr zip_uint32_t typeLink = 0120000;

fault::Result<zipArchive> openArchive(const Path& path) {
    int code = 0;
    zipArchive archive(zip_open(path.text().c_str(), ZIP_RDONLY, &code), zip_discard);
    if (archive) return archive;
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied into a string before zip_error_fini, which frees the text that zip_error_strerror
    // returned.
    const fault::Error cause{std::string(zip_error_strerror(&error))};
    zip_error_fini(&error);
    return std::unexpected(fault::Annotate("open FFmpeg download: ", cause));
}

zip_uint32_t entryType(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive, index, 0, &system, &attributes);
    // The upper 16 bits hold the Unix mode: 0120777 masked with 0170000 leaves 0120000, a link.
    // For other systems those bits are not read as a mode, and 0 stands for no known type.
    return system == ZIP_OPSYS_UNIX || system == ZIP_OPSYS_OS_X ? attributes >> 16 & typeMask : 0;
}

bool isSafeElement(std::string_view name) {
    // On Windows a backslash separates folders and a colon follows a drive letter, so neither may
    // hide inside an element.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\:") == std::string_view::npos;
}

fault::Result<zip_uint64_t> findExecutable(zip_t* archive, std::string_view fileName) {
    std::optional<zip_stat_t> found;
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index) {
        zip_stat_t entry;
        std::string_view name = zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &entry) == 0 ? entry.name : "";
        const zip_uint32_t type = entryType(archive, index);
        const bool folder = name.ends_with('/') || type == typeFolder;
        // Without this, "bin/" would seem to end in an empty element and be refused.
        if (name.ends_with('/')) name.remove_suffix(1);

        const auto elements = platform::split(name, '/');
        if (type == typeLink || !std::ranges::all_of(elements, isSafeElement)) {
            return Fail("unsafe path in FFmpeg download");
        }
        // Only the last element counts, so "build/bin/ffmpeg" matches "ffmpeg". The loop runs on
        // after a match, so that later entries are checked too and a duplicate is noticed.
        if (folder || elements.back() != fileName) continue;
        if (found) return Fail("ambiguous executables in FFmpeg download");
        found = entry;
    }
    // The limit is 300 MiB, or 314572800 bytes, and here it is held against the size that the
    // directory states.
    if (!found || found->size == 0 || found->size > static_cast<zip_uint64_t>(sizeLimit)) {
        return Fail("FFmpeg executable is missing or unexpectedly large");
    }
    return found->index;
}

}  // namespace

fault::Result<void> extractExecutable(const Path& archivePath, const Path& target) {
    TRY_ASSIGN(const zipArchive archive, openArchive(archivePath));
    TRY_ASSIGN(const zip_uint64_t index, findExecutable(archive.get(), target.name()));
    // Declared after the archive, so it is closed before the archive is discarded.
    const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(zip_fopen_index(archive.get(), index, 0),
                                                                   zip_fclose);
    if (!entry) return Fail(zip_strerror(archive.get()));

    TRY_ASSIGN(File file, File::open(target, File::Mode::create_new, platform::Access::owner));
    std::vector<char> buffer(128 * 1024);
    // Zero ends the loop at the end of the entry. A negative count is an error and must be caught
    // before the cast to an unsigned size.
    while (const zip_int64_t count = zip_fread(entry.get(), buffer.data(), buffer.size())) {
        if (count < 0) return Fail(zip_file_strerror(entry.get()));
        // The size in the archive's directory is only a claim.
        if (file.written() + count > sizeLimit) return Fail("FFmpeg executable exceeded its size limit");
        TRY(file.write({buffer.data(), static_cast<std::size_t>(count)}));
    }
    TRY(file.flush());
    // Closed explicitly so that a failure to write the last data is returned.
    TRY(file.close());
    return platform::make_executable(target);
}

}  // namespace reelwatch::ffmpeg
