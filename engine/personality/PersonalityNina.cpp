#include "engine/personality/PersonalityBlock.h"

namespace zvvell::effects
{
namespace
{
// The block's constants of N.I.N.A.'s final mix (see mixNina).
struct NinaMix
{
    float darkLow, lowBase, darkHigh, bodyGain, highGain, driveMix, wet;
};

// Four samples of each channel in one eight-lane register, channel 0 in the low half.
__attribute__ ((target ("avx2"))) inline __m256 bothHalves (FloatLanes low, FloatLanes high) noexcept
{
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1);
}

// (body 0, body 1, hi 0, hi 1) of four samples into perSample[0..3] from the two channel groups.
inline void storeSampleLanes (FloatLanes* perSample, FloatLanes body0, FloatLanes body1, FloatLanes high0, FloatLanes high1) noexcept
{
    _MM_TRANSPOSE4_PS (body0, body1, high0, high1);
    perSample[0] = body0;
    perSample[1] = body1;
    perSample[2] = high0;
    perSample[3] = high1;
}

// The body loop of mixNina for two channels side by side in one AVX2 register: the same
// operations in the same order, each value the four-lane loop's to the bit. Only called where
// the processor has AVX2.
__attribute__ ((target ("avx2"))) void bodiesAvx (const float* low0, const float* low1, const float* dry0, const float* dry1,
                                                   float drive, FloatLanes* perSample, int lanes) noexcept
{
    const __m256 k = _mm256_set1_ps (drive);

    for (int i = 0; i < lanes; i += floatLaneCount)
    {
        const __m256 lo = bothHalves (loadLanes (low0 + i), loadLanes (low1 + i));
        const __m256 body = lo - tanhLanesAvx2 (k * lo) / k;
        const __m256 high = bothHalves (loadLanes (dry0 + i), loadLanes (dry1 + i)) - lo;
        storeSampleLanes (perSample + i, _mm256_castps256_ps128 (body), _mm256_extractf128_ps (body, 1),
                          _mm256_castps256_ps128 (high), _mm256_extractf128_ps (high, 1));
    }
}

// The final mix loop of mixNina with the two pairs of samples of each group in one AVX2 register:
// the same operations in the same order as the four-lane loop, each value the four-lane loop's to
// the bit. Only called where the processor has AVX2.
__attribute__ ((target ("avx2"))) void mixGroupsAvx (const NinaMix& m, const float* dry0, const float* dry1, const float* low0,
                                                      const float* low1, const float* darken, const float* brighten,
                                                      const float* gain, const float* intens, const FloatLanes* passed,
                                                      float* pairs, int lanes) noexcept
{
    using namespace personality;

    const __m256 darkLow = _mm256_set1_ps (m.darkLow), lowBase = _mm256_set1_ps (m.lowBase), darkHigh = _mm256_set1_ps (m.darkHigh),
                 bodyGain = _mm256_set1_ps (m.bodyGain), highGain = _mm256_set1_ps (m.highGain),
                 driveMix = _mm256_set1_ps (m.driveMix), wet = _mm256_set1_ps (m.wet);

    for (int i = 0; i < lanes; i += floatLaneCount)
    {
        const FloatLanes d0 = loadLanes (dry0 + i), d1 = loadLanes (dry1 + i), l0 = loadLanes (low0 + i), l1 = loadLanes (low1 + i);
        const FloatLanes dark = loadLanes (darken + i), bright = loadLanes (brighten + i), g = loadLanes (gain + i),
                         intensity = loadLanes (intens + i);
        const FloatLanes* const p = passed + i;

        const __m256 dr = bothHalves (_mm_unpacklo_ps (d0, d1), _mm_unpackhi_ps (d0, d1));
        const __m256 lo = bothHalves (_mm_unpacklo_ps (l0, l1), _mm_unpackhi_ps (l0, l1));
        const __m256 dk = bothHalves (firstPairs (dark), secondPairs (dark));
        const __m256 br = bothHalves (firstPairs (bright), secondPairs (bright));
        const __m256 gi = bothHalves (firstPairs (g), secondPairs (g));
        const __m256 in = bothHalves (firstPairs (intensity), secondPairs (intensity));
        const __m256 bodyPassed = bothHalves (_mm_movelh_ps (p[0], p[1]), _mm_movelh_ps (p[2], p[3]));
        const __m256 highPassed = bothHalves (_mm_movehl_ps (p[1], p[0]), _mm_movehl_ps (p[3], p[2]));

        const __m256 hi = dr - lo;
        const __m256 lowScale = darkLow * dk + _mm256_set1_ps (0.9f) + lowBase;
        const __m256 highScale = _mm256_set1_ps (1.0f) - darkHigh * dk;
        const __m256 z = lowScale * lo + highScale * hi + bodyPassed * br * bodyGain + highPassed * br * highGain;
        const __m256 w = z + driveMix * in * (tanhLanesAvx2 (z * gi) / gi - z);
        _mm256_storeu_ps (pairs + 2 * i, dr + (w - dr) * wet);
    }
}
} // namespace

// N.I.N.A.: the tilt toward balance and the learned profile. The per-sample tilt, the body curve
// and the final mix have no feedback and run four samples at a time (the body curve and the final
// mix of a stereo block eight values at a time where the processor has AVX2); only the two
// low-passes of each channel run sample by sample, all four in one register.
template <int numChannels>
float VellPersonalityProcessor::mixNina (float* const* channel, int offset, int numSamples, const BlockCoefficients& k, float amax) noexcept
{
    using namespace personality;

    auto& s = scratch;
    const float T = k.T, W = k.W, X = k.X;
    const auto n = static_cast<std::size_t> (numSamples);
    const int lanes = wholeLanes (numSamples);
    const auto splat = [] (float v) { return splatLanes (v); };
    const auto c1 = (std::size_t) numChannels - 1;

    // Per channel: body = lo - tanh (k lo) / k and hi = dry - lo, as (body 0, body 1, hi 0, hi 1)
    // per sample in lowPasses (the analysis is done with it); with one channel, channel 0 stands
    // in both.
    if (numChannels > 1 && useAvx2)
    {
        bodiesAvx (s.low[0].data(), s.low[c1].data(), s.dry[0].data(), s.dry[c1].data(), k.ninaDrive, s.lowPasses.data(), lanes);
    }
    else
    {
        for (int i = 0; i < lanes; i += floatLaneCount)
        {
            const auto at = (std::size_t) i;
            FloatLanes body[2], high[2];

            for (std::size_t c = 0; c < numChannels; ++c)
            {
                const FloatLanes lo = loadLanes (&s.low[c][at]);
                body[c] = lo - tanhLanes (splat (k.ninaDrive) * lo) / splat (k.ninaDrive);
                high[c] = loadLanes (&s.dry[c][at]) - lo;
            }

            storeSampleLanes (&s.lowPasses[at], body[0], body[c1], high[0], high[c1]);
        }
    }

    // The two low-passes of each channel, sample by sample, on (body 0, body 1, hi 0, hi 1) in one
    // register: (body - bodyLp, hi - highLp) of both channels back into lowPasses. With them the
    // brightness and intensity followers, brightness into perSampleA and intensity into perSampleB.
    FloatLanes lowPass { ninaBodyLp[0], ninaBodyLp[1], ninaHighLp[0], ninaHighLp[1] };
    const FloatLanes lowPassGain { k.ninaBody, k.ninaBody, k.ninaHigh, k.ninaHigh };

    Followers followers (*this, k);

    followers.runForSteps ((int) n, [&] (auto stepsOne) ZVVELL_INLINE_LAMBDA
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            followers.stepFor<decltype (stepsOne)::value> (i);

            s.perSampleA[i] = followers.bright;
            s.perSampleB[i] = followers.intens;
            const FloatLanes in = s.lowPasses[i];
            lowPass += (in - lowPass) * lowPassGain;
            s.lowPasses[i] = in - lowPass;
        }
    });

    followers.finish();

    // From brightness (perSampleA) and intensity (perSampleB): darken into perSampleA, brighten into
    // perSampleC, g into mono; the activity value (0.16 intensity + base) n into amax.
    FloatLanes amaxLanes = splat (amax);

    for (int i = 0; i < lanes; i += floatLaneCount)
    {
        const auto at = (std::size_t) i;
        const FloatLanes intens = loadLanes (&s.perSampleB[at]);
        const FloatLanes t = clampLanes (((splat (0.3f) - loadLanes (&s.perSampleA[at])) * splat (9.0f) + splat (k.profileOffset))
                                             * splat (0.82f + 0.66f * X),
                                         -0.82f, 0.82f);
        const FloatLanes base = splat (0.48f) + splat (0.72f) * absLanes (t);
        storeLanes (&s.perSampleA[at], maxLanes (-t, splat (0.0f)));
        storeLanes (&s.perSampleC[at], maxLanes (t, splat (0.0f)));
        storeLanes (&s.mono[at], splat (1.0f) + splat (0.7f + 0.8f * W) * intens);
        amaxLanes = maxOfSamples (amaxLanes, (splat (0.16f) * intens + base) * splat (k.ninaWet), i, numSamples);
    }

    amax = maxOfLanes (amax, amaxLanes);

    const int last = numChannels - 1; // the second channel's state stands still with one channel
    ninaBodyLp = { lowPass[0], last > 0 ? lowPass[1] : ninaBodyLp[1] };
    ninaHighLp = { lowPass[2], last > 0 ? lowPass[3] : ninaHighLp[1] };

    // Two samples of both channels at a time:
    // z = lowScale lo + highScale hi + (body - bodyLp) brighten bodyGain + (hi - highLp) brighten highGain
    // with lowScale = darkLow darken + 0.9 + lowBase and highScale = 1 - darkHigh darken, then
    // w = z + (0.14 + 0.22 X) intensity (tanh (z g) / g - z) and out = dry + (w - dry) n, into pairC.
    // (darkLow, lowBase, darkHigh, bodyGain, highGain, the drive's mix, n)
    const NinaMix m { 0.22f + 0.24f * W, 0.22f * W, 0.5f + 0.3f * T, 4.6f + 5.4f * T, 0.45f + 0.55f * T, 0.14f + 0.22f * X, k.ninaWet };

    if (numChannels > 1 && useAvx2)
    {
        mixGroupsAvx (m, s.dry[0].data(), s.dry[c1].data(), s.low[0].data(), s.low[c1].data(), s.perSampleA.data(), s.perSampleC.data(),
                      s.mono.data(), s.perSampleB.data(), s.lowPasses.data(), s.pairC.data(), lanes);
    }
    else
    {
        for (int i = 0; i < lanes; i += floatLaneCount)
        {
            const auto at = (std::size_t) i;
            const FloatLanes dry0 = loadLanes (&s.dry[0][at]), dry1 = loadLanes (&s.dry[c1][at]);
            const FloatLanes low0 = loadLanes (&s.low[0][at]), low1 = loadLanes (&s.low[c1][at]);
            const FloatLanes darken = loadLanes (&s.perSampleA[at]), brighten = loadLanes (&s.perSampleC[at]);
            const FloatLanes gain = loadLanes (&s.mono[at]), intens = loadLanes (&s.perSampleB[at]);

            const FloatLanes dr[2] = { _mm_unpacklo_ps (dry0, dry1), _mm_unpackhi_ps (dry0, dry1) };
            const FloatLanes lows[2] = { _mm_unpacklo_ps (low0, low1), _mm_unpackhi_ps (low0, low1) };
            const FloatLanes dk[2] = { firstPairs (darken), secondPairs (darken) };
            const FloatLanes br[2] = { firstPairs (brighten), secondPairs (brighten) };
            const FloatLanes gi[2] = { firstPairs (gain), secondPairs (gain) };
            const FloatLanes in[2] = { firstPairs (intens), secondPairs (intens) };

            for (std::size_t h = 0; h < 2; ++h)
            {
                // The body's and the highs' passed parts of the two samples, channels side by side.
                const FloatLanes first = s.lowPasses[at + 2 * h], second = s.lowPasses[at + 2 * h + 1];
                const FloatLanes bodyPassed = _mm_movelh_ps (first, second), highPassed = _mm_movehl_ps (second, first);

                const FloatLanes lo = lows[h], hi = dr[h] - lo;
                const FloatLanes lowScale = splat (m.darkLow) * dk[h] + splat (0.9f) + splat (m.lowBase);
                const FloatLanes highScale = splat (1.0f) - splat (m.darkHigh) * dk[h];
                const FloatLanes z = lowScale * lo + highScale * hi + bodyPassed * br[h] * splat (m.bodyGain)
                                     + highPassed * br[h] * splat (m.highGain);
                const FloatLanes w = z + splat (m.driveMix) * in[h] * (tanhLanes (z * gi[h]) / gi[h] - z);
                storeLanes (&s.pairC[2 * at + floatLaneCount * h], dr[h] + (w - dr[h]) * splat (m.wet));
            }
        }
    }

    for (int c = 0; c < numChannels; ++c)
        writeLimitedFromPairs (channel[c] + offset, s.pairC.data(), c, numSamples);

    return amax;
}

template float VellPersonalityProcessor::mixNina<1> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
template float VellPersonalityProcessor::mixNina<2> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
} // namespace zvvell::effects
