#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>

namespace zvvell::effects
{
// One peaking biquad of the graphic EQ (transposed direct form II). Its spin lock guards the
// coefficients and the state.
struct GraphicEqSlot
{
    juce::SpinLock lock;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;
    bool active = false; // an inactive slot passes the signal untouched
};

// The five-band peaking EQ on the end of the chain: ten slots, two channels by five bands,
// run in band order on each channel.
class GraphicEq
{
public:
    static constexpr int numChannels = 2;
    static constexpr int numBands = 5;

    // Centre frequency and Q of each band: sub, body, low mid, presence, air.
    static constexpr std::array<double, numBands> centreHz { 55.0, 120.0, 350.0, 1200.0, 4500.0 };
    static constexpr std::array<double, numBands> q { 0.72, 1.0, 1.0, 1.0, 0.72 };

    // Zeroes every slot's filter state (each under its lock). Coefficients are untouched.
    void resetState();

    // Recomputes the five bands from their gains in dB for this sample rate and stores them in
    // both channels' slots (each under its lock), making every slot active. The filter state is
    // kept. A band whose centre would lie above 0.45 x rate is moved down to 0.45 x rate, so
    // every band stays stable at any rate; a non-finite gain counts as 0 dB. Called from one
    // thread at a time (the audio thread, or while processing is stopped).
    void updateCoefficients (double sampleRate, const std::array<float, numBands>& gainsDb);

    // Runs the five bands over each of the first two channels, in place.
    void process (juce::AudioBuffer<float>& buffer);

    // updateCoefficients followed by process, with each slot's lock taken once for both: the
    // slots are held from the storing of the coefficients to the end of the block. The same
    // results as the two calls one after the other.
    void updateAndProcess (juce::AudioBuffer<float>& buffer, double sampleRate, const std::array<float, numBands>& gainsDb);

    GraphicEqSlot slots[numChannels][numBands];

private:
    // Brings lastCoefficients up to date for the rate and gains, computing them only when those
    // changed; storeCoefficients copies one band's into a slot whose lock the caller holds.
    void computeCoefficients (double sampleRate, const std::array<float, numBands>& gainsDb);
    void storeCoefficients (GraphicEqSlot& slot, int band) const noexcept;

    // Runs the bands over the first `chans` channels; the caller holds those channels' slots.
    void runLocked (juce::AudioBuffer<float>& buffer, int chans) noexcept;

    // The last rate and gains the coefficients were computed from, and those coefficients
    // (b0, b1, b2, a1, a2 per band): the same settings give the same coefficients, so a block
    // whose settings did not change stores them again without recomputing them.
    double lastRate = 0.0;
    std::array<float, numBands> lastGainsDb {};
    float lastCoefficients[numBands][5] {};
    bool haveLastCoefficients = false;
};
} // namespace zvvell::effects
