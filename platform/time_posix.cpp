#include <time.h>

#include <mutex>

#include "platform/time.h"

namespace platform {

std::chrono::seconds local_offset(Time time) {
    // The program runs for weeks, and the user may change the zone meanwhile.
    static std::mutex zone_mutex;
    const std::lock_guard lock(zone_mutex);
    ::tzset();

    const time_t moment = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
    struct tm local {};
    ::localtime_r(&moment, &local);
    return std::chrono::seconds(local.tm_gmtoff);
}

}  // namespace platform
