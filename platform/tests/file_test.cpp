/*
 * Checks the file layer against real files in a scratch folder. The tests cover operations that
 * must not overwrite, replacement as seen by a reader on another thread, file identity, bounded
 * reads, what errors say, and the removal of drafts and temporary folders. Many end by listing the
 * folder, so that a leftover file fails them.
 */
#include "platform/file.h"

#include <atomic>
#include <thread>

#include "testing/support.h"

namespace platform {
namespace {

using namespace std::string_literals;
using harness::kind_of;
using harness::must;
using testing::ElementsAre;
using testing::HasSubstr;

class Files : public testing::Test {
protected:
    harness::Scratch folder;
    // The names hold a space and a character outside ASCII, so the tests that use them also
    // exercise the conversion of paths.
    const Path a = folder / "甲 a";
    const Path b = folder / "乙 b";
};

TEST_F(Files, ExclusiveOperationsNeverTouchWhatIsThere) {
    must(write_file(a, "first"));
    must(write_file(b, "second"));

    EXPECT_EQ(kind_of(File::open(b, File::Mode::create_new)), ErrorKind::exists);
    EXPECT_EQ(kind_of(rename_exclusive(a, b)), ErrorKind::exists);
    EXPECT_EQ(kind_of(hard_link(a, b)), ErrorKind::exists);
    EXPECT_EQ(kind_of(create_folder(b)), ErrorKind::exists);
    EXPECT_FALSE(create_folders(b / "below"));
    EXPECT_EQ(must(read_file(a)), "first");
    EXPECT_EQ(must(read_file(b)), "second");

    // The first rename puts the bytes of a in place of b, and the second moves them back to the
    // name that this left free.
    must(rename_replacing(a, b));
    must(rename_exclusive(b, a));
    EXPECT_THAT(harness::files_under(folder.path()), ElementsAre(a));
    EXPECT_EQ(must(read_file(a)), "first");
}

TEST_F(Files, AReaderOfAReplacedFileSeesOneVersionWhole) {
    // The versions differ in letter and in length, so a mixed or a shortened read equals neither.
    const std::string versions[] = {std::string(200'000, 'x'), std::string(100'000, 'y')};
    must(replace_file(a, versions[0]));

    std::atomic<int> mixtures = 0;
    std::jthread reader([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            if (const auto seen = read_file(a); seen && seen != versions[0] && seen != versions[1]) ++mixtures;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int round = 0; round < 30; ++round) must(replace_file(a, versions[round % 2]));
    // Assigning an empty jthread requests the stop and joins, so the count is final when it is
    // checked.
    reader = {};

    EXPECT_EQ(mixtures, 0);
    EXPECT_THAT(harness::files_under(folder.path()), ElementsAre(a));
}

TEST_F(Files, AFailedReplaceLeavesNoDraft) {
    // A folder with something in it cannot give way to a file. The listing below shows files and
    // not folders, so only a leftover draft could appear in it.
    must(create_folders(a / "inside"));
    EXPECT_FALSE(replace_file(a, "bytes"));
    EXPECT_THAT(harness::files_under(folder.path()), testing::IsEmpty());
}

TEST_F(Files, IdentityFollowsTheFileAndNotItsName) {
    File file = must(File::open(a, File::Mode::create_new));
    must(file.write("12345"));
    must(file.flush());
    must(hard_link(a, b));
    EXPECT_TRUE(same_file(a, b));
    EXPECT_EQ(must(file.status()), must(link_status(b)));
    EXPECT_EQ(must(status(b)).size, 5);
    EXPECT_LT(std::chrono::abs(std::chrono::system_clock::now() - must(status(b)).modified), std::chrono::hours(1));
    must(file.close());

    // Replacing puts a new file under the name b, which parts it from a although the bytes are
    // equal.
    must(replace_file(b, "12345"));
    EXPECT_FALSE(same_file(a, b));
    EXPECT_EQ(must(canonical(folder.path() / "." / a.name())), must(canonical(a)));
}

TEST_F(Files, AppendsSeeksAndLimitsReads) {
    for (const char* piece : {"one\r\n", "two"}) must(must(File::open(a, File::Mode::append)).write(piece));
    File file = must(File::open(a));
    // Offset 3 is just past "one". The whole file has 3 + 2 + 3 = 8 bytes, so a limit of 8 admits
    // it and 7 does not.
    must(file.seek(3));
    EXPECT_EQ(must(read_all(file)), "\r\ntwo");
    EXPECT_EQ(must(read_file(a, 8)), "one\r\ntwo");
    EXPECT_EQ(kind_of(read_file(a, 7)), ErrorKind::too_large);
}

TEST_F(Files, ErrorsKeepTheirKindAndNameTheFileApart) {
    const Error error = read_file(a).error();
    EXPECT_EQ(error.kind, ErrorKind::not_found);
    EXPECT_THAT(error.text(), HasSubstr(a.text()));
    EXPECT_THAT(error.message, testing::Not(HasSubstr(a.name())));
    EXPECT_EQ(kind_of(list_folder(a)), ErrorKind::not_found);

    // A C call would end this name at the null and write to a, so the second check makes sure that
    // a was not created.
    EXPECT_FALSE(write_file(a.text() + "\0.txt"s, "bytes"));
    EXPECT_FALSE(exists(a));
}

TEST_F(Files, ATemporaryFolderGoesWithAllItHolds) {
    {
        const Temporary work = must(Temporary::folder(folder.path(), ".work-"));
        must(create_folders(work.path() / "deep" / "deeper"));
        must(write_file(work.path() / "deep" / "file", "bytes"));
        EXPECT_EQ(must(list_folder(work.path() / "deep")).size(), 2u);
    }
    EXPECT_THAT(must(list_folder(folder.path())), testing::IsEmpty());
}

TEST_F(Files, LinesAreSplitAcrossReadsAndBounded) {
    must(write_file(a, "one\r\n\n" + std::string(20'000, 'x') + "\nlast"));
    File file = must(File::open(a));
    // The line of 20,000 bytes is cut to 10,000 and its rest is dropped, not returned as another
    // line. The last line counts without a line break.
    LineReader reader(file, 10'000);
    std::vector<std::string> lines;
    while (auto line = must(reader.next())) lines.push_back(*line);
    EXPECT_THAT(lines, ElementsAre("one", "", std::string(10'000, 'x'), "last"));
}

}  // namespace
}  // namespace platform
