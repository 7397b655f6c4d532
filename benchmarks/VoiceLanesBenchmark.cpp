#include "BlockTimer.h"

#include "engine/ZVVellAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace zvvell::params;

// The processor's synthesiser alone with its twelve voices held, rendered into a stereo block at
// 48 kHz (the voices' whole path: oscillators, envelopes, mix, saturation, filters and the adds),
// for each character.
void twelveVoicesAt48k (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    ZVVellAudioProcessor processor;
    processor.setParameterFromRawValue (idOf (character), (float) state.range (1));
    processor.setRateAndBufferSizeDetails (zvvell::bench::sampleRate, blockSize);
    processor.prepareToPlay (zvvell::bench::sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer noteOns, noMidi;

    for (int note = 0; note < ZVVellAudioProcessor::numVoices; ++note)
        noteOns.addEvent (juce::MidiMessage::noteOn (1, 28 + 3 * note, 0.8f), 0);

    buffer.clear();
    processor.synth.renderNextBlock (buffer, noteOns, 0, blockSize);

    int sounding = 0;
    for (int v = 0; v < processor.synth.getNumVoices(); ++v)
        sounding += processor.synth.getVoice (v)->isVoiceActive() ? 1 : 0;

    if (sounding != ZVVellAudioProcessor::numVoices)
    {
        state.SkipWithError ("the twelve notes did not all start");
        return;
    }

    zvvell::bench::timeBlocks (state, buffer, [&] (juce::AudioBuffer<float>& b) { processor.synth.renderNextBlock (b, noMidi, 0, b.getNumSamples()); });
}

BENCHMARK (twelveVoicesAt48k)->ArgNames ({ "block", "character" })->ArgsProduct ({ { 128, 512 }, { 0, 1, 2, 3 } })->UseManualTime();
} // namespace
