/*
 * Times the tick step and the paint of three instrument panels that share one processor. Each
 * iteration stores fresh analysis values in the processor, runs a panel's tick step, then paints
 * it into an image allocated before the loop. One benchmark does this for a single chosen panel,
 * the other for all three in turn. Storing the values happens inside the timed loop, so its cost
 * is part of both results.
 */
#include "engine/ZVVellAudioProcessor.h"
#include "ui/look/VisualTheme.h"
#include "ui/panels/BassVisionComponent.h"
#include "ui/panels/ChromaticTunerComponent.h"
#include "ui/panels/InstrumentProfileComponent.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Live values of a sustained note that moves a little every tick, so every tick has work to do.
void writeLiveValues (ZVVellAudioProcessor& p, int tick)
{
    // The sine keeps this within 0.05 of zero, so the input level below moves between -19.5 and
    // -18.5 dB and the pitch stays within about 0.02 Hz of 41.2.
    const auto wobble = 0.05f * std::sin (0.3f * static_cast<float> (tick));
    const float bands[] = { 0.74f, 0.86f, 0.58f, 0.41f, 0.19f };

    // The loop runs to the size of bandLevels but reads from bands, so bands needs at least as
    // many entries as the processor has levels.
    for (size_t b = 0; b < p.bandLevels.size(); ++b)
        p.bandLevels[b].store (bands[b] + wobble);

    for (size_t i = 0; i < p.spectrum.size(); ++i)
        p.spectrum[i].store (0.6f * std::exp (-static_cast<float> (i) / 18.0f) + wobble);

    p.inputLevelDb.store (-19.0f + 10.0f * wobble);
    p.dynamicRangeDb.store (13.0f);
    p.noiseFloorDb.store (-72.0f);
    p.pitchConfidence.store (85.0f);
    p.detectedPitchHz.store (41.2f * (1.0f + 0.01f * wobble));
    p.learnedProfileReady.store (true);
}

// The three panels at the editor's default sizes times the scale, in a window of that scale.
struct Panels
{
    explicit Panels (float s)
        : tuner (processor), bass (processor), profile (processor)
    {
        // Rounds each scaled length to whole pixels: at scale 2 the 366 x 502 panel becomes 732 x
        // 1004. The panels overlap at the origin, which does not matter because each is painted on
        // its own, not through the window.
        const auto px = [s] (float v) { return juce::roundToInt (v * s); };
        window.setSize (px (referenceWidth), px (900.0f));
        window.addAndMakeVisible (bass);
        window.addAndMakeVisible (profile);
        window.addAndMakeVisible (tuner);
        bass.setBounds (0, 0, px (366.0f), px (502.0f));
        profile.setBounds (0, 0, px (334.0f), px (412.0f));
        tuner.setBounds (0, 0, px (334.0f), px (83.0f));
    }

    static constexpr float referenceWidth = zvvell::visual::referenceWidth;

    // Declared ahead of the panels because they are constructed from it. Members are destroyed in
    // reverse order, so the panels go before both the window that holds them and the processor.
    ZVVellAudioProcessor processor;
    juce::Component window;
    ChromaticTunerComponent tuner;
    BassVisionComponent bass;
    InstrumentProfileComponent profile;
};

template <typename Panel>
void paintInto (Panel& panel, juce::Image& image)
{
    juce::Graphics g (image);
    panel.paintEntireComponent (g, true);
}

// One tick and one paint of one panel (state.range(0): 0 tuner, 1 Bass Vision, 2 profile) at the
// scale state.range(1) / 100.
void onePanel (benchmark::State& state)
{
    Panels panels (static_cast<float> (state.range (1)) / 100.0f);
    juce::Component* const list[] = { &panels.tuner, &panels.bass, &panels.profile };
    // The index is not checked, so the registered panel arguments must stay within 0 to 2, and the
    // list must keep the same order as the branches in the loop.
    auto& panel = *list[state.range (0)];
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    int tick = 0;

    for (auto _ : state)
    {
        writeLiveValues (panels.processor, tick++);

        if (state.range (0) == 0)
            panels.tuner.syncPowerState();
        else if (state.range (0) == 1)
            panels.bass.advanceMeters();
        else
            panels.profile.refresh();

        paintInto (panel, image);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}

// One editor tick's work for the three panels: each one's tick step and one paint of each.
void threePanels (benchmark::State& state)
{
    Panels panels (static_cast<float> (state.range (0)) / 100.0f);
    juce::Image bassImage (juce::Image::ARGB, panels.bass.getWidth(), panels.bass.getHeight(), true);
    juce::Image profileImage (juce::Image::ARGB, panels.profile.getWidth(), panels.profile.getHeight(), true);
    juce::Image tunerImage (juce::Image::ARGB, panels.tuner.getWidth(), panels.tuner.getHeight(), true);
    int tick = 0;

    for (auto _ : state)
    {
        writeLiveValues (panels.processor, tick++);
        panels.bass.advanceMeters();
        panels.profile.refresh();
        panels.tuner.syncPowerState();
        paintInto (panels.bass, bassImage);
        paintInto (panels.profile, profileImage);
        paintInto (panels.tuner, tunerImage);
        benchmark::DoNotOptimize (bassImage.getPixelAt (1, 1));
    }
}
} // namespace

BENCHMARK (onePanel)->ArgNames ({ "panel", "scale" })->ArgsProduct ({ { 0, 1, 2 }, { 100, 200 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (threePanels)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
