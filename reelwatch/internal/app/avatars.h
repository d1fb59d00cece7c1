#pragma once

#include <QImage>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "fault/error.h"
#include "fault/token.h"
#include "network/transport.h"
#include "platform/time.h"

namespace reelwatch::app {

class application;

[[nodiscard]] fault::Result<QImage> fetchAvatar(const fault::Token& token, const network::Transport& http,
                                                const std::string& address);

/// The pictures of the streamers and of the account, fetched when they are first shown. Failures are silent.
class avatarCache {
public:
    explicit avatarCache(application& model) : model_(model) {}

    /// Never waits: a picture that is not here yet is null, and the model reports a change when it arrives.
    [[nodiscard]] QImage avatar(const std::string& address);
    /// Forgets the addresses that neither a streamer nor the account has any longer.
    void pruneAvatars();

private:
    struct picture {
        QImage image;
        std::uint64_t used = 0;
    };

    void loadAvatar(const std::string& address);
    void keepAvatar(const std::string& address, QImage image);
    void retryLater(const std::string& address);
    [[nodiscard]] bool ofAccount(const std::string& address) const;
    [[nodiscard]] bool avatarNeeded(const std::string& address) const;

    application& model_;
    std::map<std::string, picture> pictures_;
    std::set<std::string> loading_;
    std::map<std::string, platform::Instant> retry_;
    std::uint64_t uses_ = 0;
};

}  // namespace reelwatch::app
