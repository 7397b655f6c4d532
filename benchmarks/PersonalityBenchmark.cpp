#include "engine/VellPersonalityProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;

// Times the personality stage alone for one engine on a plucked-bass-like stereo signal with a
// tracked note, and reports the real-time factor ("x realtime").
void personalityStageAt48k (benchmark::State& state)
{
    const int engine = static_cast<int> (state.range (0));
    const int blockSize = static_cast<int> (state.range (1));

    zvvell::effects::VellPersonalityProcessor stage;
    stage.prepare (sampleRate);

    zvvell::effects::PersonalityFrame frame;
    frame.engine = engine;
    frame.texture = 0.5f;
    frame.weight = 0.55f;
    frame.motion = 0.25f;
    frame.chaos = 0.55f;
    frame.space = 0.2f;
    frame.noteValid = true;
    frame.pitchHz = 55.0f;
    frame.inputLevelDb = -12.0f;
    frame.noiseFloorDb = -80.0f;
    frame.dynamicRangeDb = 14.0f;
    frame.liveBands = { 0.5f, 0.45f, 0.3f, 0.25f, 0.1f };

    // One second of signal, generated once; each block copies its stretch of it.
    juce::AudioBuffer<float> signal (2, int (sampleRate));

    for (int i = 0; i < signal.getNumSamples(); ++i)
    {
        const double t = double (i) / sampleRate;
        const auto v = float (0.5 * std::exp (-3.0 * t) * std::sin (2.0 * 3.141592653589793 * 55.0 * t));
        signal.setSample (0, i, v);
        signal.setSample (1, i, v);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        if (position + blockSize > signal.getNumSamples())
            position = 0;

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, signal, ch, position, blockSize);

        position += blockSize;

        juce::ScopedNoDenormals noDenormals;   // as processBlock runs the chain
        stage.setFrame (frame);
        stage.process (buffer, 0, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double audioSeconds = double (state.iterations()) * blockSize / sampleRate;
    state.counters["x_realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

BENCHMARK (personalityStageAt48k)
    ->ArgNames ({ "engine", "block" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 128, 512 } })
    ->UseRealTime();
} // namespace
