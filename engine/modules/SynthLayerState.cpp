#include "engine/modules/SynthLayerState.h"

#include "engine/dsp/LaneMath.h"
#include "engine/dsp/ModuleMath.h"

namespace zvvell::effects
{
void SynthLayerState::prepare (double newSampleRate, int)
{
    sampleRate = moduleRate (newSampleRate);
    reset();
}

void SynthLayerState::reset()
{
    phase = 0.0;
    frequencyHz = 55.0f;
    envelope = 0.0f;
    weight = 0.0f;
    lowPass = 0.0f;
}

void SynthLayerState::updateSettings (const EngineFrame& frame, float smoothedPitchHz, bool blockNoteValid, float blockPitchWeight)
{
    pitchHz = clampSetting (smoothedPitchHz, 0.0f, 4000.0f, 0.0f);
    pitchWeight = clampSetting (blockPitchWeight, 0.0f, 1.0f, 0.0f);
    amount = clampSetting (frame.synthLayerAmount, 0.0f, 1.0f, 0.0f);
    ratio = clampSetting (frame.synthRatio, 0.25f, 4.0f, neutralFrame.synthRatio);
    waveMix = clampSetting (frame.synthWaveMix, 0.0f, 1.0f, neutralFrame.synthWaveMix);
    harmonic = clampSetting (frame.synthHarmonic, 0.0f, 1.0f, neutralFrame.synthHarmonic);
    lowPassHz = clampSetting (frame.synthLowPassHz, 80.0f, 12000.0f, neutralFrame.synthLowPassHz);
    releaseMs = 110.0f;
    noteValid = blockNoteValid;
}

namespace
{
// What the oscillator needs besides the phase and frequency, as lanes.
struct OscillatorShape
{
    FloatLanes inverseRate, nyquistLimit, fadeWidth, waveMix, harmonicGain;
};

// The oscillator at four samples (the phases of lanes 0-1 in `low`, of 2-3 in `high`), each
// lane computed as the plain per-sample form does, operation for operation:
//   s1 = (float) fastSin (phase), s2 = (float) fastSin (2 phase), u = (float) (phase / 2 pi);
//   saw = 2u - 1, less a polyBLEP step within d = min (hz / rate, 0.45) of the wrap (when d > 0):
//     u < d:          v = u / d,       saw -= 2v - v v - 1
//     else u > 1 - d: v = (u - 1) / d, saw -= v v + 2v + 1
//   fade = clamp ((nyquistLimit - 2 hz) / fadeWidth, 0, 1);
//   osc = s1 + waveMix (saw - s1) + (0.35 harmonic) fade s2.
// The branches become selects and std::min / std::clamp the same comparisons, and
// fastSinNearLanes gives fastSin's values for phases within a few turns, so every lane is the
// plain form's value to the bit.
[[gnu::always_inline]] inline FloatLanes oscillatorLanes (DoubleLanes low, DoubleLanes high, FloatLanes hz, const OscillatorShape& shape) noexcept
{
    const DoubleLanes two = _mm_set1_pd (2.0);
    const DoubleLanes turn = _mm_set1_pd (twoPi);

    const FloatLanes s1 = toFloatLanes (fastSinNearLanes (low), fastSinNearLanes (high));
    const FloatLanes s2 = toFloatLanes (fastSinNearLanes (_mm_mul_pd (two, low)), fastSinNearLanes (_mm_mul_pd (two, high)));
    const FloatLanes u = toFloatLanes (_mm_div_pd (low, turn), _mm_div_pd (high, turn));

    const FloatLanes zero = splatLanes (0.0f);
    const FloatLanes one = splatLanes (1.0f);
    const FloatLanes widest = splatLanes (0.45f);
    const FloatLanes step = hz * shape.inverseRate;
    const FloatLanes d = widest < step ? widest : step;

    const IntLanes below = (d > zero) & (u < d);
    const IntLanes above = (d > zero) & ~(u < d) & (u > one - d);
    const FloatLanes v = (below ? u : u - one) / d;
    const FloatLanes belowStep = 2.0f * v - v * v - one;
    const FloatLanes aboveStep = v * v + 2.0f * v + one;
    const FloatLanes rawSaw = 2.0f * u - one;
    const FloatLanes saw = below ? rawSaw - belowStep : (above ? rawSaw - aboveStep : rawSaw);

    const FloatLanes fadeRatio = (shape.nyquistLimit - 2.0f * hz) / shape.fadeWidth;
    const FloatLanes fade = fadeRatio < zero ? zero : (one < fadeRatio ? one : fadeRatio);

    return s1 + shape.waveMix * (saw - s1) + shape.harmonicGain * fade * s2;
}
} // namespace

void SynthLayerState::process (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int chans = std::min (buffer.getNumChannels(), 2);

    if (numSamples <= 0 || chans < 1 || ! (amount > moduleSkipAmount))
        return;

    const float attack = timeCoefficient (3.5, sampleRate);
    const float release = timeCoefficient (releaseMs, sampleRate);
    const float frequencyGlide = glideStep (14.0, sampleRate);
    const float targetHz = pitchHz * ratio;
    const bool locked = noteValid && targetHz >= 12.0f;
    const float targetWeight = locked ? pitchWeight : 0.0f;
    const float weightGlide = glideStep (locked ? 3.0 : 45.0, sampleRate);
    const auto nyquistLimit = (float) (0.45 * sampleRate);
    const float glideTargetHz = std::clamp (targetHz, 12.0f, std::max (nyquistLimit, 12.0f));
    const float lowPassCoefficient = cutoffCoefficient (std::min (nyquistLimit, lowPassHz), sampleRate);
    const float fadeWidth = std::max (1.0f, 0.22f * nyquistLimit);
    const auto inverseRate = (float) (1.0 / sampleRate);
    const double phaseScale = twoPi / sampleRate;

    const OscillatorShape shape { splatLanes (inverseRate), splatLanes (nyquistLimit), splatLanes (fadeWidth), splatLanes (waveMix),
                                  splatLanes (0.35f * harmonic) };
    const FloatLanes amounts = splatLanes (amount);
    const PeakFollower follow (attack, release);
    const bool frequencySettled = glideSettles (frequencyHz, glideTargetHz, frequencyGlide);
    const bool weightSettled = glideSettles (weight, targetWeight, weightGlide);

    float* const ch0 = buffer.getWritePointer (0);
    float* const ch1 = chans > 1 ? buffer.getWritePointer (1) : nullptr;

    // The state runs in locals: as members, every write to the channels could alias them, so each
    // sample would store and reload all five.
    float env = envelope;
    float hz = frequencyHz;
    float lockWeight = weight;
    float lp = lowPass;
    double ph = phase;
    double phaseStep = phaseScale * hz; // follows the frequency

    // Sample by sample, in the plain form's order: the envelope (from the input's mono sum), the
    // frequency and weight glides, then the low-pass of osc x envelope x weight, the output
    // lp x amount added to both channels, and the phase advanced by the new frequency (the
    // oscillator reads the phase before the advance). Here four samples at a time: the glides
    // and phase one by one, the oscillator of all four in lanes, the envelope one by one (it
    // does not meet the oscillator before the low-pass, so the order between them is free),
    // then the low-pass one by one. The envelope and low-pass chains do not wait on each other,
    // so the processor overlaps them with the lanes' work. The four samples' values are
    // gathered in registers (stored one by one and loaded as lanes, they would wait for the
    // stores to land).
    struct Oscillation
    {
        double phase;
        float hz, weight;
    };

    const auto oscillate = [&]() ZVVELL_INLINE_LAMBDA
    {
        if (! frequencySettled)
        {
            hz += (glideTargetHz - hz) * frequencyGlide;
            phaseStep = phaseScale * hz;
        }

        if (! weightSettled)
            lockWeight += (targetWeight - lockWeight) * weightGlide;

        const Oscillation now { ph, hz, lockWeight };
        ph = wrapPhase (ph + phaseStep);
        return now;
    };

    const auto followInput = [&env, &follow] (float magnitude) ZVVELL_INLINE_LAMBDA
    {
        env = follow (env, magnitude);
        return env;
    };

    // osc x envelope x weight of four samples.
    const auto shaped = [&shape] (const Oscillation& a, const Oscillation& b, const Oscillation& c, const Oscillation& d, FloatLanes envelopes) ZVVELL_INLINE_LAMBDA
    {
        const FloatLanes osc = oscillatorLanes (_mm_set_pd (b.phase, a.phase), _mm_set_pd (d.phase, c.phase), FloatLanes { a.hz, b.hz, c.hz, d.hz }, shape);
        return osc * envelopes * FloatLanes { a.weight, b.weight, c.weight, d.weight };
    };

    const auto lowPassStep = [&lp, lowPassCoefficient] (float in) ZVVELL_INLINE_LAMBDA
    {
        lp += (in - lp) * lowPassCoefficient;
        return lp;
    };

    const int whole = numSamples - numSamples % floatLaneCount;

    for (int start = 0; start < whole; start += floatLaneCount)
    {
        const Oscillation a = oscillate(), b = oscillate(), c = oscillate(), d = oscillate();
        const FloatLanes magnitudes = monoMagnitudeLanes (ch0, ch1, start);
        const FloatLanes envelopes { followInput (magnitudes[0]), followInput (magnitudes[1]), followInput (magnitudes[2]), followInput (magnitudes[3]) };
        const FloatLanes in = shaped (a, b, c, d, envelopes);
        const FloatLanes out = FloatLanes { lowPassStep (in[0]), lowPassStep (in[1]), lowPassStep (in[2]), lowPassStep (in[3]) } * amounts;
        storeLanes (ch0 + start, loadLanes (ch0 + start) + out);

        if (ch1 != nullptr)
            storeLanes (ch1 + start, loadLanes (ch1 + start) + out);
    }

    // The last samples short of four: lanes past the block's end repeat the last sample and are
    // never stored.
    if (const int rest = numSamples - whole; rest > 0)
    {
        const Oscillation a = oscillate();
        const Oscillation b = rest > 1 ? oscillate() : a;
        const Oscillation c = rest > 2 ? oscillate() : b;
        const auto magnitude = [ch0, ch1] (int i) { return std::abs (monoSum (ch0, ch1, i)); };
        const float envelopeA = followInput (magnitude (whole));
        const float envelopeB = rest > 1 ? followInput (magnitude (whole + 1)) : envelopeA;
        const float envelopeC = rest > 2 ? followInput (magnitude (whole + 2)) : envelopeB;
        const FloatLanes in = shaped (a, b, c, c, FloatLanes { envelopeA, envelopeB, envelopeC, envelopeC });

        for (int i = 0; i < rest; ++i)
        {
            const float out = lowPassStep (in[i]) * amount;
            ch0[whole + i] += out;

            if (ch1 != nullptr)
                ch1[whole + i] += out;
        }
    }

    envelope = env;
    frequencyHz = hz;
    weight = lockWeight;
    lowPass = lp;
    phase = ph;

    if (! stateIsFinite())
        reset();
}

bool SynthLayerState::stateIsFinite() const noexcept
{
    return std::isfinite (envelope) && std::isfinite (weight) && std::isfinite (frequencyHz)
        && std::isfinite (lowPass) && std::isfinite (phase);
}
} // namespace zvvell::effects
