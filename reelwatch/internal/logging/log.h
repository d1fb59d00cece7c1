#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fault/error.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/task.h"

namespace reelwatch::logging {

enum class Level { info, warn, error };

/// "INFO", "WARN" or "ERROR".
[[nodiscard]] std::string_view Text(Level level);

struct Entry {
    std::uint64_t Sequence = 0;
    std::optional<platform::Time> Time{};
    std::string Level{};     ///< As text, because a file may hold other words than we write.
    std::string Streamer{};  ///< A streamer's id, a topic such as "storage", or empty.
    std::string Message{};
    std::string Details{};  ///< Of the error, without what the message says already.
};

struct EntriesUpdate {
    std::vector<Entry> Entries;
    std::uint64_t Revision = 0;
};

inline constexpr std::int64_t DefaultSizeLimit = 5 * 1024 * 1024;

/// The diagnostic log: the newest entries in memory, and JSON Lines in three rotating files. Every text is redacted.
/// Any thread may call it, holding any lock.
class Log {
public:
    /// Loads the earlier entries of "reelwatch.log" in `folder`. `limit` is the size of one file.
    [[nodiscard]] static fault::Result<std::unique_ptr<Log>> Open(const platform::Path& folder,
                                                                  platform::Clock& clock = platform::Clock::system(),
                                                                  std::int64_t limit = DefaultSizeLimit);

    /// These never fail: trouble with the file goes to standard error, and the entry is still kept in memory.
    void Write(Level level, std::string_view streamer, std::string message);
    void WriteError(Level level, std::string_view streamer, std::string message, const fault::MaybeError& error);

    [[nodiscard]] std::uint64_t Revision() const;
    /// All kept entries, oldest first; none if `revision` is the current one.
    [[nodiscard]] EntriesUpdate EntriesSince(std::uint64_t revision) const;
    /// Forgets the kept entries. The files stay as they are.
    void ClearView();

    /// Later entries are kept in memory only.
    fault::Result<void> Close();

private:
    struct contents {
        platform::Path path;
        std::optional<platform::File> file;
        std::int64_t size = 0;
        std::int64_t limit = 0;
        std::uint64_t sequence = 0;
        std::uint64_t revision = 1;
        std::deque<Entry> entries;

        fault::Result<void> load(const platform::Path& source);
        fault::Result<void> openFile();
        fault::Result<void> rotate();
        void keep(Entry entry);
        void append(std::string_view line);
    };

    Log(platform::Clock& clock, contents loaded) : clock_(clock), contents_(std::move(loaded)) {}

    platform::Clock& clock_;
    platform::Guarded<contents> contents_;
};

}  // namespace reelwatch::logging
