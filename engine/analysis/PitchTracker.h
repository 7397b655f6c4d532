#pragma once

#include <atomic>
#include <cstdint>

namespace zvvell::effects
{
// Tracks the fundamental of the played note (28 to 420 Hz) from the input after the Input gain.
// The signal is low-passed at 1100 Hz and decimated to about 11 to 12 kHz into a ring of 1024
// samples; every hop a normalised autocorrelation picks a period, favouring continuity with the
// note already held, and the result moves through a candidate-then-commit scheme that resists
// octave jumps and single stray readings.
//
// Audio thread only, apart from the two published atomics, which other threads read without a lock.
class PitchTracker
{
public:
    static constexpr int ringSize = 1024;
    static constexpr int maxLagCount = 512;

    // Clears the ring, the counters and the held note, and derives the decimator from the rate.
    void prepare (double sampleRate) noexcept;

    // Runs the tracker over numSamples samples. inputLevelDb is the block's input level (silence
    // below -72 dB drops the note); tracking is the "tracking" parameter, read once per decimated
    // sample and once per analysis.
    void process (const float* samples, int numSamples, float inputLevelDb, const std::atomic<float>& tracking) noexcept;

    // Decimator
    float decimatorCoefficient = 0.0f;
    float decimatorLowPass = 0.0f;
    float decimatorSum = 0.0f;
    std::int32_t decimationCounter = 0;
    std::int32_t decimationFactor = 4;

    // Ring of decimated samples and the latest autocorrelation, indexed by lag
    float pitchRing[ringSize] {};
    std::int32_t pitchRingWriteIndex = 0;
    std::int32_t pitchRingCount = 0;
    std::int32_t pitchHopCounter = 0;
    float pitchAutocorrelation[maxLagCount] {};

    // The note
    float smoothedPitchHz = 0.0f;
    float lastStablePitchHz = 0.0f;
    float candidatePitchHz = 0.0f;
    std::int32_t candidateCount = 0;
    std::int32_t pitchStability = 0;

    // Published: detectedPitchHz always equals smoothedPitchHz after an update; confidence 0..100.
    std::atomic<float> detectedPitchHz { 0.0f };
    std::atomic<float> pitchConfidence { 0.0f };

    // Sums of the windows of analyses to come, each taken in time order from the window's first
    // sample as the samples arrive: an analysis whose window one of them holds whole reads its sum
    // instead of adding up the ring in one go (the same additions in the same order). A window
    // starts where an analysis `hop` samples after the next one would end 1023 samples later; a
    // change of hop only leaves a sum unread. Start -1: no window. Code that writes pitchRing
    // itself (a test setting up a window) sets the starts to -1, so that no sum of the old
    // samples is read.
    static constexpr int windowSumSlots = 8;
    float windowSums[windowSumSlots] {};
    std::int64_t windowSumStarts[windowSumSlots] {};
    std::int32_t nextWindowSumSlot = 0;
    std::int64_t decimatedSampleCount = 0;     // samples written to the ring since prepare
    std::int64_t windowStartHop = 0;           // the hop windowStartCounter was found for
    std::int64_t windowStartCounter = -1;      // the hop counter at which a window starts

    // Analyses run since prepare, and those that read a window sum taken ahead (for diagnostics
    // and tests).
    std::uint32_t analysisCount = 0;
    std::uint32_t windowSumsTakenAhead = 0;

    // The rate given to prepare; 44100 before the first call.
    double sampleRate = 44100.0;

private:
    void analyse (float inputLevelDb, float tracking) noexcept;
    void dropNote() noexcept;
    void reject() noexcept;
    void closeUpdate (float v, float quality, float tracking) noexcept;
    void jumpUpdate (float v, float quality, float tracking) noexcept;
};
} // namespace zvvell::effects
