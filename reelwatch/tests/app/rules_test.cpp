// What the window works out apart from its widgets.

#include <QBuffer>
#include <set>

#include "app/command_line.h"
#include "app/filters.h"
#include "app/form.h"
#include "app/format.h"
#include "app/preview.h"
#include "app/session.h"
#include "app/thumbnail.h"
#include "app/translation.h"
#include "testing/support.h"

namespace reelwatch::app {
namespace {

using namespace std::chrono_literals;
using harness::must;
using testing::ElementsAre;

// Built from local time, so that timestamp() gives back the same wall-clock digits in whichever
// time zone the test runs.
const platform::Time noon = *platform::from_local({2026, 3, 4, 12, 0, 5});

// A text that differs by one space or one capital is returned unchanged, and so is one already put
// together from parts, such as "In 5秒". Callers can therefore pass any text through tr().
TEST(Translation, MatchesOnlyWholeTexts) {
    EXPECT_EQ(tr("Streamers"), "主播");
    for (const char* text : {"Streamers ", "streamers", "In 5秒"}) EXPECT_EQ(tr(text), text);

    std::set<std::string_view> keys;
    // insert() reports false for an English text seen before, so a duplicate entry fails and is
    // named in the message.
    for (const translation& pair : translations()) EXPECT_TRUE(keys.insert(pair.english).second) << pair.english;
}

// A flag takes one or two dashes, and its value may follow "=" or be the next argument, even one
// that starts with a dash, as "-a" does. Only the first "=" separates, so "a=b" stays whole.
// Reading stops at the first plain word and at --help: "-preview" after "word" is ignored, and
// "-bogus" after "--help" is no error. A missing value, an unreadable boolean or a third dash is
// refused.
TEST(CommandLine, ReadsEveryWayOfWritingAFlag) {
    const std::pair<std::vector<std::string>, std::optional<commandLine>> cases[] = {
        {{"-config-dir", "-a", "--preview"}, commandLine{"-a", true}},
        {{"--config-dir=a=b", "-preview=false"}, commandLine{"a=b", false}},
        {{"-config-dir="}, commandLine{}},
        {{"word", "-preview"}, commandLine{}},
        {{"--help", "-bogus"}, commandLine{.help = true}},
        {{"-config-dir"}, std::nullopt},
        {{"-preview=perhaps"}, std::nullopt},
        {{"---preview"}, std::nullopt},
    };
    for (const auto& [arguments, expected] : cases) {
        const auto parsed = parseCommandLine(arguments);
        // The error text is dropped here, so that a refusal compares equal to the nullopt in the
        // table.
        EXPECT_EQ(parsed ? std::optional(*parsed) : std::nullopt, expected) << arguments[0];
    }
}

// Durations are cut, not rounded: 59.9 s reads 59秒. Negative ones read as zero. From one hour on
// the seconds disappear, and hours go on past 24 rather than turning into days.
TEST(Format, WordsTimesAndSizes) {
    const std::pair<platform::Duration, const char*> spans[] = {{-5s, "0秒"},      {59'900ms, "59秒"},
                                                                {60s, "1分00秒"},  {3599s, "59分59秒"},
                                                                {1h, "1小时00分"}, {100h + 5min, "100小时05分"}};
    for (const auto& [span, text] : spans) EXPECT_EQ(duration(span), text);
    // The unit is chosen before rounding: one byte short of 2^30 is still counted in MB, and
    // rounds up to 1024.0.
    EXPECT_EQ(bytesLabel((1 << 30) - 1), "1024.0 MB");
    EXPECT_EQ(bytesLabel(1 << 30), "1.00 GB");
    EXPECT_EQ(timestamp(noon), "2026-03-04 12:00:05");
    EXPECT_EQ(timestamp({}), "—");
    // 3 << 19 is 1,572,864 bytes, or 1.5 times 2^20. With no total known, only the received part
    // is shown.
    EXPECT_EQ(downloadProgress({.Received = 3 << 19}), "Downloading FFmpeg… 1.5 MB");
    EXPECT_EQ(downloadProgress({.Received = 1 << 20, .Total = 4 << 20}), "Downloading FFmpeg… 1.0 MB / 4.0 MB");
}

// The result is the wait until the displayed text is out of date. Counting down from 2h 10s, the
// minute changes just after 10 s, hence the extra millisecond; counting up, it changes when 2h 01
// is reached, after 50 s. With 900 ms left the text is already 0秒 and stays so, which gives no
// wait at all.
TEST(Format, RedrawsAClockWhenItsTextChanges) {
    EXPECT_EQ(refreshClock(900ms, counting::down), std::nullopt);
    EXPECT_EQ(refreshClock(1h - 500ms, counting::down), 1s);
    EXPECT_EQ(refreshClock(2h + 10s, counting::down), 10'001ms);
    EXPECT_EQ(refreshClock(2h + 10s, counting::up), 50s);
}

TEST(Format, WordsAConversion) {
    using recording::Phase;
    EXPECT_EQ(conversionDetails(noon, {.Queued = true}), "Queued…");
    EXPECT_EQ(conversionStatus({.Repair = true}), "Repairing…");
    // Canceling hides the percentage, although an overall figure of 40 is present.
    EXPECT_EQ(conversionStatus({.Progress = {Phase::canceling}, .Overall = 40}), "Canceling…");
    // Elapsed is the given time minus StartedAt, here 3 s, and the speed of 2.54 is shown to one
    // decimal. StartsWith leaves the wording after "Overall" open.
    EXPECT_THAT(
        conversionDetails(noon, {.StartedAt = noon - 3s, .Progress = {Phase::verifying, 61s, 2.54}, .Overall = 40}),
        testing::StartsWith("Validating 40%\nProcessed this pass: 1分01秒\nSpeed: 2.5×\nElapsed: 3秒\nOverall"));
}

// The preview rows are bent into edge cases: one never recorded, one with a name outside ASCII,
// one just added and one live although its monitoring is paused. That last row is listed under
// monitoringPaused and not under live. The never recorded row comes last in the default order. A
// query is trimmed and ignores case, also for "Ä".
TEST(Filters, PickAndOrderStreamers) {
    std::vector<monitor::Row> rows = seedPreview(noon).Rows;
    rows[0].Streamer.LastRecordedAt.reset();
    rows[3].Streamer.CustomName = "Ärger";
    rows[4].Streamer.CustomName = "anna";
    rows[4].Streamer.AddedAt = noon;
    rows[5].Live = true;

    const std::pair<streamerFilter, const char*> cases[] = {
        {{.query = "  "}, "234561"},
        {{.query = " äR "}, "4"},
        {{.query = "CREATOR_04"}, "4"},
        {{.status = statusFilter::live}, "251"},
        {{.status = statusFilter::recordingPaused}, "5"},
        {{.status = statusFilter::monitoringPaused}, "6"},
        {{.status = statusFilter::offline, .priority = priorityFilter::normal}, "4"},
        {{.priority = priorityFilter::low}, "3"},
        {{.order = streamerOrder::name}, "512364"},
        {{.order = streamerOrder::dateAdded}, "512346"},
        {{.order = streamerOrder::status}, "563412"},
    };
    for (const auto& [filter, expected] : cases) {
        std::string numbers;
        // The last digit of each ID is appended, so a single string shows both which rows were
        // picked and in what order.
        for (const monitor::Row* row : filteredRows(rows, filter)) numbers += row->Streamer.ID.back();
        EXPECT_EQ(numbers, expected);
    }
}

// Entries of the same time are ordered by their number, higher first, so 3 precedes 2. The query
// also searches the detail text, where "http" finds "HTTP 403". The streamer must match in full:
// "al" does not bring in the entry of "alice".
TEST(Filters, PutTheNewestFirst) {
    const std::vector<logging::Entry> entries = {{1, noon + 1s, "INFO", "al", "Started"},
                                                 {2, noon, "WARN", "alice", "Failed", "HTTP 403"},
                                                 {3, noon, "INFO", "alice", "Started"}};
    EXPECT_THAT(filteredLogs(entries, {}), ElementsAre(&entries[0], &entries[2], &entries[1]));
    EXPECT_THAT(filteredLogs(entries, {.query = "http"}), ElementsAre(&entries[1]));
    EXPECT_THAT(filteredLogs(entries, {.level = "INFO", .streamer = "al"}), ElementsAre(&entries[0]));

    const std::vector<state::Recording> history = {
        {.ID = "b", .StartedAt = noon}, {.ID = "a", .StartedAt = noon}, {.ID = "c", .StartedAt = noon + 1s}};
    // Recordings that started together are ordered by ID, "a" before "b". The rows are pointers
    // into `history`, which must outlive them.
    EXPECT_THAT(recordingRows(history), ElementsAre(&history[2], &history[1], &history[0]));
}

// Loading a config and reading it back must change nothing, or merely opening the settings would
// count as an edit. The byte counts are uneven on purpose, since the size passes through a number
// in the chosen unit: 1,001,000 bytes is 1.001 MB.
TEST(Form, GivesBackWhatItWasLoadedWith) {
    const state::Config saved[] = {{},
                                   {.SplitMinutes = 30},
                                   {.SplitMinutes = 45},
                                   {.SplitMinutes = 60},
                                   {.SplitBytes = 999'999'999'999},
                                   {.SplitBytes = 1'001'000, .SplitSizeUnit = "MB"}};
    for (const state::Config& config : saved) {
        EXPECT_EQ(settingsForm(config).settingsConfig(), config);
        EXPECT_FALSE(settingsForm(config).unsavedSettings(config));
    }
    EXPECT_EQ(settingsForm({.SplitMinutes = 45}).splitChoice, splitInterval::custom);
    // The window's width differs between the two configs, but it is not a setting of this form and
    // so is not an unsaved change.
    EXPECT_FALSE(settingsForm({.SplitSizeUnit = ""}).unsavedSettings({.Window = {.Width = 1200}, .SplitSizeUnit = ""}));
}

TEST(Form, CountsADroppedFractionAsUnsaved) {
    const state::Config saved{.PollSeconds = 10, .SplitMinutes = 45};
    // Adding 0.7 makes 10.7 or 45.7, which the config cuts back to 10 or 45. Comparing configs
    // alone would miss the edit, so the form has to compare its own numbers too.
    for (const auto number : {&settingsForm::normalSeconds, &settingsForm::splitMinutes}) {
        settingsForm form(saved);
        form.*number += 0.7;
        EXPECT_EQ(form.settingsConfig(), saved);
        EXPECT_TRUE(form.unsavedSettings(saved));
    }
}

TEST(Badge, SaysTheMostUrgentThing) {
    const std::string value(32, 'a');
    const std::string cookie = "sessionid=" + value;
    const tiktok::Account account{.Name = "Live", .Username = "@me"};
    // Wrapped once, so that the badge must recognise a cause beneath another message.
    const auto failed = [&](const fault::Error& error) {
        return accountState{.cookieLastChecked = cookie, .error = fault::Wrap("no", error)};
    };
    // Each row is the typed cookie, the saved cookie, the state of the check and the expected
    // title. An unusable cookie outranks an unsaved one. The bare 32-character value counts as the
    // same cookie as its "sessionid=" form, so it is not an unsaved change. An account without a
    // name is shown by its username.
    const std::tuple<std::string, std::string, accountState, QString> cases[] = {
        {"{", cookie, {}, tr("Session invalid")},
        {"sessionid=other", cookie, {}, tr("Session changes unsaved")},
        {" ", "", {}, tr("Guest mode")},
        {value, cookie, {}, tr("Checking session…")},
        {cookie, cookie, {.validating = true, .cookieLastChecked = cookie}, tr("Checking session…")},
        {cookie, cookie, failed(tiktok::ErrSessionExpired), tr("Session expired")},
        {cookie, cookie, failed(tiktok::ErrAccessRequired), tr("Session rejected")},
        {cookie, cookie, failed(tiktok::ErrRateLimited), tr("Session unverified")},
        {value, cookie, {.account = account, .accountCookie = cookie}, "Live"},
        {value, cookie, {.account = {{.Username = "@@me"}}, .accountCookie = cookie}, "@@me"},
    };
    for (const auto& [typed, saved, check, title] : cases)
        EXPECT_EQ(sessionBadge(typed, saved, check, false).title.toStdString(), title.toStdString());

    // A preview checks nothing, and says so rather than wait.
    EXPECT_EQ(sessionBadge(cookie, cookie, {}, true).title.toStdString(), tr("Session unverified").toStdString());
    EXPECT_EQ(sessionBadge("sessionid=other", cookie, {}, true).title.toStdString(),
              tr("Session changes unsaved").toStdString());
}

TEST(Thumbnail, ReducesWhatIsNotTooLarge) {
    const auto reduced = [](int width, int height, const char* format = "png") {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer file;
        EXPECT_TRUE(image.save(&file, format));
        return thumbnailImage(file.data().toStdString(), 128).value_or(QImage()).size();
    };
    // The longer side is brought to 128 and a small picture is never enlarged. For 2048 by 10 the
    // height would be 0.625, so it is held at 1. A side of 2049 is refused, as is a format such as
    // PPM even though Qt could write it; both come back as an empty size.
    EXPECT_EQ(reduced(1080, 1080), QSize(128, 128));
    EXPECT_EQ(reduced(2048, 10), QSize(128, 1));
    EXPECT_EQ(reduced(100, 50), QSize(100, 50));
    EXPECT_TRUE(reduced(2049, 10).isEmpty());
    EXPECT_TRUE(reduced(10, 10, "ppm").isEmpty());
}

}  // namespace
}  // namespace reelwatch::app
