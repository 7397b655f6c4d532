/*
 * Colours audio in place with one of five engines, chosen and shaped by a frame of control and
 * analysis values. A frame is built from engine and pitch data, limited to fixed ranges and stored
 * by setFrame; process then derives the block's coefficients from it, may fire a JOKER gesture,
 * and runs the chosen engine chunk by chunk, analysis first and mix second. Filter, envelope and
 * gesture state lives in members and carries over from chunk to chunk and block to block. The
 * sample rate set in prepare scales the times and cutoffs, so a change of rate needs prepare
 * before the next process.
 */
#include "engine/personality/VellPersonalityProcessor.h"

#include "engine/frame/EngineFrame.h"
#include "engine/personality/PersonalityBlock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zvvell::effects
{
namespace
{
using personality::clamp01;

// Limits v to lo..hi; a non-finite value gives lo.
float limitedOrLow (float v, float lo, float hi) noexcept
{
    // The test must come first: std::clamp hands a NaN back unchanged, because its comparisons
    // with NaN are false. Positive infinity also gives lo, not hi.
    return std::isfinite (v) ? std::clamp (v, lo, hi) : lo;
}

void resetIfNonFinite (float& v, float resetValue) noexcept
{
    if (! std::isfinite (v))
        v = resetValue;
}

void resetIfNonFinite (std::array<float, 2>& pair, float resetValue) noexcept
{
    for (auto& v : pair)
        resetIfNonFinite (v, resetValue);
}
} // namespace

// All three conditions must hold, and the limits themselves fail: exactly 28 Hz or a stability of
// 1 is no note. A NaN level or pitch compares false and so gives no note either.
bool isNoteValid (float inputLevelDb, float smoothedPitchHz, int pitchStability) noexcept
{
    return inputLevelDb > -66.0f && smoothedPitchHz > 28.0f && pitchStability > 1;
}

// Confidence arrives in percent and tracking scales it between 0.72 and 1. Confidence 80 with
// tracking 0.5 gives 0.8 * 0.86 = 0.688. Tracking is not limited here; limited() bounds the
// product afterwards.
float pitchWeightOf (float pitchConfidence, float tracking) noexcept
{
    return limitedOrLow (pitchConfidence / 100.0f, 0.0f, 1.0f) * (0.72f + 0.28f * tracking);
}

PersonalityFrame limited (const PersonalityFrame& in) noexcept
{
    // Starting from a copy lets the two flags, noteValid and learnedProfileReady, pass through
    // unchanged.
    PersonalityFrame out = in;
    // process uses the engine number as a table index, so it has to be in range before the frame
    // is stored.
    out.engine = std::clamp<std::int32_t> (in.engine, 0, engines::numEngines - 1);
    out.texture = limitedOrLow (in.texture, 0.0f, 1.0f);
    out.weight = limitedOrLow (in.weight, 0.0f, 1.0f);
    out.motion = limitedOrLow (in.motion, 0.0f, 1.0f);
    out.chaos = limitedOrLow (in.chaos, 0.0f, 1.0f);
    out.space = limitedOrLow (in.space, 0.0f, 1.0f);
    out.blend = limitedOrLow (in.blend, 0.0f, 1.0f);
    out.pitchHz = limitedOrLow (in.pitchHz, 0.0f, 4000.0f);
    out.pitchWeight = limitedOrLow (in.pitchWeight, 0.0f, 1.0f);

    for (std::size_t i = 0; i < out.liveBands.size(); ++i)
    {
        out.liveBands[i] = limitedOrLow (in.liveBands[i], 0.0f, 1.0f);
        out.learnedBands[i] = limitedOrLow (in.learnedBands[i], 0.0f, 1.0f);
    }

    out.dynamicRangeDb = limitedOrLow (in.dynamicRangeDb, 0.0f, 48.0f);
    out.noiseFloorDb = limitedOrLow (in.noiseFloorDb, -120.0f, 0.0f);
    out.inputLevelDb = limitedOrLow (in.inputLevelDb, -120.0f, 24.0f);
    out.confidence = limitedOrLow (in.confidence, 0.0f, 1.0f);
    return out;
}

// Copies the controls from the engine frame and derives the pitch fields from the analysis. The
// fields are filled raw and limited once at the end, so a non-finite analysis value ends up as the
// low end of its range.
PersonalityFrame makePersonalityFrame (const EngineFrame& e, const PersonalityAnalysis& a) noexcept
{
    PersonalityFrame f;
    f.engine = e.engine;
    f.texture = e.texture;
    f.weight = e.weight;
    f.motion = e.motion;
    f.chaos = e.chaos;
    f.space = e.space;
    f.blend = e.blend;
    f.pitchHz = a.smoothedPitchHz;
    f.pitchWeight = pitchWeightOf (a.pitchConfidence, a.tracking);
    f.noteValid = isNoteValid (a.inputLevelDb, a.smoothedPitchHz, a.pitchStability);
    f.learnedProfileReady = a.learnedProfileReady;
    f.liveBands = a.bandLevels;
    f.learnedBands = a.learnedBands;
    f.dynamicRangeDb = a.dynamicRangeDb;
    f.noiseFloorDb = a.noiseFloorDb;
    f.inputLevelDb = a.inputLevelDb;
    f.confidence = a.pitchConfidence * 0.01f;
    return limited (f);
}

VellPersonalityProcessor::VellPersonalityProcessor()
{
    // Gives the history buffer a size and the state its start values, even before the first
    // outside call to prepare.
    prepare (44100.0);
}

void VellPersonalityProcessor::prepare (double newSampleRate)
{
    sampleRate = std::isfinite (newSampleRate) ? std::max (newSampleRate, 1.0) : 1.0;
    // Holds 20 ms plus 8 samples, at least 64: 890 samples at 44100 Hz. The longest delay process
    // asks for is 2.7 + 2.2 + 2.6 = 7.5 ms, or 331 samples at that rate, so it fits.
    const auto length = std::max (static_cast<int> (std::lrint (0.02 * sampleRate)) + 8, 64);
    // This can allocate memory, so prepare does not belong on the audio thread. The reset after it
    // puts the write position back to 0, inside the new length.
    history.setSize (1, length, false, true, false);
    reset();
}

// Goes further than resetState, which leaves the delay history, the two published atomics and
// widthSideState alone.
void VellPersonalityProcessor::reset() noexcept
{
    resetState();
    history.clear();
    jokerGesture.store (0, std::memory_order_relaxed);
    activity.store (0.0f, std::memory_order_relaxed);
    widthSideState = {};
}

void VellPersonalityProcessor::resetState() noexcept
{
    splitLow = {};
    tequilaTone = {};
    tequilaTransient = {};
    mentorHighLp = {};
    futureHighLp = {};
    ninaHighLp = {};
    ninaBodyLp = {};
    dcInput = {};
    dcOutput = {};
    // The leveller rests at unity. From 0, mixMentor would start with the lows scaled by 0.28 and
    // the highs' main term silent.
    mentorGain = { 1.0f, 1.0f };
    jokerHeld = {};
    oscPhase = 0.0;
    fastEnv = 0.0f;
    slowEnv = 0.0f;
    onsetNoiseFloor = 0.00005f;
    brightness = 0.5f;
    intensity = 0.0f;
    highLp1 = highLp2 = highEnv = fullEnv = 0.0f;
    futureWidthLp = {};
    gestureEnv = 0.0f;
    historyWrite = 0;
    // No limited frame has engine -1, so the next setFrame counts as an engine change.
    lastEngine = -1;
    lastNote = -1;
    lastGesture = 0;
    gestureCounter = 0;
    gestureRemaining = 0;
    holdCounter = {};
    onsetActive = false;
    onsetArmed = true;
    // Restarting from the same seed makes the same run of notes choose the same gestures after
    // each reset.
    gestureRandomState = gestureSeed;
    rise = 0.0f;
    thr = 0.00018f;
}

// The filters and followers feed back on themselves, so one NaN would stay in them for good. Only
// the bad entries are replaced, each with its rest value from resetState, and healthy state plays
// on without a jump.
void VellPersonalityProcessor::recoverNonFiniteState() noexcept
{
    resetIfNonFinite (splitLow, 0.0f);
    resetIfNonFinite (tequilaTone, 0.0f);
    resetIfNonFinite (tequilaTransient, 0.0f);
    resetIfNonFinite (mentorHighLp, 0.0f);
    resetIfNonFinite (futureHighLp, 0.0f);
    resetIfNonFinite (ninaHighLp, 0.0f);
    resetIfNonFinite (ninaBodyLp, 0.0f);
    resetIfNonFinite (dcInput, 0.0f);
    resetIfNonFinite (dcOutput, 0.0f);
    resetIfNonFinite (mentorGain, 1.0f);
    resetIfNonFinite (jokerHeld, 0.0f);
    resetIfNonFinite (futureWidthLp, 0.0f);
    resetIfNonFinite (widthSideState, 0.0f);
    resetIfNonFinite (fastEnv, 0.0f);
    resetIfNonFinite (slowEnv, 0.0f);
    resetIfNonFinite (onsetNoiseFloor, 0.00005f);
    resetIfNonFinite (brightness, 0.5f);
    resetIfNonFinite (intensity, 0.0f);
    resetIfNonFinite (highLp1, 0.0f);
    resetIfNonFinite (highLp2, 0.0f);
    resetIfNonFinite (highEnv, 0.0f);
    resetIfNonFinite (fullEnv, 0.0f);
    resetIfNonFinite (gestureEnv, 0.0f);

    if (! std::isfinite (oscPhase))
        oscPhase = 0.0;
}

// Writes the plain members that process reads, so the two must not run at the same time.
void VellPersonalityProcessor::setFrame (const PersonalityFrame& newFrame) noexcept
{
    frame = limited (newFrame);

    if (frame.engine != lastEngine)
    {
        // Entering JOKER drops the envelope left from an earlier visit and publishes the last
        // gesture again. The audio filters keep their state across an engine change.
        if (frame.engine == engines::joker)
        {
            onsetArmed = true;
            gestureCounter = 0;
            gestureEnv = 0.0f;
            jokerGesture.store (lastGesture, std::memory_order_relaxed);
        }

        lastEngine = frame.engine;
    }
}

bool VellPersonalityProcessor::processorHasAvx2() noexcept
{
    // The qualified name reaches the free function; without it this member would call itself.
    return zvvell::effects::processorHasAvx2();
}

void VellPersonalityProcessor::triggerJokerGesture (int note) noexcept
{
    gestureEnv = 1.0f;
    gestureCounter = 0;
    // A gesture lasts 52 ms, 2496 samples at 48 kHz. process starts no new one until this count is
    // below 1.
    gestureRemaining = static_cast<int> (std::lrint (0.052 * sampleRate));
    holdCounter = {};

    // Unsigned arithmetic wraps by definition, as this generator needs. A negative note counts as
    // 0, and the + 1 lets note 0 stir the state too.
    gestureRandomState = gestureRandomState * 1664525u
                         + static_cast<std::uint32_t> (std::max (note, 0) + 1) * 2246822519u
                         + 1013904223u;

    int g = static_cast<int> ((gestureRandomState >> 28) & 3u);

    // Steps on by 1 or 2 modulo 4, so a gesture never follows itself: a repeated 3 becomes 0 or 1.
    // After a reset lastGesture is 0, so the first gesture is 1, 2 or 3.
    if (g == lastGesture)
        g = (g + 1 + static_cast<int> ((gestureRandomState >> 25) & 1u)) & 3;

    lastGesture = g;
    jokerGesture.store (g, std::memory_order_relaxed);
}

void VellPersonalityProcessor::process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const int available = buffer.getNumSamples();
    // The start is limited first because the length left depends on it. A start past the end
    // leaves 0 samples, and the call returns with the activity value untouched.
    startSample = std::clamp (startSample, 0, available);
    numSamples = std::min (numSamples, available - startSample);

    if (numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;

    const double sr = sampleRate;
    const auto d = [sr] (double seconds) { return secondsCoefficient (seconds, sr); };
    const auto g = [sr] (double hz) { return cutoffCoefficient (hz, sr); };

    const float T = frame.texture, W = frame.weight, M = frame.motion, X = frame.chaos, S = frame.space;
    const int engine = frame.engine;

    BlockCoefficients k;
    // Channels beyond the second are left as they came.
    k.numChannels = std::min (buffer.getNumChannels(), 2);
    k.T = T;
    k.W = W;
    k.X = X;

    const int historyLength = history.getNumSamples();
    k.delay = static_cast<int> (std::lrint ((2.7 + 2.2 * M + 2.6 * S) * sr / 1000.0));
    // Keeps the delay between 1 sample and one less than the history length, whatever the sample
    // rate.
    k.delay = k.delay > 0 ? std::min (k.delay, std::max (historyLength - 1, 1)) : 1;

    const float lo = 0.52f * frame.liveBands[0] + 0.48f * frame.liveBands[1];
    const float hi = 0.62f * frame.liveBands[3] + 0.38f * frame.liveBands[4];
    // With almost no energy in these bands their difference means little, so the tilt stays at the
    // neutral 0.5. With lo 0.2 and hi 0.5 it is 0.5 + 0.92 * 0.3 = 0.776.
    k.tiltOn = lo + hi > 0.04f;
    k.tilt = k.tiltOn ? clamp01 (0.5f + 0.92f * (hi - lo)) : 0.5f;
    k.levelAboveFloor = frame.inputLevelDb > frame.noiseFloorDb + 10.0f;
    k.dynamicShare = frame.dynamicRangeDb / 18.0f;

    // The oscillator runs an octave below a valid note, 55 Hz for 110 Hz, within 18 to 220 Hz.
    // Without a note, motion alone sets it between 42 and 118 Hz.
    const double oscHz = frame.noteValid ? std::clamp (0.5 * frame.pitchHz, 18.0, 220.0) : 42.0 + 76.0 * M;
    k.phaseIncrement = twoPi * oscHz / sr;

    k.gBright = g (180.0);
    k.highAttack = d (0.009);
    k.highRelease = d (0.210);
    k.fastAttack = d (0.0014);
    k.fastRelease = d (0.032);
    k.slowAttack = d (0.024);
    k.slowRelease = d (0.190);
    k.noiseFloorDecay = d (0.42);
    k.gSplit = g (engines::personalityLowSplitHz[(std::size_t) engine]);
    k.brightDecay = d (0.17);
    k.intensityDecay = d (0.42);

    switch (engine)
    {
        case engines::tequila:
            k.tqBias = 0.08f + 0.13f * W;
            k.tqDrive = 3.6f + 7.4f * T;
            // mixTequila subtracts this value of the biased curve at zero input, so silence stays
            // at zero despite the bias.
            k.tqT0 = personality::tanhOf (k.tqBias);
            k.tqSlope = personality::tanhOf (k.tqBias + 0.16f * k.tqDrive) - k.tqT0;
            k.tqTransient = d (0.0026);
            k.tqTone = g (2100.0 + 1500.0 * T);
            k.tqDc = poleCoefficient (14.0, sr);
            // Scales the curve so that an input of 0.16 comes out at about 0.16 whatever the
            // drive. The lower limit on the slope bounds the gain. tqT0 and tqSlope must be set
            // before this.
            k.tqScale = 0.16f / std::max (k.tqSlope, 0.018f);
            k.tqMix = 0.66f + 0.24f * T;
            k.tqEScale = 4.8f + 10.0f * T;
            break;
        case engines::aiMentor:
            k.mentorFast = d (0.005);
            k.mentorSlow = d (0.185);
            k.mentorHigh = g (3200.0 + 2400.0 * T);
            // mixMentor raises target / level to the power 0.32. At W = 0.5 the target is 0.046,
            // so a level of 0.092 asks for a gain of about 0.80.
            k.mentorTarget = 0.034f + 0.024f * W;
            break;
        case engines::joker:
            for (std::size_t i = 0; i < k.gestureDecay.size(); ++i)
                k.gestureDecay[i] = d (engines::jokerGestureDecaySeconds[i]);
            // From 8 to 26 ms, in samples: W = 0.5 at 48 kHz gives 816.
            k.rampStart = static_cast<float> ((8.0 + 18.0 * W) * sr / 1000.0);
            k.rampLength = static_cast<float> (std::max (0.012 * sr, 1.0));
            k.jkDrive = 5.0f + 8.0f * T + 4.0f * X;
            k.jkSatScale = 1.65f / k.jkDrive;
            k.jkMixBase = 0.3f + 0.32f * T + 0.18f * X;
            k.jkDepthBase = 0.22f + 0.62f * X;
            k.holdLength = static_cast<int> (std::lrint (9.0f * X)) + 2;
            break;
        case engines::futureAdviser:
            k.futureHigh = g (1250.0 + 2100.0 * T);
            k.futureWidth = g (250.0);
            k.ftWarmDrive = 1.2f + 2.0f * W;
            k.ftHarmDrive = 3.0f + 7.0f * T;
            k.ftMix = 0.68f + 0.22f * T;
            k.ftSideGain = 0.16f + 0.13f * M + 0.2f * S;
            break;
        default:
        {
            const auto& lb = frame.learnedBands;
            // Positive when the learned lows outweigh the highs, which pushes mixNina toward
            // brightening. Lows averaging 0.7 against highs of 0.3 give 0.42 * 0.4 = 0.168.
            // Without a learned profile only the live brightness steers the tilt.
            k.profileOffset = frame.learnedProfileReady
                                  ? std::clamp (0.42f * (0.5f * (lb[0] + lb[1]) - (0.62f * lb[3] + 0.38f * lb[4])), -0.34f, 0.34f)
                                  : 0.0f;
            k.ninaBody = g (105.0);
            k.ninaHigh = g (2200.0 + 1800.0 * T);
            // Never below 4, since T is at least 0, so mixNina can divide by it.
            k.ninaDrive = 4.0f + 6.0f * T;
            k.ninaWet = frame.learnedProfileReady ? 0.86f : 0.8208f;
            break;
        }
    }

    // The note of the block: a new JOKER note fires a gesture when none is running.
    int blockNote = -1;

    // Converts to a note number with 440 Hz as 69, so 110 Hz gives 45. Above 20 Hz the result is
    // at least 15, which leaves -1 free to mean no note. When there is none, lastNote is forgotten
    // only once no onset is active, and the same note can then fire again.
    if (frame.noteValid && frame.pitchHz > 20.0f)
        blockNote = static_cast<int> (std::lrint (12.0f * std::log2 (frame.pitchHz / 440.0f) + 69.0f));
    else if (! onsetActive)
        lastNote = -1;

    if (blockNote >= 0)
    {
        // lastNote changes only when a gesture fires. A note that arrives during a running gesture
        // therefore still counts as new and can fire in a later block.
        if (engine == engines::joker && blockNote != lastNote && gestureRemaining < 1)
        {
            triggerJokerGesture (blockNote);
            lastNote = blockNote;
        }
    }

    const bool stereo = k.numChannels > 1;
    float* const channel[2] = { buffer.getWritePointer (0, startSample), stereo ? buffer.getWritePointer (1, startSample) : nullptr };
    float amax = 0.0f;

    // Each engine runs its own loops, so that its state stays in registers.
    switch (engine)
    {
        case engines::tequila:
            amax = stereo ? runEngine<engines::tequila, 2> (channel, numSamples, blockNote, k)
                          : runEngine<engines::tequila, 1> (channel, numSamples, blockNote, k);
            break;
        case engines::aiMentor:
            amax = stereo ? runEngine<engines::aiMentor, 2> (channel, numSamples, blockNote, k)
                          : runEngine<engines::aiMentor, 1> (channel, numSamples, blockNote, k);
            break;
        case engines::joker:
            amax = stereo ? runEngine<engines::joker, 2> (channel, numSamples, blockNote, k)
                          : runEngine<engines::joker, 1> (channel, numSamples, blockNote, k);
            break;
        case engines::futureAdviser:
            amax = stereo ? runEngine<engines::futureAdviser, 2> (channel, numSamples, blockNote, k)
                          : runEngine<engines::futureAdviser, 1> (channel, numSamples, blockNote, k);
            break;
        default:
            amax = stereo ? runEngine<engines::nina, 2> (channel, numSamples, blockNote, k)
                          : runEngine<engines::nina, 1> (channel, numSamples, blockNote, k);
            break;
    }

    // Runs after the audio, so that the next block starts from finite state.
    recoverNonFiniteState();

    const float meter = std::isfinite (amax) ? clamp01 (amax) : 0.0f;
    // Smooths once per call, not per sample, so the speed depends on the block length. From 0 a
    // steady meter of 1 gives 0.28, then 0.4816.
    activity.store (0.72f * activity.load (std::memory_order_relaxed) + 0.28f * meter, std::memory_order_relaxed);
}

// Engine and channel count are template arguments, so the choice of mix is made at compile time
// and costs nothing per chunk.
template <int engine, int numChannels>
float VellPersonalityProcessor::runEngine (float* const* channel, int numSamples, int blockNote, const BlockCoefficients& k) noexcept
{
    float amax = 0.0f;

    for (int offset = 0; offset < numSamples; offset += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - offset);
        // Must come before the mix, which reads the dry signal, the lows and the envelopes from
        // the shared scratch buffers and overwrites some of them. The channel pointers stay at the
        // block's start; offset finds the chunk, and the last one may be shorter than chunkLength.
        analyseChunk<engine, numChannels> (channel, offset, n, blockNote, k);

        if constexpr (engine == engines::tequila)
            amax = mixTequila<numChannels> (channel, offset, n, k, amax);
        else if constexpr (engine == engines::aiMentor)
            amax = mixMentor<numChannels> (channel, offset, n, k, amax);
        else if constexpr (engine == engines::joker)
            amax = mixJoker<numChannels> (channel, offset, n, k, amax);
        else if constexpr (engine == engines::futureAdviser)
            amax = mixFutureAdviser<numChannels> (channel, offset, n, k, amax);
        else
            amax = mixNina<numChannels> (channel, offset, n, k, amax);
    }

    return amax;
}

} // namespace zvvell::effects
