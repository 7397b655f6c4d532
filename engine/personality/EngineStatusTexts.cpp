/*
 * Turns the raw engine value into a display name and a short status text. Both functions first
 * reduce the float to a valid index; the insight then picks its text from fixed thresholds on the
 * live state passed in. Nothing is remembered between calls except the constant string tables.
 */
#include "engine/personality/EngineStatusTexts.h"

#include "engine/frame/EngineTables.h"
#include "engine/params/ParameterTable.h"

#include <algorithm>
#include <cmath>

namespace zvvell::engineStatus
{
namespace
{
// The raw value truncated toward zero, limited to lo..hi (a non-finite value reads as lo).
int truncated (float raw, int lo, int hi) noexcept
{
    // Must come first: NaN passes through std::clamp, and converting it to int is undefined.
    if (! std::isfinite (raw))
        return lo;

    // Limiting before the cast keeps the value within int; 2.9 gives 2 and 7.0 with hi 4 gives 4.
    return static_cast<int> (std::clamp (raw, float (lo), float (hi)));
}
} // namespace

juce::String name (float rawEngine)
{
    // Built once, on the first call.
    static const std::array<juce::String, engines::numEngines> names {
        params::engineChoices[0], params::engineChoices[1], params::engineChoices[2],
        params::engineChoices[3], params::engineChoices[4]
    };

    return names[(std::size_t) truncated (rawEngine, 0, engines::numEngines - 1)];
}

juce::String insight (float rawEngine, const LiveState& state)
{
    static const std::array<juce::String, engines::numJokerGestures> gestures {
        engines::jokerGestureNames[0], engines::jokerGestureNames[1],
        engines::jokerGestureNames[2], engines::jokerGestureNames[3]
    };

    const auto bands = state.bandLevels;

    switch (truncated (rawEngine, engines::tequila, engines::nina))
    {
        case engines::tequila:
            return "ORGANIC HEAT / HUMAN RESPONSE";

        case engines::aiMentor:
            // Tested before the low end, so presence at 0.8 wins even when the two lowest bands
            // sum to 1.5.
            if (bands[3] > 0.72f)
                return "ATTACK CONTROL / PRESENCE ABOVE TARGET";
            if (bands[0] + bands[1] > 1.35f)
                return "LOW END CONTROL / KICK SPACE PROTECTED";
            return "CLEAN CONTROL / DYNAMICS IN FOCUS";

        case engines::joker:
            // Near silence hides the last gesture; the default level of -90 dB lands here.
            if (state.inputLevelDb < -66.0f)
                return "JOKER ARMED / PLAY A NOTE";
            return "JOKER / " + gestures[(std::size_t) std::clamp (state.jokerGesture, 0, engines::numJokerGestures - 1)];

        case engines::futureAdviser:
            return "MIX-AWARE EXPANSION / MODERN HARMONICS";

        // Only nina is left, since the index was limited above.
        default:
            return state.learnedProfileReady ? "ADAPTIVE PROFILE / YOUR RESPONSE LEARNED"
                                             : "OBSERVING YOUR PLAYING / LEARN TONE READY";
    }
}
} // namespace zvvell::engineStatus
