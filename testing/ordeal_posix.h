#pragma once

#include <map>
#include <memory>
#include <random>
#include <set>

#include "testing/running_posix.h"
#include "testing/stream.h"
#include "testing/support.h"

namespace harness {

/// A small drive of its own, mounted for this process and its children only, so that it can really run full. Make it
/// before any thread starts.
class SmallDrive {
public:
    SmallDrive();
    ~SmallDrive();

    /// False where the system allows no such mount; the folder is then an ordinary one.
    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] const platform::Path& path() const { return folder_.path(); }

    void fill() const;
    void make_room() const;

private:
    Scratch folder_;
    bool mounted_ = false;
};

/// What has reached the disk in a folder of recordings, and must therefore never be lost.
class Ledger {
public:
    explicit Ledger(platform::Path folder) : folder_(std::move(folder)) {}

    /// Notes the frames that the FLV files hold now. They may be growing meanwhile.
    void note();
    /// Each file still begins with its noted frames, or has made way for an MP4 that decodes and holds them.
    void verify();
    /// Verifies one last time and empties the folder, so that a long run fits on the drive.
    void close();

    /// How many raw files have been seen, and how many of them were then found converted.
    [[nodiscard]] std::size_t seen() const { return closed_ + frames_.size(); }
    [[nodiscard]] std::size_t converted() const { return converted_.size(); }

private:
    struct Frames {
        std::vector<std::size_t> hashes;
        int pictures = 0;
    };

    [[nodiscard]] static std::optional<Frames> frames_of(const platform::Path& flv);
    void verify_copy(const platform::Path& flv, const Frames& noted);

    platform::Path folder_;
    std::map<platform::Path, Frames> frames_;
    std::set<platform::Path> converted_;
    std::size_t closed_ = 0;
};

/// Puts a built program through the worst that weeks of running bring. The program records `show` from several
/// streamers into `recordings`, in parts of a minute, and replaces each part with an MP4; all its state is on `drive`.
///
/// `FAULT_SEED` chooses the order and the moments, and `FAULT_ROUNDS` makes the runs longer.
class Ordeal : public testing::Test {
protected:
    static constexpr int streamers = 5;

    /// Kills the program again and again: while all is well, and after the stream broke, the disk ran full or the
    /// recording folder went away. Nothing may be lost, and the next start must tidy up.
    void suffer_blows();
    /// Breaks the stream over and over. Threads, descriptors and memory must end where they began.
    void suffer_short_recordings();

    /// Makes every streamer due for a check, while the program is not running, and returns how to start it.
    [[nodiscard]] virtual platform::Command prepare() = 0;
    virtual void set_live(bool live) = 0;
    /// How often the service has been asked who is live.
    [[nodiscard]] virtual int queries() const = 0;
    /// Reads the program's state, which must parse, and counts what it shows as recording or converting.
    [[nodiscard]] virtual int unfinished() = 0;

    const SmallDrive drive;
    const platform::Path recordings = drive.path() / "recordings";
    Internet internet;
    const Online online{internet};
    /// A minute of it passes in a second.
    const std::shared_ptr<Broadcast> show = std::make_shared<Broadcast>(
        make_flv({.seconds = 4, .width = 64, .height = 36, .frame_rate = 5, .sample_rate = 22050}),
        Playback{.speed = 60, .endless = true});

private:
    enum class Blow { none, broken_stream, full_disk, lost_folder };

    void suffer(Blow blow);
    void check_next_start();
    void break_stream();
    void record(int count);
    void settle(RunningProgram& program);
    void pass_a_random_while(platform::Duration longest);

    [[nodiscard]] static int setting(const char* name, int otherwise);

    const int rounds_ = setting("FAULT_ROUNDS", 8);
    std::mt19937 random_{static_cast<unsigned>(setting("FAULT_SEED", 1))};
    Ledger ledger_{recordings};
};

}  // namespace harness
