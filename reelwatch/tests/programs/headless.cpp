// The engine without a window, on the configuration folder that is its argument. It runs until it is killed.

#include "monitor/engine.h"
#include "platform/environment.h"

int main(int argc, char** argv) {
    using namespace reelwatch;
    const auto arguments = platform::program_arguments(argc, argv);
    if (arguments.size() != 1) return 2;
    const auto store = state::Store::Open(arguments[0]);
    const auto log = logging::Log::Open(arguments[0]);
    if (!store || !log) return 1;

    monitor::Engine engine(**store, **log);
    if (!engine.Start()) return 1;
    const std::stop_source never;
    platform::wait_for_stop(never.get_token());
}
