/*
 * Runs a capture on a thread of its own. The start opens the stream and creates the first file, so
 * that failures there go straight back to the caller, and then hands both to the task. The task
 * copies until the stream ends, fails or is stopped, and sets the result before it notifies, so a
 * notified caller finds `Done` true. Finished clips reach other threads through the locked list
 * `clips_`.
 */
#include "recording/capture.h"

#include "platform/crypto.h"
#include "platform/text.h"
#include "recording/failure.h"
#include "recording/names.h"
#include "recording/split.h"
#include "recording/writer.h"
#include "tiktok/media.h"

namespace reelwatch::recording {
namespace {

fault::Result<syncWriter> createFirstFile(const platform::Path& path, platform::Clock& clock) {
    if (const auto made = platform::create_folders(path.parent()); !made) {
        return needsAction("could not create the recording folder; check disk space and folder permissions",
                           made.error());
    }
    auto writer = syncWriter::create(path, clock);
    if (writer) return *std::move(writer);
    return needsAction("could not create the raw FLV file; check disk space and folder permissions", writer.error());
}

}  // namespace

fault::Result<std::unique_ptr<Handle>> Handle::Start(std::stop_token stop, const state::Streamer& streamer,
                                                     const tiktok::Stream& stream, const state::Config& config,
                                                     platform::Clock& clock, std::function<void()> notify) {
    std::unique_ptr<Handle> handle(new Handle(std::move(stop), std::move(notify)));
    TRY_ASSIGN(auto body, tiktok::OpenFLVWithProxy(handle->cancel_.token(), stream.Sources, config.Proxy, clock));

    // Set before the thread exists, since `capture` and the callers read both fields without a
    // lock.
    handle->started_ = clock.wall();
    handle->path_ = recordingPath(handle->started_, platform::to_hex(platform::random_bytes(4)), streamer, config);
    TRY_ASSIGN(syncWriter writer, createFirstFile(handle->path_, clock));

    // The raw `self` stays valid because `task_` is the last member: it is destroyed, and so
    // joined, before the members that the task uses.
    auto task = platform::start_thread(
        [self = handle.get(), body = std::move(body), writer = std::move(writer), config]() mutable {
            recording::Result result = self->capture(*body, std::move(writer), config);
            // Drops the connection first, so that it is gone by the time a waiter sees the result.
            body.reset();
            self->result_.set(std::move(result));
            self->notify_();
        });
    if (!task) {
        (void)platform::remove_file(handle->path_);  // Empty and closed, since its writer went with the task.
        return std::unexpected(task.error());
    }
    handle->task_ = *std::move(task);
    return handle;
}

Result Handle::capture(platform::Reader& body, syncWriter writer, const state::Config& config) {
    tagReader reader(body);
    splitCapture split(writer, started_, {std::chrono::minutes(config.SplitMinutes), config.SplitBytes},
                       [this](Clip clip) {
                           clips_.lock()->push_back(std::move(clip));
                           notify_();
                       });
    fault::MaybeError error = fault::ErrorOf(config.SplitEnabled() ? split.copyFLV(reader) : copyRest(reader, writer));

    // A stop breaks the connection, but is a clean end.
    if (cancel_.token().stop_requested() && !fault::RequiresAction(error)) error.reset();
    // An error that requires action is kept even after a stop, so a stop does not hide it.
    return writer.finish(error);
}

Result Handle::Result() const {
    return **result_.wait({}, [](const auto& result) { return result.has_value(); });
}

}  // namespace reelwatch::recording
