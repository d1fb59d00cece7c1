#include "douyin/reply.h"
#include "testing/fuzz.h"

using namespace reelkeeper;

void fuzz(std::string_view input) {
    for (const Quality quality : {Quality::origin, Quality::low}) {
        const auto room = parse_room_response(input, "1", quality);
        if (room && !room->stream_url.empty()) harness::insist(is_stream_address(room->stream_url));
    }
}
