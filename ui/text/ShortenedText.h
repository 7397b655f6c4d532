#pragma once

#include <juce_core/juce_core.h>

namespace zvvell::text
{
/** How many characters a name the user or a file gave (a snapshot's stored name) may take where
    the editor shows it; a longer one is cut and ends in an ellipsis. */
inline constexpr int shownNameCharacters = 32;

/** The largest bound `shortened` takes; a larger one is taken as this. */
inline constexpr int longestShortening = 256;

/** The text itself when it has at most `maxCharacters` code points; otherwise its first
    `maxCharacters` - 1 code points followed by an ellipsis (U+2026). The cut falls between whole
    code points and never leaves a base character without the combining marks, variation selectors
    or joiners that follow it, nor half of a surrogate pair: such a cluster goes whole. Looks at no
    more than `maxCharacters` + 1 code points, so a huge text costs what a short one does, and
    allocates only when it cuts. `maxCharacters` is taken within 1 .. `longestShortening`. */
juce::String shortened (const juce::String& text, int maxCharacters = shownNameCharacters);
} // namespace zvvell::text
