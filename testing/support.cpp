#include "testing/support.h"

#include <algorithm>
#include <thread>

#include "platform/environment.h"
#include "testing/internet.h"

namespace harness {

using platform::Path;

bool eventually(const std::function<bool()>& condition, platform::Duration patience) {
    const auto limit = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

Scratch::Scratch() : folder_(must(platform::Temporary::folder(platform::temp_folder(), "录像 test "))) {}

std::vector<Path> files_under(const Path& folder) {
    std::vector<Path> files;
    for (const auto& entry : platform::list_folder(folder).value_or(std::vector<platform::FolderEntry>())) {
        if (entry.type == platform::FileType::regular) files.push_back(folder / entry.name);
        if (entry.type == platform::FileType::folder) {
            std::ranges::copy(files_under(folder / entry.name), std::back_inserter(files));
        }
    }
    std::ranges::sort(files);
    return files;
}

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), before_(platform::environment(name_)) {
    platform::set_environment(name_, value);
}

ScopedVariable::~ScopedVariable() {
    platform::set_environment(name_, before_);
}

Path helper_program(std::string_view name) {
    return must(platform::program_path()).parent() / std::string(name).append(platform::executable_suffix);
}

Online::Online(const Internet& internet)
    : https_proxy_("https_proxy", internet.proxy_url()),
      http_proxy_("http_proxy", internet.proxy_url()),
      certificates_("SSL_CERT_FILE", internet.authority_file().text()) {}

}  // namespace harness
