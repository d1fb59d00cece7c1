#include "store/redaction.h"

#include "platform/json.h"
#include "platform/text.h"
#include "testing/fuzz.h"

using namespace reelkeeper;

/// Whatever stands before and after a credential, its value is gone.
void fuzz(std::string_view input) {
    const std::string secret = "7f3a9c1e5b2d8046a1c3e5f7";
    const std::string noise = platform::lossy_utf8(input);
    for (std::size_t at = 0; at + 8 <= secret.size(); ++at) {
        if (noise.contains(secret.substr(at, 8))) return;
    }
    for (const char* lead : {" Cookie: a=", " https://me:"}) {
        const std::string text = sanitize_log_text(noise + lead + secret + "@host.example " + noise);
        harness::insist(!text.contains(secret) && platform::is_utf8(text));
    }
    (void)mask_auth_line(noise);

    if (auto json = platform::parse_json(input)) {
        platform::Json details = *json;
        redact_log_value(details);
        redact_api_json(*json);
    }
}
