#include "platform/environment.h"
#include "platform/text.h"
#include "testing/support.h"

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);

    // A test must neither see nor touch what belongs to the developer who runs it.
    const harness::Scratch home;
    for (const char* name : {"XDG_CONFIG_HOME", "APPDATA"}) platform::set_environment(name, home.path().text());
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "ssl_cert_file"}) {
        platform::set_environment(name, std::nullopt);
        platform::set_environment(platform::ascii_upper(name), std::nullopt);
    }
    return RUN_ALL_TESTS();
}
