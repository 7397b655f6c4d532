#include "support/ProcessorHarness.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace zvvell::test;

// The audio thread processes blocks without pause (playing MIDI notes in every mode) while the
// message thread saves and loads state, captures and recalls snapshots and moves parameters.
// Built with ThreadSanitizer this shows any data race between the two; in any build the output
// stays finite and the parameters stay in range.
TEST (ThreadStress, ProcessingWhileStateAndSnapshotsChange)
{
    ProcessorHarness harness (48000.0, 256);
    auto& processor = *harness.processor;

    ZVVellAudioProcessor other;
    scrambleParameters (other, 0.6f, 2, 0.0f);
    other.captureCognitiveSnapshot (4);
    const auto otherBlock = saveState (other);

    std::atomic<bool> stop { false };
    std::atomic<bool> outputFinite { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        int note = 0;

        while (! stop.load())
        {
            fillSine (buffer, 55.0, 48000.0, 0.4f, blocks.load() * 256LL);
            midi.clear();

            if (note % 4 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + note % 24, 0.9f), 0);
            else if (note % 4 == 2)
                midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (note - 2) % 24), 17);

            midi.addEvent (juce::MidiMessage::pitchWheel (1, (note * 997) % 16384), 128);
            ++note;

            processor.processBlock (buffer, midi);

            if (! allFinite (buffer))
                outputFinite = false;

            ++blocks;
        }
    });

    juce::Random random (0x7e57);
    juce::MemoryBlock block;

    for (int i = 0; i < 800; ++i)
    {
        switch (i % 7)
        {
            case 6: processor.startToneLearning(); break;
            case 0: processor.getStateInformation (block); break;
            case 1: loadState (processor, i % 12 == 1 ? otherBlock : block); break;
            case 2: processor.captureCognitiveSnapshot (random.nextInt (10)); break;
            case 3: processor.recallCognitiveSnapshot (random.nextInt (10)); break;
            case 4: processor.setParameterFromRawValue ("mode", float (random.nextInt (3))); break;
            default:
            {
                const auto& spec = zvvell::params::table[(std::size_t) random.nextInt ((int) zvvell::params::numParameters)];
                processor.setParameterFromRawValue (spec.id, spec.start + random.nextFloat() * (spec.end - spec.start));
                break;
            }
        }

        // Let the audio thread run alongside every step.
        const int target = blocks.load() + 1;
        while (blocks.load() < target)
            std::this_thread::yield();
    }

    stop = true;
    audio.join();

    EXPECT_TRUE (outputFinite.load());
    juce::String problem;
    EXPECT_TRUE (everythingFiniteAndInRange (processor, problem)) << problem;
}
} // namespace
