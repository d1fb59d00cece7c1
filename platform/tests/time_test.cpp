#include "platform/time.h"

#include "testing/support.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

const Time morning = *from_utc({2024, 5, 1, 8, 30, 0});

TEST(Time, WritesEachFormOfRfc3339) {
    using enum Rfc3339::Fraction;
    EXPECT_EQ(format_rfc3339(morning), "2024-05-01T08:30:00Z");
    EXPECT_EQ(format_rfc3339(morning + 250ms), "2024-05-01T08:30:00.250Z");
    EXPECT_EQ(format_rfc3339(morning + 250100us), "2024-05-01T08:30:00.250100Z");
    EXPECT_EQ(format_rfc3339(morning + 250ms, {.fraction = shortest}), "2024-05-01T08:30:00.25Z");
    EXPECT_EQ(format_rfc3339(morning + 1us, {.fraction = milliseconds}), "2024-05-01T08:30:00.000Z");
    EXPECT_EQ(format_rfc3339(morning - 1ns, {.fraction = none, .zero = Rfc3339::Zero::digits}),
              "2024-05-01T08:29:59+00:00");
    EXPECT_EQ(parse_rfc3339(format_rfc3339(morning + 1ns, {.zone = Rfc3339::Zone::local})), morning + 1ns);
    EXPECT_EQ(from_local(to_local(morning)), morning);
    EXPECT_EQ(format_time(to_utc(morning), "%Y%m%d_%H-%M-%S %"), "20240501_08-30-00 %");
}

TEST(Time, ReadsRfc3339AndNothingElse) {
    EXPECT_EQ(parse_rfc3339("2024-05-01T16:30:00.1234567891+08:00"), morning + 123456789ns);
    EXPECT_EQ(parse_rfc3339("2024-05-01t05:00:00-03:30"), morning);
    EXPECT_EQ(parse_rfc3339("0001-01-01T00:00:00Z"), earliest_time);
    EXPECT_EQ(parse_rfc3339("9999-12-31T23:59:59Z"), latest_time);
    for (const char* text : {"", "2024-05-01T08:30:00", "2023-02-29T08:30:00Z", "2024-05-01T24:00:00Z",
                             "2024-05-01T08:30:00.Z", "2024-05-01T08:30:00.5", "2024-05-01T08:30:00+0800"}) {
        EXPECT_EQ(parse_rfc3339(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace platform
