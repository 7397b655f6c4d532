// Measures how long the processor's output rings after its input stops dead, over the settings
// that lengthen the echoes, and prints every case and the longest. The figure behind the tail the
// processor reports to the host (getTailLengthSeconds).
//
// Each case: a fresh processor in "LIVE" with space, spaceMix and chaos at 1 (and the settings of
// the case), prepared at the case's rate with blocks of 512; a sustained tone (E2, 82.41 Hz,
// unless told otherwise; -6 dBFS peak) on both inputs for 3 s, then silence. The ringing is the
// time from the stop to the last output sample above the threshold (60 dB under the output's
// peak while the tone played, unless told otherwise).
//
// Usage: zvvell_tail_length [threshold in dB under the peak [tone frequency in Hz]]

#include "engine/ZVVellAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using namespace zvvell::params;

struct Case
{
    int engineIndex;
    int dna;
    double rate;
    float inputDb;
    float blendValue;     // < 0: the parameter's default
    float macros;         // texture, weight and motion; < 0: their defaults
    int notesBefore;      // short notes played first (they move JOKER's per-note random values)
    bool tiltedEq;        // EQ sub and body at -12 dB, presence and air at +12 dB
};

struct Result
{
    double seconds = 0.0;
    float peak = 0.0f;
};

Result measure (const Case& c, float thresholdDb, double toneHz)
{
    constexpr int blockSize = 512;
    ZVVellAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);

    const auto set = [&] (Index index, float value) { processor.setParameterFromRawValue (idOf (index), value); };
    set (mode, 0.0f);
    set (engine, (float) c.engineIndex);
    set (dnaType, (float) c.dna);
    set (space, 1.0f);
    set (spaceMix, 1.0f);
    set (chaos, 1.0f);
    set (input, c.inputDb);

    if (c.blendValue >= 0.0f)
        set (blend, c.blendValue);

    if (c.macros >= 0.0f)
        for (auto index : { texture, weight, motion })
            set (index, c.macros);

    if (c.tiltedEq)
        for (auto [index, db] : { std::pair { eqsub, -12.0f }, { eqbody, -12.0f }, { eqpresence, 12.0f }, { eqair, 12.0f } })
            set (index, db);

    processor.setRateAndBufferSizeDetails (c.rate, blockSize);
    processor.prepareToPlay (c.rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    long long sample = 0;

    const auto playTone = [&] (double frequency, double seconds, float& peak)
    {
        const auto count = (long long) (seconds * c.rate);

        for (long long done = 0; done < count; done += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto v = done + i < count ? 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency
                                                                           * (double) (sample + i) / c.rate)
                                                : 0.0f;
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }

            sample += blockSize;
            processor.processBlock (buffer, midi);
            peak = std::max (peak, buffer.getMagnitude (0, blockSize));
        }
    };

    // Short notes first, then a rest long enough for the tracker to let them go.
    float ignored = 0.0f;

    for (int n = 0; n < c.notesBefore; ++n)
    {
        playTone (55.0 * std::pow (2.0, n / 5.0), 0.3, ignored);
        playTone (0.0, 0.2, ignored);
    }

    Result result;
    playTone (toneHz, 3.0, result.peak);

    // Silence until the output has stayed under the threshold for 3 s (longer than the longest
    // echo delay) or 60 s have passed.
    const float threshold = result.peak * std::pow (10.0f, -thresholdDb / 20.0f);
    long long lastLoud = -1, position = 0;
    const auto quietFor = (long long) (3.0 * c.rate);
    const auto longest = (long long) (60.0 * c.rate);

    while (position - lastLoud < quietFor && position < longest)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (std::abs (buffer.getSample (ch, i)) > threshold)
                    lastLoud = std::max (lastLoud, position + i);

        position += blockSize;
    }

    result.seconds = (double) (lastLoud + 1) / c.rate;
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const float thresholdDb = argc > 1 ? (float) std::atof (argv[1]) : 60.0f;
    const double toneHz = argc > 2 ? std::atof (argv[2]) : 82.41;
    const char* engineNames[] = { "TEQUILA", "AI MENTOR", "JOKER", "FUTURE ADVISER", "N.I.N.A." };

    Case worst {};
    Result worstResult;
    std::vector<double> worstPerEngine (5, 0.0);

    // Every combination; the notes played first matter only to JOKER, which draws per-note
    // random values.
    std::vector<Case> cases;

    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int engineIndex = 0; engineIndex < 5; ++engineIndex)
            for (int dna = 0; dna < 10; ++dna)
                for (float inputDb : { 0.0f, 18.0f })
                    for (float blendValue : { -1.0f, 1.0f })
                        for (float macros : { -1.0f, 1.0f })
                            for (int notesBefore : { 0, 1, 2, 3, 5 })
                                for (bool tiltedEq : { false, true })
                                    if (engineIndex == 2 || notesBefore == 0 || notesBefore == 3)
                                        cases.push_back ({ engineIndex, dna, rate, inputDb, blendValue, macros, notesBefore, tiltedEq });

    for (const auto& c : cases)
    {
        const auto r = measure (c, thresholdDb, toneHz);
        std::printf ("%-14s dna %d  %6.0f Hz  input %+3.0f dB  blend %-7s  macros %-7s  notes before %d  %-9s: peak %.3f, rings %.3f s\n",
                     engineNames[c.engineIndex], c.dna, c.rate, c.inputDb, c.blendValue < 0.0f ? "default" : "1",
                     c.macros < 0.0f ? "default" : "1", c.notesBefore, c.tiltedEq ? "tilted EQ" : "flat EQ", r.peak, r.seconds);
        worstPerEngine[(std::size_t) c.engineIndex] = std::max (worstPerEngine[(std::size_t) c.engineIndex], r.seconds);

        if (r.seconds > worstResult.seconds)
        {
            worst = c;
            worstResult = r;
        }
    }

    std::printf ("\nLongest ringing above -%.0f dB of the playing peak of a %.2f Hz tone, by engine:\n", thresholdDb, toneHz);

    for (int e = 0; e < 5; ++e)
        std::printf ("  %-14s %.3f s\n", engineNames[e], worstPerEngine[(std::size_t) e]);

    std::printf ("Longest: %.3f s (%s, dna %d, %.0f Hz, input %+.0f dB, blend %s, macros %s, notes before %d, %s)\n",
                 worstResult.seconds, engineNames[worst.engineIndex], worst.dna, worst.rate, worst.inputDb,
                 worst.blendValue < 0.0f ? "default" : "1", worst.macros < 0.0f ? "default" : "1", worst.notesBefore,
                 worst.tiltedEq ? "tilted EQ" : "flat EQ");
    return 0;
}
