// Gallery pages of the instrument panels with live-looking analysis values: the tuner (in tune,
// sharp, display off), Bass Vision (a plucked note, and waiting for input) and the instrument
// profile (a learned profile while playing, and silence), each at the scales 0.55, 1 and 2.

#include "GalleryRegistry.h"

#include "engine/ZVVellAudioProcessor.h"
#include "ui/look/VisualTheme.h"
#include "ui/panels/BassVisionComponent.h"
#include "ui/panels/ChromaticTunerComponent.h"
#include "ui/panels/InstrumentProfileComponent.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace zvvell::visual;

// The page size and the panel lengths are multiplied by these. Each scale also names its files by
// hundredths, so two scales that round to the same hundredth would overwrite each other's
// pictures.
constexpr float scales[] = { 0.55f, 1.0f, 2.0f };

// A plucked low E: strong low bands, a spectrum with the fundamental and its harmonics.
void writePluckedNote (ZVVellAudioProcessor& p, float pitchHz, float levelDb)
{
    // The loop below runs to the size of bandLevels, so this array needs at least that many
    // values.
    const float bands[] = { 0.78f, 0.88f, 0.61f, 0.44f, 0.21f };

    for (size_t b = 0; b < p.bandLevels.size(); ++b)
        p.bandLevels[b].store (bands[b]);

    for (size_t i = 0; i < p.spectrum.size(); ++i)
    {
        // Three bell curves centred on bins 9, 15 and 19 stand on a decaying floor with a small
        // ripple; pitchHz does not move them. Bin 9, for example, gets about 0.21 from the floor,
        // 0.55 from the curves and 0.01 from the ripple, 0.77 in all. The clamp matters where the
        // floor is faint, since the ripple can reach -0.02.
        const auto x = static_cast<float> (i);
        const auto harmonics = 0.55f * std::exp (-0.5f * std::pow ((x - 9.0f) / 1.6f, 2.0f))
                             + 0.35f * std::exp (-0.5f * std::pow ((x - 15.0f) / 1.8f, 2.0f))
                             + 0.25f * std::exp (-0.5f * std::pow ((x - 19.0f) / 2.0f, 2.0f));
        p.spectrum[i].store (juce::jlimit (0.0f, 1.0f, 0.3f * std::exp (-x / 26.0f) + harmonics + 0.02f * std::sin (x * 1.7f)));
    }

    p.inputLevelDb.store (levelDb);
    p.dynamicRangeDb.store (13.6f);
    p.noiseFloorDb.store (-73.4f);
    p.pitchConfidence.store (86.2f);
    p.detectedPitchHz.store (pitchHz);
}

// Writes the same fields as writePluckedNote, so a value added to one belongs in the other too.
void writeSilence (ZVVellAudioProcessor& p)
{
    for (auto& band : p.bandLevels) band.store (0.0f);
    for (auto& bin : p.spectrum) bin.store (0.0f);
    p.inputLevelDb.store (-90.0f);
    p.dynamicRangeDb.store (0.0f);
    p.noiseFloorDb.store (-88.1f);
    p.pitchConfidence.store (0.0f);
    p.detectedPitchHz.store (0.0f);
}

// A window-wide page (its width sets the scale) with a dark background; panels are placed on it
// and the area they cover is rendered.
class Page : public juce::Component
{
public:
    // The tallest area rendered is Bass Vision's, 502 + 2 x 16 = 534 at scale 1, which fits in the
    // 1100.
    explicit Page (float s) { setSize (juce::roundToInt (referenceWidth * s), juce::roundToInt (1100.0f * s)); }

    void paint (juce::Graphics& g) override { g.fillAll (Palette::chassisBlack); }

    // Clips the area to the page, so a panel beyond the page's edge would be missing from the
    // picture with no error. The factor stays 1 because the scale is already in the layout.
    juce::Image renderArea (juce::Rectangle<int> area) { return createComponentSnapshot (area, true, 1.0f); }
};


bool renderTuners (const juce::File& folder, float s, const juce::String& suffix)
{
    Page page (s);
    // Rounds each length once, and positions are then summed from the rounded values: at 0.55 a
    // tuner is 184 x 46 and the pad 9, so the gaps come out equal.
    const auto px = [s] (float v) { return juce::roundToInt (v * s); };
    const auto w = px (334.0f), h = px (83.0f), pad = px (16.0f);

    // In tune, 14 cents flat, display off: one processor each.
    struct Case { float hz; bool on; };
    // 110 Hz is A2 and 55 Hz is A1. E1 is 41.20 Hz, and 1200 x log2 (40.87 / 41.20) is about -14
    // cents.
    const Case cases[] = { { 110.0f, true }, { 40.87f, true }, { 55.0f, false } };
    // Declared before the tuners, so the processors outlive the components built on them.
    std::vector<std::unique_ptr<ZVVellAudioProcessor>> processors;
    std::vector<std::unique_ptr<ChromaticTunerComponent>> tuners;

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        processors.push_back (std::make_unique<ZVVellAudioProcessor>());
        auto& p = *processors.back();
        writePluckedNote (p, cases[i].hz, -18.5f);
        p.setStateProperty ("uiTunerDisplayEnabled", cases[i].on);
        tuners.push_back (std::make_unique<ChromaticTunerComponent> (p));
        page.addAndMakeVisible (*tuners.back());
        tuners.back()->setBounds (pad, pad + static_cast<int> (i) * (h + pad), w, h);
        tuners.back()->syncPowerState();
    }

    // The height counts three rows, so a further case needs more here: at scale 1 it is 3 x 83 + 4
    // x 16 = 313.
    const auto image = page.renderArea ({ 0, 0, w + 2 * pad, 3 * h + 4 * pad });
    tuners.clear();
    return zvvell::gallery::writePng (image, folder.getChildFile ("instrument-tuner-" + suffix + ".png"));
}

bool renderBassVision (const juce::File& folder, float s, const juce::String& suffix)
{
    Page page (s);
    const auto px = [s] (float v) { return juce::roundToInt (v * s); };
    const auto w = px (366.0f), h = px (502.0f), pad = px (16.0f);

    ZVVellAudioProcessor playing, silent;
    writePluckedNote (playing, 41.3f, -18.5f);
    writeSilence (silent);

    BassVisionComponent live (playing), waiting (silent);
    page.addAndMakeVisible (live);
    page.addAndMakeVisible (waiting);
    live.setBounds (pad, pad, w, h);
    waiting.setBounds (2 * pad + w, pad, w, h);

    // Let the meters settle on the note, then let it decay a little so the peaks hang above.
    for (int tick = 0; tick < 60; ++tick)
        live.advanceMeters();

    // The levels drop in the processor, not in the panel, so the advanceMeters calls below have to
    // come after this; the first band goes from 0.78 to 0.624.
    for (auto& band : playing.bandLevels)
        band.store (band.load() * 0.8f);

    for (int tick = 0; tick < 6; ++tick)
        live.advanceMeters();

    const auto image = page.renderArea ({ 0, 0, 2 * w + 3 * pad, h + 2 * pad });
    return zvvell::gallery::writePng (image, folder.getChildFile ("instrument-bassvision-" + suffix + ".png"));
}

bool renderProfiles (const juce::File& folder, float s, const juce::String& suffix)
{
    Page page (s);
    const auto px = [s] (float v) { return juce::roundToInt (v * s); };
    const auto w = px (334.0f), h = px (412.0f), pad = px (16.0f);

    ZVVellAudioProcessor playing, silent;
    writePluckedNote (playing, 41.3f, -18.5f);
    // writePluckedNote leaves this flag alone, so it is set here; the silent processor keeps the
    // value it was built with.
    playing.learnedProfileReady.store (true);
    writeSilence (silent);

    InstrumentProfileComponent learned (playing), idle (silent);
    page.addAndMakeVisible (learned);
    page.addAndMakeVisible (idle);
    learned.setBounds (pad, pad, w, h);
    idle.setBounds (2 * pad + w, pad, w, h);

    const auto image = page.renderArea ({ 0, 0, 2 * w + 3 * pad, h + 2 * pad });
    return zvvell::gallery::writePng (image, folder.getChildFile ("instrument-profile-" + suffix + ".png"));
}

bool renderInstrumentPanels (const juce::File& folder)
{
    auto ok = true;

    for (const auto s : scales)
    {
        // Padding to three digits turns 0.55 into s055 and 2 into s200.
        const auto suffix = "s" + juce::String (juce::roundToInt (s * 100.0f)).paddedLeft ('0', 3);
        // The call stands before ok in each line, so a failed page does not stop the later ones
        // from being rendered.
        ok = renderTuners (folder, s, suffix) && ok;
        ok = renderBassVision (folder, s, suffix) && ok;
        ok = renderProfiles (folder, s, suffix) && ok;
    }

    return ok;
}

const zvvell::gallery::GalleryRegistration instrumentPages ("instrument panels", renderInstrumentPanels);
} // namespace
