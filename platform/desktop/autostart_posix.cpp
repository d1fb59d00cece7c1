/*
 * Switches autostart on by writing a desktop entry below the user's configuration folder, and off
 * by deleting it. The file's existence is the whole answer to whether it is on, as its contents
 * are not read back. All three functions find the file through `entry_file`, so they agree as long
 * as they are given the same `name`.
 */
#include <fmt/format.h>

#include "platform/desktop/autostart.h"
#include "platform/environment.h"
#include "platform/file.h"

namespace platform::desktop {
namespace {

Result<Path> entry_file(const std::string& name) {
    TRY_ASSIGN(const Path folder, config_folder());
    return folder / "autostart" / (name + ".desktop");
}

/// A word of an Exec line, which is unescaped twice: as a value, then as a command line.
std::string exec_word(std::string_view word) {
    std::string text = "\"";
    for (const char c : word) {
        switch (c) {
            // Four backslashes in the file are two once the value is unescaped, and one in the
            // final argument.
            case '\\': text += R"(\\\\)"; break;
            case '\n': text += R"(\n)"; break;
            // A single percent sign would start a field code, such as %f for a file.
            case '%': text += "%%"; break;
            case '"':
            case '`':
            // A quote is written as two backslashes and the quote; the first pass leaves one
            // backslash, and the second leaves the bare quote.
            case '$': text += R"(\\)"; [[fallthrough]];
            default: text += c;
        }
    }
    return text + '"';
}

}  // namespace

Result<void> enable_autostart(const std::string& name, const std::vector<std::string>& arguments) {
    TRY_ASSIGN(const Path program, program_path());
    TRY_ASSIGN(const Path file, entry_file(name));
    std::string command = exec_word(program.text());
    for (const std::string_view argument : arguments) command += " " + exec_word(argument);

    TRY(create_folders(file.parent()));
    return replace_file(
        file, fmt::format("[Desktop Entry]\nType=Application\nName={}\nExec={}\nTerminal=false\n", name, command));
}

Result<bool> has_autostart(const std::string& name) {
    TRY_ASSIGN(const Path file, entry_file(name));
    return exists(file);
}

Result<void> disable_autostart(const std::string& name) {
    TRY_ASSIGN(const Path file, entry_file(name));
    const auto removed = remove_file(file);
    return removed || removed.error().kind == ErrorKind::not_found ? Result<void>() : removed;
}

}  // namespace platform::desktop
