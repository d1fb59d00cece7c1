/*
 * Hands out the build's version and repository owner as views.
 */
#include "store/version.h"

namespace reelkeeper {

std::string_view program_version() {
    return VERSION;
}

std::string_view repository_owner() {
    return REPOSITORY_OWNER;
}

}  // namespace reelkeeper
