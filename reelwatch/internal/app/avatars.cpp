/*
 * Serves avatar pictures from memory and downloads missing ones in the background. A call to
 * avatar returns what is there and may start loadAvatar, whose worker fetches the picture and
 * passes the result to model_.update; there it ends in keepAvatar or retryLater. The worker
 * touches none of the maps itself. An address is marked in loading_ while its download runs, and
 * in retry_ after a failure.
 */
#include "app/avatars.h"

#include <QTimer>
#include <algorithm>
#include <unordered_set>

#include "app/application.h"
#include "app/thumbnail.h"
#include "platform/url.h"

namespace reelwatch::app {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t downloadsAtOnce = 4;
// Bounds the pictures and the remembered failures separately.
constexpr std::size_t capacity = 256;
constexpr std::size_t largestDownload = 2 * 1024 * 1024;
constexpr int side = 128;
constexpr auto retryDelay = 60s;

bool acceptable(const std::string& address) {
    const auto url = platform::Url::parse(address);
    return url && url->scheme == "https" && !url->host.value_or("").empty();
}

fault::Result<QImage> download(platform::Clock& clock, std::stop_token stop, const network::Config& proxy,
                               const std::string& address) {
    // One limit of ten seconds covers the whole download, and a stop request is passed on with it.
    const platform::Deadline limit(clock, 10s, std::move(stop));
    TRY_ASSIGN(const network::Transport http, network::NewTransport(proxy));
    return fetchAvatar(limit, http, address);
}

}  // namespace

fault::Result<QImage> fetchAvatar(const fault::Token& token, const network::Transport& http,
                                  const std::string& address) {
    TRY_ASSIGN(platform::HttpResponse response, http.Get(address, {}, token));
    if (response.status() != 200) return fault::Fail("avatar download failed");
    const auto bytes = platform::read_all(response, largestDownload);
    if (bytes) return thumbnailImage(*bytes, side);
    if (bytes.error().kind == platform::ErrorKind::too_large) return fault::Fail("avatar exceeds the download limit");
    return std::unexpected(bytes.error());
}

QImage avatarCache::avatar(const std::string& address) {
    if (const auto cached = pictures_.find(address); cached != pictures_.end()) {
        cached->second.used = ++uses_;
        return cached->second.image;
    }
    const auto retry = retry_.find(address);
    if (!model_.preview() && (retry == retry_.end() || retry->second <= model_.clock.now())) loadAvatar(address);
    return {};
}

void avatarCache::loadAvatar(const std::string& address) {
    // The insertion stands last so that an address turned away by the other tests leaves no mark.
    // Nothing is queued: beyond four downloads, an address waits until it is asked for again.
    if (loading_.size() >= downloadsAtOnce || !acceptable(address) || !loading_.insert(address).second) return;
    const auto started = model_.spawn([this, address](std::stop_token stop) {
        const auto image = download(model_.clock, stop, model_.store.Config().Proxy, address);
        if (stop.stop_requested()) return;
        model_.update([=, this] {
            // The slot is freed before the check below, which drops a picture whose streamer or
            // account went away during the download.
            loading_.erase(address);
            if (!avatarNeeded(address)) return;
            image ? keepAvatar(address, *image) : retryLater(address);
        });
    });
    if (!started) {
        // No callback will clear the mark here, and a leftover one would block this address and
        // occupy a slot.
        loading_.erase(address);
        retryLater(address);
    }
}

void avatarCache::keepAvatar(const std::string& address, QImage image) {
    retry_.erase(address);
    if (pictures_.size() >= capacity) {
        // Pairs compare the flag first, so the account's picture goes last. Among entries used at
        // 5 and 9 and the account's at 2, the one at 5 is dropped.
        const auto worth = [this](const auto& entry) { return std::pair(ofAccount(entry.first), entry.second.used); };
        pictures_.erase(std::ranges::min_element(pictures_, {}, worth));
    }
    pictures_[address] = {std::move(image), ++uses_};
}

void avatarCache::retryLater(const std::string& address) {
    if (retry_.size() >= capacity) {
        retry_.erase(std::ranges::min_element(retry_, {}, [](const auto& entry) { return entry.second; }));
    }
    retry_[address] = model_.clock.now() + retryDelay;
    // The extra second makes sure that the retry time has passed when the change is reported;
    // otherwise avatar would still refuse to load.
    QTimer::singleShot(retryDelay + 1s, Qt::PreciseTimer, &model_,
                       &application::changed);  // What still shows it asks again.
}

void avatarCache::pruneAvatars() {
    // The views point into the snapshot's rows, so they are valid only while that snapshot stays
    // in place.
    std::unordered_set<std::string_view> inRows;
    for (const monitor::Row& row : model_.snapshot->Rows) inRows.insert(row.Streamer.Avatar);
    const auto unneeded = [&](const auto& entry) { return !inRows.contains(entry.first) && !ofAccount(entry.first); };
    std::erase_if(pictures_, unneeded);
    std::erase_if(retry_, unneeded);
}

bool avatarCache::ofAccount(const std::string& address) const {
    const auto& account = model_.session.state().account;
    return account && account->Avatar == address;
}

bool avatarCache::avatarNeeded(const std::string& address) const {
    const auto showsIt = [&](const monitor::Row& row) { return row.Streamer.Avatar == address; };
    return ofAccount(address) || std::ranges::any_of(model_.snapshot->Rows, showsIt);
}

}  // namespace reelwatch::app
