/*
 * Turns a finished FLV into an MP4 by way of a temporary file in the same folder. FFmpeg fills
 * that file, it is checked and flushed, and only then does it get its final name. Doubts about the
 * copy do not fail the remux; they travel in the result and later keep the FLV from being deleted.
 */
#include "recorder/remux.h"

#include "platform/file.h"
#include "platform/process.h"
#include "platform/text.h"
#include "recorder/flv_check.h"
#include "store/files.h"

namespace reelkeeper {
namespace {

using platform::File;
using platform::Path;

constexpr std::size_t error_characters_shown = 300;
constexpr std::string_view output_prefix = ".douyin-remux-";

/// One remux runs at a time, so any output that is there already was left by a crash, and its FLV still exists.
void remove_stale_outputs(const Path& folder) {
    const auto entries = platform::list_folder(folder);
    // Cleaning up is optional: a folder that can't be listed does not stop the remux.
    if (!entries) return;
    for (const auto& [name, type] : *entries)
        if (name.starts_with(output_prefix) && name.ends_with(".mp4")) (void)platform::remove_file(folder / name);
}

Result<platform::Temporary> reserve_output(const Path& folder) {
    remove_stale_outputs(folder);
    TRY_ASSIGN(const File file,
               plainly(create_temporary_file(folder, output_prefix, ".mp4", platform::Access::everyone)));
    return platform::Temporary(file.path());
}

/// Returns the start of what FFmpeg complained about, which it may do and yet succeed.
Result<std::string> copy_streams(const Path& ffmpeg, const Path& flv, const Path& output, std::stop_token stop) {
    // The reserved output exists already, so FFmpeg needs -y to write to it. At log level "error",
    // anything on its error stream is a complaint, which find_doubt relies on.
    const platform::Command command{
        ffmpeg, {"-y", "-nostdin", "-loglevel", "error", "-i", flv.text(), "-c", "copy", "-f", "mp4", output.text()}};
    const auto finished = platform::run(command, std::move(stop));
    if (!finished && finished.error().kind == platform::ErrorKind::cancelled)
        return fail("转换任务异常: {}", finished.error().message);
    if (!finished) return fail("启动转换失败: {}", finished.error().message);

    std::string errors = platform::lossy_utf8(platform::first_characters(finished->errors, error_characters_shown));
    if (finished->exit_code != 0) return fail("FFmpeg 转换失败: {}", errors);
    return errors;
}

Result<std::int64_t> flush_output(const Path& output) {
    TRY_ASSIGN(File file, plainly(File::open(output, File::Mode::update)));
    TRY_ASSIGN(const auto status, plainly(file.status()));
    // The reserved file starts out empty, so this catches an FFmpeg that exits with 0 but wrote
    // nothing.
    if (status.size == 0) return fail("转换完成但输出文件为空");
    // Flushed before the rename, so that the final name is not given to data still waiting to be
    // written.
    TRY(plainly(file.flush()));
    return status.size;
}

OptionalText find_doubt(const Path& flv, std::string_view ffmpeg_errors) {
    // A check that could not be carried out, such as an FLV that does not open, counts as a doubt
    // too.
    if (const auto fits = check_flv_fits_mp4(flv); !fits) return fits.error();
    if (!ffmpeg_errors.empty()) return fmt::format("FFmpeg 报告了错误: {}", platform::trim(ffmpeg_errors));
    return std::nullopt;
}

Result<void> remove_flv(const Remuxed& remuxed) {
    if (remuxed.doubt) return fail("MP4 可能不完整，已保留 FLV（{}）", *remuxed.doubt);
    return plainly(platform::remove_file(remuxed.flv));
}

}  // namespace

Result<Remuxed> remux_flv_to_mp4(const Path& ffmpeg, const Path& flv, std::stop_token stop) {
    if (flv.extension() != ".flv") return fail("文件不是 FLV 格式，无需转换");
    const Path target = flv.with_extension(".mp4");
    // Saves a useless copy when the name is taken. The exclusive rename below still decides if a
    // file appears in the meantime.
    if (platform::exists(target)) return fail("同名 MP4 已存在，已保留 FLV，请先处理同名文件再重试");
    if (flv.parent().empty()) return fail("文件目录无效");

    TRY_ASSIGN(platform::Temporary output, reserve_output(flv.parent()));
    TRY_ASSIGN(const std::string errors, copy_streams(ffmpeg, flv, output.path(), std::move(stop)));
    TRY_ASSIGN(const std::int64_t size, flush_output(output.path()));
    TRY(explain("保存 MP4 失败: {}", platform::rename_exclusive(output.path(), target)));
    // Until this call, each early return leaves the output to the temporary's cleanup.
    output.keep();
    return Remuxed{{target.text(), size}, flv, find_doubt(flv, errors)};
}

OptionalText discard_flv(const Remuxed& remuxed) {
    const auto removed = explain("MP4 已保存，原 FLV 删除失败: {}", remove_flv(remuxed));
    // A kept FLV is reported like a failed deletion, with its doubt inside the message.
    return removed ? OptionalText() : removed.error();
}

}  // namespace reelkeeper
