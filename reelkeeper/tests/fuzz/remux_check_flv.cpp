/*
 * Writes each input to the same file in one folder and runs the MP4 check on it, ignoring the
 * verdict.
 */
#include "recorder/flv_check.h"
#include "testing/fuzz.h"

void fuzz(std::string_view input) {
    static const platform::Temporary folder = harness::fuzz_folder();
    const platform::Path file = folder.path() / "show.flv";
    harness::must(platform::write_file(file, input));
    (void)reelkeeper::check_flv_fits_mp4(file);
}
