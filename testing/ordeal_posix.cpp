#include "testing/ordeal_posix.h"

#include <fmt/format.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/environment.h"
#include "platform/text.h"

namespace harness {
namespace {

using namespace std::chrono_literals;
using platform::Path;

/// An ordinary user may mount only as the root of a user namespace.
bool own_the_mounts() {
    const std::string user = fmt::format("0 {} 1", ::geteuid());
    const std::string group = fmt::format("0 {} 1", ::getegid());
    const bool separate =
        ::unshare(CLONE_NEWNS) == 0 ||
        (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && platform::write_file("/proc/self/setgroups", "deny") &&
         platform::write_file("/proc/self/uid_map", user) && platform::write_file("/proc/self/gid_map", group));
    return separate && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace

SmallDrive::SmallDrive()
    : mounted_(own_the_mounts() && ::mount("tmpfs", path().text().c_str(), "tmpfs", 0, "size=1g") == 0) {}

SmallDrive::~SmallDrive() {
    if (mounted_) ::umount2(path().text().c_str(), MNT_DETACH);
}

void SmallDrive::fill() const {
    if (!mounted_) throw std::logic_error("this would fill the developer's own disk");
    platform::File ballast = must(platform::File::open(path() / "ballast", platform::File::Mode::append));
    const std::string block(1 << 20, '\0');
    while (ballast.write(block)) continue;
}

void SmallDrive::make_room() const {
    must(platform::remove_tree(path() / "ballast"));
}

// Only frames count: FFmpeg fills in the metadata at the front when it finishes a file.
std::optional<Ledger::Frames> Ledger::frames_of(const Path& flv) {
    const auto bytes = platform::read_file(flv);
    if (!bytes) return std::nullopt;
    Frames frames;
    for (const FlvTag& tag : Flv::parse(*bytes).tags) {
        if (!tag.is_frame()) continue;
        frames.hashes.push_back(std::hash<std::string>()(tag.bytes()));
        frames.pictures += tag.type == FlvTag::video;
    }
    return frames;
}

void Ledger::note() {
    for (const Path& file : files_under(folder_)) {
        const bool is_work_in_progress = file.name().starts_with('.') || file.parent().name().starts_with('.');
        if (file.extension() != ".flv" || is_work_in_progress) continue;
        auto frames = frames_of(file);
        if (frames && frames->hashes.size() >= frames_[file].hashes.size()) frames_[file] = *std::move(frames);
    }
}

void Ledger::verify() {
    for (const auto& [flv, noted] : frames_) {
        if (const auto now = frames_of(flv)) {
            EXPECT_EQ(std::ranges::mismatch(noted.hashes, now->hashes).in1, noted.hashes.end()) << flv.text();
        } else if (converted_.insert(flv).second) {
            verify_copy(flv, noted);
        }
    }
}

void Ledger::close() {
    verify();
    closed_ += std::exchange(frames_, {}).size();
    must(platform::remove_tree(folder_));
}

void Ledger::verify_copy(const Path& flv, const Frames& noted) {
    for (const Path& file : files_under(flv.parent())) {
        if (!file.name().starts_with(flv.stem() + ".") || file.extension() != ".mp4") continue;
        const Decoded copy = decode(file);
        EXPECT_EQ(copy.errors, "") << file.text();
        EXPECT_GE(copy.video_frames, noted.pictures) << file.text();
        return;
    }
    ADD_FAILURE() << flv.text() << " is gone, and there is no MP4 of it";
}

int Ordeal::setting(const char* name, int otherwise) {
    return platform::parse_integer<int>(platform::environment(name).value_or("")).value_or(otherwise);
}

void Ordeal::suffer_blows() {
    if (!drive.mounted()) GTEST_SKIP() << "this system lets us mount no drive to fill";
    std::array blows{Blow::none, Blow::broken_stream, Blow::full_disk, Blow::lost_folder};
    for (int round = 0; round < rounds_ && !HasFailure(); ++round) {
        const std::size_t turn = round % blows.size();
        if (turn == 0) std::ranges::shuffle(blows, random_);
        SCOPED_TRACE(fmt::format("round {}, blow {}", round, std::to_underlying(blows[turn])));
        suffer(blows[turn]);
        check_next_start();
    }
    EXPECT_GT(ledger_.converted(), 0u);
    fmt::print("{} kills; {} raw files followed, {} of them into an MP4\n", rounds_, ledger_.seen(),
               ledger_.converted());
}

void Ordeal::suffer(Blow blow) {
    const Path elsewhere = drive.path() / "elsewhere";
    set_live(true);
    {
        const std::size_t converted_before = ledger_.converted();
        RunningProgram program(prepare());
        ASSERT_TRUE(eventually([&] {
            ledger_.note();
            ledger_.verify();
            return show->viewers() > 1 && ledger_.converted() > converted_before;
        })) << program.errors();
        pass_a_random_while(1s);

        if (blow == Blow::full_disk) drive.fill();
        if (blow == Blow::lost_folder) {
            must(platform::rename_exclusive(recordings, elsewhere));
            (void)platform::write_file(recordings, "in the way");
        }
        if (blow != Blow::none) {
            pass_a_random_while(1s);
            break_stream();
            pass_a_random_while(2s);
        }
        EXPECT_TRUE(program.alive()) << program.errors();
    }
    ASSERT_TRUE(eventually([&] { return show->viewers() == 0; }));

    drive.make_room();
    if (blow == Blow::lost_folder) {
        must(platform::remove_tree(recordings));
        must(platform::rename_exclusive(elsewhere, recordings));
    }
    ledger_.note();
}

void Ordeal::check_next_start() {
    set_live(false);
    const platform::Command command = prepare();
    const int queries_before = queries();
    RunningProgram program(command);
    ASSERT_TRUE(eventually([&] { return queries() > queries_before || !program.alive(); }));
    settle(program);
    EXPECT_EQ(program.quit(), 0) << program.errors();
    ledger_.close();
}

void Ordeal::suffer_short_recordings() {
    RunningProgram program(prepare());
    const auto usage_after = [&](int count) {
        set_live(true);
        record(count);
        set_live(false);
        settle(program);
        return usage_of(program.id());
    };
    const Usage before = usage_after(2 * streamers);
    Usage after = usage_after(4 * rounds_);

    // The toolkit has pools of its own, which come and go; a leak would be at least one for each recording.
    constexpr int slack = 12;
    EXPECT_TRUE(eventually([&] {
        after = usage_of(program.id());
        return after.threads <= before.threads + slack && after.descriptors <= before.descriptors + slack &&
               after.heap <= before.heap + (32 << 20);
    }));
    fmt::print("after {} recordings: {} to {} threads, {} to {} descriptors, {} to {} MiB\n", show->connections(),
               before.threads, after.threads, before.descriptors, after.descriptors, before.heap >> 20,
               after.heap >> 20);
    EXPECT_EQ(program.quit(), 0) << program.errors();
    ledger_.verify();
}

void Ordeal::record(int count) {
    for (const int goal = show->connections() + count; show->connections() < goal;) {
        ASSERT_TRUE(eventually([&] { return show->viewers() > 0; }));
        pass_a_random_while(2s);
        break_stream();
    }
}

void Ordeal::settle(RunningProgram& program) {
    EXPECT_TRUE(eventually([&] {
        show->interrupt(Ending::clean);
        return (show->viewers() == 0 && unfinished() == 0) || !program.alive();
    }));
    EXPECT_TRUE(program.alive()) << program.errors();
}

void Ordeal::break_stream() {
    constexpr std::array endings{Ending::clean, Ending::cut, Ending::reset};
    show->interrupt(endings[random_() % endings.size()]);
}

void Ordeal::pass_a_random_while(platform::Duration longest) {
    platform::Clock& clock = platform::Clock::system();
    const platform::Instant end = clock.now() + longest * (random_() % 1000) / 1000;
    do ledger_.note();
    while (clock.sleep_until(std::min(end, clock.now() + 200ms), {}) && clock.now() < end);
}

}  // namespace harness
