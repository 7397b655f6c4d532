/*
 * Feeds NaN, infinities and values of a billion to the tuner, bass and profile panels and checks
 * that what they paint and report stays finite, readable and inside their bounds. The values
 * arrive either by direct stores into the processor's fields or as audio run through the processor
 * itself. The fixture first measures the panels with ordinary values, and those measurements are
 * the baseline for every later check. Panels and processor live on across the values of a loop, so
 * a bad value that sticks in smoothed state shows up in a later round.
 */
#include "panels/PanelTestSupport.h"
#include "support/ProcessorHarness.h"
#include "ui/panels/BassVisionComponent.h"
#include "ui/panels/ChromaticTunerComponent.h"
#include "ui/panels/InstrumentProfileComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using zvvell::test::HostedPanel;
using zvvell::test::ProcessorHarness;

namespace
{
constexpr int margin = 12;

const float hostileValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), 1.0e9f, -1.0e9f };

// Writes one value into every analysis value the panels read.
void writeAll (ZVVellAudioProcessor& p, float v)
{
    for (auto& band : p.bandLevels) band.store (v);
    for (auto& bin : p.spectrum) bin.store (v);
    p.inputLevelDb.store (v);
    p.dynamicRangeDb.store (v);
    p.noiseFloorDb.store (v);
    p.pitchConfidence.store (v);
    p.detectedPitchHz.store (v);
}

// Plausible live values: a plucked low E.
void writeLive (ZVVellAudioProcessor& p)
{
    // One entry per band: the loop below runs to bandLevels.size(), so this array must hold at
    // least that many values.
    const float bands[] = { 0.72f, 0.81f, 0.55f, 0.42f, 0.2f };
    for (size_t b = 0; b < p.bandLevels.size(); ++b) p.bandLevels[b].store (bands[b]);
    // Starts at 0.7 in bin 0 and falls by a factor of e every 20 bins, so bin 20 holds about 0.26.
    for (size_t i = 0; i < p.spectrum.size(); ++i) p.spectrum[i].store (0.7f * std::exp (-(float) i / 20.0f));
    p.inputLevelDb.store (-21.0f);
    p.dynamicRangeDb.store (12.0f);
    p.noiseFloorDb.store (-71.0f);
    p.pitchConfidence.store (84.0f);
    p.detectedPitchHz.store (41.3f);
}

template <typename Panel>
int marginPixels (HostedPanel<Panel>& view)
{
    return zvvell::test::paintedMarginPixels (view.renderUnclipped (margin), margin);
}

// Text such as "1e+09" counts as well as "nan" and "inf", so a huge finite value that reaches a
// label unclamped is caught too.
template <typename Panel>
bool showsNonFinite (HostedPanel<Panel>& view)
{
    return zvvell::test::showsNonFiniteNumber (*view.record());
}

// The three panels at their default sizes, ticked as the editor ticks them.
struct HostilePanels : ::testing::Test
{
    // Declared first because the reference and the panels below are built from it; being destroyed
    // in reverse order, the panels go before the processor they read.
    ProcessorHarness harness;
    ZVVellAudioProcessor& processor = *harness.processor;
    HostedPanel<ChromaticTunerComponent> tuner { 334, 83, 1.0f, processor };
    HostedPanel<BassVisionComponent> bass { 366, 502, 1.0f, processor };
    HostedPanel<InstrumentProfileComponent> profile { 334, 412, 1.0f, processor };
    int tunerMargin = 0, bassMargin = 0, profileMargin = 0;

    void SetUp() override
    {
        // What the plates paint around themselves (their drop shadows) with ordinary values.
        writeLive (processor);
        // Let the bass meters move towards the live values before the margins are measured.
        tick (40);
        tunerMargin = marginPixels (tuner);
        bassMargin = marginPixels (bass);
        profileMargin = marginPixels (profile);
    }

    // Each panel has its own way of being driven: the bass meters advance by a step, the profile
    // is only marked for repainting, and the tuner syncs its power state.
    void tick (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            bass.panel.advanceMeters();
            profile.panel.repaint();
            tuner.panel.syncPowerState();
        }
    }

    void expectSane()
    {
        // Compared with the baseline and not with zero, since the drop shadows paint into the
        // margin even with ordinary values.
        EXPECT_EQ (marginPixels (tuner), tunerMargin);
        EXPECT_EQ (marginPixels (bass), bassMargin);
        EXPECT_EQ (marginPixels (profile), profileMargin);
        EXPECT_FALSE (showsNonFinite (tuner));
        EXPECT_FALSE (showsNonFinite (bass));
        EXPECT_FALSE (showsNonFinite (profile));

        for (int b = 0; b < 5; ++b)
        {
            // Asked directly as well as through the painting, because a non-finite meter level
            // need not show up as text.
            EXPECT_TRUE (std::isfinite (bass.panel.getMeterLevel (b)));
            EXPECT_TRUE (std::isfinite (bass.panel.getMeterPeak (b)));
        }

        for (int i = 0; i < 64; ++i)
            EXPECT_TRUE (std::isfinite (bass.panel.getSpectrumPoint (i)));
    }
};
} // namespace

TEST_F (HostilePanels, ValuesWrittenDirectlyShowSaneTextAndRecover)
{
    for (const auto v : hostileValues)
    {
        SCOPED_TRACE (v);
        writeAll (processor, v);
        tick (3);
        expectSane();

        // With the values back to normal the panels read as they do for those values alone.
        writeLive (processor);
        // Far more ticks than the three above, so the meters have time to settle: band 1 must come
        // within 0.001 of its live 0.81.
        tick (120);
        expectSane();
        const auto canvas = profile.record();
        EXPECT_TRUE (canvas->context.findText ("-21.0 dB").has_value());
        EXPECT_TRUE (canvas->context.findText ("E0 41.3 Hz").has_value());
        EXPECT_NEAR (bass.panel.getMeterLevel (1), 0.81f, 1.0e-3f);
        EXPECT_TRUE (tuner.record()->context.findText ("E0").has_value());
    }
}

TEST_F (HostilePanels, SpecificNonsenseReadsAsSilenceOrLimits)
{
    writeLive (processor);
    // No tick separates this store from the recordings, so both panels must pick up the level when
    // they paint.
    processor.inputLevelDb.store (std::numeric_limits<float>::quiet_NaN());
    auto canvas = profile.record();
    EXPECT_TRUE (canvas->context.findText ("-90.0 dB").has_value()) << "a NaN level reads as silence";
    EXPECT_TRUE (canvas->context.findText ("WAITING").has_value());
    EXPECT_TRUE (bass.record()->context.findText ("WAITING FOR BASS INPUT").has_value());

    processor.inputLevelDb.store (-20.0f);
    processor.detectedPitchHz.store (1.0e9f);
    const auto reading = ChromaticTunerComponent::readingFor (true, -20.0f, 1.0e9f);
    EXPECT_EQ (reading.frequency, "20000.0 Hz");
    EXPECT_EQ (reading.note, "");
    EXPECT_TRUE (reading.hasPitch);                // measured at the limit, like any pitch above note 127
    // The pitch is limited to 20000 Hz, which is 69 + 12 * log2 (20000 / 440) = 135.076 in note
    // numbers: 7.6 cents above note 135, which is past 127 and so has no name.
    EXPECT_EQ (reading.readout, "7.6 cents");
}

TEST_F (HostilePanels, RealProcessorFedNonFiniteAudio)
{
    juce::AudioBuffer<float> buffer (2, 512);

    for (const auto v : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e9f })
    {
        SCOPED_TRACE (v);

        for (int block = 0; block < 20; ++block)
        {
            // Refilled before each block, so every process call gets the hostile value whatever
            // the last one left in the buffer.
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), v, buffer.getNumSamples());

            harness.process (buffer);
            tick (1);
        }

        expectSane();
    }

    // A real note afterwards: the panels come back to life.
    long long offset = 0;

    // 400 blocks of 512 samples are about 4.3 seconds at 48 kHz; a tick every fourth block comes
    // about every 43 ms.
    for (int block = 0; block < 400; ++block)
    {
        zvvell::test::fillSine (buffer, 110.0, 48000.0, 0.3f, offset);
        offset += buffer.getNumSamples();
        harness.process (buffer);

        if (block % 4 == 0)
            tick (1);
    }

    expectSane();
    // Above -72 dB, the level that still counts as no signal, so the waiting text must be gone as
    // well.
    EXPECT_GT (processor.inputLevelDb.load(), -72.0f);
    EXPECT_FALSE (bass.record()->context.findText ("WAITING FOR BASS INPUT").has_value());
}
