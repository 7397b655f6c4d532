#include "ui/look/PanelDrawing.h"
#include "ui/look/VisualTheme.h"
#include "ui/look/ZVVellLookAndFeel.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace zvvell::visual;

// Paints what one panel repaint costs on the 33 ms tick: a full-width plate (1332 x 248 at scale 1,
// with grain) with its header, and one macro knob with the input glow on, into an image of the
// window's size at that scale.
void plateWithHeaderAndKnob (benchmark::State& state)
{
    const auto s = static_cast<float> (state.range (0)) / 100.0f;

    juce::Component window;
    window.setSize (juce::roundToInt (referenceWidth * s), juce::roundToInt (300.0f * s));
    const auto metrics = metricsFor (window);

    ZVVellLookAndFeel lookAndFeel;
    lookAndFeel.inputGlow = 0.6f;

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    knob.setComponentID ("macroKnob0");
    knob.setLookAndFeel (&lookAndFeel);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.62, juce::dontSendNotification);
    knob.setColour (juce::Slider::rotarySliderFillColourId, Palette::cyan);
    knob.setBounds (0, 0, juce::roundToInt (130.0f * s), juce::roundToInt (150.0f * s));

    const juce::Rectangle<float> plate (24.0f * s, 24.0f * s, 1332.0f * s, 248.0f * s);
    juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        drawPremiumPanel (g, plate, metrics, Palette::cyan, true, 1.0f);
        drawTechnicalHeader (g, plate, "Sound section", metrics, Palette::cyan);

        g.setOrigin (juce::roundToInt (60.0f * s), juce::roundToInt (80.0f * s));
        knob.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }

    knob.setLookAndFeel (nullptr);
}

// One macro knob with its value box: the editor repaints the six macro knobs on every tick.
void macroKnob (benchmark::State& state)
{
    ZVVellLookAndFeel lookAndFeel;
    lookAndFeel.inputGlow = 0.6f;

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    knob.setComponentID ("macroKnob0");
    knob.setLookAndFeel (&lookAndFeel);
    knob.setValue (0.62, juce::dontSendNotification);
    knob.setBounds (0, 0, 130, 150);
    juce::Image image (juce::Image::ARGB, 130, 150, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        knob.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }

    knob.setLookAndFeel (nullptr);
}

BENCHMARK (macroKnob)->Unit (benchmark::kMillisecond);

BENCHMARK (plateWithHeaderAndKnob)->ArgName ("scale_percent")->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
} // namespace
