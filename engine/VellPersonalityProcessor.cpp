/*
 * Runs one of five engines over a buffer, each reshaping the lows and highs of the input in its
 * own way. setFrame stores a limited copy of the controls; process derives the block's
 * coefficients from it, then works chunk by chunk. For each chunk analyseChunk fills a shared
 * scratch with the dry signal, the lows and per-sample control values, and mixChunk reads that
 * scratch and overwrites the channels, so the order of the two is fixed. Filter, envelope and
 * gesture state lives in members and carries across chunks and blocks. The history must have been
 * sized by prepare before process runs, which the constructor takes care of.
 */
#include "engine/VellPersonalityProcessor.h"

#include "engine/EngineFrame.h"
#include "engine/EngineTables.h"
#include "engine/ModuleMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zvvell::effects
{
namespace
{
// Limits v to lo..hi; a non-finite value gives lo.
float limitedOrLow (float v, float lo, float hi) noexcept
{
    // Finiteness is tested first because std::clamp hands a NaN straight through: both of its
    // comparisons fail. Positive infinity also lands on lo, not on hi.
    return std::isfinite (v) ? std::clamp (v, lo, hi) : lo;
}

float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }

// An output sample limited to -2..2; a NaN becomes silence.
float limitOutput (float y) noexcept
{
    // Infinities are caught by these two comparisons. A NaN fails both and reaches the y == y
    // test, which depends on IEEE comparison rules and would stop working under finite-math
    // compiler options.
    if (y > 2.0f)
        return 2.0f;
    if (y < -2.0f)
        return -2.0f;
    return y == y ? y : 0.0f;
}

float sign (float v) noexcept { return float ((v > 0.0f) - (v < 0.0f)); }

// An envelope follower step: attack coefficient when the input rises above the envelope.
void follow (float& env, float input, float attack, float release) noexcept
{
    // The coefficient is the share of the old envelope that is kept, so a larger one is slower.
    // With c = 0.9, an envelope of 0.5 and an input of 1 give 0.1 + 0.45 = 0.55. Callers pass
    // rectified input.
    const float c = input > env ? attack : release;
    env = (1.0f - c) * input + c * env;
}

// phase - floor (phase / 2 pi) x 2 pi. Below one turn the quotient rounds below 1, so the usual
// case returns the phase as it is without the library's floor.
double wrapTurn (double phase) noexcept
{
    // A phase of exactly 0, a negative one and one within 1e-9 of a full turn all take the floor
    // path below.
    if (phase > 0.0 && phase < twoPi - 1.0e-9)
        return phase;

    return phase - std::floor (phase / twoPi) * twoPi;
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

bool isNoteValid (float inputLevelDb, float smoothedPitchHz, int pitchStability) noexcept
{
    // The comparisons are strict and false for NaN, so a NaN level or pitch counts as no note.
    return inputLevelDb > -66.0f && smoothedPitchHz > 28.0f && pitchStability > 1;
}

float pitchWeightOf (float pitchConfidence, float tracking) noexcept
{
    // Confidence arrives on a 0 to 100 scale. With confidence 80 and tracking 0.5 the weight is
    // 0.8 x 0.86 = 0.688. Tracking is not limited here; makePersonalityFrame limits the resulting
    // weight afterwards.
    return limitedOrLow (pitchConfidence / 100.0f, 0.0f, 1.0f) * (0.72f + 0.28f * tracking);
}

PersonalityFrame limited (const PersonalityFrame& in) noexcept
{
    // Starting from a copy carries the two flags, noteValid and learnedProfileReady, through
    // unchanged. The engine limit below matters beyond range tidiness, as process uses the engine
    // as a table index.
    PersonalityFrame out = in;
    out.engine = std::clamp<std::int32_t> (in.engine, 0, engines::numEngines - 1);
    out.texture = limitedOrLow (in.texture, 0.0f, 1.0f);
    out.weight = limitedOrLow (in.weight, 0.0f, 1.0f);
    out.motion = limitedOrLow (in.motion, 0.0f, 1.0f);
    out.chaos = limitedOrLow (in.chaos, 0.0f, 1.0f);
    out.space = limitedOrLow (in.space, 0.0f, 1.0f);
    out.blend = limitedOrLow (in.blend, 0.0f, 1.0f);
    out.pitchHz = limitedOrLow (in.pitchHz, 0.0f, 4000.0f);
    out.pitchWeight = limitedOrLow (in.pitchWeight, 0.0f, 1.0f);

    // The bound comes from liveBands but also indexes learnedBands, so the two arrays must keep
    // the same length.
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

// Gathers the engine controls and the pitch and level analysis into one frame. setFrame applies
// the same limits again, so a frame built by hand gets them as well.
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

// Everything the samples of one block share, computed once per block (in double, stored as single).
struct VellPersonalityProcessor::BlockCoefficients
{
    // The defaults of 1 on the drives and on rampLength are deliberate rest values for divisors:
    // only the running engine's group is filled in, and a zero there would divide badly if a new
    // path read it.
    int numChannels = 1;
    int delay = 1;
    bool tiltOn = false;
    bool levelAboveFloor = false;
    float tilt = 0.5f;
    float dynamicShare = 0.0f;
    double phaseIncrement = 0.0;

    // The macros the engines read per sample.
    float T = 0, W = 0, X = 0;

    // gBright and gSplit multiply the step toward the input, so larger is faster. The others are
    // the share of the old value that is kept, so larger is slower; mixing up the two kinds
    // inverts a time constant.
    float gBright = 0, highAttack = 0, highRelease = 0, fastAttack = 0, fastRelease = 0, slowAttack = 0,
          slowRelease = 0, noiseFloorDecay = 0, gSplit = 0, brightDecay = 0, intensityDecay = 0;

    // TEQUILA
    float tqBias = 0, tqDrive = 0, tqT0 = 0, tqSlope = 0, tqTransient = 0, tqTone = 0, tqDc = 0, tqScale = 0,
          tqMix = 0, tqEScale = 0;
    // AI MENTOR
    float mentorFast = 0, mentorSlow = 0, mentorHigh = 0, mentorTarget = 0;
    // JOKER
    std::array<float, engines::numJokerGestures> gestureDecay {};
    float rampStart = 0, rampLength = 1, jkDrive = 1, jkSatScale = 0, jkMixBase = 0, jkDepthBase = 0;
    int holdLength = 2;
    // FUTURE ADVISER
    float futureHigh = 0, futureWidth = 0, ftWarmDrive = 1, ftHarmDrive = 1, ftMix = 0, ftSideGain = 0;
    // N.I.N.A.
    float profileOffset = 0, ninaBody = 0, ninaHigh = 0, ninaDrive = 1, ninaWet = 0;
};

VellPersonalityProcessor::VellPersonalityProcessor()
{
    // Gives the history a size and the state its rest values, so that process has valid storage
    // even before the host's rate is known.
    prepare (44100.0);
}

void VellPersonalityProcessor::prepare (double newSampleRate)
{
    // A NaN or infinite rate becomes 1, and the floor of 1 keeps every later division by the rate
    // finite.
    sampleRate = std::isfinite (newSampleRate) ? std::max (newSampleRate, 1.0) : 1.0;
    // Holds 20 ms plus a margin, well above the longest delay process can ask for, 2.7 + 2.2 + 2.6
    // = 7.5 ms. At 48 kHz that is 968 samples of storage against a delay of 360. Resizing can
    // allocate, so this belongs outside the audio callback.
    const auto length = std::max (static_cast<int> (std::lrint (0.02 * sampleRate)) + 8, 64);
    history.setSize (1, length, false, true, false);
    reset();
}

void VellPersonalityProcessor::reset() noexcept
{
    // The history and the two published values are cleared separately because resetState covers
    // just the running state.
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
    // Unity is the rest value of a gain; starting from 0 would fade the first samples in.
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
    // No limited frame has engine -1, so the next setFrame takes its engine-change branch.
    lastEngine = -1;
    lastNote = -1;
    lastGesture = 0;
    gestureCounter = 0;
    gestureRemaining = 0;
    holdCounter = {};
    onsetActive = false;
    onsetArmed = true;
    // Restarting from the fixed seed makes the gesture sequence repeat after a reset when the same
    // notes and onsets follow.
    gestureRandomState = gestureSeed;
    rise = 0.0f;
    thr = 0.00018f;
}

void VellPersonalityProcessor::recoverNonFiniteState() noexcept
{
    // Each value returns to the rest value resetState gives it, while finite neighbours keep
    // theirs, so one bad filter does not silence the rest. The rise and the threshold are absent
    // because analyseChunk recomputes both on each sample before reading them.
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

void VellPersonalityProcessor::setFrame (const PersonalityFrame& newFrame) noexcept
{
    // Limiting happens before the engine comparison, so an out-of-range engine number cannot look
    // like a change on each call.
    frame = limited (newFrame);

    if (frame.engine != lastEngine)
    {
        if (frame.engine == engines::joker)
        {
            // Entering JOKER starts with no gesture sounding and the detector ready to fire. The
            // other engines' filter states are left as they were.
            onsetArmed = true;
            gestureCounter = 0;
            gestureEnv = 0.0f;
            jokerGesture.store (lastGesture, std::memory_order_relaxed);
        }

        lastEngine = frame.engine;
    }
}

void VellPersonalityProcessor::triggerJokerGesture (int note) noexcept
{
    // Starts a gesture on the members, for a new note in process and for an onset in analyseChunk.
    // Both callers first check that gestureRemaining is below 1, so this method does not test it.
    gestureEnv = 1.0f;
    gestureCounter = 0;
    // The following 52 ms, 2496 samples at 48 kHz, are closed to further gestures.
    gestureRemaining = static_cast<int> (std::lrint (0.052 * sampleRate));
    holdCounter = {};

    // Unsigned arithmetic wraps by definition, which this generator relies on. An onset without a
    // pitch passes -1 and is mixed in like note 0; the added 1 keeps the note term from vanishing
    // for it.
    gestureRandomState = gestureRandomState * 1664525u
                         + static_cast<std::uint32_t> (std::max (note, 0) + 1) * 2246822519u
                         + 1013904223u;

    // The choice uses high bits because the low bits of a generator that wraps at a power of two
    // repeat after short periods.
    int g = static_cast<int> ((gestureRandomState >> 28) & 3u);

    // A repeated choice moves on by one or two places, so two gestures in a row differ. With g = 3
    // and the extra bit set, (3 + 1 + 1) & 3 = 1.
    if (g == lastGesture)
        g = (g + 1 + static_cast<int> ((gestureRandomState >> 25) & 1u)) & 3;

    lastGesture = g;
    jokerGesture.store (g, std::memory_order_relaxed);
}

void VellPersonalityProcessor::process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    // The range is cut to what the buffer holds: with 512 samples, a start of 500 and a count of
    // 64 leave 12. A negative count falls out at the check below.
    const int available = buffer.getNumSamples();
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
    k.numChannels = std::min (buffer.getNumChannels(), 2);
    k.T = T;
    k.W = W;
    k.X = X;

    const int historyLength = history.getNumSamples();
    // The delay runs from 2.7 ms to 7.5 ms. At 48 kHz with both controls at 0 it is 129.6, rounded
    // to 130 samples.
    k.delay = static_cast<int> (std::lrint ((2.7 + 2.2 * M + 2.6 * S) * sr / 1000.0));
    // A delay between 1 and the length less 1 lets analyseChunk wrap its read index with a single
    // addition and keeps it off the slot about to be written.
    k.delay = k.delay > 0 ? std::min (k.delay, std::max (historyLength - 1, 1)) : 1;

    // Each pair of weights sums to 1, so lo and hi stay within 0..1 like the bands they come from.
    const float lo = 0.52f * frame.liveBands[0] + 0.48f * frame.liveBands[1];
    const float hi = 0.62f * frame.liveBands[3] + 0.38f * frame.liveBands[4];
    // Nearly empty bands say nothing about tone, so the tilt is then left out. Otherwise lo = 0.5
    // and hi = 0.2 give 0.5 - 0.92 x 0.3 = 0.224, darker than the neutral 0.5.
    k.tiltOn = lo + hi > 0.04f;
    k.tilt = k.tiltOn ? clamp01 (0.5f + 0.92f * (hi - lo)) : 0.5f;
    k.levelAboveFloor = frame.inputLevelDb > frame.noiseFloorDb + 10.0f;
    // Reaches 1 at a range of 18 dB and 2.67 at the 48 dB limit; analyseChunk clamps the sum it
    // enters.
    k.dynamicShare = frame.dynamicRangeDb / 18.0f;

    // With a note the oscillator runs an octave below it: 82 Hz gives 41 Hz, and 440 Hz or more
    // gives the 220 Hz ceiling. Without one it runs freely between 42 and 118 Hz.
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
    // The index is in range because setFrame limited the engine.
    k.gSplit = g (engines::personalityLowSplitHz[(std::size_t) engine]);
    k.brightDecay = d (0.17);
    k.intensityDecay = d (0.42);

    switch (engine)
    {
        case engines::tequila:
            k.tqBias = 0.08f + 0.13f * W;
            k.tqDrive = 3.6f + 7.4f * T;
            // The bias makes the curve lopsided, so it puts out this value even for silence.
            // mixChunk subtracts it to bring silence back to 0.
            k.tqT0 = fastTanh (k.tqBias);
            k.tqSlope = fastTanh (k.tqBias + 0.16f * k.tqDrive) - k.tqT0;
            k.tqTransient = d (0.0026);
            k.tqTone = g (2100.0 + 1500.0 * T);
            k.tqDc = poleCoefficient (14.0, sr);
            // Scales the curve so that an input of 0.16 comes out at 0.16 whatever the drive;
            // louder input is compressed. The floor under the slope caps the scale at about 8.9.
            k.tqScale = 0.16f / std::max (k.tqSlope, 0.018f);
            k.tqMix = 0.66f + 0.24f * T;
            k.tqEScale = 4.8f + 10.0f * T;
            break;
        case engines::aiMentor:
            k.mentorFast = d (0.005);
            k.mentorSlow = d (0.185);
            k.mentorHigh = g (3200.0 + 2400.0 * T);
            k.mentorTarget = 0.034f + 0.024f * W;
            break;
        case engines::joker:
            for (std::size_t i = 0; i < k.gestureDecay.size(); ++i)
                k.gestureDecay[i] = d (engines::jokerGestureDecaySeconds[i]);
            // The age in samples at which a gesture begins to take hold. At 48 kHz with weight 0
            // that is 384, and the 576-sample ramp then ends at 960, or 20 ms.
            k.rampStart = static_cast<float> ((8.0 + 18.0 * W) * sr / 1000.0);
            k.rampLength = static_cast<float> (std::max (0.012 * sr, 1.0));
            k.jkDrive = 5.0f + 8.0f * T + 4.0f * X;
            // The drive and the scale below belong together: dividing by the drive takes back its
            // gain, so quiet highs come out about 1.65 times as large at any drive setting.
            k.jkSatScale = 1.65f / k.jkDrive;
            k.jkMixBase = 0.3f + 0.32f * T + 0.18f * X;
            k.jkDepthBase = 0.22f + 0.62f * X;
            // Between 2 samples and, with chaos at 1, 9 + 2 = 11.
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
            // A profile with more lows than highs gives a positive offset, which pushes the
            // N.I.N.A. tilt toward brightening. Low bands at 1 and high bands at 0 give 0.42,
            // limited to 0.34.
            k.profileOffset = frame.learnedProfileReady
                                  ? std::clamp (0.42f * (0.5f * (lb[0] + lb[1]) - (0.62f * lb[3] + 0.38f * lb[4])), -0.34f, 0.34f)
                                  : 0.0f;
            k.ninaBody = g (105.0);
            k.ninaHigh = g (2200.0 + 1800.0 * T);
            k.ninaDrive = 4.0f + 6.0f * T;
            k.ninaWet = frame.learnedProfileReady ? 0.86f : 0.8208f;
            break;
        }
    }

    // The note of the block: a new JOKER note fires a gesture when none is running.
    int blockNote = -1;

    // 440 Hz gives 69 and 82.4 Hz gives 40. Pitches above 20 Hz come out positive, which leaves -1
    // free to mean no note. When there is no note and no active onset, the last note is forgotten,
    // so playing it again counts as new.
    if (frame.noteValid && frame.pitchHz > 20.0f)
        blockNote = static_cast<int> (std::lrint (12.0f * std::log2 (frame.pitchHz / 440.0f) + 69.0f));
    else if (! onsetActive)
        lastNote = -1;

    if (blockNote >= 0)
    {
        // lastNote moves here only together with a gesture. A note that changes while a gesture
        // runs therefore stays pending, and fires at a later block start if it still sounds once
        // the gesture has run out.
        if (engine == engines::joker && blockNote != lastNote && gestureRemaining < 1)
        {
            triggerJokerGesture (blockNote);
            lastNote = blockNote;
        }
    }

    const bool stereo = k.numChannels > 1;
    // The second pointer is null for mono, so the two-channel instantiations may run only when
    // stereo is true. Channels beyond the second are left untouched.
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

    // Runs after the last chunk, so a value that went non-finite does not outlive the block.
    recoverNonFiniteState();

    const float meter = std::isfinite (amax) ? clamp01 (amax) : 0.0f;
    // Smooths per call: from 0, two blocks with a meter of 1 give 0.28 and then 0.48, and shorter
    // blocks therefore settle sooner in time. The load and store are separate steps, so there must
    // be a single writer; relaxed order suffices because readers get just this number.
    activity.store (0.72f * activity.load (std::memory_order_relaxed) + 0.28f * meter, std::memory_order_relaxed);
}

template <int engine, int numChannels>
float VellPersonalityProcessor::runEngine (float* const* channel, int numSamples, int blockNote, const BlockCoefficients& k) noexcept
{
    // The running maximum is handed through each chunk, so the result covers the whole range and
    // not the last chunk alone.
    float amax = 0.0f;

    for (int offset = 0; offset < numSamples; offset += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - offset);
        // Analysis comes first because mixing overwrites these same samples and works from the dry
        // copy in the scratch.
        analyseChunk<engine, numChannels> (channel, offset, n, blockNote, k);
        amax = mixChunk<engine, numChannels> (channel, offset, n, k, amax);
    }

    return amax;
}

// The shared analysis of a chunk: the envelopes, the onset detector (which fires the JOKER
// gestures), brightness and intensity, the low split and the history. Stores the sanitised input,
// the lows and what the engine reads per sample in the scratch, and advances the JOKER gesture
// counters and the oscillator.
template <int engine, int numChannels>
void VellPersonalityProcessor::analyseChunk (float* const* channel, int offset, int numSamples, int blockNote,
                                             const BlockCoefficients& k) noexcept
{
    auto& s = scratch;
    float* const historyData = history.getWritePointer (0);
    const int historyLength = history.getNumSamples();

    // The state runs in locals and is stored back after the loop. Anything in between that works
    // on the members, as triggerJokerGesture does, needs the locals copied out and in around the
    // call.
    float lp1 = highLp1, lp2 = highLp2, hiEnv = highEnv, fullEnvelope = fullEnv, fast = fastEnv, slow = slowEnv;
    float noiseFloor = onsetNoiseFloor, bright = brightness, intens = intensity, rs = rise, th = thr;
    bool active = onsetActive, armed = onsetArmed;
    float split[2] = { splitLow[0], splitLow[1] };
    int writePos = historyWrite;
    double phase = oscPhase;
    float envelope = gestureEnv;
    int counter = gestureCounter, remaining = gestureRemaining, kind = lastGesture;

    const auto rearm = [&]
    {
        // Ready again once the rise has sunk below a tenth of the slow envelope or about a third
        // of the threshold, whichever is larger. This keeps one attack from firing repeatedly.
        if (rs < std::max (0.1f * slow, 0.35f * th))
            armed = true;
    };

    const auto endOnset = [&]
    {
        // Forgetting the note here lets the same pitch start a gesture again after the sound has
        // died away.
        active = false;
        armed = true;
        lastNote = -1;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        float dry[2] = { 0.0f, 0.0f };

        for (int c = 0; c < numChannels; ++c)
        {
            const float v = channel[c][offset + i];
            // Non-finite input is zeroed before it meets a recursive filter, where a single NaN
            // would otherwise persist from sample to sample.
            dry[c] = std::isfinite (v) ? v : 0.0f;
            s.dry[(size_t) c][(size_t) i] = dry[c];
        }

        // The detectors hear the average of both channels, so content in opposite phase cancels
        // for them although it still passes through the split and the mix.
        const float x = numChannels > 1 ? (dry[0] + dry[1]) / 2.0f : dry[0];
        const float ax = std::abs (x);

        // Brightness detector: the signal above two 180 Hz low-passes against the whole signal.
        lp1 += (x - lp1) * k.gBright;
        const float h1 = x - lp1;
        lp2 += (h1 - lp2) * k.gBright;
        follow (hiEnv, std::abs (h1 - lp2), k.highAttack, k.highRelease);
        follow (fullEnvelope, ax, k.highAttack, k.highRelease);

        follow (fast, ax, k.fastAttack, k.fastRelease);
        follow (slow, ax, k.slowAttack, k.slowRelease);
        // The fast envelope leads the slow one during an attack, so their positive difference
        // measures how sharply the level rises; a steady or falling level gives about 0.
        rs = std::max (fast - slow, 0.0f);

        // Onset detector; a firing starts a JOKER gesture when none is running.
        bool fired = false;

        const auto fire = [&]
        {
            if constexpr (engine == engines::joker)
            {
                // A refused firing leaves armed set, so a strong rise that lasts until the running
                // gesture ends can still start the next one.
                if (remaining >= 1)
                    return;

                // Copies the locals out, as the trigger reads and writes members; the results are
                // read back below.
                gestureEnv = envelope;
                gestureCounter = counter;
                gestureRemaining = remaining;
                // The chunk's earlier samples have yet to be mixed and must count down from the
                // old values, hence the restore. Bit 2 of the flags carries the reset to the right
                // sample.
                const auto heldCounters = holdCounter; // the mix pass resets them at this sample
                triggerJokerGesture (blockNote);
                holdCounter = heldCounters;
                envelope = gestureEnv;
                counter = gestureCounter;
                remaining = gestureRemaining;
                kind = lastGesture;
                fired = true;

                // Disarmed first, then checked at once: if the rise is already small, the detector
                // is ready again from this same sample.
                armed = false;
                rearm();
            }
        };

        if (! active)
        {
            // Between onsets each sample feeds the noise floor, so the threshold follows the
            // background. It is 5.5 times the floor: a floor of 0.001 gives 0.0055.
            noiseFloor = (1.0f - k.noiseFloorDecay) * ax + k.noiseFloorDecay * noiseFloor;
            th = std::max (5.5f * noiseFloor, 0.00018f);

            if (fast > th)
            {
                active = true;

                if (armed)
                    fire();
            }

            if (! armed)
                rearm();
        }
        else
        {
            // During an onset only samples well below the slow envelope count as background.
            // Otherwise a held note would raise the floor, and with it the threshold, until it
            // ended its own onset.
            if (ax < 0.55f * slow)
                noiseFloor = (1.0f - k.noiseFloorDecay) * ax + k.noiseFloorDecay * noiseFloor;

            th = std::max (5.5f * noiseFloor, 0.00018f);

            if (! armed)
            {
                // The onset ends at 0.44 of the level that starts it, 0.00242 for a threshold of
                // 0.0055. The gap stops an envelope hovering near the threshold from switching on
                // and off.
                if (fast < 0.44f * th)
                    endOnset();
                else
                    rearm();
            }
            else
            {
                if (fast < 0.44f * th)
                    endOnset();

                // A second attack inside a sounding onset fires too, provided its rise stands out
                // from both the current level and the threshold.
                if (rs > std::max (0.48f * slow, 0.9f * th))
                    fire();
            }
        }

        // Split into lows and highs.
        float high[2] = { 0.0f, 0.0f };

        for (int c = 0; c < numChannels; ++c)
        {
            // The highs are what the low-pass leaves over, so lows plus highs give the dry signal
            // back; the mixes rely on this when they rebuild the highs as dry minus low.
            split[c] += (dry[c] - split[c]) * k.gSplit;
            s.low[(size_t) c][(size_t) i] = split[c];
            high[c] = dry[c] - split[c];
        }

        // The small constant keeps silence from dividing 0 by 0.
        const float r = rs / (slow + 0.00001f);

        float B = clamp01 (1.55f * hiEnv / (fullEnvelope + 0.00001f) + 0.08f * clamp01 (0.2f * r));

        // With a detector value of 0.39 and a tilt of 0.224 this gives 0.1755 + 0.1232, about
        // 0.30.
        if (k.tiltOn)
            B = 0.45f * B + 0.55f * k.tilt;

        // In quiet passages the brightness drifts back to the neutral 0.5 at 8 percent of the
        // normal speed, so short pauses hardly disturb it.
        if (active || k.levelAboveFloor)
            bright += (B - bright) * (1.0f - k.brightDecay);
        else
            bright += (0.5f - bright) * 0.08f * (1.0f - k.brightDecay);

        intens += (clamp01 (k.dynamicShare + 0.08f * r) - intens) * (1.0f - k.intensityDecay);

        const float highMono = numChannels > 1 ? (high[0] + high[1]) / 2.0f : high[0];
        float delayed = 0.0f;

        // Runs for each engine, though FUTURE ADVISER alone uses the delayed value, so a switch to
        // that engine finds recent highs in the history.
        if (historyLength > 1)
        {
            // writePos is within 0..L-1 and the delay within 1..L-1.
            int readIndex = writePos - k.delay;
            if (readIndex < 0)
                readIndex += historyLength;

            // The read comes before the write and the delay is at least 1, so this is a past
            // value. Only finite values are stored, which is why the recovery step does not need
            // to scan the history.
            delayed = historyData[readIndex];
            historyData[writePos] = std::isfinite (highMono) ? highMono : 0.0f;

            if (++writePos == historyLength)
                writePos = 0;
        }

        const auto si = static_cast<std::size_t> (i);

        // What the engine reads per sample.
        if constexpr (engine == engines::tequila)
        {
            s.perSampleA[si] = slow;
        }
        else if constexpr (engine == engines::aiMentor)
        {
            // The slow envelope, r and whether the leveller sets its target on this sample.
            s.perSampleA[si] = slow;
            s.perSampleC[si] = r;
            // The threshold is at least 0.00018, so a set flag also guarantees a slow envelope
            // above 0.000144. The gain computation in mixChunk divides by it on the strength of
            // that.
            s.flags[si] = active && slow > 0.8f * th ? 1 : 0;
        }
        else if constexpr (engine == engines::joker)
        {
            // The gesture's age and envelope, the oscillator's sine, the gesture kind (bits 0-1)
            // and whether a gesture started on this sample (bit 2); then the end-of-sample counts.
            s.perSampleA[si] = float (counter);
            // Stored before the decay below, so the sample on which a gesture starts sees an
            // envelope of 1 and an age of 0.
            s.perSampleB[si] = envelope;
            s.perSampleC[si] = (float) fastSin (static_cast<float> (phase));
            s.flags[si] = static_cast<std::uint8_t> (kind | (fired ? 4 : 0));

            // The age stops at the largest int, because signed overflow is undefined when no
            // gesture arrives for a very long time.
            if (counter < std::numeric_limits<int>::max())
                ++counter;

            if (remaining > 0)
                --remaining;

            envelope *= k.gestureDecay[(std::size_t) kind];
        }
        else if constexpr (engine == engines::futureAdviser)
        {
            float sumLow = 0.0f, sumHigh = 0.0f;

            for (int c = 0; c < numChannels; ++c)
            {
                sumLow += std::abs (split[c]);
                sumHigh += std::abs (high[c]);
            }

            // The delayed highs, the highs' share and r.
            const float share = (sumHigh / float (numChannels)) / (sumLow / float (numChannels) + sumHigh / float (numChannels) + 0.000001f);
            s.perSampleA[si] = delayed;
            s.perSampleB[si] = share;
            s.perSampleC[si] = r;
        }
        else
        {
            // Brightness and intensity.
            s.perSampleA[si] = bright;
            s.perSampleB[si] = intens;
        }

        // Advances for each engine, not just JOKER, so the oscillator does not restart on a
        // switch.
        phase = wrapTurn (phase + k.phaseIncrement);
    }

    highLp1 = lp1;
    highLp2 = lp2;
    highEnv = hiEnv;
    fullEnv = fullEnvelope;
    fastEnv = fast;
    slowEnv = slow;
    onsetNoiseFloor = noiseFloor;
    brightness = bright;
    intensity = intens;
    rise = rs;
    thr = th;
    onsetActive = active;
    onsetArmed = armed;
    splitLow = { split[0], split[1] };
    historyWrite = writePos;
    oscPhase = phase;
    gestureEnv = envelope;
    gestureCounter = counter;
    gestureRemaining = remaining;
}

// The engine's part of a chunk: its curves, then its mix of the lows and highs, written back to
// the channels limited to -2..2. Returns amax carried on through the chunk's activity values.
template <int engine, int numChannels>
float VellPersonalityProcessor::mixChunk (float* const* channel, int offset, int numSamples, const BlockCoefficients& k,
                                          float amax) noexcept
{
    auto& s = scratch;
    const float T = k.T, W = k.W, X = k.X;
    const auto n = static_cast<std::size_t> (numSamples);

    if constexpr (engine == engines::tequila)
    {
        // The curves carry nothing from one sample to the next and so have their own loops. The
        // filters further down depend on the previous sample and must run in order.
        for (std::size_t c = 0; c < numChannels; ++c)
            for (std::size_t i = 0; i < n; ++i)
                s.shapedA[c][i] = fastTanh (k.tqDrive * s.dry[c][i] + k.tqBias);

        float transient[2] = { tequilaTransient[0], tequilaTransient[1] };
        float tone[2] = { tequilaTone[0], tequilaTone[1] };
        float dcIn[2] = { dcInput[0], dcInput[1] };
        float dcOut[2] = { dcOutput[0], dcOutput[1] };

        for (std::size_t i = 0; i < n; ++i)
        {
            // The level at which the effect is fully on: a slow envelope of about 0.21 with
            // texture 0, or 0.068 with texture 1.
            const float e = std::max (std::min (k.tqEScale * s.perSampleA[i], 1.0f), 0.0f);
            const float a = k.tqMix * (0.62f + 0.38f * e);

            for (std::size_t c = 0; c < numChannels; ++c)
            {
                const float dr = s.dry[c][i], lo = s.low[c][i];
                // Removing the curve's value at rest makes silence give 0, and the scale brings
                // 0.16 in back to 0.16 out.
                const float sv = k.tqScale * (s.shapedA[c][i] - k.tqT0);
                transient[c] += (sv - transient[c]) * (1.0f - k.tqTransient);
                tone[c] += (0.2f * transient[c] + 0.8f * sv - tone[c]) * k.tqTone;
                // As the level rises, less of the driven part above the lows is added while the
                // lows gain up to 0.28 x W, and the last factor turns the whole down, by a fifth
                // at most. Loud passages thus get thicker without getting as much louder.
                const float w = ((tone[c] - lo) * (0.82f - 0.23f * e) + (1.14f + 0.28f * W) * lo + 0.055f * transient[c])
                                * (1.0f - (0.1f + 0.1f * T) * e);
                const float y = dr + (w - dr) * k.tqMix;

                // A DC blocker for the offset the biased curve creates on asymmetric output. It
                // stores its own unlimited output, so clipping at the limiter does not feed back
                // into the filter.
                const float blocked = y - dcIn[c] + k.tqDc * dcOut[c];
                dcIn[c] = y;
                dcOut[c] = blocked;
                channel[c][(std::size_t) offset + i] = limitOutput (blocked);
                amax = std::max (amax, a);
            }
        }

        tequilaTransient = { transient[0], transient[1] };
        tequilaTone = { tone[0], tone[1] };
        dcInput = { dcIn[0], dcIn[1] };
        dcOutput = { dcOut[0], dcOut[1] };
    }
    else if constexpr (engine == engines::aiMentor)
    {
        // The leveller's target gain, set only while an onset is loud enough.
        for (std::size_t i = 0; i < n; ++i)
            s.perSampleA[i] = s.flags[i] != 0 ? std::clamp (std::pow (k.mentorTarget / s.perSampleA[i], 0.32f), 0.62f, 1.28f)
                                              : 1.0f;

        float gain[2] = { mentorGain[0], mentorGain[1] };
        float highLp[2] = { mentorHighLp[0], mentorHighLp[1] };

        for (std::size_t i = 0; i < n; ++i)
        {
            // The loop above has replaced the slow envelope here with the target gain. For a
            // target level of 0.034 and an envelope of 0.1 it is 0.34 to the power 0.32, about
            // 0.71; unflagged samples aim for 1.
            const float P = s.perSampleA[i];
            const float q = std::min (0.42f * s.perSampleC[i], 1.0f);

            for (std::size_t c = 0; c < numChannels; ++c)
            {
                const float dr = s.dry[c][i], lo = s.low[c][i], hi = dr - lo;
                // The gain drops with the 5 ms coefficient and recovers with the 185 ms one, so
                // peaks are caught quickly and the return is not heard as pumping.
                const float u = P < gain[c] ? k.mentorFast : k.mentorSlow;
                gain[c] = (1.0f - u) * P + u * gain[c];
                const float gn = gain[c];
                highLp[c] += (hi - highLp[c]) * k.mentorHigh;
                // The lows take 72 percent of the gain change and the highs all of it: a gain of
                // 0.71 becomes about 0.79 on the lows. The last two terms add treble, the final
                // one just during a rise.
                const float w = (1.0f + 0.72f * (gn - 1.0f)) * lo + (1.0f - 0.08f * q) * gn * hi
                                + (0.12f + 0.16f * T) * (hi - highLp[c]) + (0.06f + 0.06f * W) * q * hi;
                const float y = dr + 0.86f * (w - dr);
                const float a = 0.9f * std::abs (1.0f - gn) + 0.38f + 0.16f * q;
                channel[c][(std::size_t) offset + i] = limitOutput (y);
                amax = std::max (amax, a);
            }
        }

        mentorGain = { gain[0], gain[1] };
        mentorHighLp = { highLp[0], highLp[1] };
    }
    else if constexpr (engine == engines::joker)
    {
        for (std::size_t c = 0; c < numChannels; ++c)
            for (std::size_t i = 0; i < n; ++i)
                s.shapedA[c][i] = fastTanh (k.jkDrive * (s.dry[c][i] - s.low[c][i]));

        // The curves of gestures 0 and 2.
        for (std::size_t c = 0; c < numChannels; ++c)
            for (std::size_t i = 0; i < n; ++i)
            {
                // Gestures 1 and 3 leave shapedB holding old data, and the switch in the mix loop
                // does not read it for them. A new gesture that needs it must be added in both
                // places.
                const int kind = s.flags[i] & 3;
                const float sat = k.jkSatScale * s.shapedA[c][i];

                if (kind == 0)
                    s.shapedB[c][i] = fastTanh (4.2f * (sat + 1.8f * sat * std::abs (sat)));
                else if (kind == 2)
                    s.shapedB[c][i] = std::sqrt (std::abs (sat) + 0.00000001f);
            }

        int hold[2] = { holdCounter[0], holdCounter[1] };
        float held[2] = { jokerHeld[0], jokerHeld[1] };

        for (std::size_t i = 0; i < n; ++i)
        {
            // The gesture is read per sample, because a firing can change it in the middle of a
            // chunk.
            const int kind = s.flags[i] & 3;

            // Makes the hold gesture take a fresh value on its first sample instead of repeating
            // one from the gesture before.
            if ((s.flags[i] & 4) != 0)
                hold[0] = hold[1] = 0;

            // The attack passes before the effect comes in. At 48 kHz with weight 0, ages of 384,
            // 672 and 960 give ramps of 0, 0.5 and 1, and p goes 0.18, 0.59, 1.
            float ramp = (s.perSampleA[i] - k.rampStart) / k.rampLength;
            float p = 0.18f;

            if (ramp < 0.0f)
                ramp = 0.0f;
            else
            {
                ramp = std::min (ramp, 1.0f);
                p = 0.18f + 0.82f * ramp;
            }

            const float mixAmt = k.jkMixBase * p;
            const float o = s.perSampleC[i];
            // Depth is 0 until the ramp starts, then falls with the gesture's envelope to 48
            // percent of its base, not to 0.
            const float depth = k.jkDepthBase * ramp * (0.48f + 0.52f * s.perSampleB[i]);
            const float a = 0.6f * depth + mixAmt;

            for (std::size_t c = 0; c < numChannels; ++c)
            {
                const float lo = s.low[c][i], hi = s.dry[c][i] - lo;
                const float sat = k.jkSatScale * s.shapedA[c][i];
                float G;

                switch (kind)
                {
                    case 0: G = 0.2f * s.shapedB[c][i]; break;
                    case 1: G = (0.46f + 0.34f * o) * sat; break;
                    // The square root was taken of the magnitude, so the sign restores the
                    // waveform's polarity.
                    case 2: G = (0.72f + 0.28f * o) * sign (sat) * 0.24f * s.shapedB[c][i]; break;
                    default:
                        // Sample and hold: a value is taken and kept for holdLength samples,
                        // including this one, since the counter already drops at the end of the
                        // current sample.
                        if (hold[c] < 1)
                        {
                            held[c] = sat;
                            hold[c] = k.holdLength;
                        }
                        G = (0.58f + 0.42f * o) * held[c] + 0.2f * sat;
                        break;
                }

                // The highs first move toward their saturated form by mixAmt, then the next line
                // moves that result toward the gesture by depth. The lows bypass both and are
                // lifted by at most 13 percent.
                const float mixed = hi + (sat - hi) * mixAmt;
                const float y = (1.0f + 0.13f * W) * lo + mixed + (G - mixed) * depth;
                channel[c][(std::size_t) offset + i] = limitOutput (y);
                amax = std::max (amax, a);
            }

            // Counts down during all gestures and stops at 0.
            for (auto& h : hold)
                if (h > 0)
                    --h;
        }

        holdCounter = { hold[0], hold[1] };
        jokerHeld = { held[0], held[1] };
    }
    else if constexpr (engine == engines::futureAdviser)
    {
        for (std::size_t c = 0; c < numChannels; ++c)
            for (std::size_t i = 0; i < n; ++i)
            {
                const float lo = s.low[c][i], hi = s.dry[c][i] - lo;
                s.shapedA[c][i] = fastTanh (k.ftWarmDrive * lo);
                s.shapedB[c][i] = fastTanh (k.ftHarmDrive * hi);
            }

        float highLp[2] = { futureHighLp[0], futureHighLp[1] };
        float widthLp[2] = { futureWidthLp[0], futureWidthLp[1] };

        for (std::size_t i = 0; i < n; ++i)
        {
            const float delayed = s.perSampleA[i], share = s.perSampleB[i], r = s.perSampleC[i];
            const float a = (0.72f + 0.28f * share) * k.ftMix;
            float out[2] = { 0.0f, 0.0f };
            float high[2] = { 0.0f, 0.0f };

            for (std::size_t c = 0; c < numChannels; ++c)
            {
                const float dr = s.dry[c][i], lo = s.low[c][i], hi = dr - lo;
                high[c] = hi;
                // Dividing by the drive undoes its gain, so quiet lows pass almost unchanged and
                // loud ones are rounded off.
                const float warm = (1.0f + 0.24f * W) * s.shapedA[c][i] / k.ftWarmDrive;
                // Keeps what saturation takes away from the highs: almost nothing for quiet highs,
                // more and more as they get louder.
                const float harm = (k.ftHarmDrive * hi - s.shapedB[c][i]) / k.ftHarmDrive;
                highLp[c] += (hi - highLp[c]) * k.futureHigh;
                float e = harm * (0.95f + 1.35f * T) + 0.78f * hi + 0.3f * delayed + (0.18f + 0.36f * T) * (hi - highLp[c]);
                // Attacks lift the highs by up to 40 percent, reached when r is 2.5.
                e *= 1.0f + std::min (0.16f * r, 0.4f);
                out[c] = dr + (e + warm - dr) * k.ftMix;
                amax = std::max (amax, a);
            }

            if constexpr (numChannels == 2)
            {
                // Unlike highLp, the two widthLp entries are not left and right: they are two
                // high-pass stages in series that keep the low end out of the side signal.
                const float side = k.ftSideGain * (delayed - (high[0] + high[1]) / 2.0f) * std::clamp (2.4f * share, 0.22f, 1.0f);
                widthLp[0] += (side - widthLp[0]) * k.futureWidth;
                const float h = side - widthLp[0];
                widthLp[1] += (h - widthLp[1]) * k.futureWidth;
                const float sideOut = h - widthLp[1];
                // Adding to one channel and subtracting from the other leaves the mono sum as it
                // was, until the limiter acts. This is also why limiting waits for the loop below.
                out[0] += sideOut;
                out[1] -= sideOut;
            }

            for (std::size_t c = 0; c < numChannels; ++c)
                channel[c][(std::size_t) offset + i] = limitOutput (out[c]);
        }

        futureHighLp = { highLp[0], highLp[1] };
        futureWidthLp = { widthLp[0], widthLp[1] };
    }
    else
    {
        for (std::size_t c = 0; c < numChannels; ++c)
            for (std::size_t i = 0; i < n; ++i)
                s.shapedA[c][i] = fastTanh (k.ninaDrive * s.low[c][i]);

        // The tilt toward balance and the profile; shapedB holds z, shapedC z g and then its tanh.
        float bodyLp[2] = { ninaBodyLp[0], ninaBodyLp[1] };
        float highLp[2] = { ninaHighLp[0], ninaHighLp[1] };

        for (std::size_t i = 0; i < n; ++i)
        {
            const float intens = s.perSampleB[i];
            // Brightness below 0.3 gives a positive t and brightens, above it darkens. Without a
            // profile and with chaos 0, 0.25 gives 0.05 x 9 x 0.82 = 0.37, while 0.5 gives -1.48,
            // limited to -0.82.
            const float t = std::clamp (((0.3f - s.perSampleA[i]) * 9.0f + k.profileOffset) * (0.82f + 0.66f * X), -0.82f, 0.82f);
            // At most one of darken and brighten is above 0, so the two sets of terms in z do not
            // work against each other.
            const float darken = std::max (-t, 0.0f);
            const float brighten = std::max (t, 0.0f);
            const float base = 0.48f + 0.72f * std::abs (t);
            // At least 1, since intensity is not negative, so the later division by it cannot blow
            // up.
            const float gi = 1.0f + (0.7f + 0.8f * W) * intens;

            for (std::size_t c = 0; c < numChannels; ++c)
            {
                const float lo = s.low[c][i], hi = s.dry[c][i] - lo;
                // The part of the lows that saturation removes. With its slow component filtered
                // out by bodyLp, it supplies overtones of the bass when brightening.
                const float body = lo - s.shapedA[c][i] / k.ninaDrive;
                bodyLp[c] += (body - bodyLp[c]) * k.ninaBody;
                highLp[c] += (hi - highLp[c]) * k.ninaHigh;
                const float z = ((0.22f + 0.24f * W) * darken + 0.9f + 0.22f * W) * lo + (1.0f - (0.5f + 0.3f * T) * darken) * hi
                                + (body - bodyLp[c]) * brighten * (4.6f + 5.4f * T)
                                + (hi - highLp[c]) * brighten * (0.45f + 0.55f * T);
                s.shapedB[c][i] = z;
                s.shapedC[c][i] = z * gi;
            }

            // The mix loop at the end needs the same divisor that went into shapedC.
            s.perSampleC[i] = gi;
            amax = std::max (amax, (0.16f * intens + base) * k.ninaWet);
        }

        ninaBodyLp = { bodyLp[0], bodyLp[1] };
        ninaHighLp = { highLp[0], highLp[1] };

        for (std::size_t c = 0; c < numChannels; ++c)
            for (std::size_t i = 0; i < n; ++i)
                s.shapedC[c][i] = fastTanh (s.shapedC[c][i]);

        for (std::size_t i = 0; i < n; ++i)
        {
            const float gi = s.perSampleC[i], intens = s.perSampleB[i];

            for (std::size_t c = 0; c < numChannels; ++c)
            {
                const float dr = s.dry[c][i], z = s.shapedB[c][i];
                // Moves z toward its saturated form by up to 36 percent of the intensity. Driving
                // by gi and dividing by it again leaves quiet samples nearly alone and rounds off
                // peaks.
                const float w = z + (0.14f + 0.22f * X) * intens * (s.shapedC[c][i] / gi - z);
                channel[c][(std::size_t) offset + i] = limitOutput (dr + (w - dr) * k.ninaWet);
            }
        }
    }

    return amax;
}
} // namespace zvvell::effects
