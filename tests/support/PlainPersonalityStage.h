/*
 * Turns audio into one of five coloured versions of itself in place, sample by sample, with
 * filters, envelopes and counters that carry over between calls. setFrame stores the controls and
 * analysis values, and process then reads them for the whole block. Within a sample the order is
 * envelopes, onset detection, band split, brightness and intensity, delay line, the engine's
 * formula, and finally the output limit and counters. Note changes are tested and activity is
 * smoothed once per process call, so results depend on how the signal is cut into blocks as well
 * as on the signal.
 */
#pragma once

// The personality stage written plainly, one sample at a time through every formula in order, as
// the reference the stage's chunked and lane-parallel passes are checked against. The tanh it uses
// is a parameter, so the tests can run it with the library-based fastTanh and with the four-lane
// tanh the stage runs on.

#include "engine/frame/EngineTables.h"
#include "engine/dsp/ModuleMath.h"
#include "engine/personality/VellPersonalityProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace zvvell::test
{
class PlainPersonalityStage
{
public:
    using Tanh = float (*) (float);

    PlainPersonalityStage (Tanh tanhToUse, double rate) : tanhOf (tanhToUse)
    {
        sampleRate = std::max (rate, 1.0);
        // Room for 20 ms plus a margin, 968 samples at 48 kHz; the minimum of 64 covers very low
        // rates.
        history.assign ((std::size_t) std::max (static_cast<int> (std::lrint (0.02 * sampleRate)) + 8, 64), 0.0f);
    }

    void setFrame (const effects::PersonalityFrame& newFrame)
    {
        frame = effects::limited (newFrame);

        // Entering the joker engine arms the onset detector and restarts the gesture's timing,
        // while the last gesture itself is kept and reported again. Setting the same engine
        // repeatedly leaves a running gesture alone.
        if (frame.engine != lastEngine)
        {
            if (frame.engine == engines::joker)
            {
                onsetArmed = true;
                gestureCounter = 0;
                gestureEnv = 0.0f;
                jokerGesture = lastGesture;
            }

            lastEngine = frame.engine;
        }
    }

    // Processes the channels in place; a null ch1 means mono. An empty block returns before any
    // state or the activity meter moves.
    void process (float* ch0, float* ch1, int numSamples)
    {
        using effects::fastSin;
        using effects::twoPi;

        if (numSamples <= 0)
            return;

        const double sr = sampleRate;
        // As used below, d gives the share of the old value a smoother keeps per sample, and g the
        // share of the distance to the input that a low-pass covers.
        const auto d = [sr] (double seconds) { return effects::secondsCoefficient (seconds, sr); };
        const auto g = [sr] (double hz) { return effects::cutoffCoefficient (hz, sr); };
        const float T = frame.texture, W = frame.weight, M = frame.motion, X = frame.chaos, S = frame.space;
        const int engine = frame.engine;
        const int nch = ch1 != nullptr ? 2 : 1;
        const int L = (int) history.size();

        // The delay is set in milliseconds: with M and S at 0 it is 2.7 ms, or 130 samples at 48
        // kHz. Keeping it between 1 and L - 1 means the slot read is not the one about to be
        // written.
        int D = static_cast<int> (std::lrint ((2.7 + 2.2 * M + 2.6 * S) * sr / 1000.0));
        D = D > 0 ? std::min (D, std::max (L - 1, 1)) : 1;

        const float lo = 0.52f * frame.liveBands[0] + 0.48f * frame.liveBands[1];
        const float hi = 0.62f * frame.liveBands[3] + 0.38f * frame.liveBands[4];
        // With almost no band energy the balance between high and low says nothing, so tilt is
        // left out of the brightness below.
        const bool tiltOn = lo + hi > 0.04f;
        const float tilt = tiltOn ? std::clamp (0.5f + 0.92f * (hi - lo), 0.0f, 1.0f) : 0.5f;
        // The oscillator runs an octave below the detected note, so 110 Hz gives 55 Hz; without a
        // note, motion sets its speed.
        const double oscHz = frame.noteValid ? std::clamp (0.5 * frame.pitchHz, 18.0, 220.0) : 42.0 + 76.0 * M;
        const double phaseStep = twoPi * oscHz / sr;

        const float gBright = g (180.0), highA = d (0.009), highR = d (0.210), fastA = d (0.0014), fastR = d (0.032),
                    slowA = d (0.024), slowR = d (0.190), floorDecay = d (0.42),
                    gSplit = g (engines::personalityLowSplitHz[(std::size_t) engine]), brightDecay = d (0.17),
                    intensityDecay = d (0.42);

        int note = -1;

        // Converts the pitch to the nearest MIDI note number: 440 Hz gives 69 and 82.4 Hz gives
        // 40. Once the pitch is gone and no onset is active, lastNote is cleared so the same note
        // can trigger again.
        if (frame.noteValid && frame.pitchHz > 20.0f)
            note = static_cast<int> (std::lrint (12.0f * std::log2 (frame.pitchHz / 440.0f) + 69.0f));
        else if (! onsetActive)
            lastNote = -1;

        // A new note starts a gesture even without an onset. lastNote changes here only when the
        // gesture starts, so a note arriving while an earlier gesture still blocks triggering is
        // tried again on the next block.
        if (note >= 0 && engine == engines::joker && note != lastNote && gestureRemaining < 1)
        {
            trigger (note);
            lastNote = note;
        }

        float* channel[2] = { ch0, ch1 };
        float amax = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            float dry[2] = { 0.0f, 0.0f };

            // A NaN or infinity is replaced before it can enter the recursive filters, where it
            // would persist.
            for (int c = 0; c < nch; ++c)
                dry[c] = std::isfinite (channel[c][i]) ? channel[c][i] : 0.0f;

            const float x = nch > 1 ? (dry[0] + dry[1]) / 2.0f : dry[0];
            const float ax = std::abs (x);

            // Two one-pole high-passes in a row leave the treble, whose envelope is later compared
            // with the full-band envelope using the same attack and release.
            highLp1 += (x - highLp1) * gBright;
            const float h1 = x - highLp1;
            highLp2 += (h1 - highLp2) * gBright;
            follow (highEnv, std::abs (h1 - highLp2), highA, highR);
            follow (fullEnv, ax, highA, highR);
            follow (fastEnv, ax, fastA, fastR);
            follow (slowEnv, ax, slowA, slowR);
            // The fast envelope pulls ahead of the slow one at an attack, so their positive
            // difference marks a pluck and falls back as the note settles.
            rise = std::max (fastEnv - slowEnv, 0.0f);

            const auto updateFloor = [&] { onsetNoiseFloor = (1.0f - floorDecay) * ax + floorDecay * onsetNoiseFloor; };
            const auto rearmTest = [&] {
                if (rise < std::max (0.1f * slowEnv, 0.35f * thr))
                    onsetArmed = true;
            };
            const auto endOnset = [&] {
                onsetActive = false;
                onsetArmed = true;
                lastNote = -1;
            };
            // A refused call leaves onsetArmed as it was. After a trigger the detector is
            // disarmed, then tested at once, so it can be armed again in the same sample if the
            // rise is already small.
            const auto fire = [&] {
                if (engine != engines::joker || gestureRemaining >= 1)
                    return;

                trigger (note);
                onsetArmed = false;
                rearmTest();
            };

            if (! onsetActive)
            {
                updateFloor();
                // The threshold follows the noise floor but has a fixed minimum for silence. A
                // floor of 0.00005 gives 0.000275.
                thr = std::max (5.5f * onsetNoiseFloor, 0.00018f);

                if (fastEnv > thr)
                {
                    onsetActive = true;

                    if (onsetArmed)
                        fire();
                }

                if (! onsetArmed)
                    rearmTest();
            }
            else
            {
                // During a note the floor learns only from samples well below the slow envelope;
                // otherwise the note would raise its own threshold.
                if (ax < 0.55f * slowEnv)
                    updateFloor();

                thr = std::max (5.5f * onsetNoiseFloor, 0.00018f);

                if (! onsetArmed)
                {
                    // An onset starts above thr but ends below 0.44 of it, so a level hovering
                    // around the threshold does not switch it on and off.
                    if (fastEnv < 0.44f * thr)
                        endOnset();
                    else
                        rearmTest();
                }
                else
                {
                    if (fastEnv < 0.44f * thr)
                        endOnset();

                    // A second pluck inside a sounding note fires here. This cannot happen right
                    // after endOnset above: rise is at most fastEnv, which is then under 0.44 of
                    // thr, short of the 0.9 needed.
                    if (rise > std::max (0.48f * slowEnv, 0.9f * thr))
                        fire();
                }
            }

            float low[2] = { 0.0f, 0.0f }, high[2] = { 0.0f, 0.0f };

            for (int c = 0; c < nch; ++c)
            {
                // The high band is the remainder after the low-pass, so low plus high restores the
                // dry sample apart from rounding.
                splitLow[c] += (dry[c] - splitLow[c]) * gSplit;
                low[c] = splitLow[c];
                high[c] = dry[c] - low[c];
            }

            const float r = rise / (slowEnv + 0.00001f);
            float B = std::clamp (1.55f * highEnv / (fullEnv + 0.00001f) + 0.08f * std::clamp (0.2f * r, 0.0f, 1.0f), 0.0f, 1.0f);

            if (tiltOn)
                B = 0.45f * B + 0.55f * tilt;

            // Brightness follows the measurement while something is playing; in silence it drifts
            // back to the neutral 0.5 at 8 percent of that speed, so noise does not steer it.
            if (onsetActive || frame.inputLevelDb > frame.noiseFloorDb + 10.0f)
                brightness += (B - brightness) * (1.0f - brightDecay);
            else
                brightness += (0.5f - brightness) * 0.08f * (1.0f - brightDecay);

            intensity += (std::clamp (frame.dynamicRangeDb / 18.0f + 0.08f * r, 0.0f, 1.0f) - intensity) * (1.0f - intensityDecay);

            const float highMono = nch > 1 ? (high[0] + high[1]) / 2.0f : high[0];
            float delayed = 0.0f;

            if (L > 1)
            {
                // The remainder of a negative number is negative in C++, hence the correction:
                // write position 10 with D 130 and L 968 gives -120, then 848. The line is filled
                // for every engine, so it already holds signal when futureAdviser, which reads it,
                // is selected.
                int readIndex = (historyWrite - D) % L;
                if (readIndex < 0)
                    readIndex += L;

                delayed = history[(std::size_t) readIndex];
                history[(std::size_t) historyWrite] = std::isfinite (highMono) ? highMono : 0.0f;
                historyWrite = (historyWrite + 1) % L;
            }

            float sumLow = 0.0f, sumHigh = 0.0f;

            for (int c = 0; c < nch; ++c)
            {
                sumLow += std::abs (low[c]);
                sumHigh += std::abs (high[c]);
            }

            // The small constant avoids dividing zero by zero in silence.
            const float highShare = (sumHigh / float (nch)) / (sumLow / float (nch) + sumHigh / float (nch) + 0.000001f);
            float out[2] = { 0.0f, 0.0f };

            for (int c = 0; c < nch; ++c)
            {
                const float dr = dry[c], l = low[c], h = high[c];
                float y = dr, a = 0.0f;

                if (engine == engines::tequila)
                {
                    const float b = 0.08f + 0.13f * W, k = 3.6f + 7.4f * T;
                    // Subtracting t0 makes silence map to zero despite the bias b. Dividing by
                    // slope fixes the gain so that an input of 0.16 comes out as 0.16 whatever the
                    // drive, as long as slope is at least 0.018.
                    const float t0 = tanhOf (b), slope = tanhOf (b + 0.16f * k) - t0;
                    const float s = 0.16f / std::max (slope, 0.018f) * (tanhOf (k * dr + b) - t0);
                    tequilaTransient[c] += (s - tequilaTransient[c]) * (1.0f - d (0.0026));
                    tequilaTone[c] += (0.2f * tequilaTransient[c] + 0.8f * s - tequilaTone[c]) * g (2100.0 + 1500.0 * T);
                    const float e = std::max (std::min ((4.8f + 10.0f * T) * slowEnv, 1.0f), 0.0f);
                    const float w = ((tequilaTone[c] - l) * (0.82f - 0.23f * e) + (1.14f + 0.28f * W) * l + 0.055f * tequilaTransient[c])
                                    * (1.0f - (0.1f + 0.1f * T) * e);
                    const float m = 0.66f + 0.24f * T;
                    y = dr + (w - dr) * m;
                    a = m * (0.62f + 0.38f * e);
                    // The biased curve is asymmetric and creates a constant offset, which this DC
                    // blocker removes. dcInput must take y before y is overwritten with the
                    // blocked value.
                    const float blocked = y - dcInput[c] + effects::poleCoefficient (14.0, sr) * dcOutput[c];
                    dcInput[c] = y;
                    dcOutput[c] = blocked;
                    y = blocked;
                }
                else if (engine == engines::aiMentor)
                {
                    float P = 1.0f;

                    // Levels quiet notes up and loud notes down around a target. With W at 0 the
                    // target is 0.034: a slowEnv of 0.068 gives a gain of about 0.80, and 0.34
                    // would give 0.48 but is held at 0.62. Testing against thr also keeps the
                    // divisor away from zero.
                    if (onsetActive && slowEnv > 0.8f * thr)
                        P = std::clamp (std::pow ((0.034f + 0.024f * W) / slowEnv, 0.32f), 0.62f, 1.28f);

                    // Gain drops with a 5 ms time but recovers with 185 ms, so peaks are caught
                    // quickly and the return is gradual.
                    const float u = P < mentorGain[c] ? d (0.005) : d (0.185);
                    mentorGain[c] = (1.0f - u) * P + u * mentorGain[c];
                    const float gain = mentorGain[c];
                    mentorHighLp[c] += (h - mentorHighLp[c]) * g (3200.0 + 2400.0 * T);
                    const float q = std::min (0.42f * r, 1.0f);
                    const float w = (1.0f + 0.72f * (gain - 1.0f)) * l + (1.0f - 0.08f * q) * gain * h
                                    + (0.12f + 0.16f * T) * (h - mentorHighLp[c]) + (0.06f + 0.06f * W) * q * h;
                    y = dr + 0.86f * (w - dr);
                    a = 0.9f * std::abs (1.0f - gain) + 0.38f + 0.16f * q;
                }
                else if (engine == engines::joker)
                {
                    const float k = 5.0f + 8.0f * T + 4.0f * X;
                    const float sat = 1.65f / k * tanhOf (k * h);
                    // The gesture waits 8 to 26 ms after its trigger for W from 0 to 1, then fades
                    // in over 12 ms. At 48 kHz with W at 0, counter 672 is 288 samples past the
                    // wait of 384, so ramp is 0.5 and p is 0.59.
                    float ramp = (float (gestureCounter) - static_cast<float> ((8.0 + 18.0 * W) * sr / 1000.0))
                                 / static_cast<float> (std::max (0.012 * sr, 1.0));
                    float p = 0.18f;

                    if (ramp < 0.0f)
                        ramp = 0.0f;
                    else
                    {
                        ramp = std::min (ramp, 1.0f);
                        p = 0.18f + 0.82f * ramp;
                    }

                    const float mixAmt = (0.3f + 0.32f * T + 0.18f * X) * p;
                    const auto o = (float) fastSin (static_cast<float> (oscPhase));
                    float G = 0.0f;

                    switch (lastGesture)
                    {
                        case 0: G = 0.2f * tanhOf (4.2f * (sat + 1.8f * sat * std::abs (sat))); break;
                        case 1: G = (0.46f + 0.34f * o) * sat; break;
                        case 2: G = (0.72f + 0.28f * o) * float ((sat > 0.0f) - (sat < 0.0f)) * 0.24f * std::sqrt (std::abs (sat) + 0.00000001f); break;
                        default:
                            // Sample and hold: the value is refreshed after 2 samples with X at 0
                            // and after 11 with X at 1. The counter goes down once per sample at
                            // the end of the loop.
                            if (holdCounter[(std::size_t) c] < 1)
                            {
                                jokerHeld[c] = sat;
                                holdCounter[(std::size_t) c] = static_cast<int> (std::lrint (9.0f * X)) + 2;
                            }
                            G = (0.58f + 0.42f * o) * jokerHeld[c] + 0.2f * sat;
                            break;
                    }

                    const float mixed = h + (sat - h) * mixAmt;
                    const float depth = (0.22f + 0.62f * X) * ramp * (0.48f + 0.52f * gestureEnv);
                    y = (1.0f + 0.13f * W) * l + mixed + (G - mixed) * depth;
                    a = 0.6f * depth + mixAmt;
                }
                else if (engine == engines::futureAdviser)
                {
                    const float kd = 1.2f + 2.0f * W, kh = 3.0f + 7.0f * T, m = 0.68f + 0.22f * T;
                    const float warm = (1.0f + 0.24f * W) * tanhOf (kd * l) / kd;
                    // Subtracting the tanh from its own input leaves just the part the curve bends
                    // away, close to zero for quiet signals and growing with level.
                    const float harm = (kh * h - tanhOf (kh * h)) / kh;
                    futureHighLp[c] += (h - futureHighLp[c]) * g (1250.0 + 2100.0 * T);
                    float e = harm * (0.95f + 1.35f * T) + 0.78f * h + 0.3f * delayed + (0.18f + 0.36f * T) * (h - futureHighLp[c]);
                    e *= 1.0f + std::min (0.16f * r, 0.4f);
                    y = dr + (e + warm - dr) * m;
                    a = (0.72f + 0.28f * highShare) * m;
                }
                else
                {
                    const auto& lb = frame.learnedBands;
                    const float offset = frame.learnedProfileReady
                                             ? std::clamp (0.42f * (0.5f * (lb[0] + lb[1]) - (0.62f * lb[3] + 0.38f * lb[4])), -0.34f, 0.34f)
                                             : 0.0f;
                    // A negative t darkens and a positive t brightens, with the turning point at
                    // brightness 0.3 when offset is 0. With X at 0, brightness 0.2 gives 0.738,
                    // while the neutral 0.5 hits the limit of -0.82.
                    const float t = std::clamp (((0.3f - brightness) * 9.0f + offset) * (0.82f + 0.66f * X), -0.82f, 0.82f);
                    const float darken = std::max (-t, 0.0f), brighten = std::max (t, 0.0f);
                    const float base = 0.48f + 0.72f * std::abs (t);
                    const float k = 4.0f + 6.0f * T;
                    const float body = l - tanhOf (k * l) / k;
                    ninaBodyLp[c] += (body - ninaBodyLp[c]) * g (105.0);
                    ninaHighLp[c] += (h - ninaHighLp[c]) * g (2200.0 + 1800.0 * T);
                    const float z = ((0.22f + 0.24f * W) * darken + 0.9f + 0.22f * W) * l + (1.0f - (0.5f + 0.3f * T) * darken) * h
                                    + (body - ninaBodyLp[c]) * brighten * (4.6f + 5.4f * T)
                                    + (h - ninaHighLp[c]) * brighten * (0.45f + 0.55f * T);
                    const float gi = 1.0f + (0.7f + 0.8f * W) * intensity;
                    const float w = z + (0.14f + 0.22f * X) * intensity * (tanhOf (z * gi) / gi - z);
                    const float n = frame.learnedProfileReady ? 0.86f : 0.8208f;
                    y = dr + (w - dr) * n;
                    a = (0.16f * intensity + base) * n;
                }

                out[c] = y;
                amax = std::max (amax, a);
            }

            if (engine == engines::futureAdviser && nch == 2)
            {
                const float side = (0.16f + 0.13f * M + 0.2f * S) * (delayed - (high[0] + high[1]) / 2.0f)
                                   * std::clamp (2.4f * highShare, 0.22f, 1.0f);
                // The two futureWidthLp entries are successive filter stages here, not channels.
                // They keep bass out of the widening signal.
                futureWidthLp[0] += (side - futureWidthLp[0]) * g (250.0);
                const float hp = side - futureWidthLp[0];
                futureWidthLp[1] += (hp - futureWidthLp[1]) * g (250.0);
                const float sideOut = hp - futureWidthLp[1];
                // Adding to one channel and subtracting from the other leaves the sum of both
                // unchanged before the output limit.
                out[0] += sideOut;
                out[1] -= sideOut;
            }

            // Infinities fall to the limits of plus or minus 2; NaN fails both comparisons and its
            // own equality test, so it becomes 0.
            for (int c = 0; c < nch; ++c)
                channel[c][i] = out[c] > 2.0f ? 2.0f : out[c] < -2.0f ? -2.0f : out[c] == out[c] ? out[c] : 0.0f;

            if (engine == engines::joker)
            {
                // Stopping at the largest int avoids signed overflow when no new gesture comes for
                // a long time.
                if (gestureCounter < std::numeric_limits<int>::max())
                    ++gestureCounter;

                if (gestureRemaining > 0)
                    --gestureRemaining;

                for (auto& hold : holdCounter)
                    if (hold > 0)
                        --hold;

                gestureEnv *= d (engines::jokerGestureDecaySeconds[(std::size_t) lastGesture]);
            }

            oscPhase += phaseStep;
            // The phase advances for every engine and is wrapped into one turn, which keeps its
            // precision over long runs.
            oscPhase -= std::floor (oscPhase / twoPi) * twoPi;
        }

        recoverNonFiniteState();
        const float meter = std::isfinite (amax) ? std::clamp (amax, 0.0f, 1.0f) : 0.0f;
        // One smoothing step per call: a block at full meter lifts activity from 0 to 0.28, a
        // second to 0.48.
        activity = 0.72f * activity + 0.28f * meter;
    }

    int jokerGesture = 0;
    float activity = 0.0f;

private:
    static void follow (float& env, float input, float attack, float release)
    {
        const float c = input > env ? attack : release;
        env = (1.0f - c) * input + c * env;
    }

    // Starts a gesture, blocks further ones for 52 ms (2496 samples at 48 kHz) and clears the hold
    // counters so that a sample-and-hold gesture captures a fresh value at once.
    void trigger (int note)
    {
        gestureEnv = 1.0f;
        gestureCounter = 0;
        gestureRemaining = static_cast<int> (std::lrint (0.052 * sampleRate));
        holdCounter = {};
        // The unsigned arithmetic wraps by definition, so the same sequence of notes yields the
        // same gestures. A missing note, -1, counts as 0 here.
        randomState = randomState * 1664525u + static_cast<std::uint32_t> (std::max (note, 0) + 1) * 2246822519u + 1013904223u;
        int g = static_cast<int> ((randomState >> 28) & 3u);

        // A repeat moves on by one or two places modulo 4, so two gestures in a row differ: a
        // repeated 3 becomes 0 or 1.
        if (g == lastGesture)
            g = (g + 1 + static_cast<int> ((randomState >> 25) & 1u)) & 3;

        lastGesture = jokerGesture = g;
    }

    // Runs after the block, so a bad value lasts no longer than the call that produced it. rise
    // and thr are absent because they are recomputed for each sample before use, and history is
    // checked on writing.
    void recoverNonFiniteState()
    {
        const auto fix = [] (float& v, float resetValue) {
            if (! std::isfinite (v))
                v = resetValue;
        };

        for (int c = 0; c < 2; ++c)
        {
            for (float* v : { &splitLow[c], &tequilaTone[c], &tequilaTransient[c], &mentorHighLp[c], &futureHighLp[c],
                              &ninaHighLp[c], &ninaBodyLp[c], &dcInput[c], &dcOutput[c], &jokerHeld[c], &futureWidthLp[c] })
                fix (*v, 0.0f);

            // Gain returns to 1, its neutral value, since 0 would mute the signal until the slow
            // recovery.
            fix (mentorGain[c], 1.0f);
        }

        for (float* v : { &fastEnv, &slowEnv, &intensity, &highLp1, &highLp2, &highEnv, &fullEnv, &gestureEnv })
            fix (*v, 0.0f);

        fix (onsetNoiseFloor, 0.00005f);
        fix (brightness, 0.5f);

        if (! std::isfinite (oscPhase))
            oscPhase = 0.0;
    }

    Tanh tanhOf;
    double sampleRate = 48000.0;
    effects::PersonalityFrame frame;
    std::vector<float> history;
    float splitLow[2] {}, tequilaTone[2] {}, tequilaTransient[2] {}, mentorHighLp[2] {}, futureHighLp[2] {}, ninaHighLp[2] {},
        ninaBodyLp[2] {}, dcInput[2] {}, dcOutput[2] {}, mentorGain[2] { 1.0f, 1.0f }, jokerHeld[2] {}, futureWidthLp[2] {};
    double oscPhase = 0.0;
    float fastEnv = 0.0f, slowEnv = 0.0f, onsetNoiseFloor = 0.00005f, brightness = 0.5f, intensity = 0.0f;
    float highLp1 = 0.0f, highLp2 = 0.0f, highEnv = 0.0f, fullEnv = 0.0f, gestureEnv = 0.0f, rise = 0.0f, thr = 0.00018f;
    // lastEngine starts at -1 so that a first frame with the joker engine counts as a change, and
    // -1 in lastNote means no note.
    int historyWrite = 0, lastEngine = -1, lastNote = -1, lastGesture = 0, gestureCounter = 0, gestureRemaining = 0;
    std::array<int, 2> holdCounter {};
    bool onsetActive = false, onsetArmed = true;
    std::uint32_t randomState = 0x4A4F4B52u;
};
} // namespace zvvell::test
