#include "platform/calls_win32.h"
#include "platform/time.h"

namespace platform {

std::chrono::seconds local_offset(Time time) {
    const CivilTime civil = to_utc(time);
    const auto word = [](int value) { return static_cast<WORD>(value); };
    const SYSTEMTIME utc{word(civil.year),   word(civil.month),  0, word(civil.day), word(civil.hour),
                         word(civil.minute), word(civil.second), 0};
    SYSTEMTIME local;
    if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return {};
    const auto shifted = from_utc({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond});
    return std::chrono::round<std::chrono::seconds>(shifted.value_or(time) - from_utc(civil).value_or(time));
}

}  // namespace platform
