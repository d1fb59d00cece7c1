#include "platform/calls_win32.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "testing/support.h"

namespace platform {
namespace {

using harness::must;

TEST(Windows, TheCanonicalFormIsExtendedAndStaysUsable) {
    const harness::Scratch folder;
    const Path extended = must(canonical(folder.path()));
    EXPECT_TRUE(extended.text().starts_with(R"(\\?\)"));
    EXPECT_EQ(must(absolute(extended)), extended);

    must(create_folders(extended / "a/b"));
    must(replace_file(extended / "a/b/文件", "bytes"));
    EXPECT_EQ(must(read_file(folder / "a/b/文件")), "bytes");
}

TEST(Windows, ALongPathIsGivenTheExtendedForm) {
    const std::string name(200, 'x');
    EXPECT_EQ(win32::native(Path("C:/a/b")), LR"(C:\a\b)");
    EXPECT_TRUE(win32::native(Path("C:/a/..") / name / name).starts_with(LR"(\\?\C:\xxx)"));
    EXPECT_TRUE(win32::native(Path(R"(\\nas\share)") / name / name).starts_with(LR"(\\?\UNC\nas\share\xxx)"));
}

TEST(Windows, ABatchFileIsNoProgram) {
    const harness::Scratch folder;
    const harness::ScopedVariable path("PATH", folder.path().text());
    const harness::ScopedVariable extensions("PATHEXT", ".BAT;.CMD;.EXE");
    must(write_file(folder / "tool.cmd", "echo %*"));
    for (const char* name : {"tool", "tool.cmd", "tool.cmd."}) {
        EXPECT_EQ(harness::kind_of(run({name})), ErrorKind::not_found) << name;
    }
    must(write_file(folder / "tool.exe", "MZ"));
    EXPECT_EQ(must(find_executable("tool")), folder / "tool.exe");
}

}  // namespace
}  // namespace platform
