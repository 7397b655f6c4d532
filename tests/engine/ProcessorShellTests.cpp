/*
 * Exercises the processor through the calls a host makes: identity and bus queries, parameter
 * gestures, state saving and loading, block processing and the reported tail. The parameter tests
 * attach a listener that logs events in order, change a value in raw units, then compare both the
 * log and the stored value. The audio tests go through a harness that is given the sample rate and
 * block size, and whose buffers must match that size. Each test builds its own processors, so no
 * test depends on another's settings.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
using zvvell::test::ProcessorHarness;

TEST (ProcessorShell, FixedAnswersToTheHost)
{
    ZVVellAudioProcessor processor;
    EXPECT_EQ (processor.getName(), juce::String ("ZV_VELL"));
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());

    // There is one program, so index 5 is out of range. Both calls must leave the current index at
    // 0 and the name empty.
    processor.setCurrentProgram (5);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());

    // The bus counts are asserted because the lines below dereference bus 0 in each direction.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), juce::String ("Bass Input"));
    EXPECT_EQ (processor.getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST (ProcessorShell, BusLayoutRule)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* what;
        // One channel set per bus. An empty list means there is no bus at all, which differs from
        // a bus that exists with a disabled set.
        std::vector<Set> inputs;
        std::vector<Set> outputs;
        bool accepted;
    };

    const Case cases[] = {
        { "stereo in, stereo out", { Set::stereo() }, { Set::stereo() }, true },
        { "mono in, stereo out", { Set::mono() }, { Set::stereo() }, false },
        { "stereo in, mono out", { Set::stereo() }, { Set::mono() }, false },
        { "mono in, mono out", { Set::mono() }, { Set::mono() }, false },
        { "three input channels", { Set::createLCR() }, { Set::stereo() }, false },
        { "quad output", { Set::stereo() }, { Set::quadraphonic() }, false },
        { "input bus disabled", { Set::disabled() }, { Set::stereo() }, false },
        { "no input bus", {}, { Set::stereo() }, false },
        { "no output bus", { Set::stereo() }, {}, false },
    };

    ZVVellAudioProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::AudioProcessor::BusesLayout layout;
        for (const auto& s : c.inputs)
            layout.inputBuses.add (s);
        for (const auto& s : c.outputs)
            layout.outputBuses.add (s);

        // JUCE turns down a layout whose bus counts differ from the processor's before it asks the
        // processor's own rule, so the two cases with an empty list are decided there and the
        // others by that rule. This is only a query, which is why one processor can serve every
        // case.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted);
    }
}

// Records the gestures and value changes a host would see.
struct GestureRecorder : juce::AudioProcessorListener
{
    // Only 'v' events carry a meaningful value; the begin and end events store 0 as filler.
    struct Event
    {
        char kind; // 'b' begin, 'v' value, 'e' end
        int index;
        float value;
    };

    // JUCE reports the value here normalised from 0 to 1, so the tests read raw units from the
    // parameter itself instead.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { events.push_back ({ 'v', index, value }); }
    // The base class requires this override, but general processor changes are not part of a
    // gesture and stay out of the log.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ 'b', index, 0 }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ 'e', index, 0 }); }

    // Kept in arrival order, which the gesture test relies on. There is no lock, so the parameter
    // calls being recorded must come from the test's own thread.
    std::vector<Event> events;
};

TEST (ProcessorShell, SetParameterFromRawValueIsOneCompleteGestureInTheParametersUnits)
{
    struct Case
    {
        const char* id;
        float value;
        float expectedRaw;
    };

    const Case cases[] = {
        { "gate", -100.0f, -80.0f },      // clamped to the lower bound
        { "gate", 0.0f, -30.0f },         // clamped to the upper bound
        { "engine", 2.4f, 2.0f },         // a choice index rounds to the nearest whole index
        { "engine", 3.6f, 4.0f },
        { "blend", 0.333f, 0.33f },       // snapped to the 0.01 interval
        { "cutoff", 999.6f, 1000.0f },    // whole-number steps
        { "driveOn", 0.0f, 0.0f },
        { "output", 6.0f, 6.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (c.value));
        // A fresh processor for each case starts from the defaults, so every case here is a real
        // change of value.
        ZVVellAudioProcessor processor;
        GestureRecorder recorder;
        processor.addListener (&recorder);

        processor.setParameterFromRawValue (c.id, c.value);

        const int index = processor.parameters.getParameter (c.id)->getParameterIndex();
        // Exactly three events: clamping or snapping must happen before the value is sent, as a
        // second, corrected value would make four. It asserts because the next lines index the
        // list.
        ASSERT_EQ (recorder.events.size(), 3u);
        EXPECT_EQ (recorder.events[0].kind, 'b');
        EXPECT_EQ (recorder.events[1].kind, 'v');
        EXPECT_EQ (recorder.events[2].kind, 'e');

        for (const auto& e : recorder.events)
            EXPECT_EQ (e.index, index);

        EXPECT_NEAR (processor.parameters.getRawParameterValue (c.id)->load(), c.expectedRaw, 1.0e-4f);
        // The processor holds only a pointer to the recorder, which is declared later and so
        // destroyed first; it has to be detached before the scope ends.
        processor.removeListener (&recorder);
    }
}

TEST (ProcessorShell, SetParameterFromRawValueIgnoresUnknownIdsAndNonFiniteValues)
{
    ZVVellAudioProcessor processor;
    GestureRecorder recorder;
    processor.addListener (&recorder);

    processor.setParameterFromRawValue ("nonexistent", 0.5f);
    processor.setParameterFromRawValue ("", 0.5f);
    // The id is valid in these two calls, so it is the value that must be refused. Infinity is
    // dropped and not clamped to the upper bound, unlike a finite value out of range.
    processor.setParameterFromRawValue ("blend", std::numeric_limits<float>::quiet_NaN());
    processor.setParameterFromRawValue ("blend", std::numeric_limits<float>::infinity());

    // Refusal must come before the gesture opens; even an empty begin and end pair would show up
    // here.
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("blend")->load(), 0.8f);
    processor.removeListener (&recorder);
}

TEST (ProcessorShell, InstancesShareNoParameterState)
{
    ZVVellAudioProcessor a, b;
    // The second instance is never touched, so it must still show the 0.8 default.
    a.setParameterFromRawValue ("blend", 0.1f);
    EXPECT_FLOAT_EQ (a.parameters.getRawParameterValue ("blend")->load(), 0.1f);
    EXPECT_FLOAT_EQ (b.parameters.getRawParameterValue ("blend")->load(), 0.8f);
    EXPECT_NE (&a.parameters.state, &b.parameters.state);
}

TEST (ProcessorShell, StateRoundTripsToAFreshInstanceWithIdenticalBytes)
{
    ZVVellAudioProcessor a;
    // Covers one choice, one float and one toggle, each moved off its default (0, -62 and 1), so a
    // load that did nothing would be noticed.
    a.setParameterFromRawValue ("engine", 3.0f);
    a.setParameterFromRawValue ("gate", -47.5f);
    a.setParameterFromRawValue ("spaceOn", 0.0f);

    juce::MemoryBlock first;
    a.getStateInformation (first);
    ASSERT_GT (first.getSize(), 8u);

    ZVVellAudioProcessor b;
    b.setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_FLOAT_EQ (b.parameters.getRawParameterValue ("engine")->load(), 3.0f);
    EXPECT_FLOAT_EQ (b.parameters.getRawParameterValue ("gate")->load(), -47.5f);
    EXPECT_FLOAT_EQ (b.parameters.getRawParameterValue ("spaceOn")->load(), 0.0f);

    juce::MemoryBlock second;
    b.getStateInformation (second);
    // Equal bytes are stricter than equal values: saving must be repeatable, and nothing specific
    // to one instance may end up in the block.
    EXPECT_EQ (first, second);
}

TEST (ProcessorShell, ProcessBlockDoesNotAllocate)
{
    for (auto leftOnly : { false, true }) // a mono track feeds the left input alone
    {
        ProcessorHarness harness (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // Sample 10 lies inside the 512-sample block, so the note path is exercised together with
        // the audio input.
        midi.addEvent (juce::MidiMessage::noteOn (1, 40, 0.8f), 10);
        zvvell::test::fillSine (buffer, 55.0, 48000.0, 0.5f);
        // Has to follow the sine fill, which would otherwise overwrite the silenced right channel.
        if (leftOnly)
            buffer.clear (1, 0, 512);

        // Every block is checked on its own, so work put off until after the first block is caught
        // too, and the message tells which block it was.
        for (int block = 0; block < 8; ++block)
            EXPECT_EQ (harness.process (buffer, midi), 0u) << "block " << block;
    }
}

// The tail the host is told covers the echo: with the settings that ring longest, a sustained E2
// stopped dead has fallen 60 dB under its playing peak once the reported tail of silence has
// passed, for the engines with the longest echoes.
TEST (ProcessorShell, TheReportedTailCoversTheLongestEcho)
{
    namespace params = zvvell::params;

    // Engine and dna are choice indices: engines 2, 3 and 4 are JOKER, FUTURE ADVISER and N.I.N.A.
    // in the layout test's list.
    const struct
    {
        int engine;
        int dna;
        double rate;
    } cases[] = { { 2, 3, 96000.0 }, { 3, 7, 96000.0 }, { 4, 9, 44100.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "engine " << c.engine << ", dna " << c.dna << ", " << c.rate << " Hz");
        ProcessorHarness harness (c.rate, 512);

        // All entries must share one pair type for the list to deduce, hence the float casts on
        // the integer choices; the plain braces take their type from the first two pairs.
        for (auto [index, value] : { std::pair { params::engine, (float) c.engine }, { params::dnaType, (float) c.dna },
                                     { params::space, 1.0f }, { params::spaceMix, 1.0f }, { params::chaos, 1.0f },
                                     { params::blend, 1.0f }, { params::texture, 1.0f }, { params::weight, 1.0f },
                                     { params::motion, 1.0f } })
            harness.setRaw (index, value);

        juce::AudioBuffer<float> buffer (2, 512);
        float playing = 0.0f;
        // Three seconds in whole blocks, rounded down: 288000 / 512 gives 562 at 96 kHz and 132300
        // / 512 gives 258 at 44.1 kHz.
        const int toneBlocks = (int) (3.0 * c.rate) / 512;

        for (int block = 0; block < toneBlocks; ++block)
        {
            // The last argument is the number of samples already played, 1024 for block 2, so the
            // tone continues across blocks and does not restart with a click.
            zvvell::test::fillSine (buffer, 82.41, c.rate, 0.5f, (long long) block * 512);
            harness.process (buffer);
            playing = std::max (playing, buffer.getMagnitude (0, 512));
        }

        // The reported tail of silence, then one more second that must stay quiet.
        const int tailBlocks = (int) std::ceil (harness.processor->getTailLengthSeconds() * c.rate / 512.0);
        float after = 0.0f;

        // The added second is rounded down to whole blocks, 187 at 96 kHz, while the tail before
        // it is rounded up, so measuring never starts inside the reported tail.
        for (int block = 0; block < tailBlocks + (int) c.rate / 512; ++block)
        {
            // Needed on every pass, because the buffer still holds the last block's output and
            // would feed the echo back in as input.
            buffer.clear();
            harness.process (buffer);

            // Blocks before this point belong to the reported tail and may still ring. Afterwards
            // the louder channel counts, so an echo left on one side alone is enough to fail.
            if (block >= tailBlocks)
                after = std::max ({ after, buffer.getMagnitude (0, 0, 512), buffer.getMagnitude (1, 0, 512) });
        }

        // Shows that the tone really sounded, so the ratio below is not taken against near
        // silence.
        EXPECT_GT (playing, 0.1f);
        // A factor of 0.001 is 60 dB: with a playing peak of 0.5, what remains must stay under
        // 0.0005.
        EXPECT_LT (after, playing * 1.0e-3f);
    }
}
} // namespace
