#include "BlockTimer.h"

#include "engine/ZVVellAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace zvvell::params;

// The processor's synthesiser alone (the voices' whole path: oscillators, envelopes, mix,
// saturation, filters and the adds): twelve notes rendered into a silent stereo block at 48 kHz, no
// effect chain, for each character. "moving:0" keeps the notes in their sustain from the first
// block on; "moving:1" strikes them every 0.4 s and releases them after 0.2 s, so that the
// envelopes spend nearly all the time in attack, decay and release.
void voicesAt48k (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const bool moving = state.range (1) != 0;

    ZVVellAudioProcessor processor;
    processor.setParameterFromRawValue (idOf (character), (float) state.range (2));
    processor.setRateAndBufferSizeDetails (zvvell::bench::sampleRate, blockSize);
    processor.prepareToPlay (zvvell::bench::sampleRate, blockSize);
    auto& synth = processor.synth;

    juce::MidiBuffer noteOns, noteOffs, none;

    for (int note = 0; note < ZVVellAudioProcessor::numVoices; ++note)
    {
        noteOns.addEvent (juce::MidiMessage::noteOn (1, 28 + 3 * note, 0.8f), 0);
        noteOffs.addEvent (juce::MidiMessage::noteOff (1, 28 + 3 * note), 0);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    synth.renderNextBlock (buffer, noteOns, 0, blockSize);

    int sounding = 0;
    for (int v = 0; v < synth.getNumVoices(); ++v)
        sounding += synth.getVoice (v)->isVoiceActive() ? 1 : 0;

    if (sounding != ZVVellAudioProcessor::numVoices)
    {
        state.SkipWithError ("the twelve notes did not all start");
        return;
    }

    // Past the attack and decay (0.164 s) for the held notes.
    for (int i = 0; i < (int) (0.2 * zvvell::bench::sampleRate) / blockSize + 1; ++i)
        synth.renderNextBlock (buffer, none, 0, blockSize);

    const int cycleBlocks = (int) (0.4 * zvvell::bench::sampleRate) / blockSize;
    int block = 0;

    zvvell::bench::timeBlocks (state, buffer, [&] (juce::AudioBuffer<float>& b) {
        b.clear();
        const int phase = block++ % cycleBlocks;
        auto& midi = ! moving ? none : (phase == 0 ? noteOns : (phase == cycleBlocks / 2 ? noteOffs : none));
        synth.renderNextBlock (b, midi, 0, b.getNumSamples());
    });
}

BENCHMARK (voicesAt48k)->ArgNames ({ "block", "moving", "character" })->ArgsProduct ({ { 128, 512 }, { 0, 1 }, { 0, 1, 2, 3 } })->UseManualTime();
} // namespace
