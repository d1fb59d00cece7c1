/*
 * Lets a cursor read a segment list at half and at full length, and compares its finds with one
 * reading of the whole.
 */
#include "store/manifest.h"
#include "testing/fuzz.h"

using namespace reelkeeper;
using harness::must;

/// Reading the list as it grows must find what reading it whole does.
void fuzz(std::string_view input) {
    const platform::Temporary folder = harness::fuzz_folder();
    const SegmentOutput plan = make_segment_output(folder.path(), "show", 60);
    must(platform::create_folders(platform::Path(plan.manifest_path).parent()));

    // Ends the last row, so that no reader is left with an unfinished line.
    const std::string list = std::string(input) + "\n";
    ManifestCursor cursor;
    // The cut ignores line ends: a list of 9 bytes is first seen as 4, possibly in mid-row.
    must(platform::write_file(plan.manifest_path, list.substr(0, list.size() / 2)));
    const auto early = read_manifest_increment(cursor, plan);
    must(platform::write_file(plan.manifest_path, list));
    const auto late = read_manifest_increment(cursor, plan);

    const auto whole = read_manifest_rows(plan);
    harness::insist(whole.has_value() == (early && late));
    if (!whole) return;
    harness::insist(whole->size() == early->size() + late->size());
    for (const ManifestEntry& entry : *whole) (void)segment_time_at_offset("2024-05-01 08:30:00", entry.end_secs);
}
