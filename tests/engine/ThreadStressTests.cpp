#include "support/ProcessorHarness.h"
#include "support/StateBlocks.h"
#include "engine/state/CognitiveSnapshotNames.h"
#include "ui/panels/VellifyCoreComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace zvvell::test;

// The audio thread: processes blocks without pause, playing MIDI notes in every mode, until
// stopped; notes whether the output ever stopped being finite.
class AudioThread
{
public:
    explicit AudioThread (ZVVellAudioProcessor& processorToRun)
        : processor (processorToRun), thread ([this] { run(); })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        stopping = true;

        if (thread.joinable())
            thread.join();
    }

    // Returns once at least one more block has been processed.
    void waitForABlock() const
    {
        const int target = blocks.load() + 1;

        while (blocks.load() < target)
            std::this_thread::yield();
    }

    bool outputStayedFinite() const { return outputFinite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        int note = 0;

        while (! stopping.load())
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
    }

    ZVVellAudioProcessor& processor;
    std::atomic<bool> stopping { false };
    std::atomic<bool> outputFinite { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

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

    AudioThread audio (processor);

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
        audio.waitForABlock();
    }

    audio.stop();

    EXPECT_TRUE (audio.outputStayedFinite());
    juce::String problem;
    EXPECT_TRUE (everythingFiniteAndInRange (processor, problem)) << problem;
}

// The values a block's parameters load as, read back from a processor that loaded it.
std::array<float, zvvell::params::numParameters> loadedParameters (const juce::MemoryBlock& block)
{
    ZVVellAudioProcessor processor;
    loadState (processor, block);
    return rawParameters (processor);
}

// Whether a saved snapshot's parameter values are all those of one scene, and not some of each.
bool isWholeScene (const juce::XmlElement& snapshot, const std::array<std::array<float, zvvell::params::numParameters>, 2>& scenes)
{
    for (const auto& scene : scenes)
    {
        bool matches = true;

        for (std::size_t i = 0; matches && i < scene.size(); ++i)
        {
            const auto* id = zvvell::params::table[i].id;
            matches = snapshot.hasAttribute (id) && std::abs ((float) snapshot.getDoubleAttribute (id) - scene[i]) <= 1.0e-4f * (1.0f + std::abs (scene[i]));
        }

        if (matches)
            return true;
    }

    return false;
}

// A host saves and loads on a thread of its own (as many do for autosave) while the message
// thread loads one of two scenes, captures it into one slot, recalls, starts learning runs and
// writes and reads the interface's preferences, and the audio thread processes. The two scenes
// differ in every parameter, so a saved snapshot holding some of one capture and some of the next
// shows; under ThreadSanitizer any unguarded access to the state tree shows as a race.
TEST (ThreadStress, HostThreadStateCallsWhileMessageThreadUsesTheTree)
{
    ProcessorHarness harness (48000.0, 256);
    auto& processor = *harness.processor;
    constexpr int capturedSlot = 5;

    std::array<juce::MemoryBlock, 2> sceneBlocks;
    {
        ZVVellAudioProcessor a, b;
        scrambleParameters (a, 0.2f, 1, 0.0f);
        scrambleParameters (b, 0.7f, 2, 1.0f);
        sceneBlocks = { saveState (a), saveState (b) };
    }

    const std::array<std::array<float, zvvell::params::numParameters>, 2> scenes { loadedParameters (sceneBlocks[0]),
                                                                                    loadedParameters (sceneBlocks[1]) };

    for (std::size_t i = 0; i < zvvell::params::numParameters; ++i)
        ASSERT_GT (std::abs (scenes[0][i] - scenes[1][i]), 1.0e-3f) << zvvell::params::table[i].id;

    std::array<juce::String, 10> builtInNames;
    {
        const ZVVellAudioProcessor fresh;

        for (int slot = 0; slot < 10; ++slot)
            builtInNames[(std::size_t) slot] = cognitiveSnapshotName (fresh, slot);
    }

    AudioThread audio (processor);

    std::atomic<bool> stopHost { false };
    std::atomic<int> saves { 0 }, loads { 0 }, snapshotsChecked { 0 }, tornSnapshots { 0 }, unreadableBlocks { 0 };

    std::thread host ([&]
    {
        juce::MemoryBlock block;

        for (int i = 0; ! stopHost.load(); ++i)
        {
            processor.getStateInformation (block);
            ++saves;

            const auto xml = xmlOf (block);

            if (xml == nullptr)
            {
                ++unreadableBlocks;
                continue;
            }

            const auto language = xml->getStringAttribute ("uiLanguage", "en");

            if (language != "en" && language != "pt-BR")
                ++unreadableBlocks;

            if (auto* snapshots = xml->getChildByName ("CognitiveSnapshots"))
            {
                if (auto* snapshot = snapshots->getChildByAttribute ("slot", juce::String (capturedSlot)))
                {
                    ++snapshotsChecked;

                    if (! isWholeScene (*snapshot, scenes))
                        ++tornSnapshots;
                }
            }

            // The host loads one of the scenes every other time: only whole scenes ever load.
            if (i % 2 == 1)
            {
                loadState (processor, sceneBlocks[(std::size_t) (i / 2) % 2]);
                ++loads;
            }
        }
    });

    static const std::array<const char*, 2> languages { "en", "pt-BR" };
    juce::Random random (0x57a7e);
    int vellifyReads = 0;
    int snapshotNamesRead = 0;
    int loops = 0;

    for (int i = 0; i < 400 || saves.load() < 200 || loads.load() < 50; ++i)
    {
        const auto scene = (std::size_t) i % 2;

        // The parameters are one whole scene when the capture reads them: the host only ever
        // loads whole scenes too, and recall below runs to its end before the next load.
        loadState (processor, sceneBlocks[scene]);
        processor.captureCognitiveSnapshot (capturedSlot);

        processor.setStateProperty ("uiLanguage", languages[scene]);
        processor.setStateProperty ("uiTooltipsEnabled", i % 3 != 0);
        processor.setStateProperty ("uiTunerDisplayEnabled", i % 5 != 0);
        processor.setStateProperty ("vellifyEnabled", i % 7 != 0);

        vellifyReads += processor.isVellifyEnabled() ? 1 : 0;
        EXPECT_GE (processor.getActiveCognitiveSnapshot(), 0);

        // The snapshot slots read every name on each tick. The scenes hold no snapshots, so a
        // name is the captured one or the built-in one, which are the same.
        for (int slot = 0; slot < 10; ++slot)
            snapshotNamesRead += cognitiveSnapshotName (processor, slot) == builtInNames[(std::size_t) slot] ? 1 : 0;

        EXPECT_TRUE (processor.getStateProperty ("uiLanguage").isString() || processor.getStateProperty ("uiLanguage").isVoid());

        processor.recallCognitiveSnapshot (i % 3 == 0 ? capturedSlot : random.nextInt (10));

        if (i % 11 == 0)
            processor.startToneLearning();

        audio.waitForABlock();
        ++loops;
    }

    stopHost = true;
    host.join();
    audio.stop();

    EXPECT_EQ (tornSnapshots.load(), 0) << "of " << snapshotsChecked.load() << " saved snapshots";
    EXPECT_GT (snapshotsChecked.load(), 0);
    EXPECT_EQ (unreadableBlocks.load(), 0);
    EXPECT_GT (vellifyReads, 0);
    EXPECT_EQ (snapshotNamesRead, loops * 10);
    EXPECT_TRUE (audio.outputStayedFinite());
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
