/*
 * Turns a raw FLV into a checked MP4, by conversion or by repair. processWithProgress settles the
 * options, the FFmpeg executable and the target path before it creates a work folder, in which the
 * pipeline runs its passes. A conversion tries a stream copy and re-encodes only after a failure
 * that canRecoverMP4 accepts, whereas a repair goes straight to its own encode. The result is
 * published at the target path only once verification has passed.
 */
#include "recording/process.h"

#include <fmt/format.h>

#include "ffmpeg/find.h"
#include "platform/file.h"
#include "platform/task.h"
#include "recording/encode.h"
#include "recording/mp4.h"
#include "recording/options.h"
#include "recording/publish.h"
#include "recording/runner.h"
#include "recording/work.h"

namespace reelwatch::recording {
namespace {

using platform::Path;

enum class mode { conversion, repair };

/// `result`, its failure worded as `message` for the user to act on.
template <class T, class E>
fault::Result<T> orAskUser(std::expected<T, E> result, const char* message) {
    if (!result) return needsAction(message, result.error());
    // Moving the value out lets this work for results that cannot be copied.
    return *std::move(result);
}

/// Makes a verified MP4 inside a work folder.
class pipeline {
public:
    pipeline(ffmpegRunner ffmpeg, Path raw, Path work, arguments custom)
        : ffmpeg_(std::move(ffmpeg)), raw_(std::move(raw)), work_(std::move(work)), custom_(std::move(custom)) {}

    [[nodiscard]] fault::Result<ProcessedCopy> convert() const {
        const auto copied = remux();
        if (copied) return ProcessedCopy{firstOutput()};
        // After a stop the copy's error is returned as it is, so that a cancelled conversion does
        // not begin a long encode.
        if (ffmpeg_.token.Done() || !canRecoverMP4(copied.error())) return std::unexpected(copied.error());

        TRY_ASSIGN(Path output, recover(copied.error()));
        // The recovery encode is not given the custom options, so they are applied in a pass of
        // their own over its result.
        if (!custom_.empty()) {
            // The exchange yields the recovered file as input and leaves `output` naming
            // custom.mp4, which the later lines then use.
            arguments line{"-xerror", "-i", std::exchange(output, work_ / "custom.mp4").text()};
            add(line, custom_);
            add(line, {output.text()});
            TRY(ffmpeg_.pass(steps::applyOptions, line));
        }
        // Verification comes last so that it covers the very file that is returned, whether or not
        // the custom pass ran.
        TRY(verifyCopyProgress(output));
        return ProcessedCopy{output, true};
    }

    [[nodiscard]] fault::Result<ProcessedCopy> repair() const {
        // The diagnostics come from the repair pass and are returned with the copy, so damage that
        // was skipped can still be reported.
        TRY_ASSIGN(std::string diagnostics, repairMP4Progress(ffmpeg_, raw_, firstOutput()));
        TRY(verifyCopyProgress(firstOutput()));
        return ProcessedCopy{firstOutput(), true, std::move(diagnostics)};
    }

private:
    [[nodiscard]] Path firstOutput() const { return work_ / "recording.mp4"; }

    [[nodiscard]] fault::Result<void> remux() const {
        TRY_ASSIGN(const recordedTracks recorded, copyFLV());
        // The disk takes the copy while the processor decodes it.
        fault::Result<void> flushed;
        // `flushed` is declared before the thread because the thread writes to it. If verification
        // fails, the early return destroys the jthread first, which joins it while `flushed` still
        // exists.
        TRY_ASSIGN(std::jthread flushing, platform::start_thread([&] { flushed = flushCopy(firstOutput()); }));
        TRY(verifyCopyProgress(firstOutput()));
        // The result may be read only after the join; before that the thread could still be
        // writing it.
        flushing.join();
        TRY(flushed);

        TRY_ASSIGN(const tracks copied,
                   orAskUser(tracksOfMP4(firstOutput()), "FFmpeg produced no processed copy; raw FLV kept"));
        // Decoding without error does not show that a track is missing, so what the input
        // contained is compared with what the MP4 declares.
        TRY(verifyTrack("video", recorded.video, copied.video));
        return verifyTrack("audio", recorded.audio, copied.audio);
    }

    [[nodiscard]] fault::Result<recordedTracks> copyFLV() const {
        TRY_ASSIGN(auto file,
                   orAskUser(platform::File::open(raw_), "could not read the raw FLV for processing; raw FLV kept"));
        processingFLV input(file);
        // The question marks make each track optional, so a recording without sound still passes.
        // Custom options replace this whole list, including the stream copy.
        const arguments automatic{"-map", "0:v?", "-map", "0:a?", "-c", "copy", "-movflags", "+faststart"};
        arguments line{"-xerror", "-i", "pipe:0"};
        add(line, custom_.empty() ? automatic : custom_);
        add(line, {firstOutput().text()});
        // FFmpeg reads the recording through `input`, which notes the tracks as they pass; seen()
        // is therefore asked only after the pass has succeeded.
        TRY(ffmpeg_.pass(steps::remux, line, {.input = &input}));
        return input.seen();
    }

    /// Decodes all of it.
    [[nodiscard]] fault::Result<void> verifyCopyProgress(const Path& copy) const {
        // A missing file and an empty one get the same message, and neither is worth a decoding
        // pass.
        if (const auto status = platform::status(copy); !status || status->size == 0) {
            return needsAction("FFmpeg produced no processed copy; raw FLV kept", fault::ErrorOf(status));
        }
        // The strict error flags turn damage into a failed pass, and the null output discards the
        // decoded frames, so only success or failure matters.
        return ffmpeg_.pass(
            steps::verify, {"-xerror", "-err_detect", "explode", "-abort_on", "empty_output+empty_output_stream", "-i",
                            copy.text(), "-map", "0:v?", "-map", "0:a?", "-fps_mode", "passthrough", "-enc_time_base:v",
                            "demux", "-f", "null", "-"});
    }

    /// FFmpeg copies only the tracks that it finds near the start, and says nothing of one that begins later. It takes
    /// a change of format for the beginning of another track.
    [[nodiscard]] fault::Result<void> verifyTrack(std::string_view name, recordedTrack recorded, bool copied) const {
        const auto lacks = [&](std::string_view part) {
            return needsAction(
                fmt::format("the processed copy lacks {}the recording's {} track; raw FLV kept", part, name));
        };
        // A format change fails the copy even under custom options, because the track is present
        // but incomplete. A track that is wholly absent fails only with the automatic options.
        if (copied && recorded.changedFormat) return lacks("part of ");
        // Custom options may leave a track out on purpose.
        if (!copied && recorded.format && custom_.empty()) return lacks("");
        return {};
    }

    [[nodiscard]] fault::Result<Path> recover(const fault::Error& remuxError) const {
        // The failed copy may have left a large partial file, so it is removed before the encode
        // needs the space.
        if (const auto cleared = platform::remove_tree(firstOutput()); !cleared) {
            return needsAction("Could not clear the incomplete MP4. Raw FLV kept",
                               fault::Join({cleared.error(), remuxError}));
        }
        const Path output = work_ / "recovered.mp4";
        const auto encoded = recoverMP4Progress(ffmpeg_, raw_, output);
        if (encoded) return output;
        // A stop during the encode is reported as a stop, not as a recording that could not be
        // recovered.
        if (ffmpeg_.token.Done()) return processingFailure(ffmpeg_.token.Err(), encoded.error(), {}, steps::recover);
        // Both errors are kept for the log, but the encode's error alone decides whether a repair
        // is offered. This mark is the outer one, so it overrides any mark inside the joined
        // errors.
        return needsAction("Could not recover the recording as MP4. Raw FLV kept",
                           processingError(*fault::Join({encoded.error(), remuxError}), CanRepair(encoded.error())));
    }

    ffmpegRunner ffmpeg_;
    Path raw_;
    Path work_;
    arguments custom_;
};

fault::Result<ProcessedCopy> processWithProgress(const fault::Token& token, const Path& raw,
                                                 const ProgressCallback& report, const state::Config& config,
                                                 mode how) {
    const bool repair = how == mode::repair;
    reportPhase(report, repair ? Phase::preparingRepair : Phase::preparingConversion);
    // A repair parses an empty text instead of the user's options, so a mistake in those cannot
    // block it.
    TRY_ASSIGN(arguments custom,
               orAskUser(OutputArgs(repair ? "" : config.FFmpegArgs),
                         "could not create the processed copy; check the custom FFmpeg output options. Raw FLV kept"));
    TRY_ASSIGN(Path executable,
               orAskUser(ffmpeg::Find(config.FFmpegPath),
                         "could not create the processed copy; install or select FFmpeg in Settings. Raw FLV kept"));
    // The target comes before the work folder, which is created from the target's parent.
    TRY_ASSIGN(const Path target, orAskUser(nextCopyPath(raw, repair ? "repaired" : "processed"),
                                            "could not choose a separate processed output; raw FLV kept"));
    TRY_ASSIGN(
        const workFolder work,
        orAskUser(workFolder::create(target.parent()),
                  "could not create a processing folder; check disk space and folder permissions. Raw FLV kept"));

    const pipeline passes({token, report, std::move(executable)}, raw, work.path(), std::move(custom));
    TRY_ASSIGN(ProcessedCopy copy, repair ? passes.repair() : passes.convert());

    reportPhase(report, Phase::saving);
    // Until this succeeds copy.Path lies in the work folder, so `work` must stay alive through the
    // call. Only afterwards is the path changed to the one that the caller may keep.
    TRY(publish(token, copy.Path, target));
    copy.Path = target;
    return copy;
}

}  // namespace

fault::Result<ProcessedCopy> ProcessWithProgress(const fault::Token& token, const Path& raw,
                                                 const ProgressCallback& report, const state::Config& config) {
    return processWithProgress(token, raw, report, config, mode::conversion);
}

fault::Result<ProcessedCopy> RepairWithProgress(const fault::Token& token, const Path& raw,
                                                const ProgressCallback& report, const state::Config& config) {
    return processWithProgress(token, raw, report, config, mode::repair);
}

}  // namespace reelwatch::recording
