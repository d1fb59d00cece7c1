#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "fault/error.h"
#include "platform/clock.h"
#include "platform/io.h"
#include "platform/task.h"
#include "state/config.h"
#include "state/data.h"
#include "tiktok/room.h"

namespace reelwatch::recording {

/// How a raw file ended. It is flushed and closed, and stays on the disk in every case.
struct Result {
    platform::Path Path{};
    std::int64_t Bytes = 0;
    platform::Time EndedAt{};
    fault::MaybeError Err{};      ///< None for a clean end or a stop, once there is data.
    bool TransportEnded = false;  ///< `Err` is only the connection's: the file is intact.
};

/// A finished file of a split capture, and the one that follows it.
struct Clip : Result {
    platform::Time StartedAt{};
    platform::Path NextPath{};
    platform::Time NextStartedAt{};
};

class syncWriter;

/// One running capture, which copies a stream to disk exactly as it is sent. Any thread may call it. Destroying it
/// stops the capture and waits for its end.
class Handle {
public:
    /// Opens the best source that works and creates the first file. A stop of `stop` ends the start or the capture.
    /// The capture's thread calls `notify` when there is a clip to take, and when it is done.
    [[nodiscard]] static fault::Result<std::unique_ptr<Handle>> Start(
        std::stop_token stop, const state::Streamer& streamer, const tiktok::Stream& stream,
        const state::Config& config, platform::Clock& clock = platform::Clock::system(),
        std::function<void()> notify = [] {});

    ~Handle() { Stop(); }

    /// Returns at once; the capture ends shortly after.
    void Stop() { cancel_.request_stop(); }
    [[nodiscard]] bool Done() const { return result_.get().has_value(); }
    /// Waits for the end. Of a split capture, this is the last file's.
    [[nodiscard]] recording::Result Result() const;

    /// The first file.
    [[nodiscard]] const platform::Path& File() const { return path_; }
    [[nodiscard]] platform::Time Started() const { return started_; }
    /// The clips that were finished since the last call, oldest first.
    [[nodiscard]] std::vector<Clip> TakeClips() { return std::exchange(*clips_.lock(), {}); }

private:
    Handle(std::stop_token stop, std::function<void()> notify)
        : cancel_({std::move(stop)}), notify_(std::move(notify)) {}

    [[nodiscard]] recording::Result capture(platform::Reader& body, syncWriter writer, const state::Config& config);

    platform::Path path_;
    platform::Time started_;
    platform::StopScope cancel_;
    std::function<void()> notify_;
    platform::Guarded<std::vector<Clip>> clips_;
    platform::Watch<std::optional<recording::Result>> result_;
    std::jthread task_;
};

}  // namespace reelwatch::recording
