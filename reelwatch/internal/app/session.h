#pragma once

#include <QString>
#include <QTimer>
#include <optional>
#include <string>

#include "app/theme.h"
#include "fault/error.h"
#include "tiktok/client.h"

namespace reelwatch::app {

class application;

/// What the last check of the account found.
struct accountState {
    bool validating = false;
    std::string cookieLastChecked{};  ///< As it was typed.
    std::optional<tiktok::Account> account{};
    std::string accountCookie{};  ///< What `account` was verified for, parsed.
    fault::MaybeError error{};
    std::string message{};
};

/// The sidebar's summary of the TikTok session, ready to be shown.
struct badge {
    QString title;
    QString subtitle;
    QString tooltip;
    tone colour = tone::text;
    std::string avatar{};
};

/// A preview checks nothing, so there a saved session stays unverified.
[[nodiscard]] badge sessionBadge(const std::string& formCookie, const std::string& savedCookie,
                                 const accountState& check, bool preview);

/// Verifies the form's cookie through the form's proxy. It has a client of its own, so that it neither waits for the
/// engine's requests nor delays them.
class accountCheck {
public:
    explicit accountCheck(application& model);

    [[nodiscard]] const accountState& state() const { return state_; }

    /// For every edit of the cookie or the proxy: forgets the result, and checks again once the typing has paused.
    void cookieChanged();
    /// Checks a cookie that has not been checked yet.
    void autoValidateCookie();
    void validateCookie();

private:
    void finished(const fault::Result<tiktok::Account>& found, const std::string& cookie);

    application& model_;
    accountState state_;
    QTimer typing_;
};

}  // namespace reelwatch::app
