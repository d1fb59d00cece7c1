/*
 * Runs FFmpeg as a child process and turns its output and exit status into a result. pass runs a
 * conversion step and ask a plain query, both through execute, where two threads read output and
 * error output while the calling thread feeds the input. The input must be closed before the wait,
 * and both threads joined before their results are used.
 */
#include "recording/runner.h"

#include "platform/task.h"
#include "platform/text.h"

namespace reelwatch::recording {
namespace {

using platform::Process;

constexpr std::size_t keptErrorOutput = 8192;
constexpr std::size_t longestProgressLine = 4096;
/// Most tags are tiny, and each write wakes FFmpeg.
constexpr std::size_t feedBatch = 128 * 1024;

// While the child runs, the error thread writes only `tail` and the feeding thread only the two
// failures, so no lock is needed.
struct outcome {
    fault::MaybeError failure;
    fault::MaybeError inputFailure;
    std::string tail;
};

// One Progress serves the whole pass, so a value that FFmpeg leaves out of a report keeps its last
// state. Output is read even without a callback, because a full pipe would block FFmpeg.
void followProgress(platform::Reader& output, Phase phase, const ProgressCallback& report) {
    Progress progress{phase};
    // The reader's limit is one above the longest accepted line: 4096 characters still count, and
    // 4097 are passed over.
    platform::LineReader lines(output, longestProgressLine + 1);
    while (const auto line = lines.next().value_or(std::nullopt)) {
        if (line->size() <= longestProgressLine && parseProgress(*line, progress) && report) report(progress);
    }
}

void feed(processingFLV& input, platform::Pipe& pipe, outcome& result) {
    std::string batch;
    for (bool more = true; more; batch.clear()) {
        while (more && batch.size() < feedBatch) {
            const auto piece = input.next();
            // An empty piece is the end of the input, and a failed one leaves its error here.
            // Either way, what the batch already holds is still written.
            result.inputFailure = fault::ErrorOf(piece);
            more = piece && !piece->empty();
            if (more) batch += *piece;
        }
        // Even if FFmpeg then reports success, its copy lacks the rest.
        if (!pipe.write(batch)) return void(result.failure = fault::Error("FFmpeg stopped reading its input"));
    }
}

outcome execute(const platform::Command& command, const fault::Token& token, processingFLV* input,
                const std::function<void(platform::Reader&)>& readOutput) {
    auto child = Process::start(command, token.Stop());
    if (!child) {
        // A command line that is too long is no fault of the executable's file.
        if (child.error().kind == platform::ErrorKind::too_large) child.error().path.clear();
        return {.failure = child.error()};
    }

    outcome result;
    // Both pipes must be drained while input is fed. If either filled up, FFmpeg would stall and
    // stop reading its input.
    auto output = platform::start_thread([&] { readOutput(child->output()); });
    auto errors = platform::start_thread(
        [&] { result.tail = platform::trim(platform::read_tail(child->errors(), keptErrorOutput)); });
    if (!output || !errors) {
        // Its end closes the pipes, and so ends the reader that did start.
        (void)child->kill();
        (void)child->wait();
        return {.failure = output ? errors.error() : output.error()};
    }
    if (input) feed(*input, child->input(), result);
    // FFmpeg sees the end of its input only once this is closed; otherwise the wait below might
    // not end.
    child->input().close();
    const auto code = child->wait();
    output->join();
    errors->join();

    // A failed wait or a nonzero status replaces the error that feed may have left. With status 0
    // that error stays, so a cut-short input still fails.
    if (!code) {
        result.failure = code.error();
    } else if (*code != 0) {
        result.failure = fault::Error("exit status " + std::to_string(*code));
    }
    return result;
}

}  // namespace

fault::Result<std::string> ffmpegRunner::pass(const step& what, const arguments& line, passOptions options) const {
    reportPhase(report, what.phase);
    // With -n FFmpeg refuses to overwrite an existing output, and -nostdin keeps it from taking
    // piped input for key presses.
    arguments all{"-hide_banner", "-loglevel", "error", "-nostdin", "-n"};
    // Standard output then carries the progress lines, so `line` must not send media there.
    if (report) add(all, {"-progress", "pipe:1", "-nostats"});
    add(all, line);

    auto [failure, inputFailure, tail] = execute({executable, std::move(all)}, token, options.input,
                                                 [&](auto& output) { followProgress(output, what.phase, report); });
    // An unreadable raw file comes before FFmpeg's own failure, which may just follow from it.
    // After a cancel, the error goes the usual way below instead.
    if (inputFailure && !token.Done()) {
        return needsAction("Could not prepare the raw FLV for FFmpeg. Raw FLV kept",
                           fault::Join({mediaInputFailure(*inputFailure), ffmpegCause(failure, tail)}));
    }
    if (!failure) failure = inputFailure;
    // At log level "error" any text left here is an error, so it fails even a pass with status 0
    // unless the caller is tolerant.
    if (!failure && !tail.empty() && !options.tolerant) failure = fault::Error("FFmpeg reported errors");
    if (failure) return processingFailure(token.Err(), *failure, tail, what);
    return tail;
}

fault::Result<void> ffmpegRunner::pass(const step& what, const arguments& line) const {
    TRY(pass(what, line, {}));
    return {};
}

// Output that cannot be read becomes an empty string, without setting `failure`.
ffmpegRunner::answer ffmpegRunner::ask(const arguments& line) const {
    std::string output;
    const outcome result = execute({executable, line}, token, nullptr,
                                   [&](auto& pipe) { output = platform::read_all(pipe).value_or(""); });
    return {std::move(output), result.tail, result.failure};
}

}  // namespace reelwatch::recording
