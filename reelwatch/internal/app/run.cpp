#include "app/run.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>

#include "app/application.h"
#include "app/window.h"
#include "ffmpeg/install.h"
#include "platform/desktop/quit_signals.h"
#include "platform/desktop/single_instance.h"

namespace reelwatch::app {

fault::Result<void> Run(const platform::Path& folder, bool preview) {
    TRY(state::Store::Open(folder));  // Damaged files are reported at once, whether or not the program is running.

    // Qt gets none of our arguments: it would read some of them as its own.
    char program[] = "reelwatch";
    char* arguments[] = {program, nullptr};
    int count = 1;
    const QApplication toolkit(count, arguments);
    QApplication::setApplicationName(Title);
    QApplication::setApplicationVersion(REELWATCH_VERSION);
    QApplication::setDesktopFileName("com.brightfold.castyard.tiktok");
    QApplication::setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale("zh-Hans"));

    QPointer<mainWindow> shown;
    const auto secondStart = [&] {
        if (shown) shown->bringToFront();
    };
    TRY_ASSIGN(const auto instance, platform::desktop::SingleInstance::claim(program, secondStart));
    if (!instance) return {};

    // Only now are the files ours: an instance that was ending has been writing to them until this moment.
    state::Store::RemoveDrafts(folder);
    ffmpeg::RemoveUnfinishedInstalls();
    TRY_ASSIGN(const auto store, state::Store::Open(folder));
    TRY_ASSIGN(const auto log, logging::Log::Open(folder));

    // Listening begins before the engine does, so that no signal can cut a recording short.
    const platform::desktop::QuitSignals quitSignals([&] { shown->close(); });
    application model(*store, *log, preview);
    mainWindow window(model);
    shown = &window;
    QObject::connect(&model, &application::closed, [] { QApplication::exit(); });
    // When the user logs off, the process may be ended as soon as this returns.
    QObject::connect(&toolkit, &QApplication::aboutToQuit, &model, &application::finish);
    window.show();
    TRY(model.start());

    if (QApplication::exec() != 0) return fault::Fail("the window system failed");
    return {};
}

}  // namespace reelwatch::app
