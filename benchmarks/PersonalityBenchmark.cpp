#include "engine/personality/VellPersonalityProcessor.h"

#include "BlockTimer.h"

#include <benchmark/benchmark.h>

namespace
{
using zvvell::bench::sampleRate;

// Times the personality stage alone for one engine on a plucked-bass-like stereo signal with a
// tracked note, and reports the real-time factor (see BlockTimer.h).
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

    juce::AudioBuffer<float> buffer (2, blockSize);
    zvvell::bench::timeBlocks (state, buffer, [&] (juce::AudioBuffer<float>& b) {
        juce::ScopedNoDenormals noDenormals; // as processBlock runs the chain
        stage.setFrame (frame);
        stage.process (b, 0, b.getNumSamples());
    });
}

BENCHMARK (personalityStageAt48k)
    ->ArgNames ({ "engine", "block" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 128, 512 } })
    ->UseManualTime();
} // namespace
