/*
 * Covers the recorder's dealings with FFmpeg below the level of the engine: the arguments it is
 * started with, the reading of its output, and the remuxing of FLV files to MP4. The command line
 * is compared as text, while the remux tests run the real FFmpeg on generated media and then list
 * the folder. Remuxing and deleting the source are separate steps, remux_flv_to_mp4 and then
 * discard_flv, so a doubtful copy can leave both files in place.
 */
#include "home.h"
#include "recorder/ffmpeg.h"
#include "recorder/remux.h"
#include "recorder/supervisor.h"
#include "testing/stream.h"

namespace reelkeeper {
namespace {

using harness::Flv;
using harness::make_flv;
using Output = InHome;
using Remux = InHome;

// Puts a blank before each argument, so the result starts with a blank, as the expected strings
// do. The program itself is not part of it.
std::string command_line(const Capture& capture, const AppSettings& settings) {
    std::string line;
    for (const std::string& argument : must(recording_command("ffmpeg", capture, settings)).arguments)
        line += " " + argument;
    return line;
}

TEST(CommandLine, ReconnectsOnlyOverHttp) {
    const AppSettings settings{.ffmpeg_reconnect_enabled = true};
    const std::string start =
        " -y -stdin -loglevel warning -nostats -progress pipe:1 -stats_period 1 -rw_timeout 20000000";
    // The reconnect setting is on, yet an RTMP address gets none of the reconnect options.
    EXPECT_EQ(command_line({"rtmp://h/a", "a.flv"}, settings), start + " -i rtmp://h/a -c copy -f flv a.flv");
    EXPECT_EQ(command_line({"https://h/a", "first", SegmentOutput{"p", "p%03d", "list", 1800}}, settings),
              start +
                  " -reconnect 1 -reconnect_streamed 1 -reconnect_on_network_error 1 -reconnect_on_http_error "
                  "500,502,503,504 -reconnect_at_eof 0 -respect_retry_after 1 -reconnect_max_retries 5 "
                  "-reconnect_delay_max 15 -reconnect_delay_total_max 30 -i https://h/a -c copy -f segment "
                  "-segment_format flv -segment_time 1800 -segment_start_number 1 -reset_timestamps 1 "
                  "-segment_list_type csv -segment_list list p%03d");
    // FFmpeg would read "concat:" as a protocol of its own, so the address is refused before a
    // command is built.
    EXPECT_EQ(error_of(recording_command("ffmpeg", {"concat:a|b", "a.flv"}, settings)),
              "直播流地址为空，主播可能未开播");
}

TEST_F(Output, IsReadInBoundedMemory) {
    // "N/A", -5 and the line that is not UTF-8 are passed over. The first time is then 5000000,
    // the maximum becomes 7000000, and the final 3 lowers neither.
    std::string text =
        "out_time_us=N/A\nout_time_us=-5\nout_time_us=5000000\r\n\xFF\nout_time_us=+7000000\nout_time_us=3\n";
    for (int line = 1; line <= 60; ++line) text += fmt::format("line {}\r\n", line);
    must(platform::write_file(home / "output", text));

    auto file = must(platform::File::open(home / "output"));
    platform::Guarded<RecordingProgress> progress;
    read_ffmpeg_progress(file, progress);
    EXPECT_EQ(progress.lock()->first_out_time_us, 5'000'000U);
    EXPECT_EQ(progress.lock()->max_out_time_us, 7'000'000U);

    // Reading the progress used up the file, so the second reader needs it rewound.
    must(file.seek(0));
    const auto tail = read_ffmpeg_stderr(file);
    EXPECT_EQ(std::tuple(tail.size(), tail.front(), tail.back()), std::tuple(50U, "line 11", "line 60"));
}

TEST_F(Remux, KeepsTheFlvWheneverTheMp4MayLackSomething) {
    const std::string plain = make_flv();
    const auto followed_by = [&](const std::string& next) {
        return Flv::parse(plain).append(Flv::parse(next), 3200).bytes();
    };
    Flv backwards = Flv::parse(plain);
    // The length 11 is given because the literal contains zero bytes, at which a string made from
    // the pointer alone would end.
    backwards.tags.insert(backwards.tags.begin() + 20,
                          {harness::FlvTag::video, 400, std::string("\x27\x01\0\0\0\x7F\0\0\0ab", 11)});

    // An empty reason means that the FLV may go. Otherwise the MP4 is still made, but the FLV
    // stays beside it and discard_flv returns the reason. A delay of 8 seconds, for example, is
    // over the limit of 5.
    for (const auto& [flv, reason] : std::vector<std::pair<std::string, std::string>>{
             {followed_by(plain), ""},
             {make_flv({.video = harness::VideoCodec::hevc}), ""},
             {make_flv({.sample_rate = 0}), ""},
             {followed_by(make_flv({.width = 320})), "视频编码参数在录制中途发生变化"},
             {followed_by(make_flv({.sample_rate = 22050})), "音频编码参数在录制中途发生变化"},
             {make_flv({.seconds = 12, .audio_delay = 8}), "音频与视频的开始时间相差超过 5 秒"},
             {backwards.bytes(), "FFmpeg 报告了错误: "}}) {
        const harness::Scratch folder;
        must(platform::write_file(folder / "a.flv", flv));
        const auto message = discard_flv(must(remux_flv_to_mp4(locate_ffmpeg(), folder / "a.flv")));
        if (reason.empty()) {
            EXPECT_EQ(message, std::nullopt);
            EXPECT_THAT(names_in(folder.path()), ElementsAre("a.mp4"));
        } else {
            EXPECT_THAT(message.value_or(""), HasSubstr(reason));
            EXPECT_THAT(names_in(folder.path()), ElementsAre("a.flv", "a.mp4"));
        }
    }
}

TEST_F(Remux, ClearsAwayWhatACrashLeftOfAnEarlierOne) {
    for (const char* name : {"a.flv", ".douyin-remux-Ab12Cd.mp4", "b.mp4"})
        must(platform::write_file(home / name, make_flv()));
    must(remux_flv_to_mp4(locate_ffmpeg(), home / "a.flv"));
    // The leftover temporary file is gone, but the unrelated b.mp4 stays. a.flv is still there
    // because discard_flv was not called.
    EXPECT_THAT(names_in(home.path()), ElementsAre("a.flv", "a.mp4", "b.mp4"));
}

TEST_F(Remux, LeavesOnlyTheFlvWhenItFails) {
    must(platform::write_file(home / "a.flv", "no media"));
    EXPECT_THAT(error_of(remux_flv_to_mp4(locate_ffmpeg(), home / "a.flv")), StartsWith("FFmpeg 转换失败: "));
    EXPECT_THAT(error_of(remux_flv_to_mp4(home / "missing", home / "a.flv")), StartsWith("启动转换失败: "));
    // The extension is compared with its case, and the refusal is about the format, not about a
    // file that cannot be found.
    EXPECT_EQ(error_of(remux_flv_to_mp4(locate_ffmpeg(), home / "a.FLV")), "文件不是 FLV 格式，无需转换");
    EXPECT_THAT(names_in(home.path()), ElementsAre("a.flv"));
}

}  // namespace
}  // namespace reelkeeper
