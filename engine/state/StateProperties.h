#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

// Names of the state tree's root properties and children, and the one rule for reading a number
// from the tree. A saved state or preset file is outside input: after a load every property is
// text, "nan" and "inf" read as numbers, and so does a value far beyond float range, so a value
// that does not come out as a finite float counts as missing.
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

namespace detail
{
    // Where a decimal number's text puts its first significant digit (the power of ten of its
    // value's leading digit) and its exponent part, both saturated far beyond double range.
    struct DecimalShape
    {
        long long leadingPower = 0;
        long long exponent = 0;
        int exponentDigits = 0; // significant digits of the exponent part
    };

    inline DecimalShape decimalShape (const char* p, const char* end)
    {
        constexpr long long saturation = 1000000000000LL;
        DecimalShape shape;
        long long integerDigits = 0; // integer digits from the first non-zero one on
        long long fractionZeros = 0; // zeros after the point before the first non-zero digit
        bool significant = false, fraction = false;

        if (p != end && (*p == '-' || *p == '+'))
            ++p;

        for (; p != end && ((*p >= '0' && *p <= '9') || (*p == '.' && ! fraction)); ++p)
        {
            if (*p == '.')
            {
                fraction = true;
                continue;
            }

            significant = significant || *p != '0';

            if (! fraction && significant)
                integerDigits = std::min (integerDigits + 1, saturation);
            else if (fraction && ! significant)
                fractionZeros = std::min (fractionZeros + 1, saturation);
        }

        shape.leadingPower = integerDigits > 0 ? integerDigits - 1 : -(fractionZeros + 1);

        if (p == end || (*p != 'e' && *p != 'E'))
            return shape;

        ++p;
        const bool negative = p != end && *p == '-';

        if (p != end && (*p == '-' || *p == '+'))
            ++p;

        for (; p != end && *p >= '0' && *p <= '9'; ++p)
        {
            if (shape.exponentDigits == 0 && *p == '0')
                continue;

            ++shape.exponentDigits;
            shape.exponent = std::min (shape.exponent * 10 + (*p - '0'), saturation);
        }

        if (negative)
            shape.exponent = -shape.exponent;

        return shape;
    }
} // namespace detail

// A number's text, read as JUCE reads it: leading white space, an optional sign, then the number
// ("nan" and "inf" included); a text that does not start with a number reads as 0. Read with the
// C++ library, whatever the locale, so that a value beyond double range comes out infinite and
// one too small for a double comes out as zero.
inline double readNumber (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    const char* start = trimmed.toRawUTF8();
    const char* const end = start + std::strlen (start);

    if (*start == '+')
    {
        ++start;

        if (*start == '-' || *start == '+')
            return 0.0;
    }

    double value = 0.0;
    const auto [parsedEnd, error] = std::from_chars (start, end, value);

    if (error == std::errc::result_out_of_range)
    {
        // Out of range one way or the other: the position of the leading digit tells which.
        const auto shape = detail::decimalShape (start, parsedEnd);
        const double magnitude = shape.leadingPower + shape.exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return *start == '-' ? -magnitude : magnitude;
    }

    return error == std::errc() ? value : 0.0;
}

// True when the text's exponent part has more significant digits than JUCE's own number reading
// can hold (it adds them up in an int); such a text reads as a wrong number there.
inline bool hasOverlongExponent (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    const char* const start = trimmed.toRawUTF8();
    return detail::decimalShape (start, start + std::strlen (start)).exponentDigits > 8;
}

// The value read as a double and narrowed to float; `fallback` when it is absent (void) or does
// not narrow to a finite float. A text is read by `readNumber`.
inline float finiteFloatOr (const juce::var& value, float fallback)
{
    if (value.isVoid())
        return fallback;

    const auto number = value.isString() ? readNumber (value.toString()) : static_cast<double> (value);
    const auto narrowed = static_cast<float> (number);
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

    const auto number = readNumber (text);
    return std::isfinite (number) ? number != 0.0 : fallback;
}

inline float readClamped (const juce::ValueTree& tree, const juce::Identifier& name, float fallback, float low, float high)
{
    return juce::jlimit (low, high, finiteFloatOr (tree.getProperty (name), fallback));
}
} // namespace zvvell::state
