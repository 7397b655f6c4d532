/*
 * Times a chain of effect modules and an equaliser on blocks of the bass signal, either as a whole
 * or one stage at a time. The benchmark's arguments choose block size, channel count and stage;
 * the chain is prepared once for that block size, and the shared block timer then refills the
 * buffer and calls the chain for each iteration. All stages work in place on the same buffer, and
 * the modules read their settings from one common frame. Module state carries over from block to
 * block, as in continuous playback.
 */
#include "engine/modules/ChorusState.h"
#include "engine/modules/DriveState.h"
#include "engine/modules/EnvelopeFilterState.h"
#include "engine/modules/GraphicEq.h"
#include "engine/modules/OctaverState.h"
#include "engine/modules/SpaceProcessor.h"
#include "engine/modules/SynthLayerState.h"

#include "BlockTimer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
using namespace zvvell::effects;

using zvvell::bench::sampleRate;

// The six modules and the EQ in chain order, every module at full amount.
struct ModuleChain
{
    explicit ModuleChain (int blockSize)
    {
        octaver.prepare (sampleRate, blockSize);
        drive.prepare (sampleRate, blockSize);
        filter.prepare (sampleRate, blockSize);
        chorus.prepare (sampleRate, blockSize);
        synthLayer.prepare (sampleRate, blockSize);
        space.prepare (sampleRate, blockSize);
        eq.resetState();

        frame.octaverAmount = frame.driveAmount = frame.filterAmount = 1.0f;
        frame.chorusAmount = frame.synthLayerAmount = frame.spaceAmount = 1.0f;
        frame.driveGain = 6.0f;
        frame.driveEdge = 0.5f;
        frame.driveLowKeep = 0.9f;
        frame.filterDepth = 0.5f;
        frame.chorusDepthMs = 6.0f;
        frame.synthWaveMix = 0.6f;
        frame.synthHarmonic = 0.4f;
        frame.spaceTimeMs = 180.0f;
        frame.spaceFeedback = 0.6f;
    }

    static constexpr int numStages = 7;

    // Runs one stage (0 octaver .. 6 EQ), or all of them in chain order when stage is -1.
    void process (juce::AudioBuffer<float>& buffer, int stage = -1)
    {
        // A negative stage passes every test, so the block runs through the whole chain. With
        // stage 2 only the filter runs, and it receives the plain bass rather than the drive's
        // output. The 55 Hz passed here equals the frequency of the generated bass tone.
        if (stage < 0 || stage == 0) octaver.process (buffer, frame, 55.0f, true, 0.9f);
        if (stage < 0 || stage == 1) drive.process (buffer, frame);
        if (stage < 0 || stage == 2) filter.process (buffer, frame);
        if (stage < 0 || stage == 3) chorus.process (buffer, frame);
        if (stage < 0 || stage == 4) synthLayer.process (buffer, frame, 55.0f, true, 0.9f);
        if (stage < 0 || stage == 5) space.process (buffer, frame);

        if (stage < 0 || stage == 6)
        {
            // Called for every block although the gains never change, so the time of stage 6
            // covers this call as well as the filtering.
            eq.updateCoefficients (sampleRate, { 3.0f, -2.0f, 1.5f, 2.0f, -4.0f });
            eq.process (buffer);
        }
    }

    EngineFrame frame;
    OctaverState octaver;
    DriveState drive;
    EnvelopeFilterState filter;
    ChorusState chorus;
    SynthLayerState synthLayer;
    SpaceProcessor space;
    GraphicEq eq;
};

// Times the module chain on a plucked bass (see BlockTimer.h for the figures it reports).
void moduleChainAt48k (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const int channels = state.range (1) != 0 ? 1 : 2;
    const int stage = static_cast<int> (state.range (2));

    ModuleChain chain (blockSize);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    // Only this callback lies between the timer's clock readings, and UseManualTime below makes
    // the benchmark report that time, leaving out the buffer refill. A 512-sample block lasts
    // about 10.67 ms, so processing it in 0.1067 ms gives an x_realtime of 100.
    zvvell::bench::timeBlocks (state, buffer, [&] (juce::AudioBuffer<float>& b) { chain.process (b, stage); });
}

// stage -1 is the whole chain; 0 to 6 time one stage alone (stereo, 512) to show where the time goes.
BENCHMARK (moduleChainAt48k)
    ->ArgNames ({ "block", "mono", "stage" })
    ->Args ({ 128, 0, -1 })
    ->Args ({ 512, 0, -1 })
    ->Args ({ 128, 1, -1 })
    ->Args ({ 512, 1, -1 })
    ->Args ({ 512, 0, 0 })
    ->Args ({ 512, 0, 1 })
    ->Args ({ 512, 0, 2 })
    ->Args ({ 512, 0, 3 })
    ->Args ({ 512, 0, 4 })
    ->Args ({ 512, 0, 5 })
    ->Args ({ 512, 0, 6 })
    ->UseManualTime();
} // namespace
