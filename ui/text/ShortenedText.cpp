#include "ui/text/ShortenedText.h"

#include <array>

namespace zvvell::text
{
namespace
{
// Code points that belong to the character before them: combining marks, variation selectors,
// the zero-width joiner and the emoji skin-tone modifiers.
bool attachesToPrevious (juce::juce_wchar c) noexcept
{
    const auto within = [c] (juce::juce_wchar lo, juce::juce_wchar hi) { return c >= lo && c <= hi; };

    return within (0x0300, 0x036f) || within (0x0483, 0x0489) || within (0x0591, 0x05bd) || within (0x0610, 0x061a)
        || within (0x064b, 0x065f) || within (0x1ab0, 0x1aff) || within (0x1dc0, 0x1dff) || within (0x200c, 0x200d)
        || within (0x20d0, 0x20ff) || within (0xfe00, 0xfe0f) || within (0xfe20, 0xfe2f) || within (0x1f3fb, 0x1f3ff)
        || within (0xe0100, 0xe01ef);
}

bool isHighSurrogate (juce::juce_wchar c) noexcept
{
    return c >= 0xd800 && c <= 0xdbff;
}
} // namespace

juce::String shortened (const juce::String& text, int maxCharacters)
{
    const auto limit = static_cast<size_t> (juce::jlimit (1, longestShortening, maxCharacters));

    // The first limit + 1 code points, on the stack: reaching the end before that means the text
    // fits whole, and is handed back without a copy.
    std::array<juce::juce_wchar, static_cast<size_t> (longestShortening) + 2> kept {};
    size_t count = 0;

    for (auto p = text.getCharPointer(); count <= limit; ++count)
    {
        kept[count] = p.getAndAdvance();

        if (kept[count] == 0)
            return text;
    }

    // kept[cut] is the first code point left out; a cluster it belongs to is left out whole.
    auto cut = limit - 1;

    while (cut > 0 && (attachesToPrevious (kept[cut]) || isHighSurrogate (kept[cut - 1]) || kept[cut - 1] == 0x200d))
        --cut;

    kept[cut] = 0x2026;
    kept[cut + 1] = 0;
    return juce::String (juce::CharPointer_UTF32 (kept.data()));
}
} // namespace zvvell::text
