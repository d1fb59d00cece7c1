#include "json/fields.h"
#include "testing/fuzz.h"
#include "tiktok/room.h"

using namespace reelwatch;

void fuzz(std::string_view input) {
    tiktok::Lookup web;
    tiktok::Lookup fallback;
    (void)json::Decode(input, [&](const json::Fields& reply) { web = tiktok::readWebResponse(reply); });
    (void)json::Decode(input, [&](const json::Fields& reply) { fallback = tiktok::readRoomResponse(reply); });
    for (const tiktok::Lookup& lookup : {web, fallback}) {
        for (const auto& source : lookup.Stream.Sources) harness::insist(tiktok::validMediaURL(source.URL));
    }
    if (web.Err) (void)fault::Details(tiktok::merge(web, fallback).Err);

    if (!input.contains("hush")) {
        harness::insist(!fault::Redact(std::string(input) + "; sessionid=hush; http://me:hush@host").contains("hush"));
    }
}
