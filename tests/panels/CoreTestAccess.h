#pragma once

#include "support/AnalysisFeeds.h"

#include "engine/ZVVellAudioProcessor.h"
#include "panels/PanelTestSupport.h"
#include "ui/panels/VellifyCoreComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Read (and, for setting up a case, write) access to the core panel's model.
namespace zvvell::panels
{
struct CoreTestAccess
{
    using Core = VellifyCoreComponent;

    static auto& particles (Core& c) { return c.particles; }
    static auto& dust (Core& c) { return c.dust; }
    static auto& sparkCount (Core& c) { return c.sparkCount; }
    static auto& outerTrace (Core& c) { return c.outerTracePath; }
    static auto& innerTrace (Core& c) { return c.innerTracePath; }
    static auto& inwardFilaments (Core& c) { return c.inwardFilamentPath; }
    static auto& outwardFilaments (Core& c) { return c.outwardFilamentPath; }
    static auto& connections (Core& c) { return c.connectionPath; }
    static auto& bandArcs (Core& c) { return c.bandArcPaths; }
    static auto& stage (Core& c) { return c.stageArea; }
    static auto& readout (Core& c) { return c.readoutArea; }
    static auto& core (Core& c) { return c.coreArea; }
    static auto& outerRing (Core& c) { return c.outerRingArea; }
    static auto& middleRing (Core& c) { return c.middleRingArea; }
    static auto& innerRing (Core& c) { return c.innerRingArea; }
    static auto& fastLevel (Core& c) { return c.fastLevel; }
    static auto& slowLevel (Core& c) { return c.slowLevel; }
    static auto& energyEnvelope (Core& c) { return c.energyEnvelope; }
    static auto& transientEnvelope (Core& c) { return c.transientEnvelope; }
    static auto& energy (Core& c) { return c.energy; }
    static auto& transient (Core& c) { return c.transient; }
    static auto& stability (Core& c) { return c.stability; }
    static auto& lowFocus (Core& c) { return c.lowFocus; }
    static auto& dynamics (Core& c) { return c.dynamics; }
    static auto& idleTicks (Core& c) { return c.idleTicks; }
    static auto& spinPhase (Core& c) { return c.spinPhase; }
    static auto& flowPhase (Core& c) { return c.flowPhase; }
    static auto& signalPresent (Core& c) { return c.signalPresent; }
    static auto& learningActive (Core& c) { return c.learningActive; }

    // Drops the scene kept with the meters' ticks, so the next paint draws it from scratch.
    static void forgetScene (Core& c) { c.sceneImage = {}; }

    // Every float of the model that the animation carries from tick to tick.
    static bool allFinite (Core& c)
    {
        for (const auto& q : c.particles)
            for (auto v : { q.angle, q.previousAngle, q.radius, q.previousRadius, q.radialVelocity, q.twinkle, q.glow, q.size })
                if (! std::isfinite (v))
                    return false;

        for (auto v : { c.inputLevel, c.wavePeak, c.energy, c.transient, c.sustain, c.dynamics, c.noise, c.stability,
                        c.pitchHz, c.pitchPosition, c.flux, c.lowFocus, c.spinPhase, c.flowPhase, c.energyEnvelope,
                        c.fastLevel, c.slowLevel, c.previousPeak, c.transientEnvelope })
            if (! std::isfinite (v))
                return false;

        return true;
    }
};
} // namespace zvvell::panels

namespace zvvell::test
{
// The core at the editor's default size (642 x 502) inside a window of the editor's width at the
// given scale, so the scale rule sees the top-level width.
struct CoreFixture
{
    explicit CoreFixture (float scale = 1.0f, int width = 642, int height = 502)
        : hosted (juce::roundToInt (static_cast<float> (width) * scale), juce::roundToInt (static_cast<float> (height) * scale),
                  scale, *processor)
    {
    }

    // A steady played note: level, bands, spectrum, a sine on the trace and a confident pitch.
    void feedSignal (float bandLevel = 0.6f, float levelDb = -12.0f)
    {
        auto& p = *processor;
        p.inputLevelDb = levelDb;
        p.dynamicRangeDb = 12.0f;
        p.noiseFloorDb = -70.0f;
        p.pitchConfidence = 80.0f;
        p.detectedPitchHz = 82.4f;
        for (auto& b : p.bandLevels)
            b = bandLevel;
        for (std::size_t i = 0; i < p.spectrum.size(); ++i)
            p.spectrum[i] = 0.3f + 0.5f * static_cast<float> ((i * 7) % 10) / 10.0f;
        for (std::size_t i = 0; i < p.waveform.size(); ++i)
            p.waveform[i] = 0.7f * std::sin (0.2f * static_cast<float> (i));
    }

    void feedSilence() { zvvell::testing::feedSilence (*processor, -90.0f); }

    // The same value in every analysis value the core reads.
    void feedEverywhere (float v)
    {
        auto& p = *processor;
        p.inputLevelDb = v;
        p.dynamicRangeDb = v;
        p.noiseFloorDb = v;
        p.pitchConfidence = v;
        p.detectedPitchHz = v;
        p.learnProgress = v;
        p.personality.activity = v;
        for (auto& b : p.bandLevels) b = v;
        for (auto& s : p.spectrum) s = v;
        for (auto& w : p.waveform) w = v;
    }

    // A press on the core, as JUCE's mouse dispatch delivers it.
    void press()
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 20.0f }, juce::ModifierKeys(),
                                      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, core, core, now, { 20.0f, 20.0f }, now, 1, false);
        core->mouseDown (event);
    }

    void ticks (int count, float dt = 0.033f)
    {
        for (int i = 0; i < count; ++i)
            core->advanceAnimation (dt);
    }

    juce::Image render() { return hosted.render(); }

    std::unique_ptr<ZVVellAudioProcessor> processor = std::make_unique<ZVVellAudioProcessor>();
    HostedPanel<VellifyCoreComponent> hosted;
    VellifyCoreComponent* const core = &hosted.panel;
};
} // namespace zvvell::test
