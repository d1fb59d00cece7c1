/*
 * Finds the FFmpeg program and builds the command line that records a stream to one FLV file or to
 * numbered parts. `recording_command` checks the address, the reconnect settings and the proxy
 * before it assembles anything, so a command it returns has passed all three.
 */
#include "recorder/ffmpeg.h"

#include "douyin/proxy.h"
#include "douyin/reply.h"
#include "platform/environment.h"
#include "platform/file.h"

namespace reelkeeper {
namespace {

using platform::Path;

// The reconnect options belong to FFmpeg's HTTP protocol, so they are added only for such
// addresses.
bool is_http(std::string_view address) {
    const auto url = platform::Url::parse(address);
    return url && (url->scheme == "http" || url->scheme == "https");
}

std::vector<std::string> recording_arguments(const Capture& capture, const AppSettings& settings) {
    std::vector<std::string> arguments;
    const auto add = [&](std::initializer_list<std::string> more) { arguments.insert(arguments.end(), more); };

    // Progress goes to standard output once a second in a form made for programs, apart from the
    // warnings on standard error.
    add({"-y", "-stdin", "-loglevel", "warning", "-nostats", "-progress", "pipe:1", "-stats_period", "1"});
    // FFmpeg expects microseconds: 15 seconds become 15000000.
    add({"-rw_timeout", std::to_string(settings.ffmpeg_rw_timeout_secs * 1'000'000)});
    if (settings.ffmpeg_reconnect_enabled && is_http(capture.stream_url)) {
        add({"-reconnect", "1", "-reconnect_streamed", "1", "-reconnect_on_network_error", "1"});
        add({"-reconnect_on_http_error", "500,502,503,504", "-reconnect_at_eof", "0", "-respect_retry_after", "1"});
        add({"-reconnect_max_retries", std::to_string(settings.ffmpeg_reconnect_max_retries)});
        add({"-reconnect_delay_max", std::to_string(settings.ffmpeg_reconnect_delay_max_secs)});
        add({"-reconnect_delay_total_max", std::to_string(settings.ffmpeg_reconnect_delay_total_max_secs)});
    }
    // FFmpeg applies options to the file that follows them. What concerns the input must stay
    // before `-i`, and the output options after it. The streams are copied without encoding them
    // again.
    add({"-i", capture.stream_url, "-c", "copy"});
    if (const auto& plan = capture.plan) {
        add({"-f", "segment", "-segment_format", "flv", "-segment_time", std::to_string(plan->duration_secs)});
        // Parts count from 1, and each has timestamps of its own that start afresh, so it can be
        // played alone.
        add({"-segment_start_number", "1", "-reset_timestamps", "1", "-segment_list_type", "csv"});
        add({"-segment_list", plan->manifest_path, plan->output_pattern});
    } else {
        add({"-f", "flv", capture.output_path.text()});
    }
    return arguments;
}

}  // namespace

// Prefers a plain `ffmpeg` beside the program, then the bundled name there, then the one under
// `resources`. The bare name at the end leaves the search to the system.
Path locate_ffmpeg() {
    const auto program = platform::program_path();
    if (!program || program->parent().empty()) return "ffmpeg";
    const Path folder = program->parent();

    if (Path beside = folder / fmt::format("ffmpeg{}", platform::executable_suffix); platform::is_file(beside))
        return beside;
    const std::string bundled = fmt::format("ffmpeg-x86_64-pc-windows-msvc{}", platform::executable_suffix);
    for (const Path& candidate : {folder / bundled, folder / "resources" / bundled})
        if (platform::exists(candidate)) return candidate;
    return "ffmpeg";
}

Result<platform::Command> recording_command(const Path& ffmpeg, const Capture& capture, const AppSettings& settings) {
    if (!is_stream_address(capture.stream_url, stream_route(settings.proxy)))
        return fail("直播流地址为空，主播可能未开播");
    TRY(validate_reconnect_settings(settings));
    TRY_ASSIGN(const auto proxy, ffmpeg_proxy(settings.proxy));

    platform::Command command{ffmpeg, recording_arguments(capture, settings)};
    // FFmpeg takes its HTTP proxy from these variables, so the proxy doesn't appear among the
    // arguments.
    if (proxy) command.environment = {{"http_proxy", *proxy}, {"https_proxy", *proxy}};
    return command;
}

}  // namespace reelkeeper
