/*
 * Checks an address or a path and then passes it to Qt's desktop services, or to the file manager
 * when something is to be selected. Failures of the checks return before any other program is
 * asked.
 */
#include "platform/desktop/opener.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/desktop/qt.h"
#include "platform/desktop/system.h"
#include "platform/file.h"
#include "platform/url.h"

namespace platform::desktop {
namespace {

Result<void> hand_over(const QUrl& url) {
    if (!QDesktopServices::openUrl(url)) return failure(ErrorKind::other, "no program is set up to open it");
    return {};
}

/// The shell reads neither relative nor extended-length paths.
Result<Path> for_the_shell(const Path& path) {
    // Called for its error alone: a path whose status cannot be read fails here with that reason.
    TRY(status(path));
    return absolute(path.plain());
}

}  // namespace

Result<void> open_url(std::string_view url) {
    const auto parsed = Url::parse(url);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) {
        return failure(ErrorKind::invalid, "the address is not an http or https URL");
    }
    // The parsed address is written out again and opened in place of the caller's text, so the
    // scheme checked above is that of what is opened.
    return hand_over(QUrl(to_qt(parsed->text())));
}

Result<void> open_path(const Path& path) {
    TRY_ASSIGN(const Path full, for_the_shell(path));
    return hand_over(QUrl::fromLocalFile(to_qt(full.text())));
}

Result<void> reveal_path(const Path& path) {
    TRY_ASSIGN(const Path full, for_the_shell(path));
    if (system::select_in_folder(full)) return {};
    return open_path(full.parent());
}

}  // namespace platform::desktop
