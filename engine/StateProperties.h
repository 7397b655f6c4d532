#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>

// Names of the state tree's root properties and children, and the one rule for reading a number
// from the tree. A saved state or preset file is outside input: after a load every property is
// text, and JUCE reads "nan" and "inf" as numbers, so a value that does not come out as a finite
// float counts as missing.
namespace zvvell::state
{
inline constexpr const char* stateType = "ZVVELL";

inline constexpr const char* schemaVersion = "schemaVersion";
inline constexpr const char* mixLawVersion = "mixLawVersion";
inline constexpr const char* learnedProfileReady = "learnedProfileReady";
inline constexpr const char* learnedBandPrefix = "learnedBand";
inline constexpr const char* learnedDynamicRange = "learnedDynamicRange";
inline constexpr const char* learnedNoiseFloor = "learnedNoiseFloor";
inline constexpr const char* vellifyBlendBeforeBypass = "vellifyBlendBeforeBypass";
inline constexpr const char* activeCognitiveSnapshot = "activeCognitiveSnapshot";
inline constexpr const char* vellifyEnabled = "vellifyEnabled";
inline constexpr const char* uiLanguage = "uiLanguage";
inline constexpr const char* uiTooltipsEnabled = "uiTooltipsEnabled";
inline constexpr const char* uiTunerDisplayEnabled = "uiTunerDisplayEnabled";

inline constexpr const char* cognitiveSnapshots = "CognitiveSnapshots";
inline constexpr const char* snapshot = "Snapshot";

inline constexpr int currentSchemaVersion = 4;
inline constexpr int currentMixLawVersion = 2;

// The value read as a double and narrowed to float; `fallback` when it is absent (void) or does
// not narrow to a finite float. A text that is not a number reads as 0, as JUCE reads it.
inline float finiteFloatOr (const juce::var& value, float fallback)
{
    if (value.isVoid())
        return fallback;

    const auto narrowed = static_cast<float> (static_cast<double> (value));
    return std::isfinite (narrowed) ? narrowed : fallback;
}

// A switch stored in the tree: a bool, or after a load its text. "true" and "yes" (any case) read
// as true, any other text by its number (non-zero is true; not a finite number gives
// `fallback`). JUCE's own text-to-bool goes through an integer parse that overflows on long runs
// of digits.
inline bool readSwitch (const juce::var& value, bool fallback)
{
    if (value.isVoid())
        return fallback;

    if (! value.isString())
        return static_cast<bool> (value);

    const auto text = value.toString().trim();

    if (text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes"))
        return true;

    const auto number = text.getDoubleValue();
    return std::isfinite (number) ? number != 0.0 : fallback;
}

inline float readClamped (const juce::ValueTree& tree, const juce::Identifier& name, float fallback, float low, float high)
{
    return juce::jlimit (low, high, finiteFloatOr (tree.getProperty (name), fallback));
}
} // namespace zvvell::state
