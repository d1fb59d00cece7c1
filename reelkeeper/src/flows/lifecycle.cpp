/*
 * Keeps the exiting mark, the status message and the number of operations in flight in one watched
 * state. Admission and exit both go through its update, so an operation is either counted before
 * the exit begins or refused.
 */
#include "flows/lifecycle.h"

#include "store/json.h"

namespace reelkeeper {

void to_json(OrderedJson& json, const LifecycleStatus& status) {
    json["exiting"] = status.exiting;
    json["revision"] = status.revision;
    json["message"] = status.message;
}

Result<OperationGuard> LifecycleState::begin_operation() {
    const bool admitted = state_.update([](State& state) {
        if (!state.status.exiting) ++state.in_flight;
        return !state.status.exiting;
    });
    if (!admitted) return fail("{}", refused_while_exiting);
    // The deleter frees nothing; it lowers the count when the last copy goes. Three copies of a
    // guard still count as one operation. The guard holds a plain pointer, so this object must
    // outlive it.
    return OperationGuard(this, [](LifecycleState* self) { self->end_operation(); });
}

void LifecycleState::end_operation() {
    state_.update([](State& state) { --state.in_flight; });
}

bool LifecycleState::begin_exit() {
    return state_.update([](State& state) {
        if (state.status.exiting) return false;
        state.exit_detail.reset();
        // Also drops the old message: revision 4 with a text becomes revision 5 without one.
        state.status = {.exiting = true, .revision = state.status.revision + 1};
        return true;
    });
}

bool LifecycleState::wait_until_idle(std::stop_token stop) const {
    return state_.wait(std::move(stop), [](const State& state) { return state.in_flight == 0; }).has_value();
}

void LifecycleState::set_lifecycle_message(std::string text, bool clear_exiting) {
    state_.update([&](State& state) {
        // Can clear the exiting mark or keep it, but not set it; only begin_exit does that.
        state.status = {state.status.exiting && !clear_exiting, state.status.revision + 1, std::move(text)};
    });
}

void LifecycleState::record_exit_detail(std::string text) {
    state_.update([&](State& state) {
        if (state.status.exiting) state.exit_detail = std::move(text);
    });
}

}  // namespace reelkeeper
