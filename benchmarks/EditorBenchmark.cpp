#include "ui/editor/EditorLayout.h"
#include "ui/editor/ZVVellAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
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

// One editor tick followed by a paint of the whole window, the way a tick ends on screen when every
// panel it advanced repaints. Arguments: 0 main page / 1 DNA Lab, 0 default size / 1 maximum size.
void editorTickAndPaint (benchmark::State& state)
{
    const bool dnaLab = state.range (0) != 0;
    const bool maximum = state.range (1) != 0;

    ZVVellAudioProcessor processor;
    std::unique_ptr<ZVVellAudioProcessorEditor> editor (static_cast<ZVVellAudioProcessorEditor*> (processor.createEditor()));
    editor->setVisible (true);
    editor->setSize (maximum ? zvvell::editor::maximumWidth : zvvell::editor::defaultWidth,
                     maximum ? zvvell::editor::maximumHeight : zvvell::editor::defaultHeight);
    editor->showAdvanced (dnaLab);

    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    double now = 1000.0;
    int tick = 0;

    for (auto _ : state)
    {
        feedAnalysis (processor, tick++);
        now += 33.0;
        editor->tick (now, {});
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }

    state.SetLabel ((juce::String (dnaLab ? "DNA Lab " : "main page ") + (maximum ? "1800x1180" : "1380x900")).toStdString());
}
} // namespace

BENCHMARK (editorTickAndPaint)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Args ({ 1, 1 })->Unit (benchmark::kMillisecond);
