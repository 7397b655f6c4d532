/*
 * Chooses accent colours, limits a width, formats numbers for display and flattens the rings of a
 * halo into bands of one colour. The functions share no state and can be called in any order.
 * Numbers bound for text go through the helpers for unusable or extreme values before they are
 * formatted. The halo function is the only one with a real algorithm: it cuts the distance from
 * the disc at every ring edge and blends the rings that cover each piece.
 */
#include "ui/panels/CoreRules.h"

#include "ui/look/VisualTheme.h"
#include "ui/text/Language.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zvvell::panels::core
{
juce::Colour panelAccent (bool learning)
{
    return learning ? visual::Palette::cyan : visual::Palette::magenta;
}

// Tests a range instead of casting, because converting NaN or a float too large for int is
// undefined. Both -0.9 and 0.99 count as LIVE, 1.0 does not, and NaN needs its own test because it
// fails every comparison.
juce::Colour modeAccent (float rawMode)
{
    // Truncation towards zero: LIVE is 0, anything that does not truncate to 0 is a synth mode.
    const bool live = std::isnan (rawMode) || (rawMode > -1.0f && rawMode < 1.0f);
    return live ? visual::Palette::cyan : visual::Palette::magenta;
}

float readoutWidth (float stageWidth)
{
    // A stage 450 wide gives 81, while 300 would give 54 and is raised to 68, and 600 would give
    // 108 and is cut to 92.
    return saneValue (0.18f * stageWidth, 68.0f, 92.0f, 68.0f);
}

juce::String plainPercent (float fraction)
{
    return juce::String (static_cast<double> (100.0f * finiteOr (fraction, 0.0f))) + "%";
}

juce::String roundedPercent (float fraction)
{
    // Limiting the fraction first keeps the product within 100 million either way, which fits the
    // int that roundToInt returns.
    return juce::String (juce::roundToInt (100.0f * saneValue (fraction, -1.0e6f, 1.0e6f, -1.0e6f))) + "%";
}

juce::String onePlacePercent (float fraction)
{
    return oneDecimal (100.0f * finiteOr (fraction, 0.0f)) + "%";
}

juce::String decibels (float db)
{
    return oneDecimal (finiteOr (db, 0.0f)) + " dB";
}

int haloBands (juce::Colour accent, float inputLevel, float transient, float wavePeak, HaloBand* bands)
{
    // The wide ring spans 13.5 to 20.5 at transient 0 and 9 to 25 at transient 1.
    const float wideHalf = 0.5f * (7.0f + 9.0f * finiteOr (transient, 0.0f));
    const float narrowHalf = 0.5f * (4.0f + 4.0f * finiteOr (wavePeak, 0.0f));
    const auto edge = [] (float d) { return saneValue (d, 0.0f, haloReach, 0.0f); };

    // Every distance at which a layer tested below begins or ends has to be listed here, or a band
    // would cover two different mixes. The 14 edges make at most 13 bands, which fits
    // maxHaloBands.
    float edges[] = { 0.0f, 3.0f + 8.0f / 3.0f, 3.0f + 16.0f / 3.0f, 11.0f, 11.0f + 16.0f / 6.0f, 11.0f + 32.0f / 6.0f, 19.0f,
                      11.0f + 64.0f / 6.0f, 11.0f + 80.0f / 6.0f, haloReach, edge (17.0f - wideHalf), edge (17.0f + wideHalf),
                      edge (5.0f - narrowHalf), edge (5.0f + narrowHalf) };
    std::sort (std::begin (edges), std::end (edges));

    const float magentaLevel = 0.006f + 0.022f * inputLevel + 0.04f * transient;
    const float accentLevel = 0.014f + 0.035f * wavePeak + 0.078f * transient;
    const auto magenta = visual::Palette::magenta;
    int count = 0;

    for (std::size_t i = 0; i + 1 < std::size (edges) && count < maxHaloBands; ++i)
    {
        // Drops bands of no width, which arise when edges coincide: at transient 2 the wide ring
        // would end at 29.5 and is held to 27, an edge already in the list.
        if (! (edges[i + 1] - edges[i] > 1.0e-4f))
            continue;

        // The layers at the band's middle, blended in their drawing order into a premultiplied
        // colour and what still shows through.
        const float d = 0.5f * (edges[i] + edges[i + 1]);
        float premultiplied[3] = {}, through = 1.0f;
        // Ordinary source-over blending. The uncovered share multiplies, so two layers of alpha
        // 0.5 leave 0.25 showing through and a total alpha of 0.75.
        const auto over = [&] (juce::Colour c, float alpha)
        {
            alpha = saneValue (alpha, 0.0f, 1.0f, 0.0f);
            const float rgb[] = { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue() };
            for (int k = 0; k < 3; ++k)
                premultiplied[k] = premultiplied[k] * (1.0f - alpha) + rgb[k] * alpha;
            through *= 1.0f - alpha;
        };

        // Larger rings go first, as the order affects the blend. At d = 20 the rings n = 6, 5 and
        // 4 apply, since n = 3 reaches only 19.
        for (int n = 6; n >= 1; --n)
            if (d <= 11.0f + 16.0f * static_cast<float> (n) / 6.0f)
                over (magenta, (1.0f - 0.5f * static_cast<float> (n) / 6.0f) * magentaLevel);
        for (int n = 3; n >= 1; --n)
            if (d <= 3.0f + 8.0f * static_cast<float> (n) / 3.0f)
                over (accent, (1.0f - 0.34f * static_cast<float> (n) / 3.0f) * accentLevel);
        if (std::abs (d - 17.0f) <= wideHalf)
            over (magenta, 0.02f + 0.07f * inputLevel + 0.055f * transient);
        if (std::abs (d - 5.0f) <= narrowHalf)
            over (accent, 0.05f + 0.15f * wavePeak);

        const float alpha = 1.0f - through;
        auto& band = bands[count++];
        band.from = edges[i];
        band.to = edges[i + 1];
        // Colour holds components that are not premultiplied, hence the division by alpha, limited
        // because rounding can carry a result past 1. A band with no opacity avoids dividing by
        // zero and is still counted.
        band.colour = alpha > 0.0f ? juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, premultiplied[0] / alpha),
                                                                  juce::jlimit (0.0f, 1.0f, premultiplied[1] / alpha),
                                                                  juce::jlimit (0.0f, 1.0f, premultiplied[2] / alpha), alpha)
                                   : juce::Colours::transparentBlack;
    }

    return count;
}

juce::String stateLine (bool learning, float learnProgress, bool vellifyEnabled, bool signalPresent)
{
    using locale::tr;

    if (learning)
        return tr ("LEARNING / ", "APRENDENDO / ") + plainPercent (learnProgress);

    // The signal matters only in this branch; a learning run or a disabled switch ignores it.
    if (vellifyEnabled)
        return signalPresent ? tr ("ANALYZING / SIGNAL LOCKED", "ANALISANDO / SINAL BLOQUEADO")
                             : tr ("WAITING FOR INPUT", "AGUARDANDO ENTRADA");

    return tr ("BYPASSED / CLICK TO ENABLE", "DESLIGADO / CLIQUE PARA LIGAR");
}
} // namespace zvvell::panels::core
