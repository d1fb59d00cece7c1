/*
 * Turns failures of FFmpeg and of its input into errors with a sentence for the user, and decides
 * what may be tried next. FFmpeg's output is searched for known phrases, and the finding is
 * attached to the error as a `verdict`. `CanRepair` reads that verdict back, while `canRecoverMP4`
 * goes by a `mediaBreak` mark or by the phrases in the error's details. The output is therefore
 * kept within the cause, not only in the sentence.
 */
#include "recording/failure.h"

#include "platform/text.h"
#include "recording/checked.h"
#include "recording/process.h"
#include "recording/words.h"

namespace reelwatch::recording {
namespace {

using platform::ErrorKind;

// Set through `processingError`. An error that carries none counts as not repairable.
struct verdict {
    bool repairable;
};

struct diagnosis {
    std::string sentence;
    bool repairable = false;
};

// These three read FFmpeg's output in lower case.

bool callsForReencoding(std::string_view output) {
    // What a stream copy cannot write into the container but an encode can: a codec without a tag,
    // or decoding times that do not rise.
    return containsAny(output, {"could not find tag for codec", "not currently supported in container",
                                "non monotonically increasing dts", "non-monotonous dts", "non-monotonic dts"});
}

bool showsDamage(std::string_view output) {
    // The last test needs both parts: "sps_id 32 out of range" is damage, while "out of range"
    // alone may concern an option.
    return containsAny(output, {"invalid data found when processing input", "error while decoding", "error decoding",
                                "error submitting packet to decoder", "error processing packet in decoder",
                                "corrupt decoded frame", "packet corrupt", "invalid nal unit", "non-existing pps",
                                "decode_slice_header error"}) ||
           (containsAny(output, {"pps_id ", "sps_id "}) && output.contains("out of range"));
}

/// What the user can do about it, if the fault is not the recording's.
std::string_view adviceFor(std::string_view output) {
    // The first match wins, so a full disk is named even if the output also complains of a file.
    if (containsAny(output, {"no space left", "not enough space on the disk", "disk quota exceeded"})) {
        return ": the disk is full. Free disk space before trying again";
    }
    if (containsAny(output, {"permission denied", "access is denied"})) {
        return ": access to the file was denied. Check the output folder permissions";
    }
    if (containsAny(output, {"input/output error", "read-only file system", "no such file or directory",
                             "too many open files"})) {
        return ": a file could not be read or written. Check the recording drive and output folder";
    }
    if (containsAny(output, {"unknown encoder", "encoder not found"})) {
        return ": the selected encoder is unavailable in this FFmpeg installation";
    }
    if (containsAny(output, {"unrecognized option", "error splitting the argument list", "no such filter",
                             "error applying option", "unable to parse option value"})) {
        return ": check the custom output options";
    }
    return {};
}

diagnosis ffmpegMessage(const std::string& start, std::string_view output) {
    if (output.empty()) return {start};
    const std::string lower = platform::ascii_lower(output);
    // Advice goes before damage, and leaves `repairable` false: an encode would meet the same full
    // disk or missing permission.
    if (const std::string_view advice = adviceFor(lower); !advice.empty()) return {start + std::string(advice)};
    if (showsDamage(lower)) return {"The recording contains damaged or incomplete media data", true};
    return {start + ". The diagnostic log contains FFmpeg's error output", callsForReencoding(lower)};
}

}  // namespace

fault::Error processingError(fault::Error error, bool repairable) {
    return fault::Marked(std::move(error), verdict{repairable});
}

fault::Error mediaInputFailure(fault::Error error) {
    // A path error is the file system's, which no encode cures. It must be asked for before
    // `error` is moved away.
    const bool repairable = !error.PathError();
    return processingError(std::move(error), repairable);
}

fault::MaybeError ffmpegCause(const fault::MaybeError& failure, std::string_view output) {
    if (output.empty()) return failure;
    return fault::Join({failure, fault::Error("FFmpeg output:\n" + std::string(output))});
}

std::unexpected<fault::Error> processingFailure(const fault::MaybeError& stopped, const fault::Error& failure,
                                                std::string_view output, const step& failed) {
    // There is a value to take, because `failure` is an error in itself even when the output is
    // empty.
    const fault::Error cause = *ffmpegCause(failure, output);
    // A stop is judged before the output, since an FFmpeg that was cut short may complain of
    // things that are not wrong with the recording.
    if (stopped) {
        return std::unexpected(fault::Wrap(stopped->Is(ErrorKind::timed_out)
                                               ? "Processing timed out; raw FLV kept"
                                               : "Processing was interrupted; raw FLV kept",
                                           fault::Join({stopped, cause})));
    }
    const std::string start = "FFmpeg could not " + std::string(failed.task);
    const auto [sentence, repairable] = ffmpegMessage(start, output);
    // A command line grows with the number of sections. A repair's does not.
    const bool tooLong = failure.Is(ErrorKind::too_large);
    // The mark sits on the cause, beneath the user's sentence. With a full disk the sentence reads
    // "FFmpeg could not", the task, ": the disk is full. Free disk space before trying again; raw
    // FLV kept".
    return needsAction(sentence + "; raw FLV kept",
                       processingError(fault::Annotate(start + ": ", cause), repairable || tooLong));
}

bool canRecoverMP4(const fault::Error& error) {
    return error.As<mediaBreak>() || callsForReencoding(platform::ascii_lower(fault::Details(error)));
}

bool CanRepair(const fault::Error& error) {
    // These rule out a repair whatever the verdict says: the user or the time limit ended the
    // work, or a file could not be reached.
    if (error.Is(ErrorKind::cancelled) || error.Is(ErrorKind::timed_out) || error.PathError()) return false;
    const verdict* found = error.As<verdict>();
    return found && found->repairable;
}

}  // namespace reelwatch::recording
