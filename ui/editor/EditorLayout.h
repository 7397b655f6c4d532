#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The editor window's geometry: a scale taken from both window dimensions, and the bounds of every
// child for one window size. Pure functions of the size, so the layout can be checked without a
// window.
namespace zvvell::editor
{
// Default size and resize limits of the window.
constexpr int defaultWidth = 1380;
constexpr int defaultHeight = 900;
constexpr int minimumWidth = 1060;
constexpr int minimumHeight = 720;
constexpr int maximumWidth = 1800;
constexpr int maximumHeight = 1180;

// The narrowest widths, in pixels, at which the header's controls show the longer of their English
// and Portuguese texts whole: the buttons draw a fixed 12 px bold font inside 8 px insets ("TIPS
// OFF", "SALVAR", "CARREGAR", "BAIXO + NEURAL"), the language chooser a 16 px font beside its
// 30 px arrow ("PT-BR"). The fonts do not scale with the window, so neither do these widths.
struct HeaderNarrowest
{
    int tips = 69, language = 81, load = 79, save = 62, modeButton = 116;
};
inline constexpr HeaderNarrowest headerNarrowest {};

// min(height / 1024, width / 1536) limited to 0.55 .. 2; 1 when either dimension is 0 or less.
float layoutScale (int width, int height) noexcept;

struct EditorLayout
{
    float scale = 1.0f;
    int margin = 0, gap = 0, headerHeight = 0, footerHeight = 0, bottomBandHeight = 0;

    juce::Rectangle<int> topNavigation, tipsButton, languageBox, loadButton, saveButton, snapshotBox;
    std::array<juce::Rectangle<int>, 3> modeButtons;  // LIVE, HYBRID, SYNTH (always empty)
    juce::Rectangle<int> footerStatus, dnaLab, bassVision, vellifyCore, instrumentProfile, tuner,
                         learnButton, soundSection, snapshotPanel, engineSelector;
    std::array<juce::Rectangle<int>, 6> macroLabels, macroKnobs;

    // Where the header's "COGNITIVE SNAPSHOT" caption stands, horizontally, in the header's own
    // coordinates: over the snapshot chooser, which the header cannot see.
    juce::Range<int> snapshotCaption;
};

EditorLayout computeEditorLayout (int width, int height);

// The window's background for one size: gradient, scan lines, dot grain and the bevelled frame.
// The grain is a function of the pixel position only, so a larger window extends it unchanged.
// The image holds the device pixels of a context at pixelScale (see PhysicalPixels.h).
juce::Image renderEditorBackground (int width, int height, float pixelScale = 1.0f);
} // namespace zvvell::editor
