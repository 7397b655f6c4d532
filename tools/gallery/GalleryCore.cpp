// The core panel in each mode while playing, during a learning run and bypassed, at the scales
// 0.55, 1 and 2: core-live-s100.png, core-learning-s055.png, core-bypassed-s200.png and so on.

#include "GalleryRegistry.h"

#include "engine/ZVVellAudioProcessor.h"
#include "ui/panels/VellifyCoreComponent.h"

#include <cmath>

namespace
{
// A plucked note on the low E string, a little different on every tick, so the scene has moved
// the way it does in use.
void feedPlaying (ZVVellAudioProcessor& p, int tick)
{
    const float t = static_cast<float> (tick) * 0.033f;
    // Jumps to 1.0 at the start of each 1.2 second period and decays to about 0.57 by its end, so
    // the level below moves between -8 and about -17.4 dB.
    const float pluck = 0.55f + 0.45f * std::exp (-std::fmod (t, 1.2f) * 2.5f);

    p.inputLevelDb = -30.0f + 22.0f * pluck;
    p.dynamicRangeDb = 11.0f;
    p.noiseFloorDb = -68.0f;
    p.pitchConfidence = 86.0f;
    p.detectedPitchHz = 41.2f;

    // The loop runs to bandLevels.size(), so this table needs at least that many entries.
    const float bands[] = { 0.78f, 0.64f, 0.42f, 0.26f, 0.12f };
    // The sine is multiplied by itself to stay non-negative, which keeps the factor between 0.7
    // and 1. Each band swings at its own speed.
    for (std::size_t i = 0; i < p.bandLevels.size(); ++i)
        p.bandLevels[i] = bands[i] * (0.7f + 0.3f * pluck * std::sin (t * (1.3f + static_cast<float> (i))) * std::sin (t * (1.3f + static_cast<float> (i))));

    for (std::size_t i = 0; i < p.spectrum.size(); ++i)
        p.spectrum[i] = pluck * std::exp (-static_cast<float> (i) / 18.0f) * (0.6f + 0.4f * std::sin (static_cast<float> (i) * 0.7f + t));

    for (std::size_t i = 0; i < p.waveform.size(); ++i)
    {
        // Two cycles per 128 samples; the t term shifts the phase from tick to tick.
        const float x = static_cast<float> (i) / 128.0f * 6.2831853f * 2.0f + t * 9.0f;
        p.waveform[i] = 0.6f * pluck * (std::sin (x) + 0.35f * std::sin (2.0f * x + 0.4f) + 0.12f * std::sin (5.0f * x));
    }
}

enum class Scene { playing, learning, bypassed };

// Builds a new processor and component for each image, so no scene inherits state from another.
juce::Image renderCore (float scale, int mode, Scene scene)
{
    ZVVellAudioProcessor processor;
    processor.setParameterFromRawValue ("mode", static_cast<float> (mode));
    processor.personality.activity = 0.7f;

    juce::Component window;
    window.setSize (juce::roundToInt (1380.0f * scale), juce::roundToInt (900.0f * scale));
    VellifyCoreComponent core (processor);
    window.addAndMakeVisible (core);
    core.setBounds (0, 0, juce::roundToInt (642.0f * scale), juce::roundToInt (502.0f * scale));

    if (scene == Scene::bypassed)
    {
        // Presses the component through its own handler; this is all that sets the bypassed scene
        // apart from a playing one.
        core.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys(), 0.0f,
                                          0.0f, 0.0f, 0.0f, 0.0f, &core, &core, juce::Time(), {}, juce::Time(), 1, false));
    }

    if (scene == Scene::learning)
    {
        // feedPlaying() leaves both fields alone, so the progress stays at 42 percent through the
        // ticks.
        processor.learning = true;
        processor.learnProgress = 0.42f;
    }

    // Runs 150 * 0.033 = 4.95 seconds. The last tick falls about 0.12 seconds into a pluck, so the
    // image shows a strong signal.
    for (int tick = 0; tick < 150; ++tick)
    {
        feedPlaying (processor, tick);
        core.advanceAnimation (0.033f);
    }

    auto image = zvvell::gallery::renderComponent (core);
    window.removeAllChildren();
    return image;
}

bool renderCorePages (const juce::File& folder)
{
    struct Page { const char* name; int mode; Scene scene; };
    const Page pages[] = {
        { "core-live", 0, Scene::playing },    { "core-synth", 1, Scene::playing }, { "core-hybrid", 2, Scene::playing },
        { "core-learning", 0, Scene::learning }, { "core-bypassed", 2, Scene::bypassed },
    };

    // The write stands left of && ok, so one failure is remembered without skipping the remaining
    // pages.
    bool ok = true;
    for (const float scale : { 0.55f, 1.0f, 2.0f })
    {
        // Padded to three digits: 0.55 gives "-s055.png", 2 gives "-s200.png".
        const auto suffix = "-s" + juce::String (juce::roundToInt (scale * 100.0f)).paddedLeft ('0', 3) + ".png";
        for (const auto& page : pages)
            ok = zvvell::gallery::writePng (renderCore (scale, page.mode, page.scene), folder.getChildFile (page.name + suffix)) && ok;
    }

    return ok;
}

const zvvell::gallery::GalleryRegistration corePages ("core", renderCorePages);
} // namespace
