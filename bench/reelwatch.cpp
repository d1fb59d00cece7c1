// Measures the built reelwatch beside its peers, and prints rows of the table that scripts/bench begins.
// Arguments choose among "save", "crowd", "convert" and "idle".

#include <fmt/format.h>

#include <algorithm>
#include <list>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/json.h"
#include "platform/text.h"
#include "state/store.h"
#include "testing/must.h"
#include "testing/running_posix.h"
#include "testing/tiktok.h"

namespace {

using namespace std::chrono_literals;
using harness::must;
using harness::Playback;
using harness::RunningProgram;
using harness::usage_of;
using platform::Duration;
using platform::Path;
namespace state = reelwatch::state;

// A decimal gigabyte, 10^9 bytes. `stop_at` and the checks of `bytes_sent()` use the same
// constant, so a run ends on an exact count.
constexpr std::size_t gigabyte = 1'000'000'000;
// How long CPU use is sampled. The row titles spell out "20 s", so they must change along with it.
constexpr Duration window = 20s;

platform::Clock& real_time = platform::Clock::system();

double seconds(Duration span) {
    return std::chrono::duration<double>(span).count();
}

double mebibytes(std::int64_t bytes) {
    return static_cast<double>(bytes) / (1 << 20);
}

// Polls every 20 ms. A sleep that the ten-minute deadline cuts short returns false, and that
// becomes the exception, so a hung program ends the benchmark instead of blocking it.
void wait_until(const std::function<bool()>& condition) {
    const platform::Deadline patience(real_time, 10min);
    while (!condition()) {
        if (!real_time.sleep_for(20ms, patience.token())) throw std::runtime_error("the program never got there");
    }
}

// The verdict compares the unrounded ratio, and a ratio equal to the limit passes. A ratio of
// 1.001 against a limit of 1 therefore prints as 1.00 and still says "NO".
void report(std::string_view work, const std::string& ours, const std::string& peer, double ratio, double limit) {
    platform::write_standard_output(fmt::format("| reelwatch {} | {} | {} | {:.2f} | {:.2f} | {} |\n", work, ours, peer,
                                                ratio, limit, ratio <= limit ? "yes" : "NO"));
}

// The ratio is ours divided by the peer's, so smaller is better: with a limit of 1.1, 2.2 s
// against 2.0 s just about passes.
void report_time(std::string_view work, Duration ours, std::string_view peer, Duration peers, double limit) {
    report(work, fmt::format("{:.2f} s", seconds(ours)), fmt::format("{} {:.2f} s", peer, seconds(peers)),
           seconds(ours) / seconds(peers), limit);
}

// Four seconds of 720p video. At 8,000,000 bits a second that is nominally 4 MB, which callers
// repeat to reach the size they need.
std::string stream_of(int bit_rate) {
    return harness::make_flv(
        {.seconds = 4, .width = 1280, .height = 720, .frame_rate = 30, .keyframe_every = 60, .bit_rate = bit_rate});
}

// Looks in the folder of the running benchmark, so the programs it measures must be built into
// that same folder.
Path built(std::string_view name) {
    return must(platform::program_path()).parent() / name;
}

/// The stand-in service, and an empty folder for one run of the program.
struct Stage {
    // The order of these members matters: `tiktok` is built on `internet`, and the initializer of
    // `config` reads `folder`.
    platform::Temporary folder = must(platform::Temporary::folder(platform::temp_folder(), "bench-"));
    harness::Internet internet;
    harness::TikTok tiktok{internet};
    state::Config config = [this] {
        state::Config settings = state::Defaults();
        settings.RecordingPath = (folder.path() / "recordings").text();
        settings.RequestDelaySeconds = 1;
        // Both are off so that a run measures recording alone; the conversion benchmark turns
        // `PostProcess` on again.
        settings.PostProcess = settings.Notifications = false;
        return settings;
    }();
    state::Data data;

    [[nodiscard]] platform::Command online(Path program, std::vector<std::string> arguments) const {
        return {std::move(program),
                std::move(arguments),
                {{"https_proxy", internet.proxy_url()},
                 {"http_proxy", internet.proxy_url()},
                 {"no_proxy", ""},
                 {"SSL_CERT_FILE", internet.authority_file().text()},
                 {"XDG_CONFIG_HOME", folder.path().text()},
                 {"QT_QPA_PLATFORM", "xcb"}}};
    }

    // Writes `config` and `data` into the folder before it returns the command. Whatever a
    // benchmark changes in them afterwards does not reach the program, so they must be filled in
    // first.
    [[nodiscard]] platform::Command reelwatch() const {
        const auto store = must(state::Store::Open(folder.path()));
        must(store->SaveConfig(config));
        must(store->Update([this](state::Data& stored) -> reelwatch::fault::Result<void> {
            stored = data;
            return {};
        }));
        return online(built("reelwatch"), {"-config-dir", folder.path().text()});
    }

    // Reads the file anew on each call, so that a polling caller sees what the running program has
    // saved since.
    [[nodiscard]] platform::Json history() const {
        return must(platform::parse_json(must(platform::read_file(folder.path() / "data.json")))).at("recordings");
    }

    /// An entry that is still recording ends in the year 1.
    [[nodiscard]] bool all_ended() const {
        const platform::Json entries = history();
        // Compares as text, which works because the year comes first with four digits:
        // "0001-01-01" sorts before "0002", and "2025-01-01" after it.
        const auto ended = [](const platform::Json& entry) { return entry.at("ended_at") > "0002"; };
        // `all_of` is true for an empty list, so without the first test a program that has not yet
        // begun to record would count as done.
        return !entries.empty() && std::ranges::all_of(entries, ended);
    }

    /// One streamer who sends a gigabyte at full speed, once `go` is set.
    std::shared_ptr<harness::Broadcast> offer_a_gigabyte(platform::Watch<bool>& go) {
        // Static, so the clip is generated once and not again for each of the fifteen runs.
        static const std::string flv = stream_of(8'000'000);
        data.Streamers = {{.ID = "one"}};
        const auto show = tiktok.go_live("one", flv, {.stop_at = gigabyte, .endless = true});
        // The handler keeps references to this stage and to `go`, so both must outlive the
        // requests.
        internet.route("*", std::string(harness::TikTok::media_path) + "*",
                       [this, show, &go](harness::Exchange& exchange) {
                           // The streamer goes offline while the stream is still held back. When
                           // the gigabyte ends, the service no longer reports a live stream that
                           // would start a second recording.
                           tiktok.go_offline("one");
                           // Holds the first byte back until the caller has taken its CPU reading.
                           // The exchange's own stop token ends the wait if `go` is never set.
                           go.wait(exchange.stop(), std::identity());
                           show->serve(exchange);
                       });
        return show;
    }

    /// Returns when the viewer has asked for the stream and is done with starting up.
    void wait_for_viewer() const {
        wait_until([this] { return !internet.requests(harness::TikTok::media_path).empty(); });
        // The request shows that the viewer has connected; the extra seconds let the remaining
        // work of starting up finish before CPU time is read.
        real_time.sleep_for(3s, {});
    }
};

enum class Saver { curl, plain, splitting };

Duration cpu_to_save(Saver saver) {
    // Declared before `stage` and so destroyed after it, because the route's handler refers to it.
    platform::Watch<bool> go;
    Stage stage;
    const auto show = stage.offer_a_gigabyte(go);
    // Parts of 100 MB make about ten files of the gigabyte. This must be set before
    // `stage.reelwatch()` writes the configuration.
    if (saver == Saver::splitting) stage.config.SplitBytes = gigabyte / 10;
    const std::string file = (stage.folder.path() / "curl.flv").text();
    RunningProgram program(saver != Saver::curl
                               ? stage.reelwatch()
                               : stage.online("curl", {"-sS", "--cacert", stage.internet.authority_file().text(), "-o",
                                                       file, stage.tiktok.media_url("one")}));
    stage.wait_for_viewer();
    // CPU time spent on starting up is in this reading and is subtracted at the end, which leaves
    // the cost of the transfer.
    const Duration before = usage_of(program.id()).cpu;
    go.set(true);
    wait_until([&] {
        // curl is done when it exits, but reelwatch runs on, so its end is read from the history.
        // The test for curl comes before `all_ended()` because a curl run has no data.json to
        // read.
        return show->bytes_sent() == gigabyte && (!program.alive() || (saver != Saver::curl && stage.all_ended()));
    });
    return usage_of(program.id()).cpu - before;
}

void measure_saving() {
    std::map<Saver, std::vector<Duration>> runs;
    for (int round = 0; round < 5; ++round) {
        // Each round runs all three savers in turn, so that a slow spell of the machine does not
        // fall on one of them alone.
        for (const Saver saver : {Saver::curl, Saver::plain, Saver::splitting})
            runs[saver].push_back(cpu_to_save(saver));
    }
    const auto median = [&](Saver saver) {
        std::ranges::sort(runs[saver]);
        // With five runs this is index 2, the third smallest, so one or two outliers do not move
        // the result.
        return runs[saver][runs[saver].size() / 2];
    };
    report_time("saves 1 GB over HTTPS: CPU", median(Saver::plain), "curl", median(Saver::curl), 1.1);
    report_time("saves 1 GB, splitting: CPU", median(Saver::splitting), "curl", median(Saver::curl), 1.25);
}

// Takes the difference of two sums, so CPU time from before the window does not count. The
// programs must keep running throughout.
Duration cpu_in_window(const std::list<RunningProgram>& programs) {
    const auto total = [&] {
        Duration sum{};
        for (const RunningProgram& program : programs) sum += usage_of(program.id()).cpu;
        return sum;
    };
    const Duration before = total();
    real_time.sleep_for(window, {});
    return total() - before;
}

void measure_crowd() {
    constexpr int crowd = 100;
    Stage stage;
    // One broadcast in real time serves all hundred viewers, so its counters cover the whole
    // crowd.
    const auto show = std::make_shared<harness::Broadcast>(stream_of(4'000'000), Playback{.speed = 1, .endless = true});
    for (int number = 0; number < crowd; ++number) {
        stage.data.Streamers.push_back({.ID = fmt::format("streamer{}", number)});
        stage.tiktok.go_live(stage.data.Streamers.back().ID, "");
    }
    // Answers each media path with the shared broadcast, whichever streamer it names. That is also
    // why the FFmpegs can ask for "any" later.
    stage.internet.route("*", std::string(harness::TikTok::media_path) + "*", serving(show));

    std::list<RunningProgram> programs;
    const std::int64_t id = programs.emplace_back(stage.reelwatch()).id();
    wait_until([&] { return show->viewers() >= 3; });
    // Read again, because more than three may have connected by now. The memory that these first
    // viewers and the program itself take up is left out of the figure for each stream.
    const int early_viewers = show->viewers();
    const std::int64_t early_memory = usage_of(id).memory;
    wait_until([&] { return show->viewers() == crowd; });
    const Duration ours = cpu_in_window(programs);
    // Growth divided by the streams that were added: if four were connected at the early reading,
    // the divisor is 96.
    const double each = mebibytes(usage_of(id).memory - early_memory) / (crowd - early_viewers);

    // Both lookups must fail before the streams are cut. Otherwise the service would still call
    // the streamers live, and new recordings could begin while the history is expected to end.
    stage.tiktok.set_web_status(503);
    stage.tiktok.set_fallback_status(503);
    show->interrupt(harness::Ending::clean);
    wait_until([&] { return stage.all_ended(); });
    std::int64_t saved = 0;
    for (const auto& entry : stage.history()) saved += must(platform::status(entry.at("path").get<std::string>())).size;
    // Must be read before the FFmpegs connect, since they watch the same broadcast and add to its
    // count.
    const std::int64_t sent = show->bytes_sent();

    // Ends reelwatch, so that it neither competes with the FFmpegs nor is summed up with them.
    programs.clear();
    for (int number = 0; number < crowd; ++number) {
        programs.emplace_back(
            stage.online("ffmpeg", {"-loglevel", "error", "-i", stage.tiktok.media_url("any"), "-c", "copy",
                                    (stage.folder.path() / fmt::format("{}.flv", number)).text()}));
    }
    wait_until([&] { return show->viewers() == crowd; });
    real_time.sleep_for(10s, {});  // They probe the stream first.

    // The limit of 1 means that nothing may be lost: the ratio exceeds it as soon as the files
    // hold fewer bytes than were sent.
    report("records 100 streams: bytes sent to saved", fmt::format("{} saved", saved), fmt::format("{} sent", sent),
           static_cast<double>(sent) / static_cast<double>(saved), 1);
    report("records 100 streams: memory for each", fmt::format("{:.2f} MiB", each), "2 MiB", each / 2, 1);
    report_time("records 100 streams: CPU in 20 s", ours, "100 FFmpegs", cpu_in_window(programs), 1);
}

using CommandLine = std::vector<std::string>;

/// Notes the command line of each FFmpeg pass that `parent` is running.
void note_passes(std::int64_t parent, std::map<std::int64_t, CommandLine>& passes) {
    // Called on each poll; keying by process id keeps a pass that is seen many times as one entry.
    for (const std::int64_t child : harness::children_of(parent)) {
        const std::string text = platform::read_file(fmt::format("/proc/{}/cmdline", child)).value_or("");
        const auto words = platform::split(text, '\0');
        // Linux ends each argument with a NUL, so "ffmpeg\0-i\0pipe:0\0" splits into three words
        // and an empty one, which `end() - 1` drops. A child that is already gone yields no "-i"
        // and is skipped.
        if (std::ranges::count(words, "-i") > 0) passes[child] = CommandLine(words.begin(), words.end() - 1);
    }
}

void run_by_hand(CommandLine words, const std::string& raw) {
    // reelwatch feeds the recording through a pipe; here the pass reads the same recording from
    // its file.
    std::ranges::replace(words, std::string("pipe:0"), raw);
    if (words.back().ends_with(".mp4")) must(platform::create_folders(Path(words.back()).parent()));
    const platform::Finished pass = must(platform::run({words.front(), {words.begin() + 1, words.end()}}));
    if (pass.exit_code != 0) throw std::runtime_error(pass.errors);
}

void measure_conversion() {
    Stage stage;
    const std::string round = stream_of(8'000'000);
    harness::Flv whole = harness::Flv::parse(round);
    harness::Flv frames = whole;
    // The first copy in `whole` already has the tags that are not frames, so the copies appended
    // to it carry frames only.
    std::erase_if(frames.tags, [](const harness::FlvTag& tag) { return !tag.is_frame(); });
    // Timestamps are in milliseconds, so the second copy starts at 4040 and the third at 8080,
    // each beyond the four seconds before it. With a clip of exactly 4,000,000 bytes the loop
    // would append 249 copies, 250 in all.
    for (std::uint32_t count = 1; count * round.size() < gigabyte; ++count) whole.append(frames, count * 4040);
    stage.data.Streamers = {{.ID = "one"}};
    const auto show = stage.tiktok.go_live("one", whole.bytes());
    stage.config.PostProcess = true;

    RunningProgram program(stage.reelwatch());
    wait_until([&] { return show->viewers() > 0; });
    // Going offline once the viewer is connected keeps the program from finding the streamer live
    // again after the file has been sent.
    stage.tiktok.go_offline("one");
    wait_until([&] { return stage.all_ended(); });

    const platform::Instant start = real_time.now();
    // Taken after the recording has ended, so the growth measured from here belongs to the
    // conversion.
    const std::int64_t heap_before = usage_of(program.id()).heap;
    std::int64_t heap_peak = heap_before;
    std::map<std::int64_t, CommandLine> passes;
    // The condition does the sampling too: each poll notes the running passes and raises the
    // heap's peak, until the entry names its converted file.
    wait_until([&] {
        note_passes(program.id(), passes);
        heap_peak = std::max(heap_peak, usage_of(program.id()).heap);
        return stage.history().at(0).contains("processed_path");
    });
    const platform::Instant middle = real_time.now();
    // Runs the noted command lines one after the other, which gives the time that the passes need
    // without reelwatch around them.
    for (const auto& [id, words] : passes) run_by_hand(words, stage.history().at(0).at("path"));

    report_time("converts 1 GB: wall time", middle - start, fmt::format("its {} passes by hand", passes.size()),
                real_time.now() - middle, 1.15);
    report("converts 1 GB: own memory", fmt::format("{:.1f} MiB at most", mebibytes(heap_peak)),
           fmt::format("{:.1f} MiB before", mebibytes(heap_before)), mebibytes(heap_peak) / mebibytes(heap_before),
           1.25);
}

void measure_idling() {
    Stage stage;
    // The stage polls every second to keep the other benchmarks short; idling is measured at the
    // default pace.
    stage.config.RequestDelaySeconds = state::Defaults().RequestDelaySeconds;
    const platform::Time now = real_time.wall();
    for (int number = 0; number < 500; ++number) {
        const std::string id = fmt::format("streamer{}", number);
        stage.data.Streamers.push_back(
            {.ID = id, .Name = "主播 " + id, .Avatar = stage.tiktok.avatar_url(id), .AddedAt = now});
        stage.tiktok.add_streamer(id, "主播 " + id);
    }
    for (int number = 0; number < 2000; ++number) {
        // Deals the entries out in turn, so each streamer has four: entries 0, 500, 1000 and 1500
        // belong to streamer0.
        const state::Streamer& streamer = stage.data.Streamers[number % 500];
        const Path file = stage.folder.path() / fmt::format("{}.flv", number);
        must(platform::write_file(file, "FLV"));
        stage.data.Recordings.push_back(
            {std::to_string(number), streamer.ID, streamer.Name, file, now - 2h, now - 1h, 1 << 30});
    }

    // One after the other, because pages that two processes share count half for each.
    const auto idle = [](const platform::Command& command) {
        std::list<RunningProgram> programs;
        programs.emplace_back(command);
        real_time.sleep_for(10s, {});
        const Duration cpu = cpu_in_window(programs);
        // Memory is read after the ten seconds of settling and the CPU window, so about 30 seconds
        // into the run.
        return std::pair(cpu, mebibytes(usage_of(programs.front().id()).memory));
    };
    const auto [cpu, memory] = idle(stage.reelwatch());
    const double least = idle(stage.online(built("empty_window"), {})).second;
    report("idle, 500 streamers, 2,000 entries: memory", fmt::format("{:.1f} MiB", memory),
           fmt::format("empty Qt window {:.1f} MiB", least), memory / least, 2.5);
    // One percent of a 20 s window is 200 ms of CPU time, and that is the allowance.
    report_time("idle: CPU in 20 s", cpu, "1% of a core", window / 100, 1);
}

}  // namespace

// Runs in the order of this list, not that of the arguments. Without arguments everything runs,
// and a name that is not in the list is ignored.
int main(int argc, char** argv) {
    const auto chosen = platform::program_arguments(argc, argv);
    const std::pair<std::string_view, void (*)()> all[] = {
        {"save", measure_saving}, {"crowd", measure_crowd}, {"convert", measure_conversion}, {"idle", measure_idling}};
    for (const auto& [name, measure] : all) {
        if (chosen.empty() || std::ranges::count(chosen, name) > 0) measure();
    }
}
