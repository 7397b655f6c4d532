#include "engine/analysis/PitchTracker.h"

#include "engine/dsp/LaneMath.h"
#include "engine/dsp/ModuleMath.h"
#include "engine/analysis/PitchKernels.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include <immintrin.h>

namespace zvvell::effects
{
namespace
{
constexpr float minPitchHz = 28.0f;
constexpr float maxPitchHz = 420.0f;

float centsBetween (float u, float w) noexcept
{
    return 1200.0f * std::abs (std::log2 (u / w));
}

using ProductSums = void (*) (const float*, const float* const*, int, int, float*) noexcept;

// The form this machine runs, chosen once at load, and how many lags it takes at a time: the AVX
// form's twelve sums of six lags fill its sixteen registers without spilling, the SSE2 form's
// twelve registers of three lags do. Each lag's sum is the same whatever lags share its pass.
const ProductSums productSums = pitchkernels::haveAvx() ? pitchkernels::productSumsAvx : pitchkernels::productSumsSse2;
constexpr int mostLagsPerPass = 6;
const int lagsPerPass = pitchkernels::haveAvx() ? mostLagsPerPass : 3;
} // namespace

void PitchTracker::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    std::fill (std::begin (pitchRing), std::end (pitchRing), 0.0f);
    std::fill (std::begin (pitchAutocorrelation), std::end (pitchAutocorrelation), 0.0f);

    decimatorSum = 0.0f;
    decimatorLowPass = 0.0f;
    pitchRingWriteIndex = 0;
    pitchRingCount = 0;
    pitchHopCounter = 0;
    decimationCounter = 0;

    std::fill (std::begin (windowSums), std::end (windowSums), 0.0f);
    std::fill (std::begin (windowSumStarts), std::end (windowSumStarts), std::int64_t { -1 });
    nextWindowSumSlot = 0;
    decimatedSampleCount = 0;
    windowStartHop = 0;
    windowStartCounter = -1;

    decimatorCoefficient = cutoffCoefficient (1100.0, moduleRate (newSampleRate));

    // From the rate as given: a rate of 0 (or below) gives the smallest factor.
    const double ratio = newSampleRate > 0.0 ? std::ceil (newSampleRate / 12000.0) : 0.0;
    decimationFactor = (std::int32_t) std::clamp (ratio, 2.0, 64.0);

    candidatePitchHz = 0.0f;
    smoothedPitchHz = 0.0f;
    lastStablePitchHz = 0.0f;
    pitchStability = 0;
    candidateCount = 0;
    detectedPitchHz.store (0.0f);
    pitchConfidence.store (0.0f);
    analysisCount = 0;
    windowSumsTakenAhead = 0;
}

void PitchTracker::process (const float* samples, int numSamples, float inputLevelDb, const std::atomic<float>& tracking) noexcept
{
    // The decimator runs in locals (the members are written back at the end); analyse reads
    // only the ring and the note.
    const float coefficient = decimatorCoefficient;
    const std::int32_t factor = decimationFactor;
    float lowPass = decimatorLowPass;
    float sum = decimatorSum;
    std::int32_t counter = decimationCounter;

    for (int i = 0; i < numSamples; ++i)
    {
        lowPass += (samples[i] - lowPass) * coefficient;
        sum += lowPass;

        if (++counter < factor)
            continue;

        float v = sum / (float) factor;
        sum = 0.0f;
        counter = 0;

        // A non-finite input must not stay in the low-pass or the ring.
        if (! std::isfinite (v))
        {
            lowPass = 0.0f;
            v = 0.0f;
        }

        pitchRing[pitchRingWriteIndex] = v;

        if (++pitchRingWriteIndex == ringSize)
            pitchRingWriteIndex = 0;

        pitchRingCount = std::min (pitchRingCount + 1, ringSize);
        ++decimatedSampleCount;

        for (float& windowSum : windowSums)
            windowSum += v;

        const float t = tracking.load();

        if (pitchRingCount == ringSize)
        {
            // std::lrint, inline: the conversion rounds in the current mode, as lrint does.
            const long hop = (long) _mm_cvtss_si64 (_mm_set_ss (128.0f + 160.0f * t));

            if (pitchHopCounter + 1 >= hop)
            {
                pitchHopCounter = 0;
                analyse (inputLevelDb, tracking.load());
            }
            else
            {
                ++pitchHopCounter;
            }

            // With the counter at c the analyses to come end hop - c, 2 hop - c, ... samples on;
            // the window of one starts with this sample when (ringSize - 1 + c) % hop == 0.
            if (hop != windowStartHop)
            {
                windowStartHop = hop;
                windowStartCounter = hop >= 1 ? (hop - (ringSize - 1) % hop) % hop : -1;
            }

            if (pitchHopCounter == windowStartCounter)
            {
                windowSumStarts[nextWindowSumSlot] = decimatedSampleCount - 1;
                windowSums[nextWindowSumSlot] = 0.0f + v;
                nextWindowSumSlot = (nextWindowSumSlot + 1) % windowSumSlots;
            }
        }
    }

    decimatorLowPass = lowPass;
    decimatorSum = sum;
    decimationCounter = counter;
}

void PitchTracker::dropNote() noexcept
{
    smoothedPitchHz = 0.0f;
    lastStablePitchHz = 0.0f;
    detectedPitchHz.store (0.0f);
}

void PitchTracker::reject() noexcept
{
    pitchStability = std::max (pitchStability - 1, 0);
    candidatePitchHz = 0.0f;
    candidateCount = 0;
    pitchConfidence.store (0.86f * pitchConfidence.load());

    if (pitchStability == 0)
        dropNote();
}

void PitchTracker::closeUpdate (float v, float quality, float t) noexcept
{
    const float rel = std::abs (v - lastStablePitchHz) / lastStablePitchHz;

    pitchStability = std::min (pitchStability + 1, 20);
    smoothedPitchHz = smoothedPitchHz > 0.0f ? smoothedPitchHz + (0.34f - 0.16f * t) * (v - smoothedPitchHz) : v;
    lastStablePitchHz = v;
    detectedPitchHz.store (smoothedPitchHz);
    pitchConfidence.store (0.72f * pitchConfidence.load()
                           + 0.28f * 100.0f * quality * (0.42f + 0.58f * std::max (0.0f, 1.0f - 8.0f * rel)));
}

void PitchTracker::jumpUpdate (float v, float quality, float t) noexcept
{
    pitchStability = 2;
    smoothedPitchHz = smoothedPitchHz > 0.0f ? smoothedPitchHz + (0.84f - 0.22f * t) * (v - smoothedPitchHz) : v;
    lastStablePitchHz = v;
    detectedPitchHz.store (smoothedPitchHz);
    pitchConfidence.store (0.72f * pitchConfidence.load() + 0.28f * 100.0f * quality * 0.623f);
}

void PitchTracker::analyse (float inputLevelDb, float t) noexcept
{
    ++analysisCount;

    const float fsd = (float) sampleRate / (float) decimationFactor;

    // 1. Lag range
    const int minLag = std::clamp ((int) std::floor (fsd / maxPitchHz), 2, 508);
    const int longestPeriod = (int) std::ceil (fsd / minPitchHz);
    const int maxLag = longestPeriod < minLag + 2 ? minLag + 2 : std::min (longestPeriod, 509);

    // 2. The ring in time order, oldest first (two straight copies), and its mean
    float x[ringSize];
    const int newerCount = ringSize - pitchRingWriteIndex;
    std::copy (pitchRing + pitchRingWriteIndex, pitchRing + ringSize, x);
    std::copy (pitchRing, pitchRing + pitchRingWriteIndex, x + newerCount);

    // The sum of the window in time order, from 0: taken ahead as the samples arrived when a
    // window sum holds this window whole, else here.
    const std::int64_t windowStart = decimatedSampleCount - ringSize;
    const auto* const ahead = std::find (std::begin (windowSumStarts), std::end (windowSumStarts), windowStart);
    float sum = 0.0f;

    if (ahead != std::end (windowSumStarts))
    {
        sum = windowSums[ahead - std::begin (windowSumStarts)];
        ++windowSumsTakenAhead;
    }
    else
    {
        for (int k = 0; k < ringSize; ++k)
            sum += x[k];
    }

    const float mean = sum * (1.0f / (float) ringSize);

    // 3. Silence drops the note at once
    const auto dropForSilence = [this]
    {
        pitchStability = 0;
        candidateCount = 0;
        candidatePitchHz = 0.0f;
        dropNote();
        pitchConfidence.store (0.72f * pitchConfidence.load());
    };

    if (inputLevelDb < -72.0f)
    {
        dropForSilence();
        return;
    }

    // The samples less the mean, as contiguous copies of the even and the odd samples, for the
    // autocorrelation below.
    float byParity[2][ringSize / 2];

    for (int i = 0; i < ringSize / 2; ++i)
    {
        byParity[0][i] = x[2 * i] - mean;
        byParity[1][i] = x[2 * i + 1] - mean;
    }

    // Running sums of their squares, in double so that differences of them keep single precision.
    // Each parity's sums are one chain of additions that waits on itself, so they are taken a
    // stretch at a time between the product sums below, which keep the processor busy meanwhile.
    double energyBefore[2][ringSize / 2 + 1];
    double evenEnergy = 0.0, oddEnergy = 0.0;
    energyBefore[0][0] = energyBefore[1][0] = 0.0;
    int summed = 0;

    const auto sumEnergiesUpTo = [&] (int end)
    {
        for (; summed < end; ++summed)
        {
            const float even = byParity[0][summed];
            const float odd = byParity[1][summed];
            evenEnergy += (double) even * (double) even;
            oddEnergy += (double) odd * (double) odd;
            energyBefore[0][summed + 1] = evenEnergy;
            energyBefore[1][summed + 1] = oddEnergy;
        }
    };

    // 4. Normalised autocorrelation over every second sample: the products of x[k] and x[k - lag]
    // for k = firstK, firstK + 2, ... Both run through the contiguous even and odd copies, so each
    // lag is one dot product over neighbouring values; the energy of any run of `count` samples
    // of one parity is a difference of two running sums.
    float* r = pitchAutocorrelation;
    const int firstK = maxLag + 1;
    const int count = (ringSize + 1 - firstK) / 2;

    const auto energyFrom = [&energyBefore, count] (int k)
    {
        const double* before = energyBefore[k & 1] + (k >> 1);
        return (float) (before[count] - before[0]);
    };

    const auto samplesFrom = [&byParity] (int k) { return byParity[k & 1] + (k >> 1); };
    const float* a = samplesFrom (firstK);

    // Several lags at a time: they share the loads of a. The sums are gathered by lag and
    // normalised together at the end.
    constexpr int energiesPerPass = 8;
    const int firstLag = minLag - 1;
    const int lastLag = maxLag + 1;
    float sumAB[maxLagCount], sumBB[maxLagCount];
    int lag0 = firstLag;

    for (; lag0 + lagsPerPass - 1 <= lastLag; lag0 += lagsPerPass)
    {
        const float* b[mostLagsPerPass];

        for (int m = 0; m < lagsPerPass; ++m)
            b[m] = samplesFrom (firstK - lag0 - m);

        productSums (a, b, lagsPerPass, count, sumAB + lag0);
        sumEnergiesUpTo (std::min (summed + energiesPerPass, ringSize / 2));
    }

    for (; lag0 <= lastLag; ++lag0)
    {
        const float* b = samplesFrom (firstK - lag0);
        productSums (a, &b, 1, count, sumAB + lag0);
    }

    sumEnergiesUpTo (ringSize / 2);

    // The window's energy, the float sum of its squares in time order, is only needed against two
    // limits: windowEnergy decides them from the double sums. A silent window drops the note; one
    // so loud that its energy overflows cannot be measured: an unreliable reading.
    const auto energy = pitchkernels::windowEnergy (byParity[0], byParity[1], ringSize / 2, evenEnergy + oddEnergy, 0.0000001f);

    if (energy.belowThreshold)
    {
        dropForSilence();
        return;
    }

    if (! energy.finite)
    {
        reject();
        return;
    }

    const float sumAA = energyFrom (firstK);

    for (int lag = firstLag; lag <= lastLag; ++lag)
        sumBB[lag] = energyFrom (firstK - lag);

    pitchkernels::normalisedCorrelations (sumAB + firstLag, sumBB + firstLag, sumAA, lastLag - firstLag + 1, r + firstLag);

    // 5. The strongest lag: the first with the largest value above -1, else minLag with -1
    const int strongest = pitchkernels::firstLargestAboveMinusOne (r + minLag, maxLag - minLag + 1);
    const int bestLag = strongest >= 0 ? minLag + strongest : minLag;
    const float best = strongest >= 0 ? r[bestLag] : -1.0f;

    // 6. Peak choice
    const auto isPeak = [r] (int p, float threshold) { return r[p - 1] < r[p] && r[p] >= r[p + 1] && r[p] >= threshold; };

    int chosen = bestLag;
    const float confidence = pitchConfidence.load();

    if (lastStablePitchHz > 0.0f && pitchStability > 2 && confidence >= 50.0f)
    {
        const float threshold = std::max (0.88f * best, 0.6f);
        const float bonusWeight = 0.06f + 0.06f * t;
        const float bonusWidth = 58.0f + 48.0f * (1.0f - t);
        bool found = false;
        float bestScore = 0.0f;

        for (int p = minLag + 1; p <= maxLag - 1; ++p)
        {
            if (! isPeak (p, threshold))
                continue;

            const float cents = centsBetween (fsd / (float) p, lastStablePitchHz);
            const float penalty = std::abs (cents - 1200.0f) < 90.0f ? 0.1f : 0.0f;
            const float score = r[p] + bonusWeight * std::exp (-cents / bonusWidth) - penalty;

            if (! found || score > bestScore)
            {
                found = true;
                bestScore = score;
                chosen = p;
            }
        }
    }
    else
    {
        const float threshold = std::max (0.62f, (0.9f + 0.03f * t) * best);

        for (int p = minLag + 1; p <= maxLag - 1; ++p)
        {
            if (isPeak (p, threshold))
            {
                chosen = p;
                break;
            }
        }
    }

    // 7. Parabolic refinement
    const float d = r[chosen - 1] - 2.0f * r[chosen] + r[chosen + 1];
    const float delta = std::abs (d) > 0.000001f ? std::clamp (0.5f * (r[chosen - 1] - r[chosen + 1]) / d, -0.5f, 0.5f) : 0.0f;

    // 8. Acceptance
    if (r[chosen] < 0.6f)
    {
        reject();
        return;
    }

    const float f = fsd / ((float) chosen + delta);

    if (f < minPitchHz || f > maxPitchHz)
    {
        reject();
        return;
    }

    // 10. Close reading, or a candidate that needs a second agreeing analysis
    const float quality = std::min (1.0f, 2.0f * (r[chosen] - 0.45f));
    const float jumpLimit = 42.0f - 16.0f * t;

    if (lastStablePitchHz > 0.0f && centsBetween (f, lastStablePitchHz) < jumpLimit)
    {
        candidatePitchHz = 0.0f;
        candidateCount = 0;
        closeUpdate (f, quality, t);
        return;
    }

    if (candidatePitchHz > 0.0f && centsBetween (f, candidatePitchHz) < 1.35f * jumpLimit)
    {
        candidateCount = std::min (candidateCount + 1, 4);
        candidatePitchHz += 0.45f * (f - candidatePitchHz);
    }
    else
    {
        candidateCount = 1;
        candidatePitchHz = f;
    }

    pitchStability = std::max (pitchStability - 1, 0);
    pitchConfidence.store (0.84f * pitchConfidence.load());

    if (candidateCount >= 2)
    {
        const float v = candidatePitchHz;
        candidatePitchHz = 0.0f;
        candidateCount = 0;

        if (lastStablePitchHz > 0.0f && centsBetween (v, lastStablePitchHz) < jumpLimit)
            closeUpdate (v, quality, t);
        else
            jumpUpdate (v, quality, t);
    }
}
} // namespace zvvell::effects
