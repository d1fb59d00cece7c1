#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "fault/error.h"
#include "platform/path.h"

namespace reelwatch::app {

class application;

/// Who wants to know whether FFmpeg works.
enum class checkReason {
    startUp,  ///< Silent, but offers the installation if the settings need FFmpeg and there is none.
    request,  ///< Tells the result either way.
};

/// Checks for FFmpeg and installs it, both in the background.
class ffmpegSetup {
public:
    explicit ffmpegSetup(application& model);

    /// Checks the form's path. Does nothing during another check or an installation.
    void checkFFmpeg(checkReason reason);
    void installFFmpeg();
    void cancelDownload();

    [[nodiscard]] bool checking() const { return checking_; }
    [[nodiscard]] bool installing() const { return download_.has_value(); }
    [[nodiscard]] const std::string& progress() const { return progress_; }
    /// Why the last installation did not succeed.
    [[nodiscard]] const std::string& error() const { return error_; }

    /// Whether the form's path is known to lead to FFmpeg.
    bool ready;

private:
    void checked(const fault::MaybeError& error, checkReason reason);
    [[nodiscard]] fault::Result<platform::Path> install(std::stop_token stop);
    void installed(const fault::Result<platform::Path>& executable);

    application& model_;
    bool checking_ = false;
    std::optional<std::stop_source> download_;
    std::string progress_;
    std::string error_;
};

}  // namespace reelwatch::app
