// Stands in for an FFmpeg that hangs: it writes to its output file and reports progress, but never reads "q".

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/task.h"

int main(int argc, char** argv) {
    if (!platform::write_file(platform::program_arguments(argc, argv).back(), "FLV, unfinished")) return 2;
    platform::write_standard_output("out_time_us=1000000\n");
    const std::stop_source never;
    platform::wait_for_stop(never.get_token());
}
