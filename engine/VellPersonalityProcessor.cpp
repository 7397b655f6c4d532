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
    return std::isfinite (v) ? std::clamp (v, lo, hi) : lo;
}

float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }

// An output sample limited to -2..2; a NaN becomes silence.
float limitOutput (float y) noexcept
{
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
    const float c = input > env ? attack : release;
    env = (1.0f - c) * input + c * env;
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
    return inputLevelDb > -66.0f && smoothedPitchHz > 28.0f && pitchStability > 1;
}

float pitchWeightOf (float pitchConfidence, float tracking) noexcept
{
    return limitedOrLow (pitchConfidence / 100.0f, 0.0f, 1.0f) * (0.72f + 0.28f * tracking);
}

PersonalityFrame limited (const PersonalityFrame& in) noexcept
{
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
    int numChannels = 1;
    int delay = 1;
    bool tiltOn = false;
    float tilt = 0.5f;
    double phaseIncrement = 0.0;

    float gBright = 0, highAttack = 0, highRelease = 0, fastAttack = 0, fastRelease = 0, slowAttack = 0,
          slowRelease = 0, noiseFloorDecay = 0, gSplit = 0, brightDecay = 0, intensityDecay = 0;

    // TEQUILA
    float tqBias = 0, tqDrive = 0, tqT0 = 0, tqSlope = 0, tqTransient = 0, tqTone = 0, tqDc = 0;
    // AI MENTOR
    float mentorFast = 0, mentorSlow = 0, mentorHigh = 0;
    // JOKER
    std::array<float, engines::numJokerGestures> gestureDecay {};
    float rampStart = 0, rampLength = 1;
    // FUTURE ADVISER
    float futureHigh = 0, futureWidth = 0;
    // N.I.N.A.
    float profileOffset = 0, ninaBody = 0, ninaHigh = 0;
};

VellPersonalityProcessor::VellPersonalityProcessor()
{
    prepare (44100.0);
}

void VellPersonalityProcessor::prepare (double newSampleRate)
{
    sampleRate = std::isfinite (newSampleRate) ? std::max (newSampleRate, 1.0) : 1.0;
    const auto length = std::max (static_cast<int> (std::lrint (0.02 * sampleRate)) + 8, 64);
    history.setSize (1, length, false, true, false);
    reset();
}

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
    lastEngine = -1;
    lastNote = -1;
    lastGesture = 0;
    gestureCounter = 0;
    gestureRemaining = 0;
    holdCounter = {};
    onsetActive = false;
    onsetArmed = true;
    gestureRandomState = gestureSeed;
    rise = 0.0f;
    thr = 0.00018f;
}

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

void VellPersonalityProcessor::setFrame (const PersonalityFrame& newFrame) noexcept
{
    frame = limited (newFrame);

    if (frame.engine != lastEngine)
    {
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

void VellPersonalityProcessor::triggerJokerGesture (int note) noexcept
{
    gestureEnv = 1.0f;
    gestureCounter = 0;
    gestureRemaining = static_cast<int> (std::lrint (0.052 * sampleRate));
    holdCounter = {};

    gestureRandomState = gestureRandomState * 1664525u
                         + static_cast<std::uint32_t> (std::max (note, 0) + 1) * 2246822519u
                         + 1013904223u;

    int g = static_cast<int> ((gestureRandomState >> 28) & 3u);

    if (g == lastGesture)
        g = (g + 1 + static_cast<int> ((gestureRandomState >> 25) & 1u)) & 3;

    lastGesture = g;
    jokerGesture.store (g, std::memory_order_relaxed);
}

void VellPersonalityProcessor::rearmTest() noexcept
{
    if (rise < std::max (0.1f * slowEnv, 0.35f * thr))
        onsetArmed = true;
}

void VellPersonalityProcessor::fireOnset (int blockNote) noexcept
{
    if (frame.engine != engines::joker || gestureRemaining >= 1)
        return;

    triggerJokerGesture (blockNote);
    onsetArmed = false;
    rearmTest();
}

void VellPersonalityProcessor::analyseSample (float x, int blockNote, const BlockCoefficients& k) noexcept
{
    const float ax = std::abs (x);

    // Brightness detector: the signal above two 180 Hz low-passes against the whole signal.
    highLp1 += (x - highLp1) * k.gBright;
    const float h1 = x - highLp1;
    highLp2 += (h1 - highLp2) * k.gBright;
    follow (highEnv, std::abs (h1 - highLp2), k.highAttack, k.highRelease);
    follow (fullEnv, ax, k.highAttack, k.highRelease);

    follow (fastEnv, ax, k.fastAttack, k.fastRelease);
    follow (slowEnv, ax, k.slowAttack, k.slowRelease);
    rise = std::max (fastEnv - slowEnv, 0.0f);

    const auto updateNoiseFloor = [&] { onsetNoiseFloor = (1.0f - k.noiseFloorDecay) * ax + k.noiseFloorDecay * onsetNoiseFloor; };
    const auto endOnset = [&]
    {
        onsetActive = false;
        onsetArmed = true;
        lastNote = -1;
    };

    if (! onsetActive)
    {
        updateNoiseFloor();
        thr = std::max (5.5f * onsetNoiseFloor, 0.00018f);

        if (fastEnv > thr)
        {
            onsetActive = true;

            if (onsetArmed)
                fireOnset (blockNote);
        }

        if (! onsetArmed)
            rearmTest();
    }
    else
    {
        if (ax < 0.55f * slowEnv)
            updateNoiseFloor();

        thr = std::max (5.5f * onsetNoiseFloor, 0.00018f);

        if (! onsetArmed)
        {
            if (fastEnv < 0.44f * thr)
                endOnset();
            else
                rearmTest();
        }
        else
        {
            if (fastEnv < 0.44f * thr)
                endOnset();

            if (rise > std::max (0.48f * slowEnv, 0.9f * thr))
                fireOnset (blockNote);
        }
    }
}

void VellPersonalityProcessor::process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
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

    const int historyLength = history.getNumSamples();
    k.delay = static_cast<int> (std::lrint ((2.7 + 2.2 * M + 2.6 * S) * sr / 1000.0));
    k.delay = k.delay > 0 ? std::min (k.delay, std::max (historyLength - 1, 1)) : 1;

    const float lo = 0.52f * frame.liveBands[0] + 0.48f * frame.liveBands[1];
    const float hi = 0.62f * frame.liveBands[3] + 0.38f * frame.liveBands[4];
    k.tiltOn = lo + hi > 0.04f;
    k.tilt = k.tiltOn ? clamp01 (0.5f + 0.92f * (hi - lo)) : 0.5f;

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
            k.tqT0 = fastTanh (k.tqBias);
            k.tqSlope = fastTanh (k.tqBias + 0.16f * k.tqDrive) - k.tqT0;
            k.tqTransient = d (0.0026);
            k.tqTone = g (2100.0 + 1500.0 * T);
            k.tqDc = poleCoefficient (14.0, sr);
            break;
        case engines::aiMentor:
            k.mentorFast = d (0.005);
            k.mentorSlow = d (0.185);
            k.mentorHigh = g (3200.0 + 2400.0 * T);
            break;
        case engines::joker:
            for (std::size_t i = 0; i < k.gestureDecay.size(); ++i)
                k.gestureDecay[i] = d (engines::jokerGestureDecaySeconds[i]);
            k.rampStart = static_cast<float> ((8.0 + 18.0 * W) * sr / 1000.0);
            k.rampLength = static_cast<float> (std::max (0.012 * sr, 1.0));
            break;
        case engines::futureAdviser:
            k.futureHigh = g (1250.0 + 2100.0 * T);
            k.futureWidth = g (250.0);
            break;
        default:
        {
            const auto& lb = frame.learnedBands;
            k.profileOffset = frame.learnedProfileReady
                                  ? std::clamp (0.42f * (0.5f * (lb[0] + lb[1]) - (0.62f * lb[3] + 0.38f * lb[4])), -0.34f, 0.34f)
                                  : 0.0f;
            k.ninaBody = g (105.0);
            k.ninaHigh = g (2200.0 + 1800.0 * T);
            break;
        }
    }

    // The note of the block: a new JOKER note fires a gesture when none is running.
    int blockNote = -1;

    if (frame.noteValid && frame.pitchHz > 20.0f)
        blockNote = static_cast<int> (std::lrint (12.0f * std::log2 (frame.pitchHz / 440.0f) + 69.0f));
    else if (! onsetActive)
        lastNote = -1;

    if (blockNote >= 0)
    {
        if (engine == engines::joker && blockNote != lastNote && gestureRemaining < 1)
        {
            triggerJokerGesture (blockNote);
            lastNote = blockNote;
        }
    }

    const int nch = k.numChannels;
    float* channel[2] = { buffer.getWritePointer (0, startSample), nch > 1 ? buffer.getWritePointer (1, startSample) : nullptr };
    float* const historyData = history.getWritePointer (0);
    float amax = 0.0f;

    // Per-engine constants that do not change within the block.
    const float tqMix = 0.66f + 0.24f * T;
    const float tqEScale = 4.8f + 10.0f * T;
    const float mentorTarget = 0.034f + 0.024f * W;
    const float jkDrive = 5.0f + 8.0f * T + 4.0f * X;
    const float jkMixBase = 0.3f + 0.32f * T + 0.18f * X;
    const float jkDepthBase = 0.22f + 0.62f * X;
    const float ftWarmDrive = 1.2f + 2.0f * W;
    const float ftHarmDrive = 3.0f + 7.0f * T;
    const float ftMix = 0.68f + 0.22f * T;
    const float ftSideGain = 0.16f + 0.13f * M + 0.2f * S;
    const float ninaDrive = 4.0f + 6.0f * T;
    const float ninaWet = frame.learnedProfileReady ? 0.86f : 0.8208f;

    for (int i = 0; i < numSamples; ++i)
    {
        float dry[2] = { 0.0f, 0.0f };

        for (int c = 0; c < nch; ++c)
        {
            const float v = channel[c][i];
            dry[c] = std::isfinite (v) ? v : 0.0f;
        }

        const float x = nch > 1 ? (dry[0] + dry[1]) / 2.0f : dry[0];
        analyseSample (x, blockNote, k);

        float low[2] = { 0.0f, 0.0f }, high[2] = { 0.0f, 0.0f };

        for (int c = 0; c < nch; ++c)
        {
            splitLow[(size_t) c] += (dry[c] - splitLow[(size_t) c]) * k.gSplit;
            low[c] = splitLow[(size_t) c];
            high[c] = dry[c] - low[c];
        }

        const float r = rise / (slowEnv + 0.00001f);

        float B = clamp01 (1.55f * highEnv / (fullEnv + 0.00001f) + 0.08f * clamp01 (0.2f * r));

        if (k.tiltOn)
            B = 0.45f * B + 0.55f * k.tilt;

        if (onsetActive || frame.inputLevelDb > frame.noiseFloorDb + 10.0f)
            brightness += (B - brightness) * (1.0f - k.brightDecay);
        else
            brightness += (0.5f - brightness) * 0.08f * (1.0f - k.brightDecay);

        intensity += (clamp01 (frame.dynamicRangeDb / 18.0f + 0.08f * r) - intensity) * (1.0f - k.intensityDecay);

        const float highMono = nch > 1 ? (high[0] + high[1]) / 2.0f : high[0];
        float delayed = 0.0f;

        if (historyLength > 1)
        {
            int readIndex = (historyWrite - k.delay) % historyLength;
            if (readIndex < 0)
                readIndex += historyLength;

            delayed = historyData[readIndex];
            historyData[historyWrite] = std::isfinite (highMono) ? highMono : 0.0f;
            historyWrite = (historyWrite + 1) % historyLength;
        }

        float sumLow = 0.0f, sumHigh = 0.0f;

        for (int c = 0; c < nch; ++c)
        {
            sumLow += std::abs (low[c]);
            sumHigh += std::abs (high[c]);
        }

        const float highShare = (sumHigh / float (nch)) / (sumLow / float (nch) + sumHigh / float (nch) + 0.000001f);

        float out[2] = { 0.0f, 0.0f };

        for (int c = 0; c < nch; ++c)
        {
            const auto ci = static_cast<std::size_t> (c);
            const float dr = dry[c], lo_ = low[c], hi_ = high[c];
            float y = dr, a = 0.0f;

            switch (engine)
            {
                case engines::tequila:
                {
                    const float s = 0.16f / std::max (k.tqSlope, 0.018f) * (fastTanh (k.tqDrive * dr + k.tqBias) - k.tqT0);
                    tequilaTransient[ci] += (s - tequilaTransient[ci]) * (1.0f - k.tqTransient);
                    tequilaTone[ci] += (0.2f * tequilaTransient[ci] + 0.8f * s - tequilaTone[ci]) * k.tqTone;
                    const float e = std::max (std::min (tqEScale * slowEnv, 1.0f), 0.0f);
                    const float w = ((tequilaTone[ci] - lo_) * (0.82f - 0.23f * e) + (1.14f + 0.28f * W) * lo_ + 0.055f * tequilaTransient[ci])
                                    * (1.0f - (0.1f + 0.1f * T) * e);
                    y = dr + (w - dr) * tqMix;
                    a = tqMix * (0.62f + 0.38f * e);

                    const float blocked = y - dcInput[ci] + k.tqDc * dcOutput[ci];
                    dcInput[ci] = y;
                    dcOutput[ci] = blocked;
                    y = blocked;
                    break;
                }

                case engines::aiMentor:
                {
                    float P = 1.0f;

                    if (onsetActive && slowEnv > 0.8f * thr)
                        P = std::clamp (std::pow (mentorTarget / slowEnv, 0.32f), 0.62f, 1.28f);

                    const float u = P < mentorGain[ci] ? k.mentorFast : k.mentorSlow;
                    mentorGain[ci] = (1.0f - u) * P + u * mentorGain[ci];
                    const float gain = mentorGain[ci];
                    mentorHighLp[ci] += (hi_ - mentorHighLp[ci]) * k.mentorHigh;
                    const float q = std::min (0.42f * r, 1.0f);
                    const float w = (1.0f + 0.72f * (gain - 1.0f)) * lo_ + (1.0f - 0.08f * q) * gain * hi_
                                    + (0.12f + 0.16f * T) * (hi_ - mentorHighLp[ci]) + (0.06f + 0.06f * W) * q * hi_;
                    y = dr + 0.86f * (w - dr);
                    a = 0.9f * std::abs (1.0f - gain) + 0.38f + 0.16f * q;
                    break;
                }

                case engines::joker:
                {
                    const float sat = 1.65f / jkDrive * fastTanh (jkDrive * hi_);
                    float ramp = (float (gestureCounter) - k.rampStart) / k.rampLength;
                    float p = 0.18f;

                    if (ramp < 0.0f)
                        ramp = 0.0f;
                    else
                    {
                        ramp = std::min (ramp, 1.0f);
                        p = 0.18f + 0.82f * ramp;
                    }

                    const float mixAmt = jkMixBase * p;
                    const auto o = (float) fastSin (static_cast<float> (oscPhase));
                    float G = 0.0f;

                    switch (lastGesture)
                    {
                        case 0: G = 0.2f * fastTanh (4.2f * (sat + 1.8f * sat * std::abs (sat))); break;
                        case 1: G = (0.46f + 0.34f * o) * sat; break;
                        case 2: G = (0.72f + 0.28f * o) * sign (sat) * 0.24f * std::sqrt (std::abs (sat) + 0.00000001f); break;
                        default:
                            if (holdCounter[ci] < 1)
                            {
                                jokerHeld[ci] = sat;
                                holdCounter[ci] = static_cast<int> (std::lrint (9.0f * X)) + 2;
                            }
                            G = (0.58f + 0.42f * o) * jokerHeld[ci] + 0.2f * sat;
                            break;
                    }

                    const float mixed = hi_ + (sat - hi_) * mixAmt;
                    const float depth = jkDepthBase * ramp * (0.48f + 0.52f * gestureEnv);
                    y = (1.0f + 0.13f * W) * lo_ + mixed + (G - mixed) * depth;
                    a = 0.6f * depth + mixAmt;
                    break;
                }

                case engines::futureAdviser:
                {
                    const float warm = (1.0f + 0.24f * W) * fastTanh (ftWarmDrive * lo_) / ftWarmDrive;
                    const float harm = (ftHarmDrive * hi_ - fastTanh (ftHarmDrive * hi_)) / ftHarmDrive;
                    futureHighLp[ci] += (hi_ - futureHighLp[ci]) * k.futureHigh;
                    float e = harm * (0.95f + 1.35f * T) + 0.78f * hi_ + 0.3f * delayed + (0.18f + 0.36f * T) * (hi_ - futureHighLp[ci]);
                    e *= 1.0f + std::min (0.16f * r, 0.4f);
                    y = dr + (e + warm - dr) * ftMix;
                    a = (0.72f + 0.28f * highShare) * ftMix;
                    break;
                }

                default:
                {
                    const float t = std::clamp (((0.3f - brightness) * 9.0f + k.profileOffset) * (0.82f + 0.66f * X), -0.82f, 0.82f);
                    const float darken = std::max (-t, 0.0f);
                    const float brighten = std::max (t, 0.0f);
                    const float base = 0.48f + 0.72f * std::abs (t);
                    const float body = lo_ - fastTanh (ninaDrive * lo_) / ninaDrive;
                    ninaBodyLp[ci] += (body - ninaBodyLp[ci]) * k.ninaBody;
                    ninaHighLp[ci] += (hi_ - ninaHighLp[ci]) * k.ninaHigh;
                    const float z = ((0.22f + 0.24f * W) * darken + 0.9f + 0.22f * W) * lo_ + (1.0f - (0.5f + 0.3f * T) * darken) * hi_
                                    + (body - ninaBodyLp[ci]) * brighten * (4.6f + 5.4f * T)
                                    + (hi_ - ninaHighLp[ci]) * brighten * (0.45f + 0.55f * T);
                    const float gi = 1.0f + (0.7f + 0.8f * W) * intensity;
                    const float w = z + (0.14f + 0.22f * X) * intensity * (fastTanh (z * gi) / gi - z);
                    y = dr + (w - dr) * ninaWet;
                    a = (0.16f * intensity + base) * ninaWet;
                    break;
                }
            }

            out[c] = y;
            amax = std::max (amax, a);
        }

        if (engine == engines::futureAdviser && nch == 2)
        {
            const float side = ftSideGain * (delayed - (high[0] + high[1]) / 2.0f) * std::clamp (2.4f * highShare, 0.22f, 1.0f);
            futureWidthLp[0] += (side - futureWidthLp[0]) * k.futureWidth;
            const float h = side - futureWidthLp[0];
            futureWidthLp[1] += (h - futureWidthLp[1]) * k.futureWidth;
            const float sideOut = h - futureWidthLp[1];
            out[0] += sideOut;
            out[1] -= sideOut;
        }

        for (int c = 0; c < nch; ++c)
            channel[c][i] = limitOutput (out[c]);

        if (engine == engines::joker)
        {
            if (gestureCounter < std::numeric_limits<int>::max())
                ++gestureCounter;

            if (gestureRemaining > 0)
                --gestureRemaining;

            for (auto& hold : holdCounter)
                if (hold > 0)
                    --hold;

            gestureEnv *= k.gestureDecay[(std::size_t) lastGesture];
        }

        oscPhase += k.phaseIncrement;
        oscPhase -= std::floor (oscPhase / twoPi) * twoPi;
    }

    recoverNonFiniteState();

    const float meter = std::isfinite (amax) ? clamp01 (amax) : 0.0f;
    activity.store (0.72f * activity.load (std::memory_order_relaxed) + 0.28f * meter, std::memory_order_relaxed);
}
} // namespace zvvell::effects
