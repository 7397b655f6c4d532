#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zvvell::visual
{
// Every font of the interface is made here: JUCE's default sans-serif typeface, bold or plain, at
// a height in pixels. JUCE 8 builds fonts from FontOptions, JUCE 7 from the typeface name, so the
// version difference stays in this one place.
inline juce::Font makeFont (float height, bool bold)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions {}
                           .withName (juce::Font::getDefaultSansSerifFontName())
                           .withStyle (bold ? "Bold" : "Regular")
                           .withHeight (height));
#else
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height,
                       bold ? juce::Font::bold : juce::Font::plain);
#endif
}

// The same for JUCE's monospaced placeholder typeface.
inline juce::Font makeMonospacedFont (float height, bool bold)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions {}
                           .withName (juce::Font::getDefaultMonospacedFontName())
                           .withStyle (bold ? "Bold" : "Regular")
                           .withHeight (height));
#else
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height,
                       bold ? juce::Font::bold : juce::Font::plain);
#endif
}
} // namespace zvvell::visual
