/*
 * Runs the FFmpeg check and the FFmpeg installation as background tasks and brings their outcome
 * back to the model. Each task is started with model_.spawn and hands its result to model_.update
 * as a closure, which then changes the flags, the texts and the form. A check gives way to a
 * running check or installation, while an installation gives way only to another installation.
 * download_ is both the handle for canceling and the sign that an installation is running.
 */
#include "app/ffmpeg_setup.h"

#include "app/application.h"
#include "app/format.h"
#include "ffmpeg/find.h"
#include "ffmpeg/install.h"

namespace reelwatch::app {

ffmpegSetup::ffmpegSetup(application& model)
    : ready(ffmpeg::Find(model.form.cfg.FFmpegPath).has_value()), model_(model) {}

void ffmpegSetup::checkFFmpeg(checkReason reason) {
    if (checking_ || installing()) return;
    checking_ = true;
    // The path is copied into the task, so the worker does not read the form while the user may be
    // editing it.
    const auto started = model_.spawn([this, reason, path = model_.form.cfg.FFmpegPath](std::stop_token stop) {
        const fault::MaybeError error = fault::ErrorOf(ffmpeg::Check(stop, path, model_.clock));
        if (stop.stop_requested()) return;
        model_.update([=, this] {
            checking_ = false;
            ready = false;
            // If the path was edited in the meantime, the result is about another path: nothing is
            // reported and `ready` stays false.
            if (path == model_.form.cfg.FFmpegPath) checked(error, reason);
        });
    });
    if (!started) {
        checking_ = false;
        // Not a verdict on FFmpeg, which stays as it was thought to be.
        if (!model_.closing()) model_.reportError(started.error());
    }
    emit model_.changed();
}

void ffmpegSetup::checked(const fault::MaybeError& error, checkReason reason) {
    ready = !error;
    if (reason == checkReason::startUp) {
        if (error && model_.form.cfg.PostProcess) model_.dialogs.ffmpegOpen = true;
    } else if (error) {
        model_.reportError(*error);
    } else {
        model_.reportSuccess("FFmpeg is ready");
    }
}

void ffmpegSetup::installFFmpeg() {
    if (installing()) return;
    download_.emplace();
    error_.clear();
    progress_ = "Starting download…";
    const auto started = model_.spawn([this, cancel = download_->get_token()](std::stop_token stop) {
        // The installation has two stop signals, the task's own and the one cancelDownload raises.
        const platform::StopScope either{stop, cancel};
        // A capture is evaluated before update is called, so install runs here in the worker and
        // only installed is left to the closure.
        model_.update([this, executable = install(either.token())] { installed(executable); });
    });
    // A task that could not start ends like a failed installation, which also clears download_ so
    // that another try is possible.
    if (!started) installed(std::unexpected(started.error()));
    emit model_.changed();
}

void ffmpegSetup::cancelDownload() {
    if (download_) download_->request_stop();
}

fault::Result<platform::Path> ffmpegSetup::install(std::stop_token stop) {
    const auto report = [this](const ffmpeg::Progress& progress) {
        model_.update([this, line = downloadProgress(progress)] { progress_ = line; });
    };
    const auto executable = ffmpeg::Install(stop, report, model_.clock);
    // A cancellation that came too late to stop the installation does not count.
    if (!executable && stop.stop_requested())
        return fault::Fail("Download canceled. You can retry whenever you’re ready.");
    TRY(executable);

    // Starts from the stored settings, not from the form, so that unsaved edits are not stored
    // along with the path.
    state::Config config = model_.store.Config();
    config.FFmpegPath = executable->text();
    TRY(model_.store.SaveConfig(std::move(config)));
    model_.log.Write(logging::Level::info, "setup", "FFmpeg installed in the per-user application directory");
    return executable;
}

void ffmpegSetup::installed(const fault::Result<platform::Path>& executable) {
    download_.reset();
    progress_.clear();
    if (!executable) {
        error_ = executable.error().text();
        return;
    }
    ready = true;
    model_.form.cfg.FFmpegPath = executable->text();
    model_.dialogs.ffmpegOpen = false;
    model_.reportSuccess("FFmpeg installed. You’re ready to record.");
}

}  // namespace reelwatch::app
