/*
 * Drives VellPersonalityProcessor directly, without the rest of the processor around it, and
 * checks its gain, harmonics, gestures, meter value and recovery from bad input. The usual path is
 * to prepare a stage, then send buffers through runBlocks, which sets the frame and processes in
 * place; results are read from the buffer and from the published activity and jokerGesture. The
 * stage keeps its state from block to block, so settling, lock-out and recovery need several
 * blocks on one stage, while a fresh prepare starts again.
 */
#include "engine/frame/EngineFrame.h"
#include "engine/personality/VellPersonalityProcessor.h"
#include "support/AllocationDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
using zvvell::effects::PersonalityFrame;
using zvvell::effects::VellPersonalityProcessor;

// Shared by the stages, the generators and amplitudeAt. The block lengths in the tests are chosen
// for this rate, for example 48 samples for 1 ms and 480 for 10 ms.
constexpr double sampleRate = 48000.0;
constexpr double pi = 3.14159265358979323846;
const char* const engineNames[] = { "TEQUILA", "AI MENTOR", "JOKER", "FUTURE ADVISER", "N.I.N.A." };

// Middle settings with no note, so with this frame JOKER can draw a gesture only from an onset in
// the signal. The texture of 0.5 also enters the expected value in
// ActivityIsPublishedOncePerBlock, so the two have to change together.
PersonalityFrame frameFor (int engine)
{
    PersonalityFrame f;
    f.engine = engine;
    f.texture = 0.5f;
    f.weight = 0.55f;
    f.motion = 0.25f;
    f.chaos = 0.55f;
    f.space = 0.2f;
    f.blend = 0.8f;
    f.inputLevelDb = -20.0f;
    f.noiseFloorDb = -90.0f;
    f.dynamicRangeDb = 12.0f;
    return f;
}

// Equal temperament from 440 Hz at note 69: note 40 gives 440 x 2^(-29/12), about 82.4 Hz. The
// frame comes in by value, so the caller's own frame stays without the note.
PersonalityFrame withNote (PersonalityFrame f, int note)
{
    f.noteValid = true;
    f.pitchHz = 440.0f * std::pow (2.0f, float (note - 69) / 12.0f);
    return f;
}

// A signal generator that keeps its position across blocks.
struct Sine
{
    double frequency;
    float amplitude;
    long long position = 0;

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto v = amplitude * (float) std::sin (2.0 * pi * frequency * double (position + i) / sampleRate);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, v);
        }

        // Moves on by the block length after the loop, so the next fill continues the phase. A
        // jump at the block edge would add harmonics of its own and could look like an onset.
        position += buffer.getNumSamples();
    }
};

// Copies the samples, because process writes over the buffer and the input often has to outlive
// it.
std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int ch)
{
    return { buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples() };
}

// Correlates with a cosine and a sine, so the phase of the tone does not matter, and scales by 2 /
// N to give the peak amplitude. This is exact only for whole cycles in the window: 48000 samples
// hold 110, 220 and 330 cycles of the tones in sineResponse, so these do not leak into one
// another.
double amplitudeAt (const std::vector<float>& x, double frequency)
{
    double re = 0.0, im = 0.0;

    for (std::size_t i = 0; i < x.size(); ++i)
    {
        re += x[i] * std::cos (2.0 * pi * frequency * double (i) / sampleRate);
        im += x[i] * std::sin (2.0 * pi * frequency * double (i) / sampleRate);
    }

    return 2.0 * std::sqrt (re * re + im * im) / double (x.size());
}

struct SineResponse
{
    double gain;      // output over input at the fundamental
    double second;    // second harmonic over the fundamental
    double third;     // third harmonic over the fundamental
};

// A steady 110 Hz sine through the stage for two seconds; measured over the second one.
SineResponse sineResponse (int engine, float amplitude)
{
    VellPersonalityProcessor stage;
    stage.prepare (sampleRate);
    Sine sine { 110.0, amplitude };
    juce::AudioBuffer<float> buffer (2, 48000);

    stage.setFrame (frameFor (engine));
    sine.fill (buffer);
    stage.process (buffer, 0, buffer.getNumSamples());

    stage.setFrame (frameFor (engine));
    sine.fill (buffer);
    // Measured before process runs, because the stage replaces the input in this buffer with its
    // output.
    const auto in = amplitudeAt (channel (buffer, 0), 110.0);
    stage.process (buffer, 0, buffer.getNumSamples());
    const auto out = channel (buffer, 0);
    const auto h1 = amplitudeAt (out, 110.0);
    return { h1 / in, amplitudeAt (out, 220.0) / h1, amplitudeAt (out, 330.0) / h1 };
}

// Runs one block. The frame is set before process on each call, so a test changes engine, note or
// analysis values between blocks by passing another frame.
void runBlocks (VellPersonalityProcessor& stage, const PersonalityFrame& frame, juce::AudioBuffer<float>& buffer)
{
    stage.setFrame (frame);
    stage.process (buffer, 0, buffer.getNumSamples());
}

//==============================================================================
TEST (PersonalityStage, SilenceGivesExactZerosForEveryEngine)
{
    // Twenty blocks of 512 samples cover about 213 ms, so a state that creeps away from zero shows
    // up as well as a wrong first sample. The compare is exact: a small offset left by TEQUILA's
    // biased curve at zero input would fail it.
    for (int engine = 0; engine < 5; ++engine)
    {
        VellPersonalityProcessor stage;
        stage.prepare (sampleRate);
        juce::AudioBuffer<float> buffer (2, 512);

        for (int block = 0; block < 20; ++block)
        {
            buffer.clear();
            runBlocks (stage, frameFor (engine), buffer);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << engineNames[engine];
        }
    }
}

TEST (PersonalityStage, TequilaWarmsWithEvenHarmonicsAndCompresses)
{
    // The outer levels test the gain at the two ends of the compression. The middle one is for the
    // second harmonic, and the other engines are measured at the same 0.05 below.
    const auto quiet = sineResponse (0, 0.005f);
    const auto medium = sineResponse (0, 0.05f);
    const auto loud = sineResponse (0, 0.8f);

    EXPECT_GT (quiet.gain, 1.25);           // quiet playing is lifted ...
    EXPECT_LT (loud.gain, 0.75);            // ... loud playing held back
    EXPECT_GT (medium.second, 0.01);        // the biased curve makes even harmonics

    // No other engine makes even harmonics from a sine.
    for (int engine = 1; engine < 5; ++engine)
        EXPECT_LT (sineResponse (engine, 0.05f).second, 0.001) << engineNames[engine];
}

TEST (PersonalityStage, TequilaBlocksDirectCurrent)
{
    VellPersonalityProcessor stage;
    stage.prepare (sampleRate);
    juce::AudioBuffer<float> buffer (2, 480);
    std::vector<float> ends;

    for (int block = 0; block < 100; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.2f, buffer.getNumSamples());

        runBlocks (stage, frameFor (0), buffer);
        // Keeps only the last sample of each 10 ms block. A first-order corner at 14 Hz has a time
        // constant of about 11.4 ms, so the first end still shows the constant, while the
        // hundredth lies a full second, or some 88 time constants, in.
        ends.push_back (std::abs (buffer.getSample (0, buffer.getNumSamples() - 1)));
    }

    // A 14 Hz corner: after one second of a constant the output has all but vanished.
    EXPECT_GT (ends.front(), 0.01f);
    EXPECT_LT (ends.back(), 1.0e-4f);
}

TEST (PersonalityStage, AiMentorLiftsQuietPlayingAndHoldsLoudPlaying)
{
    const auto quiet = sineResponse (1, 0.005f);
    const auto loud = sineResponse (1, 0.3f);
    const auto louder = sineResponse (1, 0.8f);

    EXPECT_GT (quiet.gain, 1.15);
    EXPECT_LT (loud.gain, 0.75);
    // The leveller's gain has a floor: past it, more input is passed with the same gain.
    EXPECT_NEAR (louder.gain, loud.gain, 1e-3);
    // The third harmonic stays under 0.1 % of the fundamental even where the gain is pulled down,
    // so the level is turned down as a whole instead of by flattening the peaks.
    EXPECT_LT (loud.third, 0.001);
}

TEST (PersonalityStage, AiMentorReactsToTheOnsetFastAndRecoversSlowly)
{
    VellPersonalityProcessor stage;
    stage.prepare (sampleRate);
    Sine sine { 110.0, 0.6f };
    juce::AudioBuffer<float> buffer (2, 48);   // 1 ms blocks
    // One entry per 1 ms block, so the index is the time in milliseconds.
    std::vector<float> ratio;

    for (int block = 0; block < 400; ++block)
    {
        sine.fill (buffer);
        if (block >= 200)
            buffer.clear();    // the note stops after 200 ms

        juce::AudioBuffer<float> dry (buffer);
        runBlocks (stage, frameFor (1), buffer);
        const auto in = dry.getMagnitude (0, 0, 48);
        // Peak over peak within the same millisecond. A block covers only about a ninth of the 9.1
        // ms period, so its peak swings with the phase, while the ratio follows the gain. Silent
        // blocks get 0, which avoids a division by zero.
        ratio.push_back (in > 0.0f ? buffer.getMagnitude (0, 0, 48) / in : 0.0f);
    }

    // Within 30 ms of the attack the level is pulled down and stays down while the note rings.
    EXPECT_LT (ratio[30], 0.85f);
    EXPECT_LT (ratio[199], 0.8f);
    EXPECT_GT (ratio[2], ratio[30]);
}

TEST (PersonalityStage, FutureAdviserAddsOddHarmonicsAndSpreadsOnlyTheHighs)
{
    const auto quiet = sineResponse (3, 0.005f);
    const auto loud = sineResponse (3, 0.8f);
    EXPECT_GT (loud.third, 0.08);
    // The share of third harmonic has to grow with the level; a curve that added the same share at
    // both levels would fail here.
    EXPECT_GT (loud.third, 4.0 * quiet.third);

    // Same signal on both sides: the side signal cancels in the sum, so L + R is twice the mono
    // result; L - R carries almost nothing of a 40 Hz tone but clearly a 3 kHz one.
    for (const double frequency : { 40.0, 3000.0 })
    {
        // The mono stage supplies the reference for the sum. Each stage has its own generator, and
        // the two start at the same phase and advance by the same length, so both stages hear the
        // same samples.
        VellPersonalityProcessor stereo, mono;
        stereo.prepare (sampleRate);
        mono.prepare (sampleRate);
        Sine a { frequency, 0.4f }, b { frequency, 0.4f };
        juce::AudioBuffer<float> two (2, 4800), one (1, 4800);
        double sideEnergy = 0.0, sumError = 0.0;

        for (int block = 0; block < 5; ++block)
        {
            a.fill (two);
            b.fill (one);
            runBlocks (stereo, frameFor (3), two);
            runBlocks (mono, frameFor (3), one);

            for (int i = 0; i < two.getNumSamples(); ++i)
            {
                const float l = two.getSample (0, i), r = two.getSample (1, i);
                // The sum is checked from the first block, since the side part has to cancel at
                // all times. sideEnergy holds the largest |L - R|, and is taken only after two
                // blocks (200 ms), so the start of the tone does not count as side signal.
                sumError = std::max (sumError, (double) std::abs (l + r - 2.0f * one.getSample (0, i)));
                if (block >= 2)
                    sideEnergy = std::max (sideEnergy, (double) std::abs (l - r));
            }
        }

        EXPECT_LT (sumError, 1e-5) << frequency;

        if (frequency < 100.0)
            EXPECT_LT (sideEnergy, 0.005) << frequency;
        else
            EXPECT_GT (sideEnergy, 0.05) << frequency;
    }
}

TEST (PersonalityStage, NinaScalesItsResultByTheLearnedProfile)
{
    // With every learned band at 0.5 the profile offset is 0, so only the wet factor changes:
    // 0.86 with a profile, 0.8208 without, on every sample.
    VellPersonalityProcessor learned, unlearned;
    learned.prepare (sampleRate);
    unlearned.prepare (sampleRate);
    auto frame = frameFor (4);
    frame.learnedBands = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    Sine a { 180.0, 0.4f }, b { 180.0, 0.4f };
    juce::AudioBuffer<float> x (2, 2048), y (2, 2048);
    int compared = 0;

    for (int block = 0; block < 4; ++block)
    {
        a.fill (x);
        b.fill (y);
        // The two generators run in step, so this copy of x's input is also the input of y.
        const auto dry = channel (x, 0);
        frame.learnedProfileReady = true;
        runBlocks (learned, frame, x);
        frame.learnedProfileReady = false;
        runBlocks (unlearned, frame, y);

        for (int i = 0; i < x.getNumSamples(); ++i)
        {
            // Taking the input away leaves the wet part alone. Its size differs between the two
            // stages only by the factor, so the ratio should be 0.86 / 0.8208, about 1.048.
            const float wetLearned = x.getSample (0, i) - dry[(std::size_t) i];
            const float wetPlain = y.getSample (0, i) - dry[(std::size_t) i];

            // Where the wet part crosses zero the ratio is largely rounding error, so those
            // samples are left out.
            if (std::abs (wetPlain) > 1e-3f)
            {
                EXPECT_NEAR (wetLearned / wetPlain, 0.86f / 0.8208f, 2e-3f) << i;
                ++compared;
            }
        }
    }

    // Guards the loop above: if the wet part stayed under 1e-3 nothing would be compared and the
    // test would pass empty. Four blocks offer 8192 samples.
    EXPECT_GT (compared, 1000);
}

TEST (PersonalityStage, NinaLiftsTheHighsOfADarkToneAndCutsThoseOfABrightOne)
{
    // A low note with a 2 kHz partial, one second for the brightness to settle, then the gain at
    // 2 kHz over 0.1 s (both partials on exact bins of the window).
    const struct { const char* name; std::array<float, 5> liveBands; float low, high; bool lifted; } cases[] = {
        { "dark", { 0.8f, 0.8f, 0.2f, 0.0f, 0.0f }, 0.3f, 0.02f, true },
        { "bright", { 0.0f, 0.0f, 0.2f, 1.0f, 1.0f }, 0.05f, 0.3f, false },
    };

    for (const auto& c : cases)
    {
        VellPersonalityProcessor stage;
        stage.prepare (sampleRate);
        auto frame = frameFor (4);
        // The bands in the frame and the signal itself agree on dark or bright, so the live
        // analysis and the audio push the stage the same way.
        frame.liveBands = c.liveBands;
        juce::AudioBuffer<float> buffer (2, 4800);
        long long position = 0;
        std::vector<float> in, out;

        // Blocks 0 to 9 are the settling second. in and out are replaced in every block, so block
        // 10 alone is left for the gain; its 4800 samples hold 6 cycles of 60 Hz and 200 of 2 kHz.
        for (int block = 0; block < 11; ++block)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
            {
                const double t = double (position) / sampleRate;
                const auto v = float (c.low * std::sin (2.0 * pi * 60.0 * t) + c.high * std::sin (2.0 * pi * 2000.0 * t));
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }

            in = channel (buffer, 0);
            runBlocks (stage, frame, buffer);
            out = channel (buffer, 0);
        }

        const double gain = amplitudeAt (out, 2000.0) / amplitudeAt (in, 2000.0);

        if (c.lifted)
            EXPECT_GT (gain, 1.05) << c.name;
        else
            EXPECT_LT (gain, 0.7) << c.name;
    }
}

//==============================================================================
TEST (PersonalityStage, JokerGestureSequenceFromTheSeed)
{
    // A note of -1 stands for a draw without a note. The result depends on the chooser's running
    // state as well as on the note: in the second row note 40 gives gesture 2 the first time and 1
    // the second time.
    const struct { std::vector<int> notes; std::vector<int> gestures; } cases[] = {
        { { -1, -1, -1, -1, -1, -1 }, { 3, 1, 3, 1, 0, 1 } },
        { { 40, 45, -1, 40, 52 }, { 2, 1, 2, 1, 3 } },
    };

    for (const auto& c : cases)
    {
        VellPersonalityProcessor stage;

        for (int run = 0; run < 2; ++run)   // prepare restarts the chooser
        {
            stage.prepare (sampleRate);
            // Starts at 0, the value published before the first draw, so the check below also
            // wants the first gesture to differ from 0.
            int previous = 0;

            for (std::size_t i = 0; i < c.notes.size(); ++i)
            {
                stage.triggerJokerGesture (c.notes[i]);
                const int gesture = stage.jokerGesture.load();
                EXPECT_EQ (gesture, c.gestures[i]) << i;
                EXPECT_NE (gesture, previous);     // never the same kind twice in a row
                previous = gesture;
            }
        }
    }
}

TEST (PersonalityStage, JokerNotesFireGesturesOutsideTheLockOut)
{
    // Note 40 then note 45 in the next block: within the 52 ms lock-out the second note starts
    // nothing; after it, it fires the next gesture (2 then 1 from the seed).
    const struct { int blockSize; int gestureAfterSecond; } cases[] = { { 1440, 2 }, { 3840, 1 } };   // 30 ms, 80 ms

    for (const auto& c : cases)
    {
        VellPersonalityProcessor stage;
        stage.prepare (sampleRate);
        // The lock-out of 52 ms is 2496 samples. The second note comes with the second block,
        // either 1440 samples after the first, which is still locked out, or 3840 samples after
        // it, which is free. The input starts as silence, so no onset in it draws a gesture ahead
        // of the notes.
        juce::AudioBuffer<float> buffer (2, c.blockSize);
        buffer.clear();

        runBlocks (stage, withNote (frameFor (2), 40), buffer);
        EXPECT_EQ (stage.jokerGesture.load(), 2);
        runBlocks (stage, withNote (frameFor (2), 45), buffer);
        EXPECT_EQ (stage.jokerGesture.load(), c.gestureAfterSecond) << c.blockSize;
    }

    // A held note fires once; other engines never fire.
    VellPersonalityProcessor held;
    held.prepare (sampleRate);
    juce::AudioBuffer<float> buffer (2, 3840);
    buffer.clear();
    runBlocks (held, withNote (frameFor (2), 40), buffer);
    runBlocks (held, withNote (frameFor (2), 40), buffer);
    EXPECT_EQ (held.jokerGesture.load(), 2);
    held.triggerJokerGesture (40);   // 3 if the held note fired only once, 0 if it fired twice
    EXPECT_EQ (held.jokerGesture.load(), 3);

    for (int engine : { 0, 1, 3, 4 })
    {
        VellPersonalityProcessor other;
        other.prepare (sampleRate);
        // Offers both triggers at once, a valid note and the onset of a tone, so the gesture stays
        // at 0 because of the engine and not for lack of a cause.
        Sine sine { 110.0, 0.5f };
        sine.fill (buffer);
        runBlocks (other, withNote (frameFor (engine), 40), buffer);
        EXPECT_EQ (other.jokerGesture.load(), 0) << engineNames[engine];
    }
}

TEST (PersonalityStage, JokerOnsetFiresAGestureWithoutANote)
{
    VellPersonalityProcessor stage;
    stage.prepare (sampleRate);
    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    // A silent block comes first, so the sine in the next one arrives as an onset. The published
    // gesture is still the 0 it starts with.
    runBlocks (stage, frameFor (2), buffer);
    EXPECT_EQ (stage.jokerGesture.load(), 0);

    Sine sine { 110.0, 0.5f };
    sine.fill (buffer);
    runBlocks (stage, frameFor (2), buffer);
    EXPECT_EQ (stage.jokerGesture.load(), 3);   // the first onset-only draw
}

TEST (PersonalityStage, JokerGestureTakesHoldOnlyAfterItsDelay)
{
    // Notes 40 and 45 choose different gestures (2 and 1). With weight 0 the gesture's own signal
    // is absent for the first 8 ms (384 samples), so both outputs agree exactly until then.
    VellPersonalityProcessor a, b;
    a.prepare (sampleRate);
    b.prepare (sampleRate);
    auto frame = frameFor (2);
    frame.weight = 0.0f;
    Sine sa { 200.0, 0.3f }, sb { 200.0, 0.3f };
    juce::AudioBuffer<float> x (2, 1200), y (2, 1200);
    sa.fill (x);
    sb.fill (y);
    runBlocks (a, withNote (frame, 40), x);
    runBlocks (b, withNote (frame, 45), y);
    // If both stages had drawn the same gesture, the exact agreement below would prove nothing
    // about the delay.
    ASSERT_NE (a.jokerGesture.load(), b.jokerGesture.load());

    // 8 ms at 48 samples per ms is 384, and sample 384 itself still agrees, so the first one that
    // may differ is 385. The notes also differ in pitch, about 82.4 and 110 Hz, and that must not
    // show in this stretch either.
    for (int i = 0; i <= 384; ++i)
        ASSERT_EQ (x.getSample (0, i), y.getSample (0, i)) << i;

    float difference = 0.0f;
    for (int i = 385; i < 1200; ++i)
        difference = std::max (difference, std::abs (x.getSample (0, i) - y.getSample (0, i)));

    EXPECT_GT (difference, 0.01f);
}

TEST (PersonalityStage, SwitchingToJokerPublishesTheLastGesture)
{
    VellPersonalityProcessor stage;
    stage.prepare (sampleRate);
    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    runBlocks (stage, withNote (frameFor (2), 40), buffer);   // gesture 2
    stage.triggerJokerGesture (45);                           // gesture 1
    runBlocks (stage, frameFor (0), buffer);
    EXPECT_EQ (stage.jokerGesture.load(), 1);                 // published value kept under TEQUILA

    stage.triggerJokerGesture (-1);
    // Read back instead of written as a number: the point here is that the value survives the
    // engine switch, not which gesture was drawn.
    const int last = stage.jokerGesture.load();
    runBlocks (stage, frameFor (0), buffer);
    // The frame has no note, so there is no new note to draw from, and what JOKER publishes on its
    // return is the gesture drawn before the TEQUILA block.
    runBlocks (stage, frameFor (2), buffer);
    EXPECT_EQ (stage.jokerGesture.load(), last);
}

//==============================================================================
TEST (PersonalityStage, ActivityIsPublishedOncePerBlock)
{
    // TEQUILA on silence: every sample's activity is m x 0.62 with m = 0.66 + 0.24 T.
    VellPersonalityProcessor stage;
    stage.prepare (sampleRate);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    // Here a = 0.78 x 0.62 = 0.4836. The first block publishes 0.28 a, about 0.1354; the second
    // keeps 0.72 of that and adds 0.28 a again, about 0.2329 in all.
    const float a = (0.66f + 0.24f * 0.5f) * 0.62f;

    runBlocks (stage, frameFor (0), buffer);
    EXPECT_NEAR (stage.activity.load(), 0.28f * a, 1e-6f);
    runBlocks (stage, frameFor (0), buffer);
    EXPECT_NEAR (stage.activity.load(), 0.72f * 0.28f * a + 0.28f * a, 1e-6f);

    // An empty block changes nothing.
    const float before = stage.activity.load();
    // First no samples, then no channels. Neither may move the smoothing on by a step, which is
    // why the value is compared exactly.
    juce::AudioBuffer<float> empty (2, 0);
    runBlocks (stage, frameFor (0), empty);
    juce::AudioBuffer<float> noChannels (0, 256);
    runBlocks (stage, frameFor (0), noChannels);
    EXPECT_EQ (stage.activity.load(), before);

    stage.prepare (sampleRate);
    EXPECT_EQ (stage.activity.load(), 0.0f);
}

TEST (PersonalityStage, WorksOnTheFirstTwoChannelsOnly)
{
    for (int engine = 0; engine < 5; ++engine)
    {
        VellPersonalityProcessor stage;
        stage.prepare (sampleRate);
        juce::AudioBuffer<float> buffer (3, 512);
        Sine sine { 150.0, 0.4f };
        sine.fill (buffer);
        // Channel 2 gets a staircase from 0 to 1.5 in place of the sine, so anything copied or
        // mixed in from the first two channels would show.
        for (int i = 0; i < 512; ++i)
            buffer.setSample (2, i, 0.25f * float (i % 7));
        const juce::AudioBuffer<float> before (buffer);

        runBlocks (stage, frameFor (engine), buffer);

        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (2, i), before.getSample (2, i)) << engineNames[engine];

        // The second channel has to change, or a stage that left the whole buffer alone would pass
        // the check above.
        float change = 0.0f;
        for (int i = 0; i < 512; ++i)
            change = std::max (change, std::abs (buffer.getSample (1, i) - before.getSample (1, i)));
        EXPECT_GT (change, 1e-4f) << engineNames[engine];
    }
}

TEST (PersonalityStage, LoudNoiseStaysBoundedAndFinite)
{
    // The fixed seed repeats the noise from one test run to the next. One generator serves all the
    // engines, so each engine gets its own stretch of it, with peaks up to 100 times full scale.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-100.0f, 100.0f);

    for (int engine = 0; engine < 5; ++engine)
    {
        VellPersonalityProcessor stage;
        stage.prepare (sampleRate);
        juce::AudioBuffer<float> buffer (2, 512);

        for (int block = 0; block < 20; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, noise (random));

            // The note rises by one per block, about 10.7 ms apart, so JOKER meets new notes both
            // inside and outside its 52 ms lock-out.
            runBlocks (stage, withNote (frameFor (engine), 40 + block), buffer);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    const float v = buffer.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (v)) << engineNames[engine];
                    ASSERT_LE (std::abs (v), 2.0f) << engineNames[engine];
                }
        }

        EXPECT_TRUE (std::isfinite (stage.activity.load()));
        EXPECT_LE (stage.activity.load(), 1.0f);
    }
}

// A non-finite sample is taken as silence; a state that overflows recovers by the next block;
// a non-finite analysis value in the frame takes the bottom of its range.
TEST (PersonalityStage, NonFiniteInputNeverPoisonsLaterBlocks)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };

    for (int engine = 0; engine < 5; ++engine)
    {
        for (const float value : bad)
        {
            // The clean stage hears an exact 0 where the poisoned one hears the bad value, and all
            // else is equal. Bit equality over six blocks therefore means that a bad sample acts
            // as a zero on its own channel and leaves no trace in the blocks after it.
            VellPersonalityProcessor poisoned, clean;
            poisoned.prepare (sampleRate);
            clean.prepare (sampleRate);
            Sine a { 110.0, 0.4f }, b { 110.0, 0.4f };
            juce::AudioBuffer<float> x (2, 512), y (2, 512);

            for (int block = 0; block < 6; ++block)
            {
                a.fill (x);
                b.fill (y);

                if (block == 1)
                {
                    // The bad samples sit at different positions in the two channels, so at each
                    // of them the other channel carries a good sample that must still come
                    // through.
                    x.setSample (0, 100, value);
                    x.setSample (1, 300, value);
                    y.setSample (0, 100, 0.0f);
                    y.setSample (1, 300, 0.0f);
                }

                runBlocks (poisoned, frameFor (engine), x);
                runBlocks (clean, frameFor (engine), y);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_EQ (x.getSample (ch, i), y.getSample (ch, i)) << engineNames[engine] << " block " << block;
            }
        }

        // A finite input too large to sum overflows the shared analysis: the block's output stays
        // finite and the stage is back to normal in the next block.
        VellPersonalityProcessor stage;
        stage.prepare (sampleRate);
        juce::AudioBuffer<float> buffer (2, 512);
        // Each sample is finite, but left plus right is 6e38, beyond the largest float of about
        // 3.4e38.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 3.0e38f, 512);
        runBlocks (stage, frameFor (engine), buffer);

        Sine sine { 110.0, 0.4f };
        for (int block = 0; block < 3; ++block)
        {
            sine.fill (buffer);
            auto frame = frameFor (engine);
            // The frames after the overflow carry bad analysis values as well, so the stage has to
            // recover while it also replaces these.
            frame.dynamicRangeDb = std::numeric_limits<float>::quiet_NaN();
            frame.liveBands[0] = std::numeric_limits<float>::infinity();
            frame.pitchHz = std::numeric_limits<float>::quiet_NaN();
            runBlocks (stage, frame, buffer);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << engineNames[engine];
        }

        // A stage stuck at silence would be finite too, so the last block must really carry the
        // sine.
        EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.05f) << engineNames[engine];
        EXPECT_TRUE (std::isfinite (stage.activity.load()));
    }
}

TEST (PersonalityStage, PrepareGivesBitIdenticalRunsAndAllocatesNothingWhileProcessing)
{
    VellPersonalityProcessor stage;
    juce::AudioBuffer<float> buffer (2, 256);
    std::vector<float> first, gestures;

    for (int run = 0; run < 2; ++run)
    {
        // The second run passes through 44.1 kHz before it is prepared at 48 kHz, so anything left
        // over from the first run or from the other rate would show up as a difference in the
        // output.
        stage.prepare (run == 0 ? sampleRate : 44100.0);
        stage.prepare (sampleRate);
        // Seeded again inside the loop, so both runs get the same input.
        std::mt19937 random (3);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        std::vector<float> out;

        for (int block = 0; block < 40; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, block % 8 < 2 ? noise (random) : 0.0f);

            // Eight blocks per engine take all five engines through the 40 blocks. Each turn opens
            // with two blocks of noise followed by six of silence, which gives every engine an
            // onset and a tail.
            const int engine = (block / 8) % 5;
            // Counts setFrame and process together, including the first block after each engine
            // switch. The prepare calls stay outside the count.
            const auto allocations = zvvell::test::countAllocations ([&] { runBlocks (stage, withNote (frameFor (engine), 30 + block), buffer); });
            ASSERT_EQ (allocations, 0u);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
            // Puts the gesture into the compared stream, so the chooser has to repeat its draws as
            // well as the audio.
            out.push_back ((float) stage.jokerGesture.load());
        }

        if (run == 0)
            first = out;
        else
            EXPECT_EQ (out, first);
    }
}

// Hosts split the audio into blocks of any size: with the same frame, the output of every engine
// is the same, bit for bit, whether a passage comes as one long block or in odd pieces.
TEST (PersonalityStage, OutputDoesNotDependOnHowTheBlocksAreSplit)
{
    constexpr int total = 12288;
    // The eleven sizes add up to 4096, so three rounds make the 12288 samples exactly. Among them
    // are a single sample and the sizes just under, at and just over 256.
    const int pieces[] = { 1, 2, 7, 255, 256, 257, 3, 513, 1000, 600, 1202 };
    std::vector<float> input[2];
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-0.6f, 0.6f);

    // Plucks with silence between them (onsets, JOKER gestures) and a burst of noise.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < total; ++i)
        {
            // Each pluck sounds for 1200 samples and leaves 500 of silence before the next. The
            // noise at 3400 replaces the first 300 samples of the third pluck.
            const int t = i % 1700;
            const float pluck = t < 1200 ? 0.7f * std::exp (-float (t) / 400.0f) * (float) std::sin (2.0 * pi * (55.0 + 30.0 * ch) * t / sampleRate) : 0.0f;
            input[ch].push_back (i >= 3400 && i < 3700 ? noise (random) : pluck);
        }

    for (int engine = 0; engine < 5; ++engine)
        for (int numChannels : { 1, 2 })
        {
            std::vector<float> whole[2], split[2];
            auto frame = frameFor (engine);
            frame.liveBands = { 0.5f, 0.45f, 0.3f, 0.25f, 0.1f };   // a dark spectrum: N.I.N.A. brightens

            for (const bool inPieces : { false, true })
            {
                // A new stage for each pass, so both start from the same state. The frame stays
                // the same and has no note, so JOKER draws from onsets in the signal. activity is
                // left out of the comparison, because it is smoothed once per block and so depends
                // on the split.
                VellPersonalityProcessor stage;
                stage.prepare (sampleRate);
                auto& out = inPieces ? split : whole;

                for (int start = 0, piece = 0; start < total; ++piece)
                {
                    const int n = inPieces ? std::min (pieces[piece % 11], total - start) : total;
                    juce::AudioBuffer<float> buffer (numChannels, n);

                    for (int ch = 0; ch < numChannels; ++ch)
                        buffer.copyFrom (ch, 0, input[ch].data() + start, n);

                    runBlocks (stage, frame, buffer);

                    for (int ch = 0; ch < numChannels; ++ch)
                        out[ch].insert (out[ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);

                    start += n;
                }
            }

            for (int ch = 0; ch < numChannels; ++ch)
            {
                ASSERT_EQ (whole[ch].size(), (std::size_t) total);
                EXPECT_EQ (whole[ch], split[ch]) << engineNames[engine] << ", " << numChannels << " channel(s), channel " << ch;
                // Two silent outputs would agree as well, so the passage has to be heard.
                EXPECT_GT (*std::max_element (whole[ch].begin(), whole[ch].end()), 0.05f) << engineNames[engine];
            }
        }
}

TEST (PersonalityStage, FrameFillFromTheEngineFrameAndAnalysis)
{
    EngineFrame engineFrame;
    engineFrame.engine = 7;
    engineFrame.texture = 1.4f;
    engineFrame.blend = -0.2f;
    zvvell::effects::PersonalityAnalysis analysis;
    analysis.smoothedPitchHz = 82.4f;
    analysis.pitchStability = 2;
    analysis.inputLevelDb = -65.9f;
    analysis.pitchConfidence = 80.0f;
    analysis.tracking = 0.5f;
    analysis.dynamicRangeDb = 60.0f;
    analysis.noiseFloorDb = std::numeric_limits<float>::quiet_NaN();
    analysis.bandLevels = { 1.5f, -1.0f, 0.5f, 0.0f, 0.0f };

    // Values out of range go to the nearest end: engine 7 to 4, texture 1.4 to 1, blend -0.2 to 0,
    // dynamic range 60 to 48. The NaN noise floor has no nearest end and takes the bottom, -120.
    const auto f = zvvell::effects::makePersonalityFrame (engineFrame, analysis);
    EXPECT_EQ (f.engine, 4);
    EXPECT_EQ (f.texture, 1.0f);
    EXPECT_EQ (f.blend, 0.0f);
    EXPECT_TRUE (f.noteValid);
    // The confidence comes in as a percentage, 80 / 100 = 0.8, and the expected weight is 0.8 x
    // 0.86 = 0.688.
    EXPECT_NEAR (f.pitchWeight, 0.8f * (0.72f + 0.14f), 1e-6f);
    EXPECT_NEAR (f.confidence, 0.8f, 1e-6f);
    EXPECT_EQ (f.dynamicRangeDb, 48.0f);
    EXPECT_EQ (f.noiseFloorDb, -120.0f);
    EXPECT_EQ (f.liveBands[0], 1.0f);
    EXPECT_EQ (f.liveBands[1], 0.0f);

    // The limits are strict: exactly -66 dB or exactly 28 Hz is not yet a note. Each false row
    // breaks just one of the three conditions, which shows that each can reject a note alone, and
    // the valid row lies only 0.1 Hz above the one before it.
    const struct { float level, pitch; int stability; bool valid; } notes[] = {
        { -66.0f, 82.4f, 2, false }, { -20.0f, 28.0f, 2, false }, { -20.0f, 28.1f, 2, true }, { -20.0f, 82.4f, 1, false },
    };

    for (const auto& n : notes)
        EXPECT_EQ (zvvell::effects::isNoteValid (n.level, n.pitch, n.stability), n.valid) << n.level << " " << n.pitch;
}
} // namespace
