/*
 * Keeps a log in memory and in rotating files of one JSON object per line. `Open` loads the old
 * files and opens the current one before the `Log` exists, which is why the methods of `contents`
 * take no lock; later their callers hold it. A write prepares its texts first, then numbers,
 * stores and keeps the entry under one lock. The revision changes with the kept entries, so a
 * viewer can poll it cheaply.
 */
#include "logging/log.h"

#include <algorithm>

#include "json/fields.h"
#include "platform/environment.h"
#include "platform/json.h"
#include "platform/text.h"

namespace reelwatch::logging {
namespace {

using platform::File;
using platform::Path;

constexpr std::size_t npos = std::string_view::npos;
constexpr std::size_t mostEntries = 5000;
constexpr std::size_t longestText = 16000;
// Far above what message and details can need: two texts of 16,012 bytes, at six bytes for an
// escaped one, make about 192,000.
constexpr std::size_t longestLine = 1024 * 1024;

// The mark comes on top of the limit, so a result can be 12 bytes longer than `longestText`.
std::string shortened(std::string text) {
    if (text.size() <= longestText) return text;
    return std::string(platform::first_bytes(text, longestText)) + " [truncated]";
}

/// Whether `message` states `summary` as a whole clause.
bool includesSummary(std::string_view message, std::string_view summary) {
    // "disk full" is found in "upload: disk full." but not in "upload: disk fuller", where a
    // letter follows. `summary` must not be empty, or the search would stop advancing;
    // `distinctDetails` sees to that.
    for (std::size_t at = message.find(summary); at != npos; at = message.find(summary)) {
        const bool beginsClause = at == 0 || message.substr(0, at).ends_with(": ");
        message.remove_prefix(at + summary.size());
        if (beginsClause && (message.empty() || std::string_view(".;!?\n").contains(message.front()))) return true;
    }
    return false;
}

/// `details` without the longest start that `message` states already.
std::string distinctDetails(std::string_view message, std::string_view details) {
    if (details.empty() || includesSummary(message, details)) return {};
    // Goes from the last ": " to the first, so the longest start is tried first. With the message
    // "save: disk full" and the details "disk full: code 28", the start "disk full" matches and
    // "code 28" remains. The test for `at > 0` also keeps `at - 1` from wrapping.
    for (std::size_t at = details.rfind(": "); at != npos && at > 0; at = details.rfind(": ", at - 1)) {
        if (includesSummary(message, details.substr(0, at))) return std::string(platform::trim(details.substr(at + 2)));
    }
    return std::string(details);
}

std::string encodeLine(const Entry& entry) {
    platform::OrderedJson line{
        {"sequence", entry.Sequence}, {"time", json::TimeText(entry.Time)}, {"level", entry.Level}};
    if (!entry.Streamer.empty()) line["streamer"] = entry.Streamer;
    line["message"] = entry.Message;
    if (!entry.Details.empty()) line["details"] = entry.Details;
    // JSON escapes line breaks inside strings and the compact form adds none, so one entry stays
    // on one line, as `load` expects.
    return json::Encode(line) + "\n";
}

std::optional<Entry> decodeLine(std::string_view line) {
    Entry entry;
    const auto decoded = json::Decode(line, [&](const json::Fields& fields) {
        fields.Read("sequence", entry.Sequence);
        fields.Read("time", entry.Time);
        fields.Read("level", entry.Level);
        fields.Read("streamer", entry.Streamer);
        fields.Read("message", entry.Message);
        fields.Read("details", entry.Details);
    });
    return decoded ? std::optional(std::move(entry)) : std::nullopt;
}

// For files that need not exist yet, such as the older ones before the first rotations.
platform::Result<void> unlessMissing(platform::Result<void> result) {
    return !result && result.error().kind == platform::ErrorKind::not_found ? platform::Result<void>() : result;
}

}  // namespace

std::string_view Text(Level level) {
    // Indexed by the enumerator's value, so the order must follow that of `Level`.
    constexpr std::string_view words[] = {"INFO", "WARN", "ERROR"};
    return words[std::to_underlying(level)];
}

fault::Result<std::unique_ptr<Log>> Log::Open(const Path& folder, platform::Clock& clock, std::int64_t limit) {
    TRY(platform::create_folders(folder, platform::Access::owner));
    contents loaded{.path = folder / "reelwatch.log", .limit = limit};
    // Oldest file first, so that `keep` drops the oldest entries once the memory is full.
    for (const char* suffix : {".2", ".1", ""}) TRY(loaded.load(loaded.path.text() + suffix));
    TRY(loaded.openFile());
    return std::unique_ptr<Log>(new Log(clock, std::move(loaded)));
}

fault::Result<void> Log::contents::load(const Path& source) {
    auto old = File::open(source);
    if (!old) return unlessMissing(std::unexpected(old.error()));
    platform::LineReader lines(*old, longestLine);
    // A read error ends the loop just as the end of the file does; what was loaded up to there is
    // kept and the log still opens.
    while (const auto line = lines.next().value_or(std::nullopt)) {
        if (line->size() >= longestLine) break;
        std::optional<Entry> entry = decodeLine(*line);
        if (!entry) continue;
        entry->Details = distinctDetails(entry->Message, entry->Details);
        // Numbering goes on after the highest number found: if that is 41, the next entry gets 42.
        // Entries that `keep` drops later still count.
        sequence = std::max(sequence, entry->Sequence);
        keep(*std::move(entry));
    }
    return {};
}

fault::Result<void> Log::contents::openFile() {
    TRY_ASSIGN(File opened, File::open(path, File::Mode::append, platform::Access::owner));
    TRY_ASSIGN(const platform::FileStatus status, opened.status());
    // The file is opened for appending, so what it already holds counts towards the limit.
    size = status.size;
    file = std::move(opened);
    return {};
}

fault::Result<void> Log::contents::rotate() {
    const Path newer = path.text() + ".1";
    const Path older = path.text() + ".2";
    // Closed first, because Windows may refuse to rename an open file. Then the oldest file makes
    // room and the others move up, older before newer, so that neither overwrites the other. If a
    // step fails, `file` stays empty and later entries are kept in memory only.
    TRY(std::exchange(file, std::nullopt)->close());
    TRY(unlessMissing(platform::remove_file(older)));
    TRY(unlessMissing(platform::rename_replacing(newer, older, platform::IfHeld::fail)));
    TRY(unlessMissing(platform::rename_replacing(path, newer, platform::IfHeld::fail)));
    return openFile();
}

void Log::contents::keep(Entry entry) {
    if (entries.size() == mostEntries) entries.pop_front();
    entries.push_back(std::move(entry));
    ++revision;
}

void Log::contents::append(std::string_view line) {
    if (!file) return;
    // Tested before writing, so a line is not split between files. With a limit of 5,242,880 and a
    // size of 5,242,800, a line of 100 bytes causes a rotation.
    if (size + std::ssize(line) > limit) {
        const auto rotated = rotate();
        if (!rotated) return platform::write_standard_error("rotate log: " + rotated.error().text() + "\n");
    }
    const std::int64_t before = file->written();
    const auto written = file->write(line);
    // Counts the bytes that arrived, even if the write failed halfway.
    size += file->written() - before;
    if (!written) platform::write_standard_error("write log: " + written.error().text() + "\n");
}

void Log::Write(Level level, std::string_view streamer, std::string message) {
    WriteError(level, streamer, std::move(message), std::nullopt);
}

void Log::WriteError(Level level, std::string_view streamer, std::string message, const fault::MaybeError& error) {
    // Redacted before it is shortened, since a secret cut in half might no longer be recognised.
    Entry entry{.Level = std::string(Text(level)),
                .Streamer = std::string(streamer),
                .Message = shortened(fault::Redact(std::move(message)))};
    entry.Details = shortened(distinctDetails(entry.Message, fault::Details(error)));

    // Number, time, file and memory are handled under one lock, so lines stand in the file in the
    // order of their numbers even with several threads writing.
    const auto log = contents_.lock();
    entry.Sequence = ++log->sequence;
    entry.Time = clock_.wall();
    log->append(encodeLine(entry));
    log->keep(std::move(entry));
}

std::uint64_t Log::Revision() const {
    return contents_.lock()->revision;
}

EntriesUpdate Log::EntriesSince(std::uint64_t revision) const {
    const auto log = contents_.lock();
    // Any other revision gets the full list rather than just the newer entries. Counting starts at
    // 1, so a caller that begins with 0 receives everything.
    if (revision == log->revision) return {{}, revision};
    return {{log->entries.begin(), log->entries.end()}, log->revision};
}

void Log::ClearView() {
    const auto log = contents_.lock();
    log->entries.clear();
    // Tells a polling viewer that the list has changed; the sequence numbers run on.
    ++log->revision;
}

fault::Result<void> Log::Close() {
    // The lock lasts for this statement only. Other threads then find no file and are not held up
    // while this one is flushed and closed. A second call finds none either and succeeds.
    std::optional<File> file = std::exchange(contents_.lock()->file, std::nullopt);
    if (!file) return {};
    if (auto error = fault::Join({fault::ErrorOf(file->flush()), fault::ErrorOf(file->close())})) {
        return std::unexpected(*error);
    }
    return {};
}

}  // namespace reelwatch::logging
