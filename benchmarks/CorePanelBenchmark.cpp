#include "engine/ZVVellAudioProcessor.h"
#include "ui/panels/VellifyCoreComponent.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// One editor tick of the core panel while a note is played: the animation step and the paint it
// asks for, at the default size (642 x 502 in a 1380 wide window) times the scale in percent.
void coreTickAndPaint (benchmark::State& state)
{
    const auto s = static_cast<float> (state.range (0)) / 100.0f;

    ZVVellAudioProcessor processor;
    processor.inputLevelDb = -14.0f;
    processor.dynamicRangeDb = 12.0f;
    processor.noiseFloorDb = -70.0f;
    processor.pitchConfidence = 85.0f;
    processor.detectedPitchHz = 55.0f;
    for (std::size_t i = 0; i < processor.bandLevels.size(); ++i)
        processor.bandLevels[i] = 0.8f - 0.12f * static_cast<float> (i);
    for (std::size_t i = 0; i < processor.spectrum.size(); ++i)
        processor.spectrum[i] = std::exp (-static_cast<float> (i) / 20.0f);

    juce::Component window;
    window.setSize (juce::roundToInt (1380.0f * s), juce::roundToInt (900.0f * s));
    VellifyCoreComponent core (processor);
    window.addAndMakeVisible (core);
    core.setBounds (0, 0, juce::roundToInt (642.0f * s), juce::roundToInt (502.0f * s));

    juce::Image image (juce::Image::ARGB, core.getWidth(), core.getHeight(), true);
    int tick = 0;

    for (auto _ : state)
    {
        for (std::size_t i = 0; i < processor.waveform.size(); ++i)
            processor.waveform[i] = 0.6f * std::sin (0.1f * static_cast<float> (i) + 0.7f * static_cast<float> (tick));
        ++tick;

        core.advanceAnimation (0.033f);
        juce::Graphics g (image);
        core.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }

    window.removeAllChildren();
}
} // namespace

BENCHMARK (coreTickAndPaint)->ArgName ("scale_percent")->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
