// Input analysis and tone learning: the processor's analyse and startToneLearning.

#include "engine/InputAnalysis.h"
#include "engine/dsp/LaneMath.h"
#include "engine/dsp/ModuleMath.h"
#include "engine/ZVVellAudioProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

namespace zvvell::analysis
{
BinRange bandBins (BandEdges band, double sampleRate) noexcept
{
    const double rate = zvvell::effects::moduleRate (sampleRate);
    const int first = std::clamp ((int) std::trunc ((double) band.lowHz * 2048.0 / rate), 1, 1023);
    const int upper = (int) std::trunc ((double) band.highHz * 2048.0 / rate);
    const int end = upper < first + 1 ? first + 1 : std::min (upper, 1024);
    return { first, end };
}
} // namespace zvvell::analysis

namespace
{
// Adds to an atomic double with a compare-and-swap loop; returns the new value.
double atomicAdd (std::atomic<double>& target, double amount) noexcept
{
    double current = target.load();

    while (! target.compare_exchange_weak (current, current + amount))
    {
    }

    return current + amount;
}

// The analysis window (a Hann window over 2048 points with a zero first point), computed once at
// load: 0.5 - 0.5 cos (2 pi l / 2047).
const auto analysisWindow = []
{
    std::array<float, 2048> w {};

    for (int l = 1; l < (int) w.size(); ++l)
        w[(std::size_t) l] = 0.5f - 0.5f * std::cos ((float) l * (float) zvvell::effects::twoPi / 2047.0f);

    return w;
}();

// The FFT bin that each point of the display spectrum reads: trunc ((m / 63) ^ 2.25 x 1022) + 1.
const auto spectrumBins = []
{
    std::array<int, 64> bins {};

    for (int m = 0; m < (int) bins.size(); ++m)
        bins[(std::size_t) m] = std::clamp ((int) (std::pow ((float) m / 63.0f, 2.25f) * 1022.0f) + 1, 1, 1023);

    return bins;
}();

// A smoothed display value that a non-finite reading has reached starts again from 0.
float finiteOrZero (float value) noexcept
{
    return std::isfinite (value) ? value : 0.0f;
}

// to[j] = from[j] when it is finite, else 0, four samples at a time: x x 0 is 0 exactly for a
// finite x (and NaN otherwise), so comparing it with 0 gives the mask of the finite samples.
void copyFiniteOrZero (const float* from, float* to, int count) noexcept
{
    using namespace zvvell::effects;
    const int whole = count - count % floatLaneCount;

    for (int j = 0; j < whole; j += floatLaneCount)
    {
        const FloatLanes v = loadLanes (from + j);
        storeLanes (to + j, _mm_and_ps (_mm_cmpeq_ps (v * 0.0f, FloatLanes {}), v));
    }

    for (int j = whole; j < count; ++j)
        to[j] = std::isfinite (from[j]) ? from[j] : 0.0f;
}

float peakOf (const juce::AudioBuffer<float>& buffer, int channel, int numSamples) noexcept
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (channel), numSamples);
    return std::max (-range.getStart(), range.getEnd());
}
} // namespace

void ZVVellAudioProcessor::analyse (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    // 1. Nothing to measure
    const int n = std::min (buffer.getNumSamples(), numSamples);

    if (n <= 0 || buffer.getNumChannels() <= 0)
        return;

    const float* channel0 = buffer.getReadPointer (0);

    // 2. Levels
    float level = -90.0f;
    float range = 0.0f;

    if (! buffer.hasBeenCleared())
    {
        double sumOfSquares = 0.0;

        for (int i = 0; i < n; ++i)
        {
            const float square = channel0[i] * channel0[i];
            sumOfSquares += square;
        }

        const double rms = std::sqrt (sumOfSquares / n);

        if (rms > 0.0)
            level = std::max ((float) (20.0 * std::log10 (rms)), -90.0f);

        float peak = 0.0f;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            peak = std::max (peak, peakOf (buffer, ch, n));

        const float d = std::max (20.0f * std::log10 (peak + 0.0000001f), -100.0f) - level;
        range = d > 0.0f ? std::min (d, 30.0f) : 0.0f;
    }

    // The published values are independent readings: relaxed stores (plain moves) are enough, and
    // sequentially consistent ones would each cost a full fence, one for every waveform point.
    constexpr auto relaxed = std::memory_order_relaxed;
    inputLevelDb.store (level, relaxed);
    dynamicRangeDb.store (range, relaxed);

    // 3. Noise floor
    float noiseFloor = noiseFloorDb.load (relaxed);

    if (level < -42.0f)
    {
        noiseFloor = finiteOrZero (0.96f * noiseFloor + 0.04f * level);
        noiseFloorDb.store (noiseFloor, relaxed);
    }

    // 4. Waveform
    for (int j = 0; j < numWaveformPoints; ++j)
    {
        const auto index = std::min ((std::int64_t) j * n / numWaveformPoints, (std::int64_t) n - 1);
        waveform[(std::size_t) j].store (channel0[index], relaxed);
    }

    // 5.-6. FFT input and, each time it is full, the spectral step. The samples go in runs up to
    // the end of the FFT input.
    float* fftData = fftInput.getWritePointer (0);

    for (int i = 0; i < n;)
    {
        const int count = std::min (n - i, fftSize - fftWritePosition);
        float* destination = fftData + fftWritePosition;

        copyFiniteOrZero (channel0 + i, destination, count);

        i += count;
        fftWritePosition += count;

        if (fftWritePosition < fftSize)
            break;

        fftWritePosition = 0;

        // The windowed input, then in place its magnitudes |X[k]| for k = 0 .. 1024; the
        // spectrum and the bands read bins 1 .. 1023 only.
        float work[fftSize];

        static_assert (fftSize == (int) analysisWindow.size() && fftSize == zvvell::analysis::RealFft::size);
        static_assert (numSpectrumPoints == (int) spectrumBins.size());

        // All 2048 products at vector width, then the first one set to zero.
        juce::FloatVectorOperations::multiply (work, analysisWindow.data(), fftData, fftSize);
        work[0] = 0.0f;

        analysisFft.perform (work, work);

        for (int m = 0; m < numSpectrumPoints; ++m)
        {
            const float a = work[spectrumBins[(std::size_t) m]] / (float) fftSize;
            const float v = a > 0.0f ? std::clamp ((std::max (20.0f * std::log10 (a), -90.0f) + 78.0f) / 66.0f, 0.0f, 1.0f) : 0.0f;
            auto& point = spectrum[(std::size_t) m];
            point.store (finiteOrZero (0.74f * point.load (relaxed) + 0.26f * v), relaxed);
        }

        for (std::size_t b = 0; b < zvvell::analysis::bands.size(); ++b)
        {
            const auto bins = zvvell::analysis::bandBins (zvvell::analysis::bands[b], currentSampleRate);
            double sum = 0.0;

            for (int k = bins.first; k < bins.end; ++k)
                sum += work[k];

            const float mean = (float) (sum / (bins.end - bins.first) / fftSize);
            const float v = mean > 0.0f ? std::clamp ((std::max (20.0f * std::log10 (mean), -90.0f) + 72.0f) / 60.0f, 0.0f, 1.0f) : 0.0f;
            bandLevels[b].store (finiteOrZero (0.72f * bandLevels[b].load (relaxed) + 0.28f * v), relaxed);
        }
    }

    // 7. Tone learning. A run needs a real sample rate to measure its 30 seconds against.
    if (! learning.load() || ! (currentSampleRate >= 1.0))
        return;

    if (! (level > std::max (noiseFloor + 9.0f, -58.0f)))
        return;

    // The block's share goes in with the sequence held odd, as every other writer of the learning
    // state holds it: a LEARN click or a load that resets the run meanwhile would otherwise zero
    // part of the share and keep the rest in its new run. A block that finds the sequence odd or
    // the run over adds nothing; the audio thread never waits.
    auto run = learnRunSequence.load();

    if ((run & 1u) != 0 || ! learnRunSequence.compare_exchange_strong (run, run + 1))
        return;

    if (learning.load())
    {
        for (std::size_t b = 0; b < (std::size_t) numBands; ++b)
            atomicAdd (learnBandSums[b], (double) bandLevels[b].load() * n);

        atomicAdd (learnDynamicRangeSum, (double) range * n);
        atomicAdd (learnNoiseFloorSum, (double) noiseFloor * n);
        const double count = atomicAdd (learnSampleCount, (double) n);

        const float progress = (float) std::clamp (count / (30.0 * currentSampleRate), 0.0, 1.0);
        learnProgress.store (progress);

        if (progress >= 1.0f)
            storeCompletedProfile();
    }

    learnRunSequence.store (run + 2);
}

void ZVVellAudioProcessor::completeToneLearning (std::uint32_t run)
{
    // Claim the completion. A LEARN click since `run` began has already moved the sequence on and
    // zeroed the sums: its new run goes on untouched. A click from here on waits until the
    // profile is stored and then starts its run.
    if ((run & 1u) != 0 || ! learnRunSequence.compare_exchange_strong (run, run + 1))
        return;

    storeCompletedProfile();
    learnRunSequence.store (run + 2);
}

void ZVVellAudioProcessor::storeCompletedProfile()
{
    const double c = std::max (learnSampleCount.load(), 1.0);

    for (std::size_t b = 0; b < (std::size_t) numBands; ++b)
        learnedBands[b].store ((float) std::clamp (learnBandSums[b].load() / c, 0.0, 1.0));

    learnedDynamicRange.store ((float) std::clamp (learnDynamicRangeSum.load() / c, 0.0, 48.0));
    learnedNoiseFloor.store ((float) std::clamp (learnNoiseFloorSum.load() / c, -120.0, 0.0));
    learning.store (false);
    learnedProfileReady.store (true);
}

std::uint32_t ZVVellAudioProcessor::claimLearnRunSequence()
{
    // A completion the audio thread is storing, or another reset, holds the sequence odd for a
    // handful of stores: wait it out, then hold the sequence odd ourselves.
    for (;;)
    {
        auto sequence = learnRunSequence.load();

        if ((sequence & 1u) != 0)
        {
            std::this_thread::yield();
            continue;
        }

        if (learnRunSequence.compare_exchange_weak (sequence, sequence + 1))
            return sequence;
    }
}

void ZVVellAudioProcessor::startToneLearning()
{
    // Hold the sequence odd while the run is reset, so that no block can complete a run from sums
    // that are being zeroed; the new run starts when the sequence is even again.
    const auto sequence = claimLearnRunSequence();

    learnSampleCount.store (0.0);
    learnProgress.store (0.0f);
    learnDynamicRangeSum.store (0.0);
    learnNoiseFloorSum.store (0.0);

    for (auto& sum : learnBandSums)
        sum.store (0.0);

    for (auto& band : learnedBands)
        band.store (0.0f);

    learnedDynamicRange.store (0.0f);
    learnedNoiseFloor.store (-90.0f);
    learnedProfileReady.store (false);
    learning.store (true);

    learnRunSequence.store (sequence + 2);
}

ZVVellAudioProcessor::LearnedProfile ZVVellAudioProcessor::readLearnedProfile() const
{
    // Every writer of the profile holds the sequence odd while it stores: a read that saw the same
    // even value before and after is whole.
    for (;;)
    {
        const auto before = learnRunSequence.load();

        if ((before & 1u) != 0)
        {
            std::this_thread::yield();
            continue;
        }

        LearnedProfile profile;

        for (std::size_t b = 0; b < (std::size_t) numBands; ++b)
            profile.bands[b] = learnedBands[b].load();

        profile.dynamicRange = learnedDynamicRange.load();
        profile.noiseFloor = learnedNoiseFloor.load();
        profile.ready = learnedProfileReady.load();

        if (learnRunSequence.load() == before)
            return profile;
    }
}

void ZVVellAudioProcessor::storeLoadedProfile (const LearnedProfile& profile)
{
    const auto sequence = claimLearnRunSequence();

    // A run in progress measured the instrument of the state being replaced: it ends here, and
    // the sequence moving on keeps any block that read the old value from completing it.
    if (learning.exchange (false))
    {
        learnProgress.store (0.0f);
        learnSampleCount.store (0.0);
        learnDynamicRangeSum.store (0.0);
        learnNoiseFloorSum.store (0.0);

        for (auto& sum : learnBandSums)
            sum.store (0.0);
    }

    for (std::size_t b = 0; b < (std::size_t) numBands; ++b)
        learnedBands[b].store (profile.bands[b]);

    learnedDynamicRange.store (profile.dynamicRange);
    learnedNoiseFloor.store (profile.noiseFloor);
    learnedProfileReady.store (profile.ready);

    learnRunSequence.store (sequence + 2);
}
