/*
 * Translates between the stored settings and the fields the user edits. Loading turns whole
 * seconds, minutes and bytes into doubles and picks the split mode; settingsConfig turns them back
 * and writes zero for each split limit whose mode is not chosen. The test for unsaved changes
 * sends the saved settings through the same round trip, so that a mere difference in form does not
 * count as an edit.
 */
#include "app/form.h"

#include <cmath>

namespace reelwatch::app {
namespace {

constexpr std::int64_t suggestedSplitBytes = 2'000'000'000;

// Cuts towards zero, so 59.9 becomes 59; unsavedSettings looks for such lost fractions separately.
std::int64_t whole(double number) {
    return static_cast<std::int64_t>(number);
}

bool hasFraction(double number) {
    return number != std::trunc(number);
}

std::string shownUnit(const state::Config& config) {
    return config.SplitSizeUnit.empty() ? "GB" : config.SplitSizeUnit;
}

}  // namespace

settingsForm::settingsForm(state::Config saved) : cfg(std::move(saved)) {
    loadNumbers();
}

void settingsForm::loadNumbers() {
    normalSeconds = static_cast<double>(cfg.PollSeconds);
    coldSeconds = static_cast<double>(cfg.ColdSeconds);
    delaySeconds = static_cast<double>(cfg.RequestDelaySeconds);

    // A size limit wins if both limits are stored. With neither, splitting is off and the fields
    // below get suggestions.
    splitMode = cfg.SplitBytes > 0 ? splitting::bySize : cfg.SplitMinutes > 0 ? splitting::byDuration : splitting::off;
    splitMinutes = cfg.SplitMinutes > 0 ? static_cast<double>(cfg.SplitMinutes) : 30;
    // A stored 60 selects the one-hour choice, while 90 selects the custom one and stays in
    // splitMinutes.
    splitChoice = splitMinutes == 30   ? splitInterval::halfHour
                  : splitMinutes == 60 ? splitInterval::hour
                                       : splitInterval::custom;
    splitSizeUnit = shownUnit(cfg);
    // The unit must be set before this, since splitSizeScale reads it: 1,500,000,000 bytes give
    // 1.5 in GB and 1500 in MB.
    splitSize = static_cast<double>(cfg.SplitBytes > 0 ? cfg.SplitBytes : suggestedSplitBytes) / splitSizeScale();
}

state::Config settingsForm::settingsConfig() const {
    state::Config config = cfg;
    config.PollSeconds = whole(normalSeconds);
    config.ColdSeconds = whole(coldSeconds);
    config.RequestDelaySeconds = whole(delaySeconds);
    config.DeleteRawAfterProcessing = cfg.DeletesRaw();

    const std::int64_t minutes = splitChoice == splitInterval::halfHour ? 30
                                 : splitChoice == splitInterval::hour   ? 60
                                                                        : whole(splitMinutes);
    config.SplitMinutes = splitMode == splitting::byDuration ? minutes : 0;
    config.SplitBytes = splitMode == splitting::bySize ? std::llround(splitSize * splitSizeScale()) : 0;
    config.SplitSizeUnit = splitSizeUnit;
    return config;
}

bool settingsForm::unsavedSettings(const state::Config& saved) const {
    state::Config edited = settingsConfig();
    // Takes over the saved geometry, so that moving the window does not count as an edit.
    edited.Window = saved.Window;
    if (edited != settingsForm(saved).settingsConfig()) return true;
    if (hasFraction(normalSeconds) || hasFraction(coldSeconds) || hasFraction(delaySeconds)) return true;
    if (splitMode == splitting::byDuration) return splitChoice == splitInterval::custom && hasFraction(splitMinutes);
    // With some slack, because most decimal fractions have no exact binary form.
    return splitMode == splitting::bySize &&
           std::abs(splitSize * splitSizeScale() - static_cast<double>(edited.SplitBytes)) > 0.01;
}

double settingsForm::splitSizeScale() const {
    return splitSizeUnit == "MB" ? 1e6 : 1e9;
}

void settingsForm::setSplitSizeUnit(std::string unit) {
    // Worked out with the old unit, before it is replaced. 2 GB is 2,000,000,000 bytes and becomes
    // 2000 MB.
    const double bytes = std::round(splitSize * splitSizeScale());
    splitSizeUnit = std::move(unit);
    splitSize = bytes / splitSizeScale();
}

}  // namespace reelwatch::app
