#include "ui/panels/VellifyCoreComponent.h"

#include "engine/ZVVellAudioProcessor.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/PhysicalPixels.h"
#include "ui/look/VisualTheme.h"
#include "ui/panels/CoreDrawing.h"
#include "ui/text/Language.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

// The core panel's paint and what lies under or around the instrument: the scene layer that never
// moves (plate, header, chain strip, disc, unlit meters, the dial's body), the stage scene, the
// outer trace and the halo. The instrument's moving parts are drawn by CoreInstrumentDrawing.cpp.

namespace
{
using namespace zvvell::panels::core;
using zvvell::visual::Palette;

constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float pi = juce::MathConstants<float>::pi;

bool insideHalfOpen (juce::Rectangle<float> area, float x, float y) noexcept
{
    return x >= area.getX() && x < area.getRight() && y >= area.getY() && y < area.getBottom();
}

// The whole pixels of the chain strip inside its rounded corners: the halo, which the strip
// covers in the picture, is kept off them.
juce::Rectangle<int> chainStripInside (juce::Rectangle<float> strip, float s)
{
    const float corner = 5.0f * s;
    const auto left = static_cast<int> (std::ceil (strip.getX() + corner));
    const auto right = static_cast<int> (std::floor (strip.getRight() - corner));
    const auto top = static_cast<int> (std::ceil (strip.getY()));
    const auto bottom = static_cast<int> (std::floor (strip.getBottom()));
    return right > left && bottom > top ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();
}
} // namespace

void VellifyCoreComponent::paint (juce::Graphics& g)
{
    if (! (stageArea.getWidth() > 0.0f && stageArea.getHeight() > 0.0f))
        resized();

    // The rings' pixels and the ticks' images are the device pixels of one physical pixel scale:
    // made again at another.
    const auto pixelScale = zvvell::visual::physical::scaleOf (g);
    if (pixelScale != ringPixelScale && zvvell::visual::physical::isUsable (pixelScale))
    {
        ringPixelScale = pixelScale;
        rebuildRingPixels();
        rebuildTickSprites();
        sceneImage = {};
    }

    const auto metrics = zvvell::visual::metricsFor (*this);
    const float s = metrics.scale;
    const auto accent = panelAccent (learningActive);
    const auto modeColour = modeAccent (processor.rawParameter (zvvell::params::mode));
    const float paintEnergy = signalPresent ? energy : 0.0f;

    // The chain strip in the scene layer names the engine.
    const auto engineName = processor.getEngineName();
    if (engineName != chainEngineName)
    {
        chainEngineName = engineName;
        sceneLayer.clear();
        litMeterLayer.clear();
        sceneImage = {};
    }

    metersInScene = paintSceneWithMeters (g);

    if (! metersInScene)
        sceneLayer.draw (g, getLocalBounds(), sceneKey(), [this] (juce::Graphics& lg) { paintStaticScene (lg, false); });

    if (stageArea.getWidth() > 0.0f && stageArea.getHeight() > 0.0f)
        paintStage (g, s, accent, modeColour, paintEnergy);

    // Outer trace with its sparks, over the stage edge and under the disc.
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (outerTracePath.getBounds().expanded (3.0f * s + 2.0f).getSmallestIntegerContainer());
        g.reduceClipRegion (panelOutsideDisc);

        g.setColour (tint (Palette::magenta, 0.018f + 0.08f * paintEnergy));
        strokeRounded (g, outerTracePath, 5.2f * s);
        g.setColour (tint (juce::Colour (0xffff86ad), 0.1f + 0.54f * paintEnergy));
        strokeRounded (g, outerTracePath, 0.95f * s);

        for (std::size_t k = 0; k < sparkCount; ++k)
            if (! sparkOnInnerTrace[k])
                dotSprites.draw (g, juce::Colour (0xffffd0df), 0.2f + 0.42f * transient, sparks[k], (1.2f + 1.8f * transient) * s);
    }

    paintInstrument (g, s, accent, modeColour, paintEnergy);
}

bool VellifyCoreComponent::paintSceneWithMeters (juce::Graphics& g)
{
    namespace physical = zvvell::visual::physical;
    const auto scale = physical::scaleOf (g);

    if (levelTicks.sprites.empty() || stabilityTicks.sprites.empty() || getWidth() <= 0 || getHeight() <= 0
        || scale != ringPixelScale)
        return false;

    const auto pixels = physical::pixelsOf (getLocalBounds(), scale);

    const auto key = sceneKey();
    const auto levelCount = levelTicks.sprites.size();
    const auto count = levelCount + stabilityTicks.sprites.size();

    if (sceneImage.isNull() || key != sceneImageKey || sceneImage.getBounds() != pixels)
    {
        sceneImage = juce::Image (juce::Image::RGB, pixels.getWidth(), pixels.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics lg (sceneImage);
            physical::mapOnto (lg, pixels, scale);
            paintStaticScene (lg, false);
        }
        meterScene = sceneImage.createCopy();
        sceneImageKey = key;
        shownTicks.assign (count, -1);
    }

    const auto [levelLit, stabilityLit] = litTickCounts();
    const auto wanted = [&, levelLit = levelLit, stabilityLit = stabilityLit] (std::size_t i) -> std::int8_t
    {
        return i < levelCount ? (static_cast<int> (i) <= levelLit ? 1 : 0) : (static_cast<int> (i - levelCount) <= stabilityLit ? 1 : 0);
    };
    const auto spriteOf = [&] (std::size_t i) -> const TickSprite&
    {
        return i < levelCount ? levelTicks.sprites[i] : stabilityTicks.sprites[i - levelCount];
    };
    const auto boxOf = [&] (std::size_t i)
    {
        const auto& sprite = spriteOf (i);
        return juce::Rectangle<int> (sprite.origin.x, sprite.origin.y, sprite.lit.getWidth(), sprite.lit.getHeight());
    };

    std::unique_ptr<juce::Graphics> mg;

    for (std::size_t i = 0; i < count; ++i)
    {
        if (shownTicks[i] == wanted (i))
            continue;

        // The scene's pixels under this tick's image, then every tick that reaches them, in order.
        const auto box = boxOf (i).getIntersection (meterScene.getBounds());
        if (! box.isEmpty())
        {
            const juce::Image::BitmapData from (sceneImage, box.getX(), box.getY(), box.getWidth(), box.getHeight(), juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData to (meterScene, box.getX(), box.getY(), box.getWidth(), box.getHeight(), juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < box.getHeight(); ++y)
                std::memcpy (to.getLinePointer (y), from.getLinePointer (y), static_cast<std::size_t> (box.getWidth() * to.pixelStride));

            if (mg == nullptr)
                mg = std::make_unique<juce::Graphics> (meterScene);

            juce::Graphics::ScopedSaveState state (*mg);
            mg->reduceClipRegion (box);
            mg->setOpacity (1.0f);

            for (std::size_t j = 0; j < count; ++j)
                if (boxOf (j).intersects (box))
                {
                    const auto& sprite = spriteOf (j);
                    mg->drawImageAt (wanted (j) != 0 ? sprite.lit : sprite.unlit, sprite.origin.x, sprite.origin.y);
                }
        }

        shownTicks[i] = wanted (i);
    }

    mg.reset();

    juce::Graphics::ScopedSaveState opaque (g);
    g.setOpacity (1.0f);
    physical::drawAt (g, meterScene, {}, scale);
    return true;
}

std::uint64_t VellifyCoreComponent::sceneKey() const
{
    return zvvell::panels::layerKey (zvvell::visual::metricsFor (*this).scale, zvvell::locale::current, learningActive ? 1 : 0);
}

// Everything of the panel that does not move, in its drawing order: plate, stage shade, header,
// chain strip, the disc with its bolts and the ring meters' body, the ring meters that lie under
// the dial's edge (unlit but for their first tick, or all lit; the others are drawn tick by tick),
// and the inner dial's body. What the moving layers draw between
// these in the picture never overlaps them: the scene and the halo stay off the disc and the
// chain strip, and the middle ring's rings lie between the meters and the dial.
void VellifyCoreComponent::paintStaticScene (juce::Graphics& g, bool metersLit)
{
    const auto metrics = zvvell::visual::metricsFor (*this);
    const float s = metrics.scale;
    const auto accent = panelAccent (learningActive);
    const auto bounds = getLocalBounds().toFloat();

    g.fillAll (Palette::chassisBlack);
    zvvell::visual::drawPremiumPanel (g, bounds, metrics, accent, true, 0.34f);

    // Stage shade below the header strip.
    const auto shade = inset (bounds, 4.0f * s);
    const float strip = std::min (shade.getHeight(), metrics.headerHeight);
    const juce::Rectangle<float> area (shade.getX(), shade.getY() + strip, shade.getWidth(), shade.getHeight() - strip);

    if (! area.isEmpty())
    {
        juce::ColourGradient gradient (tint (Palette::chassisBlack, 0.2f), area.getCentreX(), area.getY(),
                                       tint (Palette::deepBlack, 0.5f), area.getCentreX(), area.getBottom(), false);
        gradient.addColour (0.5, tint (juce::Colour (0xff111922), 0.42f));
        g.setGradientFill (gradient);
        g.fillRect (area);
    }

    zvvell::visual::drawTechnicalHeader (g, bounds, zvvell::locale::tr ("VELLIFY / ADAPTIVE NEURAL CORE", "VELLIFY / NÚCLEO NEURAL ADAPTATIVO"),
                                         metrics, accent);

    paintChainStrip (g, s, metrics.stroke);
    paintDiscLayer (g, s, metrics.stroke);
    paintMeterTicks (g, metersLit);

    {
        juce::Graphics::ScopedSaveState dialClip (g);
        paintDialBody (g, s);
    }

    // The faint ring and cross line inside the dial: nothing drawn between the dial's body and
    // them in the picture (the glass arcs, the spectrum dots) touches them.
    const auto r3 = innerRingArea;
    g.setColour (tint (Palette::edgeLight, 0.075f));
    g.drawEllipse (inset (r3, 0.13f * r3.getWidth()), 0.7f * s);
    g.setColour (tint (Palette::edgeLight, 0.052f));
    g.drawLine (r3.getX() + 0.12f * r3.getWidth(), coreArea.getCentreY(), r3.getX() + 0.88f * r3.getWidth(),
                coreArea.getCentreY(), 0.6f * s);
}

// The disc with its rim, arcs and bolts, and the ring meters' round body: nothing of it moves.
void VellifyCoreComponent::paintDiscLayer (juce::Graphics& g, float s, float stroke)
{
    const auto core = coreArea;
    const auto c = core.getCentre();

    {
        juce::ColourGradient disc (juce::Colour (0xff87939d), core.getTopLeft(), Palette::edgeDark, core.getBottomRight(), false);
        disc.addColour (0.16, juce::Colour (0xff414a54));
        disc.addColour (0.43, juce::Colour (0xff1b222a));
        disc.addColour (0.72, Palette::panelBottom);
        g.setGradientFill (disc);
        g.fillEllipse (core);
    }

    g.setColour (tint (Palette::coldWhite, 0.22f));
    g.drawEllipse (inset (core, stroke), stroke);

    g.setColour (tint (Palette::coldWhite, 0.24f));
    strokeArc (g, c, 0.485f * core.getWidth(), 0.485f * core.getHeight(), 4.02f, 5.92f, 2.0f * s);
    g.setColour (tint (juce::Colours::black, 0.68f));
    strokeArc (g, c, 0.475f * core.getWidth(), 0.475f * core.getHeight(), 0.82f, 2.38f, 3.2f * s);

    const float bolt = 7.0f * s;
    for (int i = 0; i < 8; ++i)
    {
        const auto p = clockPoint (c, 0.45f * core.getWidth(), static_cast<float> (i) * pi / 4.0f);
        g.setColour (Palette::deepBlack);
        dot (g, p, bolt);
        g.setColour (tint (Palette::edgeLight, 0.42f));
        const float ring = 0.84f * bolt;
        g.drawEllipse (p.x - 0.5f * ring, p.y - 0.5f * ring, ring, ring, std::max (s, 0.6f));
        g.setColour (tint (Palette::coldWhite, 0.28f));
        g.drawLine (p.x - 0.22f * bolt, p.y, p.x + 0.22f * bolt, p.y, std::max (0.7f * s, 0.5f));
    }

    g.setColour (Palette::deepBlack);
    g.fillEllipse (outerRingArea);
    g.setColour (tint (Palette::edgeLight, 0.38f));
    g.drawEllipse (outerRingArea, 2.0f * s);
}

// The inner dial's body with its shadow rings and glass: nothing of it moves.
void VellifyCoreComponent::paintDialBody (juce::Graphics& g, float s)
{
    const auto r3 = innerRingArea;

    {
        juce::ColourGradient body (juce::Colour (0xff26323c), r3.getTopLeft(), juce::Colour (0xff030609), r3.getBottomRight(), false);
        body.addColour (0.32, juce::Colour (0xff111a22));
        body.addColour (0.7, Palette::chassisBlack);
        g.setGradientFill (body);
        g.fillEllipse (r3);
    }

    g.setColour (tint (juce::Colours::black, 0.58f));
    for (int l = 1; l <= 4; ++l)
        g.drawEllipse (inset (r3, 1.7f * static_cast<float> (l) * s), 0.75f * static_cast<float> (l) * s);

    if (! (r3.getWidth() > 0.0f && r3.getHeight() > 0.0f))
        return;

    juce::Path clip;
    clip.addRoundedRectangle (r3, r3.getWidth() * 0.5f);
    g.reduceClipRegion (clip);

    const auto w = r3.getWidth(), h = r3.getHeight();
    const juce::Rectangle<float> glass (r3.getX() + 0.035f * w, r3.getY() + 0.035f * h,
                                        std::max (0.93f * w, 0.0f), std::max (0.39f * h, 0.0f));
    juce::ColourGradient shine (tint (Palette::coldWhite, 0.1344f), 0.0f, glass.getY(),
                                tint (Palette::coldWhite, 0.0f), 0.0f, glass.getBottom(), false);
    shine.addColour (0.3, tint (Palette::coldWhite, 0.0624f));
    g.setGradientFill (shine);
    g.fillRoundedRectangle (glass, 0.36f * w);

    g.setColour (tint (Palette::coldWhite, 0.1536f));
    g.drawLine (glass.getX() + 0.5f * w, glass.getY() + 0.5f, glass.getRight() - 0.5f * w, glass.getY() + 0.5f, 0.75f);
}

void VellifyCoreComponent::rebuildClipPaths()
{
    const float s = zvvell::visual::metricsFor (*this).scale;

    stageOutsideDisc.clear();
    stageOutsideDisc.setUsingNonZeroWinding (false);
    stageOutsideDisc.addRectangle (stageArea.toNearestInt().toFloat());

    panelOutsideDisc.clear();
    panelOutsideDisc.setUsingNonZeroWinding (false);
    panelOutsideDisc.addRectangle (getLocalBounds().toFloat());

    if (coreArea.getWidth() > 0.0f && coreArea.getHeight() > 0.0f)
    {
        stageOutsideDisc.addEllipse (coreArea);
        panelOutsideDisc.addEllipse (coreArea);
    }

    haloPath.clear();
    haloPath.setUsingNonZeroWinding (false);
    haloPath.addEllipse (inflate (coreArea, haloReach * s));
    if (coreArea.getWidth() > 0.0f && coreArea.getHeight() > 0.0f)
        haloPath.addEllipse (coreArea);
}

void VellifyCoreComponent::rebuildHaloPixels()
{
    const float s = zvvell::visual::metricsFor (*this).scale;
    haloPixels.build (haloPath.getBounds().getSmallestIntegerContainer().getIntersection (getLocalBounds()), { &haloPath },
                      chainStripInside (readoutArea, s), coreArea.getCentre(), 0.5f * coreArea.getWidth() + haloReach * s, ringPixelScale);
}

// The halo around the disc, kept off the chain strip, which covers it in the picture: its rings
// blended into bands of one colour each and filled at once as a radial gradient with a sharp step
// (half a pixel wide, like an anti-aliased edge) between two bands.
void VellifyCoreComponent::paintHalo (juce::Graphics& g, float s, juce::Colour accent)
{
    HaloBand zones[maxHaloBands];
    const int count = haloBands (accent, inputLevel, transient, wavePeak, zones);
    const auto c = coreArea.getCentre();
    const float inner = 0.5f * coreArea.getWidth();
    const float outer = inner + haloReach * s;

    if (count == 0 || ! (outer > 0.0f))
        return;

    juce::ColourGradient gradient;
    gradient.isRadial = true;
    gradient.point1 = c;
    gradient.point2 = c.translated (outer, 0.0f);

    const double soft = 0.25 / static_cast<double> (outer);
    const auto at = [&] (float distance) { return juce::jlimit (0.0, 1.0, static_cast<double> ((inner + distance * s) / outer)); };
    gradient.addColour (0.0, zones[0].colour);

    for (int i = 0; i < count; ++i)
    {
        const double from = at (zones[i].from), to = at (zones[i].to);
        const double margin = std::min (soft, 0.25 * (to - from));
        gradient.addColour (from + margin, zones[i].colour);
        gradient.addColour (to - margin, zones[i].colour);
    }

    gradient.addColour (1.0, zones[count - 1].colour);

    // The ring's pixels coloured from the gradient's table; a scaled context fills the path.
    if (haloPixels.canDraw (g) && haloPixels.colourRadial (gradient))
    {
        haloPixels.draw (g);
        return;
    }

    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (haloPath.getBounds().getSmallestIntegerContainer());
    const auto strip = chainStripInside (readoutArea, s);
    if (! strip.isEmpty())
        g.excludeClipRegion (strip);

    g.setGradientFill (gradient);
    g.fillPath (haloPath);
}

// The stage scene. What lies wholly under the disc is left out; what crosses the disc's edge is
// drawn clipped to the stage without the disc, the rest clipped to the stage's rectangle only (a
// rectangle clip is far cheaper). The band arcs run well outside the disc, so the dust that
// crosses its edge can be drawn after them.
void VellifyCoreComponent::paintStage (juce::Graphics& g, float s, juce::Colour accent, juce::Colour modeColour, float paintEnergy)
{
    juce::Graphics::ScopedSaveState stageClip (g);
    g.reduceClipRegion (stageArea.toNearestInt());

    paintDust (g, s, accent, modeColour, paintEnergy, false);

    for (int j = 0; j < 5; ++j)
    {
        if (! (bands[j] >= 0.008f))
            continue;

        g.setColour (tint (j > 2 ? accent : modeColour, (0.028f + 0.155f * bands[j]) * paintEnergy));
        strokeRounded (g, bandArcPaths[j], (0.52f + 0.34f * bands[j]) * s);
    }

    juce::Graphics::ScopedSaveState discClip (g);
    g.reduceClipRegion (stageOutsideDisc);
    paintDust (g, s, accent, modeColour, paintEnergy, true);

    g.setColour (tint (modeColour, 0.014f + 0.045f * paintEnergy * stability));
    strokeRounded (g, connectionPath, std::max (0.62f * s, 0.48f));

    const float filamentWidth = std::max (0.72f * s, 0.52f);
    g.setColour (tint (modeColour, 0.024f + (0.032f + 0.07f * (bands[0] + bands[1])) * paintEnergy));
    strokeRounded (g, inwardFilamentPath, filamentWidth);
    g.setColour (tint (accent, 0.018f + (0.02f + 0.065f * (bands[3] + bands[4])) * paintEnergy));
    strokeRounded (g, outwardFilamentPath, filamentWidth);

    paintParticles (g, s, accent, modeColour);
}

void VellifyCoreComponent::paintDust (juce::Graphics& g, float s, juce::Colour accent, juce::Colour modeColour, float paintEnergy,
                                      bool acrossDiscEdge)
{
    const auto discCentre = coreArea.getCentre();
    const float discRadius = 0.5f * coreArea.getWidth();
    const float jitter = (1.0f - stability) * paintEnergy * (0.008f + 0.018f * noise);
    const float phi = flowPhase;
    const float height = stageArea.getHeight();
    const float cy = coreArea.getCentreY();
    const float fadeSpan = 18.0f * s;
    const float rightRun = std::max (stageArea.getRight() - coreArea.getRight() - 7.0f * s, 2.0f);
    const float leftRun = std::max (coreArea.getX() - stageArea.getX() - 7.0f * s, 2.0f);

    for (int i = 0; i < static_cast<int> (numDust); ++i)
    {
        const auto& p = dust[i];
        const float bl = bands[p.band];
        const float sp = spectrum[p.bin];
        const bool reverse = p.band == 1 || p.band == 2;
        float x, y;

        if (i % 3 != 0)
        {
            const float t = std::fmod ((0.008f + 0.02f * sp + 0.012f * bl) * phi + p.phase / twoPi, 1.0f);
            const float u = reverse ? 1.0f - t : t;
            const bool right = (i % 2) == 1;
            const float side = right ? 1.0f : -1.0f;
            x = right ? coreArea.getRight() + 3.0f * s + rightRun * u
                      : coreArea.getX() - 3.0f * s - leftRun * u;
            y = cy + 0.43f * height * std::sin (1.73f * p.angle + 0.91f * static_cast<float> (p.band)) * (0.3f + 0.7f * u)
                + 0.075f * height * side * std::sin (pi * t) * (0.34f + 0.66f * dynamics)
                + height * jitter * std::sin (0.41f * phi + p.phase);
        }
        else
        {
            const float a = p.angle + (reverse ? -1.0f : 1.0f) * (0.09f + 0.13f * p.speed) * phi
                            + jitter * std::sin (0.37f * phi + p.phase);
            const float r = p.radius + jitter * std::cos (0.29f * phi + p.phase);
            const auto point = project (a, r);
            x = point.x;
            y = point.y;
        }

        if (! insideHalfOpen (stageArea, x, y))
            continue;

        const float edge = std::min ({ x - stageArea.getX(), stageArea.getRight() - x, y - stageArea.getY(), stageArea.getBottom() - y });
        const float fade = juce::jlimit (0.0f, 1.0f, edge / fadeSpan);
        const float flicker = std::sin ((sp + 0.32f) * phi + p.phase);
        const float base = signalPresent ? (0.09f + 0.12f * (0.46f * bl + 0.54f * sp)) * paintEnergy : 0.0012f;
        const float alpha = (0.75f + 0.25f * p.speed) * base * fade * (0.72f + 0.28f * flicker);

        if (alpha < 0.0025f)
            continue;

        const auto colour = (learningActive || reverse) ? modeColour : accent;
        const float q = (1.0f + 1.35f * p.speed) * s;
        const bool halo = i % 19 == 0 && alpha > 0.03f;

        // Wholly under the disc, across its edge, or clear of it.
        const float reach = (halo ? 1.6f : 0.71f) * q + 1.0f;
        const float fromCentre = discCentre.getDistanceFrom ({ x, y });
        if (fromCentre + reach < discRadius || (fromCentre - reach <= discRadius) != acrossDiscEdge)
            continue;

        if (halo)
            dotSprites.draw (g, colour, 0.22f * alpha, { x, y }, 3.2f * q);

        g.setColour (tint (colour, alpha));
        g.fillRect (x - 0.5f * q, y - 0.5f * q, q, q);
    }
}

void VellifyCoreComponent::paintParticles (juce::Graphics& g, float s, juce::Colour accent, juce::Colour modeColour)
{
    // A particle whose dots lie wholly under the opaque disc is never seen.
    const auto discCentre = coreArea.getCentre();
    const float discRadius = 0.5f * coreArea.getWidth();

    for (int pass = 0; pass < 4; ++pass)
    {
        for (const auto& q : particles)
        {
            if (juce::jlimit (0, 3, static_cast<int> (4.0f * q.twinkle)) != pass || q.glow < 0.003f)
                continue;

            const auto point = project (q.angle, q.radius);

            if (! insideHalfOpen (stageArea, point.x, point.y))
                continue;

            const float d = s * q.size;
            const float reach = 0.5f * (particleHasHalo (q.twinkle, q.glow) ? 3.6f * d : d) + 1.0f;
            if (discCentre.getDistanceFrom (point) + reach < discRadius)
                continue;

            const auto colour = (q.inward || learningActive) ? modeColour : accent;

            if (particleHasHalo (q.twinkle, q.glow))
            {
                dotSprites.draw (g, colour, 0.3f * q.glow, point, 3.6f * d);
            }

            dotSprites.draw (g, colour, q.glow, point, d);

            if (q.twinkle > 0.84f)
            {
                dotSprites.draw (g, Palette::coldWhite, 0.54f * q.glow, point, 0.34f * d);
            }
        }
    }
}
