#include "support/ProcessorHarness.h"
#include "support/StateBlocks.h"
#include "ui/panels/VellifyCoreComponent.h"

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
// The audio thread processes a played note while the message thread animates and paints the core
// panel and presses it again and again: every press writes the blend, the measured setup and the
// switch property while blocks read the parameters and publish the analysis the core reads.
TEST (ThreadStress, CoreSwitchPressedWhileProcessing)
{
    ProcessorHarness harness (48000.0, 256);
    auto& processor = *harness.processor;

    std::atomic<bool> stop { false };
    std::atomic<bool> outputFinite { true };
    std::atomic<int> blocks { 0 };

    juce::Component window;
    window.setSize (1380, 900);
    VellifyCoreComponent core (processor);
    window.addAndMakeVisible (core);
    core.setBounds (0, 0, 642, 502);
    juce::Image image (juce::Image::ARGB, 642, 502, true);

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);

        while (! stop.load())
        {
            fillSine (buffer, 41.2, 48000.0, 0.5f, blocks.load() * 256LL);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);

            if (! allFinite (buffer))
                outputFinite = false;

            ++blocks;
        }
    });

    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, &core, &core, now, {}, now, 1, false);

    for (int i = 0; i < 300; ++i)
    {
        core.mouseDown (press);
        core.advanceAnimation (0.033f);

        if (i % 10 == 0)
        {
            juce::Graphics g (image);
            core.paintEntireComponent (g, true);
        }

        const int target = blocks.load() + 1;
        while (blocks.load() < target)
            std::this_thread::yield();
    }

    stop = true;
    audio.join();
    window.removeAllChildren();

    // An even number of presses from a new instance ends enabled with the measured blend.
    EXPECT_TRUE (processor.isVellifyEnabled());
    EXPECT_GE (processor.rawParameter (zvvell::params::blend), 0.58f);
    EXPECT_LE (processor.rawParameter (zvvell::params::blend), 0.94f);
    EXPECT_TRUE (outputFinite.load());
    juce::String problem;
    EXPECT_TRUE (everythingFiniteAndInRange (processor, problem)) << problem;
}
} // namespace
