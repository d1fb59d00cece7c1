/*
 * Downloads an FFmpeg archive into a temporary folder beside the target, compares its SHA-256
 * digest with the published one, extracts the executable, runs it once and then renames it over
 * the target. `Install` picks the source and the target for this system and leaves these steps to
 * `install`, which uses a `downloader` for the network part. The rename comes last, so a failure
 * in an earlier step leaves an existing executable as it was. `RemoveUnfinishedInstalls` finds
 * abandoned work folders by the same name prefix that `install` gives them.
 */
#include "ffmpeg/install.h"

#include <fmt/format.h>

#include <vector>

#include "ffmpeg/archive.h"
#include "ffmpeg/find.h"
#include "platform/crypto.h"
#include "platform/file.h"
#include "platform/http.h"
#include "platform/text.h"

namespace reelwatch::ffmpeg {
namespace {

using namespace std::chrono_literals;
using fault::Fail;
using platform::File;
using platform::HttpResponse;
using platform::Path;

constexpr char windowsFeed[] = "https://github.com/BtbN/FFmpeg-Builds/releases/download/latest/";
/// The feed drops old version lines, so this name has to move on with it.
constexpr char windowsArchive[] = "ffmpeg-n9.0-latest-win64-gpl-9.0.zip";
constexpr char linuxFeed[] = "https://ffmpeg.martin-riedl.de";

// Shared by `install` and `RemoveUnfinishedInstalls`. After a change, folders left under the old
// prefix are no longer recognised.
constexpr std::string_view workPrefix = ".ffmpeg-install-";
constexpr std::size_t largestChecksumList = 64 * 1024;
constexpr auto reportInterval = 150ms;

// Asked about a redirect before it is followed: plain HTTP is refused, and so is a count of 10 or
// more, while 9 still passes.
platform::Result<void> downloadRedirect(const platform::Url& target, int requests) {
    if (target.scheme == "https" && requests < 10) return {};
    return platform::failure(platform::ErrorKind::request, "unsafe or excessive download redirects");
}

/// The digest on the line for `name` in a checksum list; without a name, the first word of all.
std::string_view listedDigest(std::string_view list, std::string_view name) {
    // From "ab12  *ffmpeg.zip" the digest is "ab12"; the rest is trimmed to "*ffmpeg.zip" and
    // loses the star, which sha256sum writes for binary mode. Blank lines have an empty digest and
    // are passed over.
    for (std::string_view line : platform::split(list, '\n')) {
        line = platform::trim(line);
        const std::string_view digest = line.substr(0, line.find_first_of(" \t"));
        std::string_view file = platform::trim(line.substr(digest.size()));
        if (file.starts_with('*')) file.remove_prefix(1);
        if (!digest.empty() && (name.empty() || file == name)) return digest;
    }
    return {};
}

/// Fetches from a provider.
class downloader {
public:
    downloader(const fault::Token& token, const ProgressCallback& report, platform::Clock& clock)
        : token_(token),
          report_(report),
          clock_(clock),
          http_({.redirects = downloadRedirect, .total_limit = 600s, .clock = &clock}) {}

    /// Writes the archive to `path`, and fails unless it has the published checksum.
    fault::Result<void> fetchArchive(const source& from, const Path& path) {
        // With a checksum list, the digest is fetched first, so a bad list fails before the large
        // download starts. Without one it has to wait for the archive's response, because its
        // address is built from the one reached after redirects.
        std::string expected;
        if (!from.checksumURL.empty()) {
            TRY_ASSIGN(expected, fetchChecksum(from.checksumURL, from.archiveName));
        }
        TRY_ASSIGN(HttpResponse archive, get(from.archiveURL, token_.Stop()));
        // A response without a length passes this test, as an empty optional compares less than
        // any number. The check after `save` catches that case.
        if (archive.content_length() > sizeLimit) return Fail("FFmpeg download is unexpectedly large");
        if (expected.empty()) {
            TRY_ASSIGN(expected, fetchChecksum(archive.url().text() + ".sha256", {}));
        }

        TRY_ASSIGN(File file, File::open(path, File::Mode::overwrite));
        const auto digest = save(archive, file);
        if (!digest) return std::unexpected(fault::Annotate("download FFmpeg: ", digest.error()));
        // `save` stops copying once the limit is passed and still returns a digest, of the part it
        // has read. Testing the size first reports the real cause instead of a checksum mismatch.
        if (file.written() > sizeLimit) return Fail("FFmpeg download exceeded its size limit");
        if (*digest != expected) {
            return Fail("FFmpeg checksum verification failed; no executable was installed. Please retry");
        }
        return {};
    }

private:
    fault::Result<HttpResponse> get(const std::string& url, std::stop_token stop) {
        auto response = http_.get(url, {}, std::move(stop));
        if (!response) return Fail("could not reach the FFmpeg download provider; check your connection and retry");
        if (response->status() != 200) {
            return Fail(
                fmt::format("FFmpeg download provider returned HTTP {}; please retry later", response->status()));
        }
        return *std::move(response);
    }

    fault::Result<std::string> fetchChecksum(const std::string& url, std::string_view name) {
        // One deadline spans both the request and the reading of the body, so it has to outlive
        // `read_all`. The archive itself is bound by the client's 600 seconds instead.
        const platform::Deadline limit(clock_, 30s, token_.Stop());
        TRY_ASSIGN(HttpResponse response, get(url, limit.token()));
        const auto list = platform::read_all(response, largestChecksumList);
        if (!list && list.error().kind == platform::ErrorKind::too_large) {
            return Fail("FFmpeg checksum manifest is too large");
        }
        if (!list) return std::unexpected(limit.explain(list.error()));

        // The digests are compared as text, hence the lower case. SHA-256 has 256 bits at 4 per
        // hex digit, which makes 64 characters; a name that the list lacks yields an empty digest
        // and fails on that length too.
        std::string digest = platform::ascii_lower(listedDigest(*list, name));
        if (digest.size() != 64) return Fail("invalid FFmpeg checksum response");
        if (digest.find_first_not_of("0123456789abcdef") != std::string::npos) {
            return Fail("invalid FFmpeg SHA-256 checksum");
        }
        return digest;
    }

    /// Copies to the end, or until the size limit is passed, and returns the digest.
    platform::Result<std::string> save(HttpResponse& archive, File& file) {
        const std::int64_t total = archive.content_length().value_or(0);
        const auto report = [&] { report_({file.written(), total, "Downloading FFmpeg…"}); };
        platform::Sha256 digest;
        std::vector<char> buffer(128 * 1024);
        // Starting at the current time lets the first block report at once; later ones wait until
        // 150 ms have passed.
        platform::Instant nextReport = clock_.now();
        // The size is tested before a read, so the file can pass the limit by one buffer, 128 KiB,
        // at most.
        while (file.written() <= sizeLimit) {
            TRY_ASSIGN(const std::size_t count, archive.read(buffer));
            if (count == 0) break;
            TRY(file.write({buffer.data(), count}));
            digest.update({buffer.data(), count});
            if (clock_.now() < nextReport) continue;
            nextReport = clock_.now() + reportInterval;
            report();
        }
        // Outside the throttle, so that the final count arrives even if the last block came within
        // the interval.
        report();
        // Closed before the digest is returned, so that a failure to finish the file counts as a
        // failed download and the archive is not held open during extraction.
        TRY(file.close());
        return digest.finish();
    }

    // Held by reference: the token, the callback and the clock must outlive the downloader.
    // `install` uses it as a temporary within one statement.
    const fault::Token& token_;
    const ProgressCallback& report_;
    platform::Clock& clock_;
    platform::HttpClient http_;
};

}  // namespace

// On Linux `checksumURL` and `archiveName` stay empty, which makes `fetchArchive` look for a
// ".sha256" beside the archive. The Windows checksums come as a list, so there the archive's name
// is needed to pick the line.
fault::Result<source> sourceFor(platform::System system, std::string_view processor) {
    if (system == platform::System::windows && processor == "amd64") {
        const std::string feed = windowsFeed;
        return source{feed + windowsArchive, feed + "checksums.sha256", windowsArchive, "BtbN FFmpeg Builds"};
    }
    if (system == platform::System::gnu_linux && (processor == "amd64" || processor == "arm64")) {
        return source{.archiveURL = fmt::format("{}/redirect/latest/linux/{}/release/ffmpeg.zip", linuxFeed, processor),
                      .provider = "Martin Riedl"};
    }
    return Fail("automatic installation is unavailable for this platform; install FFmpeg using your package manager");
}

fault::Result<std::string> DownloadProvider() {
    TRY_ASSIGN(const source from, sourceFor(platform::this_system, platform::architecture()));
    return from.provider;
}

fault::Result<void> install(const fault::Token& token, const source& from, const Path& target,
                            const ProgressCallback& report, platform::Clock& clock) {
    // The parent has to exist before the work folder can be created in it. Working beside the
    // target, rather than in a system folder for temporary files, keeps the final rename within
    // one directory.
    TRY(platform::create_folders(target.parent(), platform::Access::owner));
    TRY_ASSIGN(const platform::Temporary work, platform::Temporary::folder(target.parent(), workPrefix));
    const Path archive = work.path() / "download.zip";
    const Path executable = work.path() / target.name();

    report({.Stage = "Connecting to download provider…"});
    TRY(downloader(token, report, clock).fetchArchive(from, archive));

    report({.Stage = "Verifying and installing FFmpeg…"});
    TRY(extractExecutable(archive, executable));
    // Stops a cancelled installation before the new executable is started; the second check, after
    // the probe, keeps a late cancellation from replacing the target.
    TRY(token.Check());
    TRY(probe(token, executable, clock));
    TRY(token.Check());

    const auto moved = platform::rename_replacing(executable, target);
    if (!moved) return std::unexpected(fault::Annotate("install FFmpeg: ", moved.error()));
    return {};
}

void RemoveUnfinishedInstalls() {
    const auto managed = ManagedPath();
    if (!managed) return;
    const auto entries = platform::list_folder(managed->parent());
    if (!entries) return;
    // Both the name and the type must match, so the installed executable and plain files in this
    // folder are left alone.
    for (const platform::FolderEntry& entry : *entries) {
        // One that cannot be deleted now is tried again at the next start.
        if (platform::is_unique_name(entry.name, workPrefix) && entry.type == platform::FileType::folder) {
            (void)platform::remove_tree(managed->parent() / entry.name);
        }
    }
}

fault::Result<Path> Install(const fault::Token& token, const ProgressCallback& report, platform::Clock& clock) {
    TRY_ASSIGN(const source from, sourceFor(platform::this_system, platform::architecture()));
    TRY_ASSIGN(const Path target, ManagedPath());
    // Calling an empty `std::function` throws, so a missing callback is replaced by one that does
    // nothing and `install` can report without testing.
    TRY(install(
        token, from, target, report ? report : [](const Progress&) {}, clock));
    return target;
}

}  // namespace reelwatch::ffmpeg
