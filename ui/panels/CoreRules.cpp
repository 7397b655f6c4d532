#include "ui/panels/CoreRules.h"

#include "ui/look/VisualTheme.h"
#include "ui/text/Language.h"

namespace zvvell::panels::core
{
juce::Colour panelAccent (bool learning)
{
    return learning ? visual::Palette::cyan : visual::Palette::magenta;
}

juce::Colour modeAccent (float rawMode)
{
    // Truncation towards zero: LIVE is 0, anything that does not truncate to 0 is a synth mode.
    const bool live = std::isnan (rawMode) || (rawMode > -1.0f && rawMode < 1.0f);
    return live ? visual::Palette::cyan : visual::Palette::magenta;
}

float readoutWidth (float stageWidth)
{
    return saneValue (0.18f * stageWidth, 68.0f, 92.0f, 68.0f);
}

juce::String plainPercent (float fraction)
{
    return juce::String (static_cast<double> (100.0f * finiteOr (fraction, 0.0f))) + "%";
}

juce::String roundedPercent (float fraction)
{
    return juce::String (juce::roundToInt (100.0f * saneValue (fraction, -1.0e6f, 1.0e6f, -1.0e6f))) + "%";
}

juce::String onePlacePercent (float fraction)
{
    return juce::String (100.0f * finiteOr (fraction, 0.0f), 1) + "%";
}

juce::String decibels (float db)
{
    return juce::String (finiteOr (db, 0.0f), 1) + " dB";
}

juce::String stateLine (bool learning, float learnProgress, bool vellifyEnabled, bool signalPresent)
{
    using locale::tr;

    if (learning)
        return tr ("LEARNING / ", "APRENDENDO / ") + plainPercent (learnProgress);

    if (vellifyEnabled)
        return signalPresent ? tr ("ANALYZING / SIGNAL LOCKED", "ANALISANDO / SINAL BLOQUEADO")
                             : tr ("WAITING FOR INPUT", "AGUARDANDO ENTRADA");

    return tr ("BYPASSED / CLICK TO ENABLE", "DESLIGADO / CLIQUE PARA LIGAR");
}
} // namespace zvvell::panels::core
