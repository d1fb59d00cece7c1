/*
 * Checks how one path type, instantiated for POSIX and for Windows, cuts text into root, parent
 * and name, and how it normalizes, joins and classifies. Tables of expected pieces go through one
 * shared template, so both styles answer the same four questions. Paths are handled as text alone:
 * no test here touches a file.
 */
#include "platform/path.h"

#include "testing/support.h"

namespace platform {
namespace {

using Posix = BasicPath<PathStyle::posix>;
using Windows = BasicPath<PathStyle::windows>;

// Only `normal` may rewrite the text; `parent` keeps its spelling, so "/a//b/./c/../" has the
// parent "/a//b/./c".
struct Pieces {
    const char* text;
    bool absolute;
    const char* parent;
    const char* name;
    const char* normal;
};

template <class AnyPath>
void expect_pieces(std::initializer_list<Pieces> cases) {
    for (const Pieces& expected : cases) {
        // All rows share the checks below, so a failure is traced to its row by the input text.
        SCOPED_TRACE(expected.text);
        const AnyPath path = expected.text;
        EXPECT_EQ(path.is_absolute(), expected.absolute);
        EXPECT_EQ(path.parent().text(), expected.parent);
        EXPECT_EQ(path.name(), expected.name);
        EXPECT_EQ(path.normal().text(), expected.normal);
    }
}

TEST(Path, SplitsPosixPaths) {
    // ".." above the root is dropped ("/../a" is "/a"), but a relative path keeps what it cannot
    // cancel: "a/../../b" is "../b".
    expect_pieces<Posix>({
        {"/", true, "/", "", "/"},
        {"/a", true, "/", "a", "/a"},
        {"/a//b/./c/../", true, "/a//b/./c", "..", "/a/b"},
        {"/../a", true, "/..", "a", "/a"},
        {"a", false, "", "a", "a"},
        {"a/../../b", false, "a/../..", "b", "../b"},
        {R"(C:\a)", false, "", R"(C:\a)", R"(C:\a)"},
        {"", false, "", "", ""},
    });
}

TEST(Path, KeepsWindowsRootsWhole) {
    // "C:a" and "\a" depend on the current folder or drive, so neither is absolute. A share is a
    // root as a whole: ".." does not climb above it.
    expect_pieces<Windows>({
        {R"(C:\)", true, R"(C:\)", "", R"(C:\)"},
        {R"(C:/录像/../a\b)", true, R"(C:/录像/../a)", "b", R"(C:\a\b)"},
        {R"(C:a)", false, "C:", "a", "C:a"},
        {R"(\a)", false, R"(\)", "a", R"(\a)"},
        {R"(\\nas\share\..\a)", true, R"(\\nas\share\..)", "a", R"(\\nas\share\a)"},
        {R"(\\nas\share)", true, R"(\\nas\share)", "", R"(\\nas\share)"},
        {R"(\\?\D:\a)", true, R"(\\?\D:\)", "a", R"(\\?\D:\a)"},
        {R"(\\?\UNC\nas\share\a)", true, R"(\\?\UNC\nas\share\)", "a", R"(\\?\UNC\nas\share\a)"},
    });
    // Windows does not turn "/" into "\" in extended paths, so the join must do it.
    EXPECT_EQ((Windows(R"(\\?\D:\a)") / "b/c").text(), R"(\\?\D:\a\b\c)");
    EXPECT_EQ(Windows(R"(\\?\D:\a)").plain().text(), R"(D:\a)");
    EXPECT_EQ(Windows(R"(\\?\UNC\nas\share\a)").plain().text(), R"(\\nas\share\a)");
}

TEST(Path, JoinsAndChangesExtensions) {
    // An absolute right side is appended rather than taking over, and an empty one adds no
    // separator.
    EXPECT_EQ((Posix("/a/") / "/etc" / "").text(), "/a/etc");
    EXPECT_EQ(Posix("a.b/c.part.flv").with_extension(".mp4").text(), "a.b/c.part.mp4");
    EXPECT_EQ(Posix("a.b/.hidden").extension(), "");
    EXPECT_EQ(Posix("a.b/c").with_extension(".mp4").text(), "a.b/c.mp4");
}

TEST(Path, KnowsWindowsDevices) {
    // Case, spaces before the dot and everything after the first dot are ignored.
    for (const char* name : {"NUL", "nul.x", "Com1.tar.gz", "aux .flv"}) EXPECT_TRUE(is_device_name(name)) << name;
    for (const char* name : {"COM0", "NULL", "x.con", ""}) EXPECT_FALSE(is_device_name(name)) << name;
}

}  // namespace
}  // namespace platform
