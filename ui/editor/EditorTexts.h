#pragma once

#include "ui/text/Language.h"

#include <juce_core/juce_core.h>

#include <array>

// The editor's own texts: captions, scene names, the LEARN button's countdown, the stored language
// and the explanatory tooltips of the header's controls.
namespace zvvell::editor
{
// "uiLanguage" as stored: Portuguese when it is a text beginning with "pt" in any letter case,
// English for anything else (missing, empty, another language, a number).
zvvell::locale::Language languageFromState (const juce::var& stored);

// The stored form of a language: "pt-BR" or "en".
juce::String languageStateValue (zvvell::locale::Language language);

// The mode each mode button stands for (LIVE, HYBRID, SYNTH), as the "mode" choice index.
constexpr std::array<int, 3> modeOfButton { 0, 2, 1 };

// The parameters the six macro knobs move, in knob order.
constexpr std::array<const char*, 6> macroParameterIds { "texture", "weight", "motion", "chaos", "space", "blend" };

// The six macro captions in the current language.
juce::String macroCaption (size_t index);

// The ten scene names of the header's chooser in the current language.
juce::String sceneName (size_t index);

// The three mode buttons' texts in the current language.
juce::String modeButtonText (size_t index);

// The LEARN button while idle or learning: a countdown while learning, else whether a profile
// was captured. The idle texts are the same in every language.
juce::String learnButtonText (bool learning, float progress, bool profileReady);

// The macro knobs' value text (a whole percentage) and its reading of a typed entry.
juce::String percentText (double value);
double percentFromText (const juce::String& text);

// Explanatory tooltips of the header's and the knob area's own controls, current language.
juce::String snapshotChooserTooltip();
juce::String tipsTooltip();
juce::String modeTooltip (size_t index);
juce::String learnTooltip();
} // namespace zvvell::editor
