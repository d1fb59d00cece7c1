#include "app/command_line.h"
#include "app/run.h"
#include "platform/desktop/failed_start.h"
#include "platform/environment.h"
#include "platform/heap.h"
#include "state/config.h"

namespace {

using namespace reelwatch;

fault::Result<void> run(const app::commandLine& options) {
    if (!options.configDir.empty()) return app::Run(options.configDir, options.preview);
    TRY_ASSIGN(const platform::Path folder, state::DefaultDirectory());
    return app::Run(folder, options.preview);
}

}  // namespace

int main(int argc, char** argv) {
    platform::share_one_heap();
    const auto options = app::parseCommandLine(platform::program_arguments(argc, argv));
    if (!options) {
        platform::write_standard_error(options.error().text() + "\n" + app::usage);
        return 2;
    }
    if (options->help) {
        platform::write_standard_output(app::usage);
        return 0;
    }
    if (const auto ran = run(*options); !ran) {
        platform::write_standard_error(ran.error().text() + "\n");
        platform::desktop::show_failed_start(app::Title, ran.error().text());
        return 1;
    }
    return 0;
}
