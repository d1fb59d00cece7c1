/*
 * Tests the single-instance claim and the opening of files and web pages without starting any real
 * program. `UsersPrograms` registers itself as Qt's handler for the `https` and `file` schemes, so
 * that whatever the opener hands to Qt ends up in a list that the test can inspect.
 */
#include <QDesktopServices>
#include <QUrl>
#include <future>

#include "platform/desktop/opener.h"
#include "platform/desktop/single_instance.h"
#include "testing/qt.h"

namespace platform::desktop {
namespace {

using harness::kind_of;
using harness::must;

class Desktop : public testing::Test, protected harness::OffscreenApplication {};

/// Takes the place of the user's browser and player.
class UsersPrograms : public QObject {
    Q_OBJECT

public:
    UsersPrograms() {
        // Qt calls the handler by the name "open", so that method has to remain a slot.
        for (const char* scheme : {"https", "file"}) QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UsersPrograms() override {
        // Qt would otherwise keep pointing at a destroyed object.
        for (const char* scheme : {"https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

TEST_F(Desktop, ASecondStartIsHandedToTheFirstUntilThatEnds) {
    int second_starts = 0;
    auto first = must(SingleInstance::claim("program", [&] { ++second_starts; }));
    ASSERT_TRUE(first);
    EXPECT_TRUE(must(SingleInstance::claim("another", [] {})));

    // Claims on another thread, which leaves this one free to wait in `soon` until the first
    // instance has been told.
    auto second =
        std::async(std::launch::async, [] { return must(SingleInstance::claim("program", [] {})).has_value(); });
    EXPECT_TRUE(soon([&] { return second_starts == 1; }));
    // An empty result means that the start was handed over and this claimant does not hold the
    // name.
    EXPECT_FALSE(second.get());

    first.reset();
    EXPECT_TRUE(must(SingleInstance::claim("program", [] {})));
}

TEST_F(Desktop, OpensWebPagesAndExistingFilesOnly) {
    UsersPrograms programs;
    const harness::Scratch folder;
    // Each part would change if the name were read as something else: "#1" as a URL's fragment,
    // "%20" as a space, "&" and "$(b)" by a shell.
    const Path file = folder / "a #1 %20 & $(b).mp4";
    EXPECT_EQ(kind_of(open_path(file)), ErrorKind::not_found);
    EXPECT_EQ(kind_of(reveal_path(file)), ErrorKind::not_found);
    EXPECT_EQ(kind_of(open_url("file:///etc/passwd")), ErrorKind::invalid);

    must(write_file(file, "video"));
    must(open_path(must(canonical(file))));
    // Parsers disagree on this address: where a backslash counts as a slash the host is a.example,
    // elsewhere all before the "@" is user information and the host is b.example. The opener has
    // to pass on the first reading.
    must(open_url(R"(https://a.example\@b.example/)"));
    ASSERT_EQ(programs.opened.size(), 2);
    // Compares the files' identity and not their spelling, because the canonical path may be
    // written differently.
    EXPECT_TRUE(same_file(programs.opened[0].toLocalFile().toStdString(), file));
    EXPECT_EQ(programs.opened[1].host().toStdString(), "a.example");
}

}  // namespace
}  // namespace platform::desktop

#include "desktop_test.moc"
