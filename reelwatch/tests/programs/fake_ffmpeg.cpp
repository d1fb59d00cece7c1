// An FFmpeg that does no work. It prints FAKE_FFMPEG_OUTPUT (by default a version line) and FAKE_FFMPEG_ERRORS and
// reports success; or, if FAKE_FFMPEG_HANG names a file, it holds that file's lock until it is killed.

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/task.h"

int main() {
    using namespace platform;
    if (const auto path = environment("FAKE_FFMPEG_HANG")) {
        auto file = File::open(*path, File::Mode::overwrite);
        if (!file || !file->try_lock().value_or(false) || !write_file(*path + ".locked", "")) return 2;
        const std::stop_source never;
        wait_for_stop(never.get_token());
    }
    write_standard_output(environment("FAKE_FFMPEG_OUTPUT").value_or("ffmpeg version 0.0\n"));
    write_standard_error(environment("FAKE_FFMPEG_ERRORS").value_or(""));
}
