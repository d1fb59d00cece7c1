/*
 * Gives tests short names for matchers, readers for files and folders, and a fixture with a data
 * home of its own. The readers put their results through `must`, so a missing file or a broken
 * JSON line does not come back to the test as an error value.
 */
#pragma once

#include "platform/text.h"
#include "store/json.h"
#include "store/settings.h"
#include "testing/support.h"

namespace reelkeeper {

using namespace std::chrono_literals;
using harness::eventually;
using harness::must;
using platform::Path;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

/// The failure's text; "success" if there is none.
template <class T>
std::string error_of(const Result<T>& result) {
    return result ? "success" : result.error();
}

inline std::string content_of(const Path& file) {
    return must(platform::read_file(file));
}

inline std::vector<std::string> names_in(const Path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : must(platform::list_folder(folder))) names.push_back(entry.name);
    return names;
}

inline std::vector<Json> json_lines(const Path& file) {
    std::vector<Json> lines;
    const std::string text = content_of(file);
    for (const std::string_view line : platform::split(text, '\n'))
        if (!line.empty()) lines.push_back(must(platform::parse_json(line)));
    return lines;
}

/// A test with an empty data home.
class InHome : public testing::Test {
protected:
    /// Changes the settings file as a user with an editor would.
    static void edit_settings(const Json& changes) {
        // Starts from the loaded settings, since `update` replaces just the keys in `changes` and
        // the rest must keep their values.
        Json json = must(platform::parse_json(json_text(load_settings())));
        json.update(changes);
        must(platform::create_folders(must(settings_dir())));
        must(platform::replace_file(must(settings_path()), json.dump()));
    }

    // Must be declared before the variable and the log folder, which are built from its path; the
    // variable is also undone before this is destroyed.
    const harness::Scratch home;
    const harness::ScopedVariable home_variable{"BF_DY_HOME", home.path().text()};
    const Path log_folder = home / ".reelkeeper" / "logs";
};

}  // namespace reelkeeper
