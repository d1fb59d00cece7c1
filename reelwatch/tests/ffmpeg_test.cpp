#include <zip.h>

#include <future>

#include "ffmpeg/find.h"
#include "ffmpeg/install.h"
#include "platform/crypto.h"
#include "platform/text.h"
#include "support.h"

namespace reelwatch {
namespace {

using harness::Exchange;
using harness::ScopedVariable;

constexpr char couldNotStart[] = "FFmpeg could not start; choose a compatible executable or install it from Settings";

TEST(FindFFmpeg, TakesTheConfiguredProgramOrNone) {
    harness::TestClock clock;
    const harness::Scratch scratch;
    const std::string fake = harness::helper_program("fake_ffmpeg").text();
    EXPECT_EQ(errorText(ffmpeg::Check({}, "", clock)), "");
    EXPECT_EQ(must(ffmpeg::Check({}, fake, clock)), fake);
    EXPECT_EQ(errorText(ffmpeg::Find((scratch / "ffmpeg").text())), "FFmpeg was not found; install it from Settings");

    const ScopedVariable impostor("FAKE_FFMPEG_OUTPUT", "FFmpeg version 1");
    EXPECT_EQ(errorText(ffmpeg::Check({}, fake, clock)), couldNotStart);

    const ScopedVariable hang("FAKE_FFMPEG_HANG", (scratch / "child").text());
    auto check = std::async(std::launch::async, [&] { return ffmpeg::Check({}, fake, clock); });
    EXPECT_TRUE(eventually([&] { return platform::exists(scratch / "child.locked"); }));
    clock.advance(5s);
    EXPECT_EQ(errorText(check.get()), couldNotStart);
}

class Installer : public OnlineTest {
protected:
    struct entry {
        std::string name;
        std::string bytes = "x";
        bool link = false;
    };

    Installer() {
        must(platform::create_folders(target.parent()));
        must(platform::write_file(target, earlier));
        must(platform::make_executable(target));
    }

    std::string zipOf(const std::vector<entry>& entries) {
        const Path path = scratch / "made.zip";
        zip_t* archive = zip_open(path.text().c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
        for (const auto& [name, bytes, link] : entries) {
            const auto index =
                zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0), 0);
            zip_set_file_compression(archive, index, ZIP_CM_STORE, 0);
            if (link) zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, 0120777u << 16);
        }
        EXPECT_EQ(zip_close(archive), 0);
        return contentsOf(path);
    }

    /// Serves `archive` as both providers do.
    void offer(const std::string& archive, std::string digest = {}) {
        platform::Sha256 hash;
        hash.update(archive);
        if (digest.empty()) digest = platform::ascii_upper(hash.finish());
        const auto serve = [&](const char* host, const char* path, const std::string& body) {
            internet.route(host, path, [=](Exchange& exchange) { exchange.reply(200, body); });
        };
        internet.route("*", "*", [](Exchange& exchange) {
            exchange.reply(302, "", {{"Location", "https://files.example/7.zip"}});
        });
        serve("files.example", "/7.zip", archive);
        serve("files.example", "/7.zip.sha256", digest + "\n");
        serve("github.com", "/BtbN/FFmpeg-Builds/releases/download/latest/checksums.sha256",
              std::string(64, '0') + "  other.zip\r\n" + digest + "  *" + windows.archiveName + "\r\n");
    }

    void expectOnly(const std::string& executable) {
        EXPECT_THAT(namesIn(target.parent()), ElementsAre(target.name()));
        EXPECT_TRUE(contentsOf(target) == executable);
        EXPECT_EQ(errorText(ffmpeg::Check({}, target.text(), clock)), "");
    }

    const Path target = must(ffmpeg::ManagedPath());
    const ffmpeg::source windows = must(ffmpeg::sourceFor(platform::System::windows, "amd64"));
    const std::string program = contentsOf(harness::helper_program("fake_ffmpeg"));
    const std::string earlier = program + "earlier";
    const entry good{"build/bin/" + target.name(), program};
};

TEST_F(Installer, ReplacesTheManagedCopyFromEitherProvider) {
    const std::string archive = zipOf({{"build/", ""}, {"build/readme.txt"}, good});
    offer(archive);
    std::vector<ffmpeg::Progress> reports;
    EXPECT_EQ(must(ffmpeg::Install(
                  {}, [&](const auto& report) { reports.push_back(report); }, clock)),
              target);
    expectOnly(program);
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[2].Received, std::ssize(archive));
    EXPECT_EQ(reports[2].Total, std::ssize(archive));

    must(platform::write_file(target, earlier));
    must(ffmpeg::install(
        {}, windows, target, [](const auto&) {}, clock));
    expectOnly(program);
    const ScopedVariable nowhere("PATH", scratch.path().text());
    EXPECT_EQ(must(ffmpeg::Find("")), target);
}

TEST_F(Installer, KeepsTheEarlierCopyWhenTheDownloadIsNotToBeTrusted) {
    const auto refusal = [&](const std::string& archive, const std::string& digest = {}) {
        offer(archive, digest);
        const std::string text = errorText(ffmpeg::Install({}, {}, clock));
        expectOnly(earlier);
        return text;
    };
    EXPECT_THAT(refusal(zipOf({good}), std::string(64, 'a')), StartsWith("FFmpeg checksum verification failed"));
    EXPECT_EQ(refusal("x", std::string(64, 'g')), "invalid FFmpeg SHA-256 checksum");
    EXPECT_EQ(refusal("x", "short"), "invalid FFmpeg checksum response");
    EXPECT_THAT(refusal("not an archive"), StartsWith("open FFmpeg download: "));
    for (const entry& unsafe :
         std::vector<entry>{{"../a"}, {"/a"}, {"a\\b"}, {"c:a"}, {"a/./b"}, {"link", "/", true}}) {
        EXPECT_EQ(refusal(zipOf({{target.name()}, unsafe})), "unsafe path in FFmpeg download") << unsafe.name;
    }
    EXPECT_EQ(refusal(zipOf({good, {target.name()}})), "ambiguous executables in FFmpeg download");
    EXPECT_EQ(refusal(zipOf({{"FFMPEG"}})), "FFmpeg executable is missing or unexpectedly large");
    EXPECT_EQ(refusal(zipOf({{target.name(), "not a program"}})), couldNotStart);

    internet.route("*", "*", [](Exchange& exchange) {
        exchange.reply(302, "", {{"Location", "http://files.example/"}});
    });
    EXPECT_THAT(errorText(ffmpeg::Install({}, {}, clock)), StartsWith("could not reach the FFmpeg download provider"));
}

TEST_F(Installer, LeavesNothingBehindWhenCancelled) {
    offer(zipOf({good}));
    for (const std::string_view stage : {"Connecting", "Downloading", "Verifying"}) {
        std::stop_source stop;
        const auto cancel = [&](const ffmpeg::Progress& report) {
            if (report.Stage.starts_with(stage)) stop.request_stop();
        };
        EXPECT_FALSE(ffmpeg::Install(stop.get_token(), cancel, clock)) << stage;
        expectOnly(earlier);
    }
}

TEST_F(Installer, ClearsAwayOnlyTheWorkOfKilledInstallations) {
    const Path killed = must(platform::Temporary::folder(target.parent(), ".ffmpeg-install-")).keep();
    must(platform::write_file(killed / "download.zip", "partial"));
    const std::string others[] = {".ffmpeg-install-0123456789a", ".ffmpeg-install-0123456789abc",
                                  ".ffmpeg-install-0123456789AB", "ffmpeg-install-0123456789ab",
                                  ".ffmpeg-update-0123456789ab"};
    for (const std::string& name : others) must(platform::create_folders(target.parent() / name / "bin"));
    must(platform::write_file(target.parent() / ".ffmpeg-install-abcdefabcdef", "not a folder"));

    ffmpeg::RemoveUnfinishedInstalls();
    EXPECT_FALSE(exists(killed));
    for (const std::string& name : others) EXPECT_TRUE(exists(target.parent() / name / "bin")) << name;
    EXPECT_TRUE(is_file(target.parent() / ".ffmpeg-install-abcdefabcdef"));
    EXPECT_EQ(contentsOf(target), earlier);
}

}  // namespace
}  // namespace reelwatch
