/*
 * Shows the front end from the program's Qt resources under a URL scheme of its own. The scheme is
 * registered before the Qt application exists; later a view is built whose profile serves the
 * assets, whose page refuses other addresses and whose web channel publishes the bridge. When the
 * renderer dies, the view loads the index page again.
 */
#include "desktop/web_view.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <memory>

#include "platform/desktop/qt.h"
#include "platform/environment.h"

namespace reelkeeper {
namespace {

// Registration and handler both use this name, and the URLs below must begin with it.
constexpr char scheme_name[] = "app";
constexpr char index_page[] = "app://ui/index.html";

struct Asset {
    const char* url;
    const char* resource;
    const char* type;
};

// Whatever the page loads from this scheme needs a row here as well as its resource; otherwise the
// request fails as not found.
constexpr Asset assets[] = {
    {index_page, ":/ui/index.html", "text/html"},
    {"app://ui/app.js", ":/ui/app.js", "text/javascript"},
    {"app://ui/app.css", ":/ui/app.css", "text/css"},
    {"app://ui/qwebchannel.js", ":/qtwebchannel/qwebchannel.js", "text/javascript"},
};

class AssetServer : public QWebEngineUrlSchemeHandler {
public:
    void requestStarted(QWebEngineUrlRequestJob* request) override {
        for (const Asset& asset : assets) {
            if (request->requestUrl() == QUrl(asset.url))
                return request->reply(asset.type, new QFile(asset.resource, request));
        }
        request->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
};

/// Whatever page is shown can call every command, so none but ours ever is.
class OwnPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // Subframes are refused whatever their address, the index page included.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) override {
        return is_main_frame && url == QUrl(index_page);
    }
};

// If the variable is unset or empty, Qt's default folders stay in use. For /data the storage goes
// to /data and the cache to /data/Cache.
std::unique_ptr<QWebEngineProfile> make_profile() {
    const QString folder = platform::desktop::to_qt(platform::environment("WEBVIEW2_USER_DATA_FOLDER").value_or(""));
    // A profile with a storage name keeps its data on disk; one without a name would be off the
    // record.
    auto profile = std::make_unique<QWebEngineProfile>("main");
    if (!folder.isEmpty()) {
        profile->setPersistentStoragePath(folder);
        profile->setCachePath(folder + "/Cache");
    }
    // Cookies stay in memory and end with the process, while other site storage is still kept.
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    return profile;
}

class WebView : public QWebEngineView {
public:
    WebView(QObject& bridge, QWidget& parent) : QWebEngineView(&parent) {
        // Handler, channel and page must be in place before the index is loaded at the end, or the
        // first load would find neither the assets nor the bridge.
        profile_->installUrlSchemeHandler(scheme_name, &assets_);
        channel_.registerObject("bridge", &bridge);
        page_.setWebChannel(&channel_);
        setPage(&page_);
        // The recordings go on when the renderer dies, and the user must get the means to stop them back.
        connect(&page_, &QWebEnginePage::renderProcessTerminated, this,
                [this] { QTimer::singleShot(std::chrono::seconds(1), this, &WebView::open_index); });
        open_index();
    }

protected:
    /// An editor's menu in place of a browser's.
    void contextMenuEvent(QContextMenuEvent* event) override {
        const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
        // Outside editable fields and without a selection, no menu appears.
        if (!request->isContentEditable() && request->selectedText().isEmpty()) return;

        auto* menu = new QMenu(this);
        // Otherwise each right-click would leave another menu behind as a child of the view.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const auto add = [&](const char* text, QWebEnginePage::WebAction action,
                             QWebEngineContextMenuRequest::EditFlag need) {
            // The action is captured by value because popup returns before the user chooses, when
            // the locals here are gone.
            menu->addAction(text, this, [this, action] { triggerPageAction(action); })
                ->setEnabled(request->editFlags().testFlag(need));
        };
        add("剪切", QWebEnginePage::Cut, QWebEngineContextMenuRequest::CanCut);
        add("复制", QWebEnginePage::Copy, QWebEngineContextMenuRequest::CanCopy);
        add("粘贴", QWebEnginePage::Paste, QWebEngineContextMenuRequest::CanPaste);
        add("全选", QWebEnginePage::SelectAll, QWebEngineContextMenuRequest::CanSelectAll);
        menu->popup(event->globalPos());
    }

private:
    // After a renderer's death this runs one second later, which spaces out the attempts if the
    // page keeps dying. The timer is bound to the view and does not fire once that is destroyed.
    void open_index() { load(QUrl(index_page)); }

    // The order matters: members are destroyed from last to first, so the page goes before its
    // profile, and the profile before the handler installed in it.
    AssetServer assets_;
    QWebChannel channel_;
    std::unique_ptr<QWebEngineProfile> profile_ = make_profile();
    OwnPage page_{profile_.get()};
};

}  // namespace

void prepare_web_view() {
    // Chromium refuses to start its sandbox for the superuser.
    if (platform::is_superuser()) platform::set_environment("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine needs this, and it takes effect only if set before the application object is
    // made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    QWebEngineUrlScheme scheme(scheme_name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// The parent owns the view and deletes it.
QWidget* make_web_view(QObject& bridge, QWidget& parent) {
    return new WebView(bridge, parent);
}

}  // namespace reelkeeper
