/*
 * Builds the cards of the settings page and ties their controls to the form held by the
 * application. The constructor stacks the cards, and each card method wires fields by reference to
 * the form or its config, so an edit lands there at once. Labels, visibility and enabled states
 * are given as lambdas that read the form, the account check, the FFmpeg setup or the latest
 * snapshot when evaluated. The small helpers at the end build the repeated control shapes and the
 * path picker. Since nearly everything captures references, the application and its form must
 * outlive these widgets.
 */
#include "app/settings_sections.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>

#include "app/format.h"

namespace reelwatch::app {
namespace {

using platform::desktop::to_qt;

constexpr int sectionGap = 15;

label* hint(std::string_view text) {
    return new label(tr(text), hintStyle);
}

// A card is two nested columns: heading and description sit 6 apart as one block, and that block
// is set 15 from the content, whose parts are also 15 apart.
QWidget* section(std::string_view title, std::string_view description, std::initializer_list<part> content) {
    auto* heading = new label(tr(title), {16, tone::text, QFont::DemiBold});
    QLayout* top = column(6, {heading, new label(tr(description), noteStyle)});
    return box(column(sectionGap, {top, column(sectionGap, content)}, {20, 20, 20, 20}), "card");
}

// The label takes the spare width, which pushes the controls to the far end of the row.
QLayout* labelled(std::string_view title, std::initializer_list<part> controls) {
    return row(10, {growing(new label(tr(title))), row(10, controls)});
}

QLayout* accountWarning() {
    auto* text = new label(
        tr("A new account dedicated to this app is strongly recommended. Your session grants account access. If it "
           "expires, copy a fresh sessionid value. The account must have permission to view the stream."),
        {11, tone::danger});
    // The icon carries its own translated name, because without text it would say nothing to a
    // screen reader.
    QWidget* sign = iconView(glyph::warning, 16, tone::danger, tr("TikTok account warning"));
    QBoxLayout* warning = row(8, {sign, growing(text)});
    // The text wraps over several lines, so the icon is pinned to the top to stay beside the first
    // one.
    warning->setAlignment(sign, Qt::AlignTop);
    return warning;
}

}  // namespace

// cfg_ is bound through form_, so form_ has to stay declared before cfg_ in the class: members are
// initialised in declaration order, whatever the order written here.
settingsSections::settingsSections(application& model) : panel(model), form_(model.form), cfg_(form_.cfg) {
    setObjectName("sections");
    setLayout(column(
        18,
        {monitoring(), account_ = account(), proxySettings(), pollingQueue(), recording(), applicationSettings(), {}},
        {0, 0, 4, 0}));
    // A save ends by replacing the form, which would wipe what was edited meanwhile.
    enabledWhile([this] { return !a.saving(); }, this);
}

QWidget* settingsSections::monitoring() {
    return section(
        "Monitoring", "One paced queue checks usernames directly. No running browser is needed.",
        {toggle("Enable monitoring",
                "Check for live streams automatically. Disabling checks does not interrupt an active recording.",
                cfg_.PollingEnabled)});
}

QWidget* settingsSections::account() {
    // The lambdas below keep this reference long after the method returns, so state() must refer
    // to an object that lives as long as the session and is updated in place.
    const accountState& check = a.session.state();
    const auto paste = [this] {
        // Trimming drops the spaces or line break that often come along with a copied value: "
        // abc\n" is stored as "abc". This writes to the config directly and not through the field,
        // so the session has to be told separately on the next line.
        cfg_.Cookie = QGuiApplication::clipboard()->text().trimmed().toStdString();
        a.session.cookieChanged();
    };
    const auto validate = [this] { a.session.validateCookie(); };
    // Blocks a second validation while one is running, and any validation in preview mode.
    const auto mayValidate = [this, &check] { return !check.validating && !a.preview(); };
    QLayout* cookie =
        row(10, {growing(secretInput(cfg_.Cookie, "TikTok sessionid", "Paste the sessionid cookie value")),
                 button("Paste cookie", paste), button("Validate account", validate, mayValidate)});

    label* message = liveLabel([&check] { return to_qt(check.message); }, {})->selectable();
    // The tone depends only on whether an account is known, so a message shown during validation,
    // before there is one, has the warning colour.
    bind([message, &check] { message->setTone(check.account ? tone::success : tone::warning); });

    auto* howTo = new label(tr("1. Sign in at tiktok.com in your browser.\n"
                               "2. Open Developer Tools → Application → Cookies → https://www.tiktok.com.\n"
                               "3. Copy the value of sessionid, paste it above, validate and save."),
                            noteStyle);
    return section("TikTok account",
                   "Optional for public streams. A valid account may be needed for login-restricted streams.",
                   {cookie, message, howTo->selectable(), accountWarning()});
}

// The URL, the user name, the password and the switch all report through cookieChanged(), just as
// a new session value does. Authentication is routed through the proxy, so a result obtained over
// the old connection says nothing about the new one.
QWidget* settingsSections::proxySettings() {
    network::Config& proxy = cfg_.Proxy;
    // Validates the values as they stand in the form, before any save. A valid proxy gives an
    // empty string, so the warning line has no text.
    const auto mistake = [&proxy] {
        const auto valid = proxy.Validate();
        return valid ? QString() : to_qt(valid.error().text());
    };
    QLayout* fields =
        column(sectionGap,
               {
                   input(proxy.URL, "Proxy URL", "socks5://127.0.0.1:1080 or http://127.0.0.1:8080", cookieChanged()),
                   row(10, {input(proxy.Username, "Proxy username", "Username (optional)", cookieChanged()),
                            secretInput(proxy.Password, "Proxy password", "Password (optional)")}),
                   hint("Supports HTTP, HTTPS, and SOCKS5. Use a fixed exit compatible with your TikTok session and "
                        "region. Failed proxy connections never fall back to a direct connection."),
                   hint("TikTok may still reject an exit IP or require a fresh session. Proxy credentials are saved "
                        "locally with your settings."),
                   liveLabel(mistake, {11, tone::warning}),
               });
    return section("Proxy",
                   "Optional connection routing for TikTok authentication, discovery, thumbnails, and recordings.",
                   {toggle("Use a proxy",
                           "Saving a proxy change stops active recordings. New recordings use the saved connection.",
                           proxy.Enabled, cookieChanged(), "Enable proxy connection"),
                    shownWhile([&proxy] { return proxy.Enabled; }, box(fields))});
}

// The three times are edited as numbers of seconds in the form, not in cfg_. The estimate
// therefore asks settingsConfig() for a config that includes them, and combines these unsaved
// values with the number of targets in the current snapshot.
QWidget* settingsSections::pollingQueue() {
    QLayout* intervals = row(18, {number("Normal interval (seconds)", form_.normalSeconds, 10, 1800),
                                  number("Low-priority interval (seconds)", form_.coldSeconds, 10, 7200),
                                  number("Between requests (seconds)", form_.delaySeconds, 1, 30)});
    label* estimate =
        liveLabel([this] { return to_qt(queueEstimate(form_.settingsConfig(), a.snapshot->QueueTargets)); }, {12});
    estimate->setObjectName("estimate");
    label* disabled = hint("Monitoring is disabled. Existing recordings continue until paused or the stream ends.");

    QWidget* card =
        section("Polling queue",
                "Checks are serialized and spaced globally. Streamers being recorded are excluded from API checks.",
                {intervals, estimate, shownWhile([this] { return !cfg_.PollingEnabled; }, disabled),
                 toggle("Promote low-priority streamers when live",
                        "Move a low-priority account to the normal queue after recording starts.", cfg_.AutoPromote)});
    // The same flag greys out the whole card and reveals the hint inside it, so the hint explains
    // why the controls do not respond.
    return enabledWhile([this] { return cfg_.PollingEnabled; }, card);
}

QWidget* settingsSections::recording() {
    QLayout* folder = row(10, {growing(input(cfg_.RecordingPath, "Recording folder")),
                               button("Choose folder…", [this] { choosePath(true, cfg_.RecordingPath); })});
    return section("录制设置", "The original stream is recorded byte for byte as FLV.",
                   {folder,
                    toggle("Separate folder for each streamer",
                           "Folder names start with @username, followed by the display name.", cfg_.FolderPerStreamer),
                    divider(), splitSettings(), divider(), processing(), ffmpegLocation()});
}

// splitMode holds one value at a time, so at most one of the duration and size blocks is visible.
// The grouping switch is shown for both and hidden only when splitting is off.
QLayout* settingsSections::splitSettings() {
    QLayout* mode =
        labelled("Split recordings", {selectLocalized(form_.splitMode, splitModes, "Split recordings", 170)});
    QWidget* byDuration = shownWhile([this] { return form_.splitMode == splitting::byDuration; }, splitByDuration());
    QWidget* bySize = shownWhile([this] { return form_.splitMode == splitting::bySize; }, splitBySize());
    QLayout* grouping = toggle("Group split clips in a separate folder",
                               "Create a folder for each broadcast. Turn off to save clips directly in the recording "
                               "folder, or the streamer's folder when enabled.",
                               cfg_.FolderPerSplitRecording, {}, "Split recording folder");
    return column(sectionGap, {mode, byDuration, bySize,
                               shownWhile([this] { return form_.splitMode != splitting::off; }, box(grouping)),
                               hint("Applies to new recordings. Completed clips are available while live. Original FLV "
                                    "tags and timestamps are preserved; each clip repeats the source headers.")});
}

QWidget* settingsSections::splitByDuration() {
    QLayout* interval =
        labelled("Split interval", {selectLocalized(form_.splitChoice, splitIntervals, "Split recordings every", 170)});
    QWidget* custom = box(row(0, {number("Split interval (minutes)", form_.splitMinutes, 1, state::MaxSplitMinutes)}));
    // The minutes box matters only for the custom choice. With a preset it is hidden but keeps its
    // value in splitMinutes.
    return box(column(sectionGap,
                      {interval, shownWhile([this] { return form_.splitChoice == splitInterval::custom; }, custom)}));
}

// The box starts with the range 0 to 0 because the real limits depend on the unit. The binding
// below sets them on its first run and again after a change of unit.
QWidget* settingsSections::splitBySize() {
    numberBox* size = numberInput(form_.splitSize, "Split file size", 0, 0);
    size->setFixedWidth(160);
    bind([this, size] {
        // One megabyte expressed in the selected unit. With a scale of 1e6 bytes this is 1 and the
        // range is 1 to 1,000,000; with 1e9 it is 0.001 and the range is 0.001 to 1000. The upper
        // limit is the same number of bytes either way.
        const double megabyte = 1e6 / form_.splitSizeScale();
        // The minimum doubles as a record of the unit last applied. Leaving early keeps the
        // binding from resetting the box while the user types; the initial 0 can't match, as a
        // megabyte is above zero.
        if (size->minimum() == megabyte) return;
        // Changing the range can clamp the old number and signal a new value, which would be
        // written to the form as if the user had typed it.
        const QSignalBlocker notAnEdit(size);
        size->setRange(megabyte, 1e6 * megabyte);
        size->setSingleStep(megabyte);
        // The value has to follow the range. Going from 500 MB to 0.5 GB, setting 0.5 under the
        // old minimum of 1 would turn it into 1.
        size->setValue(form_.splitSize);
    });
    selectBox* unit = selectLocalized(form_.splitSizeUnit, sizeUnits, "Split size unit", 80,
                                      std::bind_front(&settingsForm::setSplitSizeUnit, &form_));
    return box(
        column(sectionGap,
               {labelled("File size", {size, unit}),
                hint("Cuts at keyframes. Clips may slightly exceed the selected size. MB and GB use decimal units.")}));
}

QLayout* settingsSections::processing() {
    QLayout* enabled = toggle("Create a processed copy with FFmpeg",
                              "Creates a verified MP4 after recording ends. Copies compatible streams and "
                              "automatically re-encodes when needed for continuous playback.",
                              cfg_.PostProcess, [this] { cfg_.DeleteRawAfterProcessing = cfg_.DeletesRaw(); });
    QLayout* deletion = toggle("Delete original FLV after processing",
                               "Off by default. Permanently deletes the FLV only after the copy is verified and saved. "
                               "Keep it if you need the untouched source, especially if the video is re-encoded.",
                               cfg_.DeleteRawAfterProcessing);
    QLineEdit* options = input(cfg_.FFmpegArgs, "Custom FFmpeg output options", "Automatic");
    options->setFixedHeight(36);
    QWidget* details = box(column(
        10, {deletion, options, hint("Leave blank for automatic processing. Custom options apply to the final MP4.")}));
    return column(sectionGap, {enabled, enabledWhile([this] { return cfg_.PostProcess; }, details)});
}

// Three inputs can change the verdict on FFmpeg: a typed path, a chosen file and a repeated check.
// Typing only withdraws the verdict through unchecked, without starting a check; choosing a file
// withdraws it and checks at once.
QLayout* settingsSections::ffmpegLocation() {
    ffmpegSetup& setup = a.setup;
    const auto unchecked = [&setup] { setup.ready = false; };
    const auto check = [&setup] { setup.checkFFmpeg(checkReason::request); };
    // choosePath() writes the path itself, past the field's own callback, so the verdict is
    // withdrawn here too. The inner lambda holds copies of both helpers because the picker answers
    // after this call has returned.
    const auto choose = [=, this] {
        choosePath(false, cfg_.FFmpegPath, [=] {
            unchecked();
            check();
        });
    };
    const auto mayChoose = [this, &setup] { return !setup.installing() && !a.preview(); };
    QLineEdit* path = input(cfg_.FFmpegPath, "FFmpeg executable", "ffmpeg (from PATH)", unchecked);
    // Guided setup fills in this same path, so the field is locked while an installation runs.
    enabledWhile([&setup] { return !setup.installing(); }, path);
    QLayout* location = row(10, {growing(path), button("Choose FFmpeg…", choose, mayChoose)});

    const auto finding = [&setup] {
        // A running check comes first, so neither of the two results is shown before it ends.
        if (setup.checking()) return tr("Checking FFmpeg…");
        return tr(setup.ready ? "FFmpeg is ready for optional processing"
                              : "FFmpeg not found · raw FLV recording still works");
    };
    label* status = liveLabel(finding, {12});
    bind([status, &setup] { status->setTone(setup.ready ? tone::success : tone::warning); });
    QPushButton* install = button("Install FFmpeg…", setting(a.dialogs.ffmpegOpen),
                                  [this, &setup] { return !setup.checking() && !a.preview(); });
    // Copies mayChoose into the condition, since the local one is gone when the button is next
    // evaluated.
    QPushButton* again = button("Check again", check, [=, &setup] { return mayChoose() && !setup.checking(); });

    return column(10, {location,
                       hint("Leave blank to use FFmpeg from PATH or an automatically detected installation. Guided "
                            "setup fills in its installed path."),
                       row(12, {growing(status), shownWhile([&setup] { return !setup.ready; }, install), again})});
}

QWidget* settingsSections::applicationSettings() {
    // Plain label, not a live one: the directory is read once, when the card is built.
    auto* location = new label(to_qt("配置、数据和轮转日志目录：" + a.store.Directory().text()), hintStyle);
    return section("Application", "Appearance, desktop notifications, and local files.",
                   {labelled("Appearance", {selectLocalized(cfg_.Theme, appearances, "Appearance", 150)}),
                    toggle("Notify when recording starts", {}, cfg_.Notifications), location->selectable(),
                    row(10, {button("Open configuration folder", [this] { a.openFolder(a.store.Directory()); }),
                             button("Open recordings", [this] { a.openFolder(cfg_.RecordingPath); }),
                             {}})});
}

QLayout* settingsSections::toggle(std::string_view title, std::string_view description, bool& value, Action edited,
                                  std::string_view name) {
    // The qualifier selects the namespace's tr, which takes a string_view; QObject's member of the
    // same name would otherwise be found first.
    QBoxLayout* texts = column(4, {new label(app::tr(title), {13, tone::text, QFont::Medium})});
    if (!description.empty()) texts->addWidget(hint(description));
    return row(20, {growing(texts), switchFor(value, name.empty() ? title : name, std::move(edited))});
}

// The title is both the visible caption and the name given to the box. Growing lets several of
// these share a row's width.
part settingsSections::number(std::string_view title, double& value, double least, double most) {
    return growing(column(8, {hint(title), numberInput(value, title, least, most)}));
}

// Used for the session value and the proxy password. Both affect the account check, so the
// callback is fixed here and not left to the caller.
QLineEdit* settingsSections::secretInput(std::string& value, std::string_view name, std::string_view placeholder) {
    QLineEdit* field = input(value, name, placeholder, cookieChanged());
    field->setEchoMode(QLineEdit::Password);
    return field;
}

// Returns at once; the answer comes later through the signal. The target must therefore outlive
// the picker, and cancelling leaves it untouched because fileSelected is not emitted.
void settingsSections::choosePath(bool folder, std::string& target, Action chosen) {
    auto* picker = new QFileDialog(window(), tr("Choose a path"));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setFileMode(folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
    picker->setOption(QFileDialog::ShowDirsOnly, folder);
    // Passing this as context drops the connection if these sections are destroyed first. The
    // order inside matters: the target is set before chosen runs, so a check started there can use
    // the new path, and changed comes last so that listeners see both effects.
    connect(picker, &QFileDialog::fileSelected, this, [this, &target, chosen](const QString& path) {
        target = QDir::toNativeSeparators(path).toStdString();
        if (chosen) chosen();
        emit a.changed();
    });
    picker->open();
}

// Binds the address of the application's session, so the returned callback must not be used after
// the application is gone.
panel::Action settingsSections::cookieChanged() {
    return std::bind_front(&accountCheck::cookieChanged, &a.session);
}

}  // namespace reelwatch::app
