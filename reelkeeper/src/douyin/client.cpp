/*
 * Runs room queries one at a time: each waits for its turn, makes sure there is a session, sends
 * the request and parses the reply. The session belongs to the client and is reused by later
 * queries, with nothing but the turn to guard it. The state of a single query, such as its stop
 * conditions, lives in an object that lasts for one call. Attempts, and waits that are cut off,
 * pass through the log on their way out.
 */
#include "douyin/client.h"

#include "douyin/link.h"
#include "douyin/reply.h"
#include "platform/charset.h"
#include "store/json.h"

namespace reelkeeper {
namespace {

constexpr std::size_t largest_reply = 8 * 1024 * 1024;

Result<std::string> read_text(platform::HttpResponse& reply) {
    TRY_ASSIGN(const std::string bytes, explain("读取响应失败: {}", platform::read_all(reply, largest_reply)));
    return platform::decode_text(bytes, platform::charset_of(reply.headers().first("Content-Type").value_or("")));
}

}  // namespace

// Keeps references to the settings and the recovery, so it must not outlive the call that made it.
class DouyinClient::Query {
public:
    Query(DouyinClient& client, const AppSettings& settings, const std::optional<QueryRecovery>& recovery,
          std::stop_token stop)
        : client_(client),
          settings_(settings),
          recovery_(recovery),
          cancelled_({std::move(stop), recovery ? recovery->cancelled : std::stop_token()}) {
        // The deadline builds on the joined token, so its own token covers the caller's stop, the
        // recovery's cancellation and the time limit. It must be declared after `cancelled_`.
        if (recovery) deadline_.emplace(client.clock_, recovery->deadline, cancelled_.token());
    }

    QueryResult<RoomInfo> run(const std::string& room_id, QueryTrigger trigger) {
        const auto begin = [&](int number, QueryStage stage) {
            return ApiLogEntry{room_id, trigger, number, client_.clock_.wall(), stage};
        };

        // Has its own start time; the first attempt takes a new one once the turn is won, so
        // waiting does not count as part of it.
        const ApiLogEntry waiting = begin(1, QueryStage::session_queue);
        // Held until run returns, so both attempts fall into one turn and no other query touches
        // the session between them.
        const auto turn = client_.session_queue_.acquire(token());
        // The turn may be won just as the time runs out, so having it is not enough to go on.
        if (!turn || is_cut_off()) return logged(waiting, std::unexpected(cut_off_error()));

        ApiLogEntry first = begin(1, QueryStage::session);
        // A second attempt follows only if the request itself was sent and the session was
        // rejected: HTTP 444 leads to one, HTTP 429 or a failure to get a session does not.
        auto result = attempt(first);
        if (result || first.stage != QueryStage::request || !result.error().session_rejected || is_cut_off())
            return result;

        // Otherwise the next attempt would find the rejected session still in place.
        client_.session_.reset();
        ApiLogEntry second = begin(2, QueryStage::session);
        return attempt(second);
    }

private:
    std::stop_token token() const { return deadline_ ? deadline_->token() : cancelled_.token(); }

    bool is_cut_off() const {
        // The clock is asked too, so a deadline that has passed counts even if its token has not
        // been stopped yet.
        return token().stop_requested() || (recovery_ && client_.clock_.now() >= recovery_->deadline);
    }

    // Meant for a query that is already cut off: `cancelled_` knows nothing of the deadline, so if
    // it is not stopped, time ran out.
    RoomQueryError cut_off_error() const {
        if (!recovery_) return fmt::format("请求抖音 API 失败: {}", platform::cancellation().error().message);
        return std::string(cancelled_.token().stop_requested() ? "断流恢复已取消，请求未完成"
                                                               : "断流恢复已到截止时间，请求未完成");
    }

    QueryResult<RoomInfo> attempt(ApiLogEntry& entry) {
        auto result = query_room_attempt(entry);
        // An aborted request fails with some transport error; the message is replaced by the real
        // cause.
        if (!result && token().stop_requested()) result.error().message = cut_off_error().message;
        return logged(entry, std::move(result));
    }

    QueryResult<RoomInfo> query_room_attempt(ApiLogEntry& entry) {
        TRY(ensure_session(client_.session_, settings_.proxy, client_.clock_, token()));
        const DouyinSession& session = *client_.session_;
        // Set only after the session is there, because run retries no failure of an earlier stage.
        entry.stage = QueryStage::request;

        TRY_ASSIGN(platform::Headers headers, api_headers(session, settings_.cookie));
        TRY_ASSIGN(auto reply,
                   explain("请求抖音 API 失败: {}",
                           session.client.get(room_enter_url(entry.platform_room_id), std::move(headers), token())));
        entry.http_status = reply.status();

        // Only the log has a use for the body of a refusal.
        const bool refused = !is_success(reply.status());
        if (!refused || client_.logs_.api_log_enabled()) {
            if (auto text = read_text(reply))
                entry.response = *std::move(text);
            else
                entry.response_read_error = text.error();
        }
        // The status outranks a failure to read the body, which for a refusal is only logged.
        if (refused) return std::unexpected(api_status_error(reply.status()));
        // For a successful status the body was read above, so without a response the read error is
        // set.
        if (!entry.response) return std::unexpected(*entry.response_read_error);
        return parse_room_response(*entry.response, entry.platform_room_id, settings_.quality,
                                   stream_route(settings_.proxy));
    }

    // Hands the result through unchanged, whether or not the log is on.
    QueryResult<RoomInfo> logged(const ApiLogEntry& entry, QueryResult<RoomInfo> result) {
        if (!client_.logs_.api_log_enabled()) return result;
        Json line = build_api_log_entry(entry, result, client_.clock_.wall());
        if (recovery_) add_recovery_ids(line, *recovery_);
        client_.logs_.write_api_log_entry(std::move(line));
        return result;
    }

    DouyinClient& client_;
    const AppSettings& settings_;
    const std::optional<QueryRecovery>& recovery_;
    platform::StopScope cancelled_;
    std::optional<platform::Deadline> deadline_;
};

QueryResult<RoomInfo> DouyinClient::query_room(std::string_view link, const AppSettings& settings, QueryTrigger trigger,
                                               std::stop_token stop, const std::optional<QueryRecovery>& recovery) {
    // A bad link fails here at once, without waiting for a turn or writing to the log.
    TRY_ASSIGN(const std::string room_id, parse_room_id(link));
    return Query(*this, settings, recovery, std::move(stop)).run(room_id, trigger);
}

}  // namespace reelkeeper
