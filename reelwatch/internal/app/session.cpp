#include "app/session.h"

#include <fmt/format.h>

#include "app/application.h"
#include "app/translation.h"
#include "platform/text.h"
#include "tiktok/input.h"

namespace reelwatch::app {
namespace {

using namespace std::chrono_literals;
using platform::desktop::to_qt;

badge worded(std::string_view title, std::string_view subtitle, std::string_view tooltip, tone colour) {
    return {tr(title), tr(subtitle), tr(tooltip), colour};
}

badge signedIn(const tiktok::Account& account) {
    std::string_view username = platform::trim(account.Username);
    if (username.starts_with('@')) username.remove_prefix(1);
    const QString handle = "@" + to_qt(username);
    const QString name = to_qt(platform::trim(account.Name));
    const QString title = name.isEmpty() ? handle : name;
    const QString note = "Last verified account for the saved session. Open Settings to validate again.";
    return {title, handle, title + "\n" + handle + "\n" + note, tone::text, account.Avatar};
}

badge notSignedIn(const fault::MaybeError& error) {
    if (error && error->Is(tiktok::ErrSessionExpired)) {
        return worded("Session expired", "Update in Settings",
                      "Sign in again and update your sessionid value in Settings.", tone::danger);
    }
    if (error && error->Is(tiktok::ErrAccessRequired)) {
        return worded("Session rejected", "Check in Settings",
                      "TikTok rejected account access. Validate the session again in Settings.", tone::danger);
    }
    return worded(
        "Session unverified", "Check in Settings",
        "The saved session could not be verified. Check your connection or validate the account again in Settings.",
        tone::warning);
}

fault::Result<tiktok::Account> lookUpAccount(platform::Clock& clock, std::stop_token stop, const std::string& cookie,
                                             const network::Config& proxy) {
    tiktok::Client client(clock);
    TRY(client.ConfigureProxy(proxy));
    client.Configure(cookie, 1s);
    const platform::Deadline limit(clock, 30s, std::move(stop));
    return client.Account(limit);
}

}  // namespace

badge sessionBadge(const std::string& formCookie, const std::string& savedCookie, const accountState& check,
                   bool preview) {
    const auto edited = tiktok::ParseCookie(formCookie);
    const auto saved = tiktok::ParseCookie(savedCookie);
    if (!edited || !saved) {
        return worded("Session invalid", "Check in Settings", "The cookie format is invalid. Update it in Settings.",
                      tone::danger);
    }
    if (*edited != *saved) {
        return worded("Session changes unsaved", "Save in Settings",
                      "Save your session changes in Settings before this account is used.", tone::warning);
    }
    if (saved->empty()) {
        return worded("Guest mode", "Account optional · Settings",
                      "Public streams can be recorded without an account. Set up an optional TikTok account in "
                      "Settings for restricted streams.",
                      tone::text);
    }
    if (check.account && check.accountCookie == *saved && !check.account->Username.empty())
        return signedIn(*check.account);
    if (preview || (!check.validating && check.cookieLastChecked == formCookie)) return notSignedIn(check.error);
    return worded("Checking session…", "Verifying TikTok account",
                  "Checking the account associated with your saved session.", tone::warning);
}

accountCheck::accountCheck(application& model) : model_(model) {
    typing_.setSingleShot(true);
    typing_.setInterval(800ms);
    typing_.callOnTimeout([this] { autoValidateCookie(); });
}

void accountCheck::cookieChanged() {
    state_ = {.validating = state_.validating};
    typing_.start();
    emit model_.changed();
}

void accountCheck::autoValidateCookie() {
    const std::string& typed = model_.form.cfg.Cookie;
    if (!typing_.isActive() && !platform::trim(typed).empty() && typed != state_.cookieLastChecked) validateCookie();
}

void accountCheck::validateCookie() {
    if (state_.validating || model_.preview()) return;
    const std::string typed = model_.form.cfg.Cookie;
    const auto cookie = tiktok::ParseCookie(typed);
    state_ = {.cookieLastChecked = typed, .error = fault::ErrorOf(cookie)};

    if (!cookie || cookie->empty()) {
        state_.message = cookie ? "Paste your TikTok sessionid cookie value first." : cookie.error().text();
    } else {
        state_.validating = true;
        state_.message = "Validating account…";
        const auto started =
            model_.spawn([this, typed, cookie = *cookie, proxy = model_.form.cfg.Proxy](std::stop_token stop) {
                const auto found = lookUpAccount(model_.clock, stop, cookie, proxy);
                if (stop.stop_requested()) return;
                model_.update([=, this] {
                    state_.validating = false;
                    if (typed == model_.form.cfg.Cookie && proxy == model_.form.cfg.Proxy) {
                        finished(found, cookie);
                    } else {
                        state_.message = "Connection or cookie changed; validate again.";
                    }
                    autoValidateCookie();
                });
            });
        if (!started) {
            state_.validating = false;
            finished(std::unexpected(started.error()), *cookie);
        }
    }
    emit model_.changed();
}

void accountCheck::finished(const fault::Result<tiktok::Account>& found, const std::string& cookie) {
    state_.error = fault::ErrorOf(found);
    if (!found) {
        state_.message = found.error().text();
        return;
    }
    state_.account = *found;
    state_.accountCookie = cookie;
    state_.message = fmt::format("Authenticated as {} · @{}", found->Name, found->Username);
}

}  // namespace reelwatch::app
