/*
 * Builds the application's modal dialogs and ties each to a flag in the model's dialog state. When
 * the model reports a change, showWhile compares the flag with what is on screen and opens or
 * dismisses the dialog to match. The dialogs edit fields of that state or show texts, and their
 * main buttons hand the actual job to the model, with the engine, store or FFmpeg setup doing it.
 * Setting a flag has no visible effect until the next change is reported.
 */
#include "app/dialogs.h"

#include <fmt/format.h>

#include "app/modal.h"
#include "ffmpeg/install.h"
#include "platform/text.h"

namespace reelwatch::app {
namespace {

using platform::desktop::to_qt;

// Asks for a streamer's address and an optional name. Unlike the other dialogs that queue work, it
// does not close on the click: it stays open until the engine has accepted the streamer, so a
// refused entry can be corrected without typing it again.
class addDialog final : public modal {
public:
    addDialog(application& model, bool& open) : modal(model, open) {
        compose("Add a streamer", 400,
                {new label(tr("Paste a TikTok profile/live URL, or enter a username."), {13, tone::muted}),
                 input(a.dialogs.addID, "New streamer ID", "@username or https://www.tiktok.com/@username/live"),
                 input(a.dialogs.addName, "Custom name", "Custom name (optional)")},
                {cancelButton()},
                primaryButton(
                    "Add streamer", [this] { add(); }, canWork()));
    }

private:
    void add() {
        // The inputs are copied, since the fields stay editable while the work runs. If Add fails,
        // TRY returns before the follow-up exists, so the flag and both fields keep their values.
        a.workThen(
            [&model = a, id = a.dialogs.addID, name = a.dialogs.addName]() -> fault::Result<application::followUp> {
                TRY(model.engine->Add(id, name));
                return [&dialogs = model.dialogs] {
                    dialogs.addOpen = false;
                    dialogs.addID.clear();
                    dialogs.addName.clear();
                };
            });
    }
};

class renameDialog final : public modal {
public:
    renameDialog(application& model, bool& open) : modal(model, open) {
        compose("Rename streamer", 400,
                {input(a.dialogs.renameName, "Streamer name", "Leave empty to use TikTok's name")}, {cancelButton()},
                primaryButton("Rename", closingAfter([this] { rename(); }), canWork()));
    }

private:
    void rename() {
        // The id and name are copied because the dialog state may change before the work runs. A
        // name of blanks alone is trimmed to an empty one, the same as leaving the field empty.
        a.work([&engine = *a.engine, id = a.dialogs.renameID, name = a.dialogs.renameName] {
            return engine.Edit(id, [&](state::Streamer& stored) { stored.CustomName = platform::trim(name); });
        });
    }
};

class removeDialog final : public modal {
public:
    removeDialog(application& model, bool& open) : modal(model, open) {
        compose("Remove this streamer?", 400,
                {new label(
                    tr("Monitoring stops and any active recording is finalized.\nExisting recording files are kept."))},
                {cancelButton()}, primaryButton("Remove streamer", closingAfter([this] { remove(); }), canWork()));
    }

private:
    void remove() {
        a.work([&engine = *a.engine, id = a.dialogs.removeID] { return engine.Remove(id); }, "Streamer removed");
    }
};

// Offers a tolerant conversion of one recording. The button's condition asks the model about that
// recording again whenever it is evaluated, so it follows changes made while the dialog is open.
class recordingRepairDialog final : public modal {
public:
    recordingRepairDialog(application& model, bool& open) : modal(model, open), entry_(a.dialogs.repairTarget) {
        constexpr int width = 440;
        // A long file name is broken to the dialog's width, over at most four lines.
        const QString name = wrapText(to_qt(entry_.Path.name()), noteStyle.font(), width, 4).join('\n');
        const auto hasOptions = [this] { return !platform::trim(a.form.cfg.FFmpegArgs).empty(); };
        const auto possible = [this] { return a.canConvert(entry_); };
        compose("Try to repair this recording?", width,
                {new label(name, noteStyle),
                 new label(tr("Start with a more tolerant conversion to create a new playback copy. Normal conversion "
                              "tries repair automatically if damaged media prevents it from finishing.")),
                 new label(tr("Damaged video or audio may be skipped or reconstructed. The repaired copy may contain "
                              "visual glitches, gaps, audio sync issues, or reduced quality.")),
                 new label(tr("The original FLV and any existing MP4 copies are always kept. Repair can take longer "
                              "and may still fail.")),
                 shownWhile(hasOptions, new label(tr("Custom output options are not used for repair."), noteStyle))},
                {cancelButton()}, primaryButton("Create repaired MP4", closingAfter([this] { repair(); }), possible));
    }

private:
    void repair() {
        a.work([&engine = *a.engine, id = entry_.ID] { return engine.RepairRecording(id); },
               "Recording repair queued. The original FLV and existing MP4 copies will be kept.");
    }

    // A copy taken on opening, so that the text shown, the condition and the repair all concern
    // the same recording even if repairTarget changes. It must be initialised before compose,
    // which uses it.
    state::Recording entry_;
};

class recordingHistoryDialog final : public modal {
public:
    recordingHistoryDialog(application& model, bool& open) : modal(model, open) {
        compose("Clear recording history?", 400,
                {new label(tr("Remove all completed recordings from this list?\nFiles stay on disk. Active recordings "
                              "stay in the list."))},
                {cancelButton()}, primaryButton("Clear history", closingAfter([this] { clear(); }), canWork()));
    }

private:
    void clear() {
        a.workThen([&model = a]() -> fault::Result<application::followUp> {
            TRY_ASSIGN(const std::size_t count, model.store.ClearRecordingHistory());
            // The message needs the count, which is known only after the history is cleared, so it
            // is reported from the follow-up and not given in advance as in removeDialog.
            return [&model, count] {
                model.reportSuccess(count == 1 ? "1 recording removed from history. File kept."
                                               : fmt::format("{} recordings removed from history. Files kept.", count));
            };
        });
    }
};

// Offers to download FFmpeg and shows how that goes. Progress and errors live in the model's setup
// and not here, so a dialog opened anew picks up the current state. Two opposite conditions swap
// the buttons: "Cancel download" during an installation, "Later" and the install button otherwise.
class ffmpegDialog final : public modal {
public:
    ffmpegDialog(application& model, bool& open) : modal(model, open) {
        // Capturing this reference in the lambdas below binds them to the model's object, so they
        // stay valid after the constructor returns.
        ffmpegSetup& setup = a.setup;
        const auto installing = [&setup] { return setup.installing(); };
        const auto idle = std::not_fn(installing);
        const auto possible = [this] { return ffmpeg::DownloadProvider().has_value() && !a.preview(); };
        QPushButton* install = primaryButton(
            "Download and install", [&setup] { setup.installFFmpeg(); }, possible);
        shownWhile(idle, install);
        compose(
            "Set up playback copies", 450,
            {new label(tr("FFmpeg creates playback copies after recording ends. Install it for better player "
                          "compatibility. Original FLVs are kept by default, and raw recording works without FFmpeg.")),
             source(), liveLabel([&setup] { return to_qt(setup.progress()); }, {13, tone::accent}),
             liveLabel([&setup] { return to_qt(setup.error()); }, {13, tone::danger})},
            {shownWhile(installing, button("Cancel download", [&setup] { setup.cancelDownload(); })),
             shownWhile(idle, cancelButton("Later"))},
            install);
    }

private:
    static label* source() {
        // Looked up once, on opening. Without a provider its error replaces the description, and
        // the same lookup in `possible` fails for the install button.
        const auto provider = ffmpeg::DownloadProvider();
        if (!provider) return new label(to_qt(provider.error().text()), {13, tone::warning});
        return new label(to_qt("Downloads a third-party FFmpeg build from " + *provider +
                               " and verifies its checksum. Installs only for your user account; no administrator "
                               "access or PATH changes."),
                         noteStyle);
    }
};

template <class Dialog>
void showWhile(bool& open, application& model, QWidget& host) {
    // `shown` belongs to this connection and remembers the dialog between changes. The flag and
    // the model are held by reference and must outlive the connection, which ends with `host`, its
    // context object.
    QObject::connect(&model, &application::changed, &host, [&, shown = static_cast<modal*>(nullptr)]() mutable {
        // Both tests need the pointer: with the flag still set, a second change must not open
        // another dialog, and with the flag clear there may be nothing to dismiss.
        if (open && !shown) {
            shown = new Dialog(model, open);
            shown->openOver(host);
        } else if (!open && shown) {
            // The pointer is cleared before the call, so a change reported during dismissal finds
            // no dialog and cannot dismiss it twice.
            std::exchange(shown, nullptr)->dismiss();
        }
    });
}

}  // namespace

// Meant to be called once for a host: every call adds a new set of connections, and a second set
// would open each dialog twice.
void dialogs(application& model, QWidget& host) {
    dialogState& state = model.dialogs;
    showWhile<ffmpegDialog>(state.ffmpegOpen, model, host);
    showWhile<recordingHistoryDialog>(state.clearHistoryOpen, model, host);
    showWhile<recordingRepairDialog>(state.repairOpen, model, host);
    showWhile<addDialog>(state.addOpen, model, host);
    showWhile<renameDialog>(state.renameOpen, model, host);
    showWhile<removeDialog>(state.removeOpen, model, host);
}

}  // namespace reelwatch::app
