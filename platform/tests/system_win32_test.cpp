/*
 * Checks behaviour that rests on Windows: extended paths, the proxy in the Internet Settings,
 * renaming a file that another handle holds, and the search for programs. The registry and the
 * environment belong to the whole process, so each change to them is tied to an object that undoes
 * it at the end of the test.
 */
#include "platform/calls_win32.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/proxy.h"
#include "platform/task.h"
#include "testing/support.h"

namespace platform {
namespace {

using harness::must;

TEST(Windows, TheCanonicalFormIsExtendedAndStaysUsable) {
    const harness::Scratch folder;
    const Path extended = must(canonical(folder.path()));
    EXPECT_TRUE(extended.text().starts_with(R"(\\?\)"));
    EXPECT_EQ(must(absolute(extended)), extended);

    // The system does not accept "/" in an extended path, so this works only because joining
    // writes backslashes.
    must(create_folders(extended / "a/b"));
    must(replace_file(extended / "a/b/文件", "bytes"));
    EXPECT_EQ(must(read_file(folder / "a/b/文件")), "bytes");
}

TEST(Windows, ALongPathIsGivenTheExtendedForm) {
    // Two such names exceed the classic limit of 260 characters, while "C:/a/b" stays plain. ".."
    // must be resolved first, as the system takes it literally in the extended form.
    const std::string name(200, 'x');
    EXPECT_EQ(win32::native(Path("C:/a/b")), LR"(C:\a\b)");
    EXPECT_TRUE(win32::native(Path("C:/a/..") / name / name).starts_with(LR"(\\?\C:\xxx)"));
    EXPECT_TRUE(win32::native(Path(R"(\\nas\share)") / name / name).starts_with(LR"(\\?\UNC\nas\share\xxx)"));
}

TEST(Windows, TheInternetSettingsNameTheProxyWhenTheEnvironmentDoesNot) {
    // For this process, a key of the test's own takes the place of the user's settings.
    constexpr wchar_t own_key[] = LR"(Software\reel-recorders-test)";
    HKEY user = nullptr;
    ASSERT_EQ(::RegCreateKeyW(HKEY_CURRENT_USER, own_key, &user), ERROR_SUCCESS);
    ::RegOverridePredefKey(HKEY_CURRENT_USER, user);
    // The override must go first: while it is in place, HKEY_CURRENT_USER is the test's own key,
    // and the deletion would look for `own_key` inside it.
    const OnExit restore([&] {
        ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, own_key);
    });
    // `value` is bound by reference, so a string literal stays an array and `sizeof` counts its
    // bytes with the terminator, as REG_SZ needs.
    const auto set = [](const wchar_t* name, DWORD type, const auto& value) {
        ::RegSetKeyValueW(HKEY_CURRENT_USER, LR"(Software\Microsoft\Windows\CurrentVersion\Internet Settings)", name,
                          type, &value, sizeof value);
    };
    const auto chosen = [] { return must(system_proxy(*Url::parse("https://site.example/"))).value_or(Proxy{}).host; };

    set(L"ProxyServer", REG_SZ, L"desktop.example:7890");
    set(L"ProxyEnable", REG_DWORD, DWORD{0});
    // A server that is named but switched off does not count; no proxy reads as an empty host
    // here.
    EXPECT_EQ(chosen(), "");
    set(L"ProxyEnable", REG_DWORD, DWORD{1});
    EXPECT_EQ(chosen(), "desktop.example");
    const harness::ScopedVariable variable("HTTPS_PROXY", "shell.example:1");
    EXPECT_EQ(chosen(), "shell.example");
}

TEST(Windows, ARenameOutlastsAScannerThatHoldsTheFile) {
    const harness::Scratch folder;
    must(write_file(folder / "new", "bytes"));
    // The handle shares reading but not deletion, so Windows denies a rename for as long as it is
    // open.
    Handle scanner = win32::own(::CreateFileW(win32::native(folder / "new").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(harness::kind_of(rename_replacing(folder / "new", folder / "old", IfHeld::fail)), ErrorKind::denied);

    // Lets go of the file while the rename below is being tried. Declared after `scanner`, the
    // thread is joined before that handle is destroyed.
    const std::jthread scan([&] { ::Sleep(20), scanner = {}; });
    must(rename_replacing(folder / "new", folder / "old"));
}

TEST(Windows, ABatchFileIsNoProgram) {
    const harness::Scratch folder;
    const harness::ScopedVariable path("PATH", folder.path().text());
    // .CMD stands before .EXE, so a search that merely followed this list would pick the batch
    // file.
    const harness::ScopedVariable extensions("PATHEXT", ".BAT;.CMD;.EXE");
    must(write_file(folder / "tool.cmd", "echo %*"));
    // Windows drops a trailing dot from a file name, so "tool.cmd." would reach the same batch
    // file.
    for (const char* name : {"tool", "tool.cmd", "tool.cmd."}) {
        EXPECT_EQ(harness::kind_of(run({name})), ErrorKind::not_found) << name;
    }
    must(write_file(folder / "tool.exe", "MZ"));
    EXPECT_EQ(must(find_executable("tool")), folder / "tool.exe");
}

}  // namespace
}  // namespace platform
