// Loads the ZV_VELL.vst3 bundle named on the command line through JUCE's VST3 hosting and checks
// what a host sees: identity, buses and layouts, parameters, processing and state.
#include "EditorChecks.h"
#include "HoldEditor.h"
#include "support/AllocationDetector.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// main turns the path it is given into an absolute one, stores it in bundlePath and runs the
// GoogleTest suite, or hands over to the mode that holds the editor open. Each test here starts
// from the Vst3Host fixture, whose SetUp scans that path again and whose load() makes as many
// separate instances as the test asks for. The simpler tests stay on JUCE's AudioPluginInstance,
// while the Vst3HostSequence tests and the MIDI mapping test go below it to the raw VST3
// interfaces, where call order and reference counts are kept by hand. bundlePath and JUCE's
// initialiser therefore have to be in place before RUN_ALL_TESTS.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter", "-Wextra-semi")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cmath>
#include <dlfcn.h>
#include <vector>

namespace
{
// Absolute path, written once by main before the tests run. SetUp scans it, and the MIDI mapping
// test builds the path of the shared library inside the bundle from it.
juce::String bundlePath;

// The position in this table is the host's parameter index, so moving an entry changes what the
// test demands of automation order. The state test relies on the same numbering: 11 is "Gate", 19
// is "VELL Engine" and 31 is "Space On".
const char* const parameterNames[] = {
    "Mode", "Character", "GRIT", "SOUL", "CHAOS", "POWER", "Tone", "Output", "Input", "Sub Mix",
    "Attack Keep", "Gate", "Tracking", "Sub Octave", "EQ Sub", "EQ Body", "EQ Low Mid", "EQ Presence", "EQ Air",
    "VELL Engine", "Texture", "Weight", "Motion", "Space", "Blend", "DNA Type", "Octaver On", "Drive On",
    "Filter On", "Chorus On", "Synth Layer On", "Space On", "Octaver Mix", "Drive Mix", "Filter Mix", "Chorus Mix",
    "Synth Layer Mix", "Space Mix"
};

class Vst3Host : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test's body, so a body can count on
    // `description` being filled in.
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundlePath);
        ASSERT_EQ (found.size(), 1) << "no plug-in found in " << bundlePath;
        description = *found[0];
    }

    // Each call makes an independent instance, which the caller owns. Callers have to check for
    // null themselves, because a failed load is recorded here but does not end the test.
    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 44100.0, int block = 1024)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, rate, block, error);
        // GoogleTest's fatal assertions only work in functions returning void, so this one is
        // non-fatal and the null goes back to the caller.
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

TEST_F (Vst3Host, Identity)
{
    // These values come from the scan alone; the ones read after load() come from a live instance,
    // so the name is checked by both routes.
    EXPECT_EQ (description.name, juce::String ("ZV_VELL"));
    EXPECT_EQ (description.manufacturerName, juce::String ("Vell Audio"));
    EXPECT_EQ (description.version, juce::String ("0.1.0"));
    EXPECT_EQ (description.pluginFormatName, juce::String ("VST3"));
    EXPECT_TRUE (description.category.contains ("Fx")) << description.category;
    EXPECT_FALSE (description.isInstrument);

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), juce::String ("ZV_VELL"));
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    // JUCE's VST3 wrapper publishes a program list only for more than one program.
    EXPECT_LE (plugin->getNumPrograms(), 1);
    EXPECT_NEAR (plugin->getTailLengthSeconds(), 5.0, 1.0e-6); // the longest echo, with a margin
    EXPECT_TRUE (plugin->hasEditor());
}

TEST_F (Vst3Host, BusesAndAcceptedLayouts)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), juce::String ("Bass Input"));
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);

    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };

    // Stereo in, stereo out only: a mono track feeds the left input.
    for (const auto& c : { Case { Set::stereo(), Set::stereo(), true }, Case { Set::mono(), Set::stereo(), false },
                           Case { Set::stereo(), Set::mono(), false }, Case { Set::createLCR(), Set::stereo(), false } })
    {
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // The layout has one bus each way, matching the counts asserted above, so the answer
        // depends on the channel sets and not on the number of buses.
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted);
    }
}

TEST_F (Vst3Host, ThirtyEightAutomatableParametersInOrderThenTheBypass)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto& params = plugin->getParameters();
    // Guards the indexing below: 38 named parameters at 0 to 37 and the bypass at 38 need at least
    // 39 entries.
    ASSERT_GE (params.size(), 39);

    for (int i = 0; i < 38; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (params[i]->getName (100), juce::String (parameterNames[i]));
        EXPECT_TRUE (params[i]->isAutomatable());
    }

    EXPECT_TRUE (params[38]->getName (100).containsIgnoreCase ("bypass")) << params[38]->getName (100);
    EXPECT_NE (plugin->getBypassParameter(), nullptr);

    // What follows JUCE's bypass are the wrapper's own MIDI controller parameters, never automatable.
    for (int i = 39; i < params.size(); ++i)
        ASSERT_FALSE (params[i]->isAutomatable()) << params[i]->getName (100);
}

TEST_F (Vst3Host, ProcessesEveryRateAndBlockSizeWithFiniteOutput)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (auto leftOnly : { false, true })
        {
            // A fresh instance for each of the six combinations of rate and input, so nothing left
            // over from one can hide or cause a failure in the next.
            auto plugin = load (rate, 4096);
            ASSERT_NE (plugin, nullptr);
            // Prepared for the largest block in the list; the smaller ones then arrive as varying
            // sizes within that maximum, with no new prepare between them.
            plugin->prepareToPlay (rate, 4096);
            juce::AudioBuffer<float> buffer (2, 4096);
            juce::MidiBuffer midi;
            // Samples sent so far. It keeps the sine continuous across blocks of different length:
            // the 64-sample block, for example, starts at sample 1 + 2 + 3 + 17 = 23.
            long long position = 0;

            for (int size : { 1, 2, 3, 17, 64, 128, 441, 512, 1000, 1024, 2048, 4096 })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (size) + (leftOnly ? ", left input only" : ", both inputs"));
                // A view of the first `size` samples of `buffer`, not a copy. The plug-in
                // processes in place, so after processBlock the same samples hold the output.
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, size);

                for (int i = 0; i < size; ++i)
                {
                    const auto v = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 41.2 * double (position + i) / rate);
                    block.setSample (0, i, v);
                    block.setSample (1, i, leftOnly ? 0.0f : v);
                }

                position += size;
                midi.clear();
                // Blocks of 1, 2, 3 and 17 samples go in without a note. From 64 samples up each
                // block starts with a note-on and no note-off is ever sent, so notes are struck
                // again while still held.
                if (size >= 64)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 40, 0.7f), 0);

                plugin->processBlock (block, midi);

                // The fatal assertion ends the test at the first bad sample, instead of reporting
                // thousands of them once a NaN has spread.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < size; ++i)
                        ASSERT_TRUE (std::isfinite (block.getSample (ch, i))) << "channel " << ch << " sample " << i;
            }

            plugin->releaseResources();
        }
    }
}

TEST_F (Vst3Host, StateSavedLoadedIntoASecondInstanceAndSavedAgainIsIdentical)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    const auto& params = first->getParameters();
    // Values are normalised to 0..1, as a host sends them. They are set before the save so that
    // the state differs from what a new instance would hold if these are not the defaults.
    params[19]->setValueNotifyingHost (0.75f); // engine: FUTURE ADVISER
    params[11]->setValueNotifyingHost (0.3f);  // gate
    params[31]->setValueNotifyingHost (0.0f);  // space off

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 8u);

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock resaved;
    second->getStateInformation (resaved);
    // Compares size and bytes, so a field that is written differently after a reload fails even if
    // it does not change the sound.
    EXPECT_EQ (saved, resaved);
    // Identical blocks alone would not show that a parameter is part of the state: one left out of
    // both saves would still compare equal. Reading the values back from the second instance
    // covers that.
    EXPECT_NEAR (second->getParameters()[19]->getValue(), 0.75f, 1.0e-6f);
    EXPECT_NEAR (second->getParameters()[31]->getValue(), 0.0f, 1.0e-6f);
}

//==============================================================================
// A host's own VST3 calls, replayed on the plug-in's component: the bus set-up that Ardour 7.3
// makes for a track, then its blocks.

Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    // getExtensions calls back the visit function that matches the plug-in's format, so
    // `component` stays null unless a VST3 client is visited. The pointer is borrowed: no
    // reference is taken here, callers do not release it, and it must not be used after the
    // instance is gone.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    plugin.getExtensions (visitor);
    return visitor.component;
}

struct HostTrack
{
    // Also the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* what;
    Steinberg::Vst::SpeakerArrangement announcedInput; // the arrangement the host asks for
    bool arrangementAccepted;                          // what the plug-in answers
};

// GoogleTest finds this by argument type when it prints a test's parameter; otherwise it would
// print the struct's raw bytes.
void PrintTo (const HostTrack& track, std::ostream* os) { *os << track.what; }

// Ardour 7.3 sets a plug-in up with both buses on and stereo, starts it, and, on a track that
// connects only the first input (a mono track), stops it, turns the buses on again, asks for a
// mono input and starts it again, whatever the plug-in answers. Every block then carries the
// main input as two channels, the second one silent.
class Vst3HostSequence : public Vst3Host, public ::testing::WithParamInterface<HostTrack>
{
protected:
    // Shared by the plug-in's set-up and by Block, so the buffers always hold exactly the number
    // of samples announced to the processor.
    static constexpr int blockSize = 512;
    static constexpr double sampleRate = 48000.0;

    // Loads the plug-in and sets it up for the track as Ardour does (the MIDI input on); the
    // instance, its component and its processor are then in the members below, and the processor
    // is stopped and released at the end of the test.
    void startAsArdourDoes()
    {
        plugin = load (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        component = componentOf (*plugin);
        ASSERT_NE (component, nullptr);
        // queryInterface adds a reference, which TearDown gives back. `component`, by contrast, is
        // only borrowed from `plugin`.
        ASSERT_EQ (component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor), Steinberg::kResultOk);
        ASSERT_NE (processor, nullptr);
        component->activateBus (Steinberg::Vst::kEvent, Steinberg::Vst::kInput, 0, true);
        // A fatal assertion inside the helper returns only from the helper. The tests wrap
        // startAsArdourDoes in ASSERT_NO_FATAL_FAILURE so that they stop as well.
        setUpAsArdourDoes (*component, *processor, GetParam().announcedInput);
    }

    void TearDown() override
    {
        // TearDown also runs after a failed set-up, when `processor` may still be null. A non-null
        // processor implies a non-null component, since it was queried from it.
        if (processor != nullptr)
        {
            // The reverse of the start: processing stops before the component is deactivated. The
            // reference is dropped while `plugin` is still alive, because the fixture's members
            // are destroyed only after TearDown.
            processor->setProcessing (false);
            component->setActive (false);
            processor->release();
        }
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;

private:
    void setUpAsArdourDoes (Steinberg::Vst::IComponent& component, Steinberg::Vst::IAudioProcessor& processor,
                            Steinberg::Vst::SpeakerArrangement input)
    {
        using namespace Steinberg::Vst;
        // VST3 expects this call while the component is inactive, so it comes before the first
        // setActive (true).
        ProcessSetup setup { kRealtime, kSample32, blockSize, sampleRate };
        ASSERT_EQ (processor.setupProcessing (setup), Steinberg::kResultOk);

        // Hands back the plug-in's answer without judging it, because the host carries on after a
        // refusal too. Both arrangements are local copies, as setBusArrangements takes pointers to
        // them.
        const auto busesOnAndArranged = [&] (SpeakerArrangement in) {
            component.activateBus (kAudio, kInput, 0, true);
            component.activateBus (kAudio, kOutput, 0, true);
            SpeakerArrangement out = SpeakerArr::kStereo;
            return processor.setBusArrangements (&in, 1, &out, 1);
        };

        EXPECT_EQ (busesOnAndArranged (SpeakerArr::kStereo), Steinberg::kResultTrue);
        component.setActive (true);
        processor.setProcessing (true);

        // A stereo track is finished after the first start. Only the mono one goes through the
        // second round.
        if (input != SpeakerArr::kStereo)
        {
            // Bus arrangements may change only while the component is inactive, hence the full
            // stop and restart around the request.
            processor.setProcessing (false);
            component.setActive (false);
            // Compares yes or no rather than a particular error code: for MonoTrack, any answer
            // but kResultTrue counts as the expected refusal.
            EXPECT_EQ (busesOnAndArranged (input) == Steinberg::kResultTrue, GetParam().arrangementAccepted);
            component.setActive (true);
            processor.setProcessing (true);
        }
    }

protected:
    // One block of two input and two output channels, and the ProcessData a host hands process()
    // for it.
    struct Block
    {
        // Links the structures by pointer: `data` to the two buses, the buses to the channel
        // arrays, and those to the vectors' samples. A test therefore only has to write into the
        // vectors before calling process().
        Block()
        {
            using namespace Steinberg::Vst;
            inputBus.numChannels = 2;
            inputBus.channelBuffers32 = inputs;
            outputBus.numChannels = 2;
            outputBus.channelBuffers32 = outputs;
            data.processMode = kRealtime;
            data.symbolicSampleSize = kSample32;
            data.numSamples = blockSize;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &inputBus;
            data.outputs = &outputBus;
        }

        // A copy would keep pointers into the original's buses and channel arrays, so copying is
        // ruled out.
        Block (const Block&) = delete;
        Block& operator= (const Block&) = delete;

        // Members are initialised in the order of declaration. `left` must come first because the
        // others copy its size and zeros, and all four vectors must precede the arrays that take
        // their data pointers. Resizing a vector later would leave those pointers dangling.
        std::vector<float> left = std::vector<float> ((size_t) blockSize), right = left, outLeft = left, outRight = left;
        float* inputs[2] { left.data(), right.data() };
        float* outputs[2] { outLeft.data(), outRight.data() };
        Steinberg::Vst::AudioBusBuffers inputBus, outputBus;
        Steinberg::Vst::ProcessData data;
    };
};

TEST_P (Vst3HostSequence, ATrackFedOnItsFirstInputSoundsAndTheInputStaysStereo)
{
    using namespace Steinberg::Vst;
    ASSERT_NO_FATAL_FAILURE (startAsArdourDoes());

    // Starts from an empty arrangement, so a call that reports success without filling it in fails
    // the comparison below.
    SpeakerArrangement arrangement = 0;
    ASSERT_EQ (processor->getBusArrangement (kInput, 0, arrangement), Steinberg::kResultTrue);
    // For MonoTrack this shows that the refused request left the bus as it was; the plug-in must
    // not report mono after saying no.
    EXPECT_EQ (arrangement, SpeakerArr::kStereo) << "the input bus the plug-in reports after the set-up";

    Block buffers;
    auto& left = buffers.left;
    auto& right = buffers.right;

    // Collected over the whole run and judged once at the end, since early blocks may be quiet.
    // The peak covers both outputs together, so sound on either one is enough.
    float peak = 0.0f;
    bool finite = true;

    // 40 blocks of 512 samples are 20480 samples, about 0.43 s at 48 kHz.
    for (int block = 0; block < 40; ++block) // almost half a second: the modules fade in
    {
        for (int i = 0; i < blockSize; ++i)
            left[(size_t) i] = 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * (block * blockSize + i) / sampleRate);

        std::fill (right.begin(), right.end(), 0.0f);
        ASSERT_EQ (processor->process (buffers.data), Steinberg::kResultOk);

        for (auto* channel : { &buffers.outLeft, &buffers.outRight })
            for (auto v : *channel)
            {
                finite = finite && std::isfinite (v);
                // A NaN compares false, so std::max keeps the old peak and the NaN shows up only
                // through `finite`.
                peak = std::max (peak, std::abs (v));
            }
    }

    EXPECT_TRUE (finite);
    EXPECT_GT (peak, 0.01f) << "the output is silent";
}

// The host's MIDI events as a host hands them to process().
struct HostEvents final : Steinberg::Vst::IEventList
{
    // Offers no other interface. Clearing the result is part of the COM-style contract, so that a
    // caller never reads a stale pointer.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // Reference counting does nothing here: the list lives on the test's stack, and a release()
    // that deleted it would be fatal.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getEventCount() override { return (Steinberg::int32) events.size(); }
    Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Steinberg::Vst::Event& e) override
    {
        if (index < 0 || index >= getEventCount())
            return Steinberg::kInvalidArgument;
        // Copies the event but not a data event's payload; its `bytes` still points at memory
        // owned by the test.
        e = events[(size_t) index];
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event& e) override
    {
        events.push_back (e);
        return Steinberg::kResultOk;
    }

    // Kept in order of sampleOffset by the tests that fill it, as nothing here sorts the events.
    std::vector<Steinberg::Vst::Event> events;
};

// A host's process() call allocates nothing once the plug-in runs, the VST3 wrapper's work
// included: with notes, and with the system exclusive of any length a host forwards from its MIDI
// controllers among them.
TEST_P (Vst3HostSequence, ABlockAllocatesNothingWithNotesOrSystemExclusive)
{
    using namespace Steinberg::Vst;
    ASSERT_NO_FATAL_FAILURE (startAsArdourDoes());

    Block buffers;
    // Backs every data event below, so it must outlive them and must not be resized once they hold
    // its pointer.
    std::vector<Steinberg::uint8> sysex (65529, 0x11);
    // Each event uses the first `size` bytes of the same buffer, so `size` must not exceed 65529.
    const auto dataEvent = [&] (int offset, int size)
    {
        Event e {};
        e.type = Event::kDataEvent;
        e.sampleOffset = offset;
        e.data.type = DataEvent::kMidiSysEx;
        e.data.size = (Steinberg::uint32) size;
        e.data.bytes = sysex.data();
        return e;
    };
    const auto noteEvent = [] (int offset, bool on)
    {
        Event e {};
        e.type = on ? Event::kNoteOnEvent : Event::kNoteOffEvent;
        e.sampleOffset = offset;
        // Event keeps its payloads in a union, so only the member that matches `type` is filled
        // in.
        if (on)
            e.noteOn = { 0, 40, 0.0f, 0.8f, 0, -1 };
        else
            e.noteOff = { 0, 40, 0.5f, -1, 0.0f };
        return e;
    };

    HostEvents notesOnly, withSysex;
    notesOnly.events = { noteEvent (0, true), noteEvent (400, false) };
    // Short, medium and very long messages are mixed between the notes. The offsets rise from 0 to
    // 450 and so stay inside the 512-sample block.
    withSysex.events = { noteEvent (0, true), dataEvent (10, 20), dataEvent (100, 20), dataEvent (200, 300),
                         dataEvent (300, (int) sysex.size()), noteEvent (400, false), dataEvent (450, 7) };

    // Runs 40 blocks with the same event list in each, so the note pair comes round again every
    // block, and returns the allocations counted in the last 20.
    const auto allocationsOver = [&] (HostEvents& events)
    {
        buffers.data.inputEvents = &events;

        std::size_t allocations = 0;
        for (int block = 0; block < 40; ++block)
        {
            for (int i = 0; i < blockSize; ++i)
                buffers.left[(size_t) i] = buffers.right[(size_t) i] = 0.3f * (float) std::sin (0.01 * (block * blockSize + i));

            // Declared after the input has been written and destroyed at the end of each pass, so
            // every block gets its own count.
            zvvell::test::ScopedAllocationCheck check;
            EXPECT_EQ (processor->process (buffers.data), Steinberg::kResultOk);
            if (block >= 20) // the first blocks may set things up
                allocations += check.allocations();
        }
        return allocations;
    };

    // Both runs use the same running instance, one after the other, and the second has 20
    // uncounted blocks of its own in which to settle with the longer messages.
    EXPECT_EQ (allocationsOver (notesOnly), 0u) << "notes alone";
    EXPECT_EQ (allocationsOver (withSysex), 0u) << "notes with system exclusive of 20, 20, 300, 65529 and 7 bytes";
}

// Runs each TEST_P of the fixture once per track; the last argument makes names such as
// Ardour7/Vst3HostSequence.ABlockAllocatesNothingWithNotesOrSystemExclusive/MonoTrack.
INSTANTIATE_TEST_SUITE_P (Ardour7, Vst3HostSequence,
                          ::testing::Values (HostTrack { "MonoTrack", Steinberg::Vst::SpeakerArr::kMono, false },
                                             HostTrack { "StereoTrack", Steinberg::Vst::SpeakerArr::kStereo, true }),
                          [] (const auto& info) { return std::string (info.param.what); });

//==============================================================================
// A host asks the edit controller which parameter stands for a MIDI controller on a channel, with
// numbers of its own choosing: Steinberg's validator asks controller 130 (one past the last) on
// every channel. Numbers out of range are refused, never looked up.
TEST_F (Vst3Host, MidiControllerQuestionsOutOfRangeAreRefused)
{
    using namespace Steinberg;
    using namespace Steinberg::Vst;

    // Must come before the dlopen below, which finds the library only if hosting has already
    // brought it into the process.
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto* component = componentOf (*plugin);
    ASSERT_NE (component, nullptr);

    // An edit controller of the module's own, connected to the loaded component as a host does.
    const auto library = juce::File (bundlePath).getChildFile ("Contents/x86_64-linux/ZV_VELL.so");
    // RTLD_NOLOAD gives a handle to the copy already in memory and null if there is none, so the
    // controller comes from the same module as the component. The handle still counts as a
    // reference, which dlclose returns at the end.
    auto* module = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE (module, nullptr) << library.getFullPathName();
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (module, "GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    TUID controllerId {};
    // The component names the class of its own edit controller, so no class ID has to be written
    // into the test.
    ASSERT_EQ (component->getControllerClassId (controllerId), kResultTrue);
    IEditController* controller = nullptr;
    ASSERT_EQ (factory->createInstance (controllerId, IEditController::iid, (void**) &controller), kResultOk);
    ASSERT_NE (controller, nullptr);
    ASSERT_EQ (controller->initialize (nullptr), kResultTrue);

    IConnectionPoint* controllerPoint = nullptr;
    IConnectionPoint* componentPoint = nullptr;
    ASSERT_EQ (controller->queryInterface (IConnectionPoint::iid, (void**) &controllerPoint), kResultOk);
    ASSERT_EQ (component->queryInterface (IConnectionPoint::iid, (void**) &componentPoint), kResultOk);
    EXPECT_EQ (controllerPoint->connect (componentPoint), kResultTrue);

    IMidiMapping* mapping = nullptr;
    ASSERT_EQ (controller->queryInterface (IMidiMapping::iid, (void**) &mapping), kResultOk);
    ASSERT_NE (mapping, nullptr);

    struct Question { int16 channel; CtrlNumber controllerNumber; bool known; };
    // The known rows include the lowest and the highest channel. Each refused row breaks one bound
    // or both: channel 16 and kCountCtrlNumber are one past the end, -1 is just below zero, and
    // -32768 and 32767 are the limits of int16.
    const Question questions[] {
        { 0, 0, true }, { 0, 7, true }, { 15, 127, true }, { 15, kPitchBend, true },
        { 0, kCountCtrlNumber, false }, { 15, kCountCtrlNumber, false }, { 15, 1000, false },
        { 16, 0, false }, { 16, 7, false }, { -1, 7, false }, { 0, -1, false },
        { -32768, -32768, false }, { 32767, 32767, false }, { 32767, 0, false },
    };

    for (const auto& q : questions)
    {
        // A marker put in before each question. On a refusal it must still be there, which shows
        // that the plug-in did not write an ID while saying no.
        ParamID id = 0x5a5a5a5a;
        const auto answer = mapping->getMidiControllerAssignment (0, q.channel, q.controllerNumber, id);

        if (q.known)
        {
            EXPECT_EQ (answer, kResultTrue) << "channel " << q.channel << ", controller " << q.controllerNumber;
            bool found = false;
            // An answer of kResultTrue is not enough: the ID must belong to a parameter the
            // controller really lists, so the list is searched until it turns up.
            for (int32 i = 0; i < controller->getParameterCount() && ! found; ++i)
            {
                ParameterInfo info {};
                found = controller->getParameterInfo (i, info) == kResultTrue && info.id == id;
            }
            EXPECT_TRUE (found) << "channel " << q.channel << ", controller " << q.controllerNumber << ": no parameter " << id;
        }
        else
        {
            // Exactly kResultFalse is wanted, so another error code would fail as well.
            EXPECT_EQ (answer, kResultFalse) << "channel " << q.channel << ", controller " << q.controllerNumber;
            EXPECT_EQ (id, (ParamID) 0x5a5a5a5a) << "channel " << q.channel << ", controller " << q.controllerNumber;
        }
    }

    // One release for each interface obtained above. The points are disconnected while both still
    // exist, the controller is terminated before its last reference goes, and the factory is
    // released before the module handle.
    mapping->release();
    controllerPoint->disconnect (componentPoint);
    controllerPoint->release();
    componentPoint->release();
    controller->terminate();
    controller->release();
    factory->release();
    // Drops only the reference this test took; `plugin` is still alive here and needs the library
    // until it is destroyed.
    dlclose (module);
}
} // namespace

// InitGoogleTest takes its own flags out of argv first, so the argument counts below see only what
// is meant for this program. The exit status is 2 for wrong usage, and otherwise that of the tests
// or of holdEditor.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // For scripts that drive the editor from outside:
    //   --hold-editor path/to/ZV_VELL.vst3 READY_FILE DONE_FILE
    if (argc == 5 && juce::String (argv[1]) == "--hold-editor")
    {
        // holdEditor opens a window and runs the message loop, so JUCE has to be initialised
        // before it and shut down after it returns.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        const auto here = juce::File::getCurrentWorkingDirectory();
        // Relative paths are resolved against the working directory, while absolute ones pass
        // through getChildFile unchanged. The 300 is the time limit in seconds.
        return zvvell::hostcheck::holdEditor (here.getChildFile (argv[2]).getFullPathName(), here.getChildFile (argv[3]),
                                              here.getChildFile (argv[4]), 300);
    }

    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s path/to/ZV_VELL.vst3\n", argv[0]);
        return 2;
    }

    bundlePath = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getFullPathName();
    // The editor tests keep their own copy of the path, so both have to be set before the run.
    zvvell::hostcheck::setEditorCheckBundle (bundlePath);
    // Lives until main returns, so JUCE's message manager exists for all the tests and belongs to
    // this thread, the one that runs them.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
