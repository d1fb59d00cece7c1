/*
 * Prepares the data folder and environment, if the program's path is known, then runs the
 * application.
 */
#include "desktop/application.h"
#include "flows/setup.h"
#include "platform/environment.h"

int main(int argc, char** argv) {
    if (const auto program = platform::program_path()) reelkeeper::prepare_data_home(*program);
    return reelkeeper::run_app(argc, argv);
}
