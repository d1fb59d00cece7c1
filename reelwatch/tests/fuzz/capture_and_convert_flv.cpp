#include "recording/checked.h"
#include "recording/mp4.h"
#include "recording/sections.h"
#include "recording/split.h"
#include "testing/fuzz.h"

using namespace reelwatch::recording;
using harness::must;
using platform::File;
using platform::Path;

namespace {

/// The clips, without the header tags that each one repeats, hold every byte of the stream.
void capture(const Path& stream, std::string_view bytes, const Path& folder) {
    File source = must(File::open(stream));
    tagReader reader(source);
    syncWriter writer = must(syncWriter::create(folder / "a_part001.flv", platform::Clock::system()));
    std::vector<Path> clips;
    splitCapture split(writer, {}, {std::chrono::seconds(1), 2000},
                       [&](const Clip& clip) { clips.push_back(clip.Path); });
    (void)split.copyFLV(reader);
    clips.push_back(writer.finish({}).Path);

    std::string saved;
    for (const Path& clip : clips) saved += must(platform::read_file(clip));
    for (const char byte : saved) {
        if (bytes.starts_with(byte)) bytes.remove_prefix(1);
    }
    harness::insist(bytes.empty());
}

void check(const Path& raw) {
    File source = must(File::open(raw));
    processingFLV checked(source);
    while (!checked.next().value_or("").empty()) continue;
}

}  // namespace

void fuzz(std::string_view input) {
    const platform::Temporary folder = harness::fuzz_folder();
    const Path raw = folder.path() / "raw.flv";
    must(platform::write_file(raw, input));

    capture(raw, input, folder.path());
    check(raw);
    (void)splitFLV({}, raw, folder.path());
    (void)tracksOfMP4(raw);
}
