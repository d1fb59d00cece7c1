/*
 * Turns the settings and the history into JSON files and back. A `keys` overload per record names
 * its fields and hands them to a `key` object: a `reader` fills the record from JSON, a `writer`
 * builds JSON from it. `load` decodes a file, or creates it when it is missing, and `replace`
 * writes one. For the settings, `loadJSON` and `writeJSON` also convert the secrets between the
 * plain form used in memory and the stored form used in the file, with `StoredSecrets` carrying
 * the stored form from one write to the next.
 */
#include "state/files.h"

#include <array>
#include <concepts>

#include "json/fields.h"
#include "platform/file.h"
#include "platform/json.h"
#include "platform/secret.h"

namespace reelwatch::state {
namespace {

using platform::OrderedJson;
using platform::Path;

// Decides whether the writer leaves out a key whose value is empty; the reader ignores it.
enum class presence { always, unlessEmpty };
using enum presence;

// Strips const, so that one `keys` overload takes both the mutable record being read and the const
// record being written.
template <class Value, class Record>
concept is = std::same_as<std::remove_const_t<Value>, Record>;

// Each record names its keys once, in file order, for the reader and the writer alike.

void keys(is<Window> auto& window, auto& key) {
    key("x", window.X);
    key("y", window.Y);
    key("width", window.Width);
    key("height", window.Height);
    key("maximized", window.Maximized, unlessEmpty);
    key("fullScreen", window.FullScreen, unlessEmpty);
}

void keys(is<network::Config> auto& proxy, auto& key) {
    key("enabled", proxy.Enabled, unlessEmpty);
    key("url", proxy.URL, unlessEmpty);
    key("username", proxy.Username, unlessEmpty);
    key("password", proxy.Password, unlessEmpty);
}

void keys(is<Config> auto& config, auto& key) {
    key.record("window", config.Window);
    key("theme", config.Theme);
    key("recording_path", config.RecordingPath);
    key("ffmpeg_path", config.FFmpegPath, unlessEmpty);
    key("tiktok_cookies", config.Cookie, unlessEmpty);
    key.record("proxy", config.Proxy);
    // The switches that start as true are written even when false, since a missing key could not
    // tell false from the default.
    key("polling_enabled", config.PollingEnabled);
    key("poll_seconds", config.PollSeconds);
    key("cold_seconds", config.ColdSeconds);
    key("request_delay_seconds", config.RequestDelaySeconds);
    key("auto_promote", config.AutoPromote);
    key("notifications", config.Notifications);
    key("folder_per_streamer", config.FolderPerStreamer);
    key("folder_per_split_recording", config.FolderPerSplitRecording);
    key("split_minutes", config.SplitMinutes, unlessEmpty);
    key("split_bytes", config.SplitBytes, unlessEmpty);
    // Empty here means the empty text, not the default of the field, so "GB" is written.
    key("split_size_unit", config.SplitSizeUnit, unlessEmpty);
    key("post_process", config.PostProcess);
    key("delete_raw_after_processing", config.DeleteRawAfterProcessing);
    key("ffmpeg_args", config.FFmpegArgs);
}

void keys(is<Streamer> auto& streamer, auto& key) {
    key("id", streamer.ID);
    key("name", streamer.Name, unlessEmpty);
    key("custom_name", streamer.CustomName, unlessEmpty);
    key("avatar", streamer.Avatar, unlessEmpty);
    key("paused", streamer.Paused);
    key("recording_paused", streamer.RecordingPaused, unlessEmpty);
    key("low_priority", streamer.LowPriority);
    key("added_at", streamer.AddedAt);
    key("last_recorded_at", streamer.LastRecordedAt);
}

void keys(is<Recording> auto& recording, auto& key) {
    key("id", recording.ID);
    key("streamer_id", recording.StreamerID);
    key("name", recording.Name);
    key("path", recording.Path);
    key("started_at", recording.StartedAt);
    key("ended_at", recording.EndedAt);
    key("bytes", recording.Bytes);
    key("error", recording.Error, unlessEmpty);
    key("processed_path", recording.ProcessedPath, unlessEmpty);
    key("raw_deleted", recording.RawDeleted, unlessEmpty);
}

void keys(is<Data> auto& data, auto& key) {
    key("version", data.Version);
    key.list("streamers", data.Streamers);
    key.list("recordings", data.Recordings);
}

struct reader {
    json::Fields fields;

    // Calls `keys` with a new reader for this level of the JSON; `record` and `list` come back
    // here for nested records.
    static void read(const json::Fields& source, auto& value) {
        reader key{source};
        keys(value, key);
    }

    void operator()(const char* name, auto& value, presence = always) { fields.Read(name, value); }
    void record(const char* name, auto& value) { read(fields[name], value); }
    // Appends to `values` without clearing it, so the list must be empty before the read.
    void list(const char* name, auto& values) {
        for (const json::Fields& item : fields.List(name)) read(item, values.emplace_back());
    }
};

struct writer {
    OrderedJson object = OrderedJson::object();

    // The object is a member of `key`, not a local of its own, so without the explicit move the
    // return would copy the whole tree.
    static OrderedJson write(const auto& value) {
        writer key;
        keys(value, key);
        return std::move(key.object);
    }

    template <class Value>
    void operator()(const char* name, const Value& value, presence when = always) {
        // Compares with a value-initialized `Value`: with `unlessEmpty`, a `split_minutes` of 0 is
        // left out and 30 is written.
        if (when == always || value != Value{}) object[name] = value;
    }
    // Chosen over the template for paths; it passes the text on, so an empty path counts as empty
    // text.
    void operator()(const char* name, const Path& path, presence when = always) { (*this)(name, path.text(), when); }
    // Takes no `presence`, so the key of a time is written even when the time is not set.
    void operator()(const char* name, const std::optional<platform::Time>& time) {
        object[name] = json::TimeText(time);
    }
    void record(const char* name, const auto& value) { object[name] = write(value); }
    void list(const char* name, const auto& values) {
        // The reference points into `object`, so no other key may be added to `object` while the
        // loop fills the list.
        OrderedJson& items = object[name] = OrderedJson::array();
        for (const auto& value : values) items.push_back(write(value));
    }
};

fault::Result<void> load(const Path& folder, const std::string& name, auto& value) {
    const Path file = folder / name;
    const auto text = platform::read_file(file);
    // Only a missing file is created from `value`. Any other read error is returned, or a file
    // that is merely unreadable for now would be replaced by the defaults.
    if (!text && text.error().kind == platform::ErrorKind::not_found) {
        if (const auto written = writeJSON(folder, value); !written)
            return std::unexpected(aboutFile(file, written.error()));
        return {};
    }
    if (!text) return std::unexpected(aboutFile(file, text.error()));
    // The reader writes straight into `value`, so after an error it may be partly filled and
    // should not be used.
    const auto decoded = json::Decode(*text, [&](const json::Fields& fields) { reader::read(fields, value); });
    if (decoded) return {};
    return std::unexpected(
        aboutFile(file, fault::Annotate("read " + name + ": ", decoded.error(), " (original file preserved)")));
}

/// Each secret of `config` beside its stored form.
std::array<std::pair<std::string*, platform::StoredSecret*>, 2> secretsOf(Config& config, StoredSecrets& secrets) {
    // The pointers lead into both arguments, which must outlive the array.
    return {{{&config.Cookie, &secrets.Cookie}, {&config.Proxy.Password, &secrets.ProxyPassword}}};
}

fault::Result<void> replace(const Path& path, const auto& value) {
    return platform::replace_file(path, json::Encode(writer::write(value), 2) + "\n");
}

}  // namespace

// Compares by full path, so an error that passes through here twice does not name the place twice.
fault::Error aboutFile(const Path& path, const fault::Error& error) {
    const std::string full = platform::full_path(path).text();
    if (error.text().contains(full)) return error;
    return fault::Annotate("", error, "; the file is at " + full);
}

fault::Result<void> loadJSON(const Path& folder, Config& value, StoredSecrets& secrets) {
    TRY(load(folder, configFile, value));
    // Before the secrets are opened, so that a password moved out of the address is stored as the file held it,
    // and stays there if it cannot be protected.
    value.Proxy.SeparateCredentials(network::Config::Latest::fields);
    // Up to here the secret fields hold what the file held. The stored form moves to `secrets`,
    // and the opened text takes its place in `value`.
    for (const auto& [secret, stored] : secretsOf(value, secrets)) {
        *stored = platform::open_secret(std::move(*secret));
        *secret = stored->opened;
    }
    return {};
}

fault::Result<void> loadJSON(const Path& folder, Data& value) {
    return load(folder, dataFile, value);
}

// `value` is a copy because its plain secrets are overwritten with their stored forms before
// encoding. `now` starts from `before`, so a secret that does not change keeps its form.
fault::Result<StoredSecrets> writeJSON(const Path& folder, Config value, const StoredSecrets& before) {
    StoredSecrets now = before;
    for (const auto& [secret, stored] : secretsOf(value, now)) {
        // On failure the old stored form stays and goes into the file again, not the new plain
        // text. On success a different form replaces the old one together with the text it opens
        // to, and an equal form changes nothing.
        if (auto written = platform::store_secret(*secret, *stored); !written) {
            stored->problem = written.error().text();
        } else if (*written != stored->stored) {
            *stored = {*std::move(written), std::move(*secret)};
        }
        *secret = stored->stored;
    }
    // If the replacement fails, `now` is dropped and the caller's secrets still match the old
    // file.
    TRY(replace(folder / configFile, value));
    return now;
}

fault::Result<void> writeJSON(const Path& folder, const Data& value) {
    return replace(folder / dataFile, value);
}

void removeDrafts(const Path& folder) {
    const auto entries = platform::list_folder(folder);
    if (!entries) return;
    for (const platform::FolderEntry& entry : *entries) {
        // Matches names against the two state files, so drafts of other files in the folder stay.
        const bool draft = platform::is_draft_of(entry.name, folder / configFile) ||
                           platform::is_draft_of(entry.name, folder / dataFile);
        // One that cannot be deleted now is tried again at the next start.
        if (draft && entry.type == platform::FileType::regular) (void)platform::remove_file(folder / entry.name);
    }
}

}  // namespace reelwatch::state
