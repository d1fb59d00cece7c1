#pragma once

#include <string>

#include "app/choice.h"
#include "state/config.h"

namespace reelwatch::app {

enum class splitting { off, byDuration, bySize };
enum class splitInterval { halfHour, hour, custom };

inline const choices<splitting> splitModes = {
    {splitting::off, "Off"},
    {splitting::byDuration, "By duration"},
    {splitting::bySize, "By file size"},
};
inline const choices<splitInterval> splitIntervals = {
    {splitInterval::halfHour, "30 minutes"},
    {splitInterval::hour, "1 hour"},
    {splitInterval::custom, "Custom"},
};
// These two are stored as words.
inline const choices<std::string> sizeUnits = {{"MB", "MB"}, {"GB", "GB"}};
inline const choices<std::string> appearances = {{"system", "system"}, {"dark", "dark"}, {"light", "light"}};

/// The settings as the user is editing them. The split fields keep their values while their mode is not chosen.
struct settingsForm {
    explicit settingsForm(state::Config saved);

    /// What a save would store.
    [[nodiscard]] state::Config settingsConfig() const;
    /// A fraction that a save would drop counts as a difference; the window's geometry does not.
    [[nodiscard]] bool unsavedSettings(const state::Config& saved) const;

    /// Bytes to the unit, which is decimal.
    [[nodiscard]] double splitSizeScale() const;
    /// Converts `splitSize`, so that it stands for as many bytes as before.
    void setSplitSizeUnit(std::string unit);

    state::Config cfg;  ///< Everything but the fields below.
    double normalSeconds = 0;
    double coldSeconds = 0;
    double delaySeconds = 0;
    splitting splitMode = splitting::off;
    splitInterval splitChoice = splitInterval::halfHour;
    double splitMinutes = 0;
    std::string splitSizeUnit;
    double splitSize = 0;

private:
    void loadNumbers();
};

}  // namespace reelwatch::app
