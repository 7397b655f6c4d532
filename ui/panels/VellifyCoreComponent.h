#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/look/DotSprites.h"
#include "ui/panels/CachedLayer.h"
#include "ui/panels/CoreRingPixels.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class ZVVellAudioProcessor;

namespace zvvell::panels
{
struct CoreTestAccess;
}

// One orbiting particle of the core scene.
struct CoreParticle
{
    float angle = 0.0f;          // radians
    float previousAngle = 0.0f;
    float radius = 0.0f;         // normalised: 1 is the edge of the core ellipse
    float previousRadius = 0.0f;
    float radialVelocity = 0.0f; // radius units per second
    float twinkle = 0.0f;        // 0..1
    float pace = 0.0f;           // 0.62..1.46, the particle's own speed factor
    float phaseOffset = 0.0f;    // 0..1
    float threshold = 0.0f;      // the energy it needs to glow, 0..1
    float glow = 0.0f;           // opacity 0..0.2
    float size = 1.0f;           // dot size factor
    std::uint8_t band = 0;       // 0..4
    std::uint8_t bin = 0;        // 0..63
    bool inward = false;         // the direction of its radial drift
};

// One dust point: static seeds, placed at paint time from the animation's phases.
struct CoreDust
{
    float angle = 0.0f;  // radians
    float radius = 0.0f; // normalised
    float phase = 0.0f;  // radians
    float speed = 0.0f;  // 0..1
    std::uint8_t band = 0;
    std::uint8_t bin = 0;
};

// The large animated panel in the middle of the main page: the processor's live analysis drawn as
// orbiting particles, dust, band arcs and an oscilloscope trace around a round instrument with
// meters and readouts. A press anywhere on it switches the VELLIFY layer off and on. It has no
// timer: the editor's tick calls advanceAnimation.
class VellifyCoreComponent : public juce::Component,
                             public juce::SettableTooltipClient
{
public:
    explicit VellifyCoreComponent (ZVVellAudioProcessor& processor);
    ~VellifyCoreComponent() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The pixel position of a point of the core ellipse.
    juce::Point<float> project (float angle, float radius) const noexcept;

    void rebuildDynamicPaths();
    void rebuildWaveformPaths();

    // One animation step, dt seconds after the previous one; repaints when the scene moved.
    void advanceAnimation (float dt);

    static constexpr std::size_t numParticles = 96;
    static constexpr std::size_t numDust = 512;
    static constexpr std::size_t numSparks = 16;

private:
    friend struct zvvell::panels::CoreTestAccess;

    // Paint parts: what never moves (plate, header, chain strip, disc, unlit meters, dial body),
    // the stage scene and the outer trace, then the moving parts of the instrument with its texts
    // and readouts.
    void paintStaticScene (juce::Graphics& g, bool metersLit);
    void paintMeterTicks (juce::Graphics& g, bool allLit);
    std::uint64_t sceneKey() const;
    void paintStage (juce::Graphics& g, float s, juce::Colour accent, juce::Colour modeColour, float paintEnergy);
    void paintDust (juce::Graphics& g, float s, juce::Colour accent, juce::Colour modeColour, float paintEnergy, bool acrossDiscEdge);
    void paintParticles (juce::Graphics& g, float s, juce::Colour accent, juce::Colour modeColour);
    void paintHalo (juce::Graphics& g, float s, juce::Colour accent);
    void paintLitMeters (juce::Graphics& g);
    std::pair<int, int> litTickCounts() const; // the level and stability meters' last lit ticks
    bool paintSceneWithMeters (juce::Graphics& g);
    void paintLitSectors (juce::Graphics& g, int levelLit, int stabilityLit);
    struct TickMeter;
    void paintTickSprites (juce::Graphics& g, const TickMeter& meter, int lastTick, int lit, bool level);
    void rebuildTickSprites();
    void paintInstrument (juce::Graphics& g, float s, juce::Colour accent, juce::Colour modeColour, float paintEnergy);
    void paintDial (juce::Graphics& g, float s, juce::Colour accent, juce::Colour modeColour, float paintEnergy);
    void paintDialTexts (juce::Graphics& g, float s, juce::Colour accent);
    void paintReadouts (juce::Graphics& g, float s);
    void paintChainStrip (juce::Graphics& g, float s, float stroke);
    void paintDiscLayer (juce::Graphics& g, float s, float stroke);
    void paintDialBody (juce::Graphics& g, float s);
    void rebuildClipPaths();
    void rebuildRingPixels();
    void rebuildHaloPixels();

    ZVVellAudioProcessor& processor;

    float bands[5] {};
    float spectrum[64] {};
    float waveform[128] {};
    float inputLevel = 0.0f;
    float wavePeak = 0.0f;
    float energy = 0.0f;
    float transient = 0.0f;
    float sustain = 0.0f;
    float dynamics = 0.0f;
    float noise = 0.0f;
    float stability = 0.0f;
    float pitchHz = 0.0f;
    float pitchPosition = 0.0f;
    float flux = 0.0f;
    float lowFocus = 0.0f;
    bool signalPresent = false;
    bool learningActive = false;
    float previousBands[5] {};

    CoreParticle particles[numParticles] {};
    CoreDust dust[numDust] {};
    juce::Point<float> sparks[numSparks] {};
    bool sparkOnInnerTrace[numSparks] {};
    std::size_t sparkCount = 0;

    juce::Path outerTracePath;
    juce::Path innerTracePath;
    juce::Path inwardFilamentPath;
    juce::Path outwardFilamentPath;
    juce::Path connectionPath;
    juce::Path bandArcPaths[5];

    // Built with the layout: the stage and the whole panel without the disc (what lies under the
    // opaque disc is never seen), and the ring around the disc that the halo covers.
    juce::Path stageOutsideDisc;
    juce::Path panelOutsideDisc;
    juce::Path haloPath;
    juce::Path scratchPath; // reused by every paint

    // The halo's ring and the four middle rings of fixed size, as pixels with their cover, found
    // with the layout and coloured by each paint.
    zvvell::panels::core::RingPixels haloPixels;
    zvvell::panels::core::RingPixels middleRingPixels;
    float ringPixelScale = 1.0f; // the physical pixel scale of the rings' pixels and the ticks' images (the last paint's)

    // Each ring meter's ticks, drawn lit and unlit into small images (of ringPixelScale's device
    // pixels) at their place by resized(),
    // when the meter stays clear of the dial's body (and the scene layer leaves it out); no images
    // otherwise.
    struct TickSprite
    {
        juce::Point<int> origin;
        juce::Image lit, unlit;
    };
    struct TickMeter
    {
        std::vector<TickSprite> sprites;
    };
    TickMeter levelTicks, stabilityTicks;

    // Every small dot of the scene and the dial, drawn for the scale by resized().
    zvvell::visual::DotSprites dotSprites;

    // What a tick can change: all but the header and the chain strip, which follow only the
    // accent and the engine's name (a change of either repaints the whole panel).
    juce::Rectangle<int> movingArea;
    bool paintedLearning = false;
    float paintedEngine = -1.0f; // the raw "engine" value

    juce::Rectangle<float> stageArea;
    juce::Rectangle<float> readoutArea;
    juce::Rectangle<float> coreArea;
    juce::Rectangle<float> outerRingArea, middleRingArea, innerRingArea;

    float spinPhase = 0.0f;
    float flowPhase = 0.0f;
    float energyEnvelope = 0.0f;
    float fastLevel = 0.0f;
    float slowLevel = 0.0f;
    float previousPeak = 0.0f;
    float transientEnvelope = 0.0f;
    int idleTicks = 0;

    // What does not move between ticks, drawn into images at the screen's pixel density and only
    // drawn again when the size or scale (resized() forgets them all) or what they show changes:
    // the plate, stage shade, header, chain strip, disc with its bolts, both ring meters unlit and
    // the inner dial's body in one opaque layer (the accent follows learning, the texts the
    // language and the engine's name); the same around the meters with every tick lit, of which a
    // paint copies the lit sectors; the readout labels (language, and whether a signal is present).
    zvvell::panels::CachedLayer sceneLayer { juce::Image::RGB };
    zvvell::panels::CachedLayer litMeterLayer { juce::Image::RGB };
    zvvell::panels::CachedLayer labelLayers[5];
    zvvell::panels::CachedLayer pupilLayer;

    // When both ring meters are drawn tick by tick (at the ticks' scale), the scene is kept
    // as an image of its own (sceneImage) and a copy of it with every tick drawn at the state it
    // shows (meterScene); a paint redraws there only the ticks whose state changed, and the tick
    // images around them, and copies the result in place of the scene.
    juce::Image sceneImage, meterScene;
    std::uint64_t sceneImageKey = 0;
    std::vector<std::int8_t> shownTicks; // level ticks, then stability ticks: 1 lit, 0 unlit, -1 not drawn yet
    bool metersInScene = false; // the pupil's shadow, body, inner ring and dark centre
    juce::String chainEngineName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellifyCoreComponent)
};
