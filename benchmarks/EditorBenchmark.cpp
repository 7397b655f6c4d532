#include "ui/editor/EditorLayout.h"
#include "ui/editor/ZVVellAudioProcessorEditor.h"

#include "tests/support/AnalysisFeeds.h"
#include "tests/support/RecordingPeer.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using zvvell::testing::feedSilence;

// Live-looking analysis values that move a little every tick, as they do while a bass plays.
void feedAnalysis (ZVVellAudioProcessor& p, int tick)
{
    const float wobble = 0.1f * std::sin ((float) tick * 0.3f);
    p.inputLevelDb = -18.0f + 6.0f * wobble;
    p.dynamicRangeDb = 14.0f;
    p.noiseFloorDb = -74.0f;
    p.detectedPitchHz = 41.2f + wobble;
    p.pitchConfidence = 88.0f;

    for (size_t i = 0; i < p.bandLevels.size(); ++i)
        p.bandLevels[i] = 0.7f - 0.12f * (float) i + wobble;
    for (size_t i = 0; i < p.spectrum.size(); ++i)
        p.spectrum[i] = 0.8f * std::exp (-(float) i / 14.0f) + 0.05f + 0.1f * wobble;
    for (size_t i = 0; i < p.waveform.size(); ++i)
        p.waveform[i] = 0.6f * std::sin ((float) i * 0.2f + (float) tick);
}

using RecordedEditor = zvvell::testing::OnRecordingDesktop<ZVVellAudioProcessorEditor>;

// An editor on a recording desktop at the default (0) or maximum (1) size, on the main page (0) or
// the DNA Lab (1), at a host's content scale (as JUCE's VST3 wrapper sets it: a transform on the
// editor, so the window has scale times the pixels), after a warm-up tick and a first full paint.
struct BenchEditor
{
    BenchEditor (bool dnaLab, bool maximum, bool liveInput = true, float contentScale = 1.0f)
        : live (liveInput), scale (contentScale)
    {
        editor.setSize (maximum ? zvvell::editor::maximumWidth : zvvell::editor::defaultWidth,
                        maximum ? zvvell::editor::maximumHeight : zvvell::editor::defaultHeight);
        peer = &editor.show();
        editor.showAdvanced (dnaLab);

        // The window takes the editor's transformed size, as the host's window does; the recording
        // peer is told so (a real peer follows the transform itself).
        if (scale != 1.0f)
        {
            editor.setScaleFactor (scale);
            peer->setBounds (editor.getLocalBounds().transformedBy (editor.getTransform()), false);
        }

        image = juce::Image (juce::Image::ARGB, peer->getBounds().getWidth(), peer->getBounds().getHeight(), true);
        step();
        peer->paintEverything (image);
    }

    void step()
    {
        if (live)
            feedAnalysis (processor, tick);
        else
            feedSilence (processor);

        ++tick;
        now += 33.0;
        editor.tick (now, {});
    }

    std::string label (bool dnaLab, bool maximum) const
    {
        return (juce::String (dnaLab ? "DNA Lab " : "main page ") + (maximum ? "1800x1180" : "1380x900")
                + (live ? "" : ", silence")
                + (scale != 1.0f ? ", content scale " + juce::String (scale) + " (" + juce::String (image.getWidth()) + "x" + juce::String (image.getHeight()) + " pixels)"
                                 : juce::String()))
            .toStdString();
    }

    bool live = true;
    float scale = 1.0f;
    ZVVellAudioProcessor processor;
    RecordedEditor editor { processor };
    zvvell::testing::RecordingPeer* peer = nullptr;
    juce::Image image;
    double now = 1000.0;
    int tick = 0;
};

// One editor tick followed by the paint a window makes after it: only the region the tick asked to
// repaint, clipped as the window clips it. Counter "repainted" is the share of the window's pixels
// in that region. Arguments: 0 main page / 1 DNA Lab, 0 default size / 1 maximum size, 1 live
// analysis values / 0 silence, and the host's content scale in hundredths (100 when left out).
void editorTickAndPaint (benchmark::State& state)
{
    const bool dnaLab = state.range (0) != 0;
    const bool maximum = state.range (1) != 0;
    const auto scale = state.range (3) > 0 ? static_cast<float> (state.range (3)) / 100.0f : 1.0f;
    BenchEditor b (dnaLab, maximum, state.range (2) != 0, scale);
    double pixels = 0.0;

    for (auto _ : state)
    {
        b.step();
        const auto region = b.peer->paintPending (b.image);

        for (const auto& r : region)
            pixels += (double) r.getWidth() * (double) r.getHeight();

        benchmark::DoNotOptimize (b.image.getPixelAt (10, 10));
    }

    state.counters["repainted"] = pixels / ((double) state.iterations() * b.image.getWidth() * b.image.getHeight());
    state.SetLabel (b.label (dnaLab, maximum) + ", tick region");
}

// One editor tick followed by a paint of the whole window: the cost of an expose (the window
// uncovered or resized), not of an ordinary tick.
void editorTickAndExposePaint (benchmark::State& state)
{
    const bool dnaLab = state.range (0) != 0;
    const bool maximum = state.range (1) != 0;
    BenchEditor b (dnaLab, maximum);

    for (auto _ : state)
    {
        b.step();
        b.peer->paintEverything (b.image);
        benchmark::DoNotOptimize (b.image.getPixelAt (10, 10));
    }

    state.SetLabel (b.label (dnaLab, maximum) + ", whole window");
}
} // namespace

BENCHMARK (editorTickAndPaint)->Args ({ 0, 0, 1, 100 })->Args ({ 1, 0, 1, 100 })->Args ({ 0, 1, 1, 100 })->Args ({ 1, 1, 1, 100 })
                              ->Args ({ 0, 0, 0, 100 })->Args ({ 1, 0, 0, 100 })->Args ({ 0, 0, 1, 125 })->Args ({ 0, 0, 1, 200 })
                              ->Unit (benchmark::kMillisecond);
BENCHMARK (editorTickAndExposePaint)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Args ({ 1, 1 })->Unit (benchmark::kMillisecond);
