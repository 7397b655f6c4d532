#include "BlockTimer.h"

#include "engine/analysis/PitchTracker.h"
#include "engine/analysis/RealFft.h"
#include "engine/ZVVellAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace
{
using zvvell::bench::sampleRate;

// The input analysis on blocks of 2048 samples at 48 kHz: every call gathers a whole FFT input
// and runs one spectral step, besides the per-block level, peak and waveform passes.
void inputAnalysisWith2048Blocks (benchmark::State& state)
{
    constexpr int blockSize = 2048;
    ZVVellAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Both channels refer to the bass signal itself, so no copy is timed.
    const auto& signal = zvvell::bench::bassSignal();
    std::size_t position = 0;
    juce::AudioBuffer<float> buffer;

    for (auto _ : state)
    {
        if (position + blockSize > signal.size())
            position = 0;

        float* channels[2] { const_cast<float*> (signal.data() + position), const_cast<float*> (signal.data() + position) };
        buffer.setDataToReferTo (channels, 2, blockSize);
        position += blockSize;

        processor.analyse (buffer, blockSize);
        benchmark::DoNotOptimize (processor.spectrum[0].load());
    }
}

BENCHMARK (inputAnalysisWith2048Blocks)->Unit (benchmark::kMicrosecond);

// The analysis transform alone: magnitudes of a 2048-point real FFT, in place.
void realFftMagnitudes (benchmark::State& state)
{
    zvvell::analysis::RealFft fft;
    const auto& signal = zvvell::bench::bassSignal();
    float work[zvvell::analysis::RealFft::size];

    for (auto _ : state)
    {
        std::copy (signal.begin(), signal.begin() + zvvell::analysis::RealFft::size, work);
        fft.perform (work, work);
        benchmark::DoNotOptimize (work[1]);
    }
}

BENCHMARK (realFftMagnitudes)->Unit (benchmark::kMicrosecond);

// The pitch tracker on a plucked bass in blocks of 128 at 48 kHz. "time_per_analysis" is the time
// per autocorrelation analysis, the decimation of the samples between two analyses included.
void pitchTrackerAt48k (benchmark::State& state)
{
    constexpr int blockSize = 128;
    zvvell::effects::PitchTracker tracker;
    tracker.prepare (sampleRate);
    std::atomic<float> tracking { 0.68f };

    const auto& signal = zvvell::bench::bassSignal();
    std::size_t position = 0;

    for (auto _ : state)
    {
        if (position + blockSize > signal.size())
            position = 0;

        tracker.process (signal.data() + position, blockSize, -12.0f, tracking);
        position += blockSize;
    }

    state.counters["time_per_analysis"] = benchmark::Counter ((double) tracker.analysisCount,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (pitchTrackerAt48k);
} // namespace
