#include "ui/panels/VellifyCoreComponent.h"

#include "engine/ZVVellAudioProcessor.h"
#include "ui/look/Fonts.h"
#include "ui/look/PhysicalPixels.h"
#include "ui/look/VisualTheme.h"
#include "ui/panels/CoreDrawing.h"
#include "ui/panels/NoteName.h"
#include "ui/text/Language.h"

#include <cmath>
#include <iterator>

// The round instrument in the middle of the core panel: the two ring meters, the middle ring's
// rings, the inner dial with its trace, pupil and texts, the readouts around it and the chain strip.

namespace
{
using namespace zvvell::panels::core;
using zvvell::visual::Palette;
using zvvell::visual::makeFont;
using zvvell::panels::finiteOr;
using zvvell::panels::layerKey;
using zvvell::panels::saneValue;

constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float pi = juce::MathConstants<float>::pi;

// A point at a standard angle (clockwise from three o'clock in screen coordinates).
juce::Point<float> standardPoint (juce::Point<float> c, float r, float a)
{
    return { c.x + r * std::cos (a), c.y + r * std::sin (a) };
}

bool isMajorTick (int j, int lastTick)
{
    return j == 0 || j == lastTick || j % 5 == 0;
}

// Where tick j of a meter runs, from its inner to its outer end.
juce::Line<float> tickLine (juce::Point<float> c, int j, int lastTick, float rIn, float rOut)
{
    const float theta = twoPi * static_cast<float> (j) / static_cast<float> (lastTick);
    const float majorIn = rIn - 0.32f * (rOut - rIn);
    return { clockPoint (c, isMajorTick (j, lastTick) ? majorIn : rIn, theta), clockPoint (c, rOut, theta) };
}

void drawTick (juce::Graphics& g, juce::Line<float> line, bool major, bool on, juce::Colour colour)
{
    if (! major)
    {
        g.setColour (on ? tint (colour, 0.9f) : tint (Palette::mutedText, 0.22f));
        g.drawLine (line, 0.8f);
    }
    else if (! on)
    {
        g.setColour (tint (Palette::mutedText, 0.42f));
        g.drawLine (line, 1.35f);
    }
    else
    {
        const auto outer = line.getEnd();
        g.setColour (tint (colour, 0.12f));
        g.drawLine (line, 3.6f);
        g.setColour (tint (colour, 0.9f));
        g.drawLine (line, 1.35f);
        g.setColour (tint (Palette::coldWhite, 0.48f));
        g.fillRect (outer.x - 0.65f, outer.y - 0.65f, 1.3f, 1.3f);
    }
}

// A ring of ticks around the centre, of which ticks 0..lit are lit in colour.
void drawTickMeter (juce::Graphics& g, juce::Point<float> c, int lastTick, int lit, float rIn, float rOut, juce::Colour colour)
{
    for (int j = 0; j <= lastTick; ++j)
        drawTick (g, tickLine (c, j, lastTick, rIn, rOut), isMajorTick (j, lastTick), j <= lit, colour);
}

int litTicks (bool signal, float value, int lastTick)
{
    if (! signal)
        return 0;

    return std::max (0, juce::roundToInt (static_cast<float> (lastTick) * std::min (finiteOr (value, 0.0f), 1.0f)));
}

// The two ring meters' radii, from the outer ring's width w1 and the radius of the inner dial's
// opaque body: the level meter outside, the stability meter inside it. The stability meter's own
// proportions (0.385 to 0.405 of w1) put it under the body at every usual size; there it moves out
// into the band between the body and the level meter's minor ticks, its major ticks starting a
// pixel clear of the body's edge and its ticks ending half a pixel inside the level meter's,
// with the major ticks still reaching further in by 0.32 of a minor tick's length.
struct MeterRadii
{
    MeterRadii (float w1, float dialRadius)
        : levelIn (0.43f * w1), levelOut (std::max (0.48f * w1, levelIn)),
          stabilityIn (0.385f * w1), stabilityOut (std::max (0.405f * w1, stabilityIn))
    {
        const float clearOfDial = dialRadius + 1.0f;

        if (dialRadius > 0.0f && majorStart (stabilityIn, stabilityOut) < clearOfDial)
        {
            stabilityOut = std::max (levelIn - 0.5f, clearOfDial + 1.32f);
            stabilityIn = (clearOfDial + 0.32f * stabilityOut) / 1.32f;
        }
    }

    static float majorStart (float rIn, float rOut) { return rIn - 0.32f * (rOut - rIn); }

    float levelIn, levelOut, stabilityIn, stabilityOut;
};

constexpr int levelTickCount = 95;
constexpr int stabilityTickCount = 71;

// The sector of a ring meter that covers its ticks 1..lit, bounded half way between ticks.
void addLitSector (juce::Path& path, juce::Point<float> c, float rInner, float rOuter, int lit, int lastTick)
{
    if (lit <= 0 || ! (rOuter > 0.0f))
        return;

    const float step = twoPi / static_cast<float> (lastTick);
    const float from = lit >= lastTick ? 0.0f : 0.5f * step;
    const float to = lit >= lastTick ? twoPi : (static_cast<float> (lit) + 0.5f) * step;
    path.addPieSegment (c.x - rOuter, c.y - rOuter, 2.0f * rOuter, 2.0f * rOuter, from, to,
                        juce::jlimit (0.0f, 1.0f, rInner / rOuter));
}

// A ring of the given line width on a square: the band between the circles half the width inside
// and outside its edge.
void ringShape (juce::Path& path, juce::Rectangle<float> area, float width)
{
    path.clear();

    if (! (width > 0.0f))
        return;

    path.setUsingNonZeroWinding (false);
    path.addEllipse (inflate (area, 0.5f * width));

    const auto hole = inset (area, 0.5f * width);
    if (hole.getWidth() > 0.0f && hole.getHeight() > 0.0f)
        path.addEllipse (hole);
}

void fillRing (juce::Graphics& g, juce::Path& path, juce::Rectangle<float> area, float width)
{
    ringShape (path, area, width);

    if (! path.isEmpty())
        g.fillPath (path);
}

// The middle ring's rings of fixed size, in drawing order: how far inside the middle ring's square
// each lies, and its line width, at scale 1.
struct FixedRing
{
    float inset, width;
};

constexpr FixedRing fixedMiddleRings[] = { { 0.0f, 3.0f }, { 1.5f, 0.8f }, { 7.0f, 1.45f }, { 8.5f, 0.65f } };

// The square that every ring of the middle ring lies in, with the widest's reach.
juce::Rectangle<int> middleRingBounds (juce::Rectangle<float> r2, float s)
{
    return inflate (r2, 10.0f * s + 2.0f).getSmallestIntegerContainer();
}
} // namespace

void VellifyCoreComponent::paintMeterTicks (juce::Graphics& g, bool allLit)
{
    const auto c = coreArea.getCentre();
    const MeterRadii radii (outerRingArea.getWidth(), 0.5f * innerRingArea.getWidth());

    if (levelTicks.sprites.empty())
        drawTickMeter (g, c, levelTickCount, allLit ? levelTickCount : 0, radii.levelIn, radii.levelOut, Palette::magenta);

    if (stabilityTicks.sprites.empty())
        drawTickMeter (g, c, stabilityTickCount, allLit ? stabilityTickCount : 0, radii.stabilityIn, radii.stabilityOut, Palette::cyan);
}

void VellifyCoreComponent::rebuildRingPixels()
{
    const float s = zvvell::visual::metricsFor (*this).scale;
    const auto r2 = middleRingArea;
    juce::Path shapes[std::size (fixedMiddleRings)];

    for (std::size_t k = 0; k < std::size (fixedMiddleRings); ++k)
        ringShape (shapes[k], inset (r2, fixedMiddleRings[k].inset * s), fixedMiddleRings[k].width * s);

    middleRingPixels.build (middleRingBounds (r2, s).getIntersection (getLocalBounds()), { &shapes[0], &shapes[1], &shapes[2], &shapes[3] },
                            {}, {}, 0.0f, ringPixelScale);
    rebuildHaloPixels();
}

// Each meter's ticks, lit and unlit, drawn into small images at their place when the meter lies
// clear of the dial's body (the scene layer then leaves that meter out).
void VellifyCoreComponent::rebuildTickSprites()
{
    const auto c = coreArea.getCentre();
    const float dialRadius = 0.5f * innerRingArea.getWidth();
    const MeterRadii radii (outerRingArea.getWidth(), dialRadius);

    const auto build = [&] (TickMeter& meter, int lastTick, float rIn, float rOut, juce::Colour colour)
    {
        meter.sprites.clear();

        if (! (MeterRadii::majorStart (rIn, rOut) > dialRadius))
            return;

        meter.sprites.resize (static_cast<std::size_t> (lastTick) + 1);

        for (int j = 0; j <= lastTick; ++j)
        {
            const auto line = tickLine (c, j, lastTick, rIn, rOut);
            const auto area = zvvell::visual::physical::pixelsOf (juce::Rectangle<float> (line.getStart(), line.getEnd()).expanded (2.5f),
                                                                  ringPixelScale);
            auto& sprite = meter.sprites[static_cast<std::size_t> (j)];
            sprite.origin = area.getPosition();

            for (const bool on : { false, true })
            {
                juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
                juce::Graphics lg (image);
                zvvell::visual::physical::mapOnto (lg, area, ringPixelScale);
                drawTick (lg, line, isMajorTick (j, lastTick), on, colour);
                (on ? sprite.lit : sprite.unlit) = image;
            }
        }
    };

    build (levelTicks, levelTickCount, radii.levelIn, radii.levelOut, Palette::magenta);
    build (stabilityTicks, stabilityTickCount, radii.stabilityIn, radii.stabilityOut, Palette::cyan);
}

// A meter's ticks from their images (in the device pixels of the scale they were made for), or
// drawn when the context has another scale.
void VellifyCoreComponent::paintTickSprites (juce::Graphics& g, const TickMeter& meter, int lastTick, int lit, bool level)
{
    const auto scale = zvvell::visual::physical::scaleOf (g);

    if (scale != ringPixelScale)
    {
        const MeterRadii radii (outerRingArea.getWidth(), 0.5f * innerRingArea.getWidth());
        drawTickMeter (g, coreArea.getCentre(), lastTick, lit, level ? radii.levelIn : radii.stabilityIn,
                       level ? radii.levelOut : radii.stabilityOut, level ? Palette::magenta : Palette::cyan);
        return;
    }

    juce::Graphics::ScopedSaveState opaque (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    for (int j = 0; j <= lastTick; ++j)
    {
        const auto& sprite = meter.sprites[static_cast<std::size_t> (j)];
        zvvell::visual::physical::copyAt (g, j <= lit ? sprite.lit : sprite.unlit, sprite.origin, scale);
    }
}

// The meters' ticks in their drawing order, level meter first: a meter clear of the dial drawn tick
// by tick, the lit ticks of one under the dial's edge copied from the layer that has them all lit.
void VellifyCoreComponent::paintLitMeters (juce::Graphics& g)
{
    const auto [levelLit, stabilityLit] = litTickCounts();
    const bool levelDrawn = ! levelTicks.sprites.empty();
    const bool stabilityDrawn = ! stabilityTicks.sprites.empty();

    // The scene with the meters at their state holds both already.
    if (metersInScene)
        return;

    if (levelDrawn)
        paintTickSprites (g, levelTicks, levelTickCount, levelLit, true);

    paintLitSectors (g, levelDrawn ? 0 : levelLit, stabilityDrawn ? 0 : stabilityLit);

    if (stabilityDrawn)
        paintTickSprites (g, stabilityTicks, stabilityTickCount, stabilityLit, false);
}

std::pair<int, int> VellifyCoreComponent::litTickCounts() const
{
    return { litTicks (signalPresent, energy, levelTickCount), litTicks (signalPresent, stability, stabilityTickCount) };
}

// The lit ticks of the meters that the scene layer holds, copied from the same layer with every tick lit.
void VellifyCoreComponent::paintLitSectors (juce::Graphics& g, int levelLit, int stabilityLit)
{
    if (levelLit == 0 && stabilityLit == 0)
        return;

    const auto c = coreArea.getCentre();
    const MeterRadii radii (outerRingArea.getWidth(), 0.5f * innerRingArea.getWidth());
    const float levelStart = MeterRadii::majorStart (radii.levelIn, radii.levelOut);
    const float stabilityStart = MeterRadii::majorStart (radii.stabilityIn, radii.stabilityOut);
    const float between = 0.5f * (std::min (radii.stabilityOut, levelStart) + levelStart);
    const float reach = radii.levelOut + 2.5f;

    auto& sectors = scratchPath;
    sectors.clear();
    sectors.setUsingNonZeroWinding (true);
    addLitSector (sectors, c, between, reach, levelLit, levelTickCount);
    addLitSector (sectors, c, std::max (stabilityStart - 2.5f, 0.0f), between, stabilityLit, stabilityTickCount);

    if (sectors.isEmpty())
        return;

    const auto area = juce::Rectangle<float> (2.0f * reach, 2.0f * reach).withCentre (c).expanded (2.0f)
                          .getSmallestIntegerContainer().getIntersection (getLocalBounds());

    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (area);
    g.reduceClipRegion (sectors);
    litMeterLayer.draw (g, area, sceneKey(), [this] (juce::Graphics& lg) { paintStaticScene (lg, true); });
}

void VellifyCoreComponent::paintInstrument (juce::Graphics& g, float s, juce::Colour accent, juce::Colour modeColour,
                                            float paintEnergy)
{
    const auto c = coreArea.getCentre();
    const auto r2 = middleRingArea;
    const auto r3 = innerRingArea;

    paintHalo (g, s, accent);
    paintLitMeters (g);

    // The middle ring's rings, each filled within the rings' square: a fill's cost follows the
    // height of the clip. The four of fixed size come from their pixels when the context allows.
    {
        juce::Graphics::ScopedSaveState ringClip (g);
        g.reduceClipRegion (middleRingBounds (r2, s));
        g.setColour (tint (accent, 0.045f + 0.13f * inputLevel + 0.11f * transient));
        fillRing (g, scratchPath, inflate (r2, 6.0f * s), (4.0f + 4.0f * transient) * s);

        const juce::Colour colours[] = { tint (Palette::magenta, 0.58f + 0.34f * wavePeak),
                                         tint (juce::Colour (0xffffd0df), 0.3f + 0.5f * transient),
                                         tint (modeColour, 0.18f + 0.68f * stability),
                                         tint (juce::Colour (0xffb8fff0), 0.1f + 0.42f * stability) };
        static_assert (std::size (colours) == std::size (fixedMiddleRings));

        if (middleRingPixels.canDraw (g))
        {
            middleRingPixels.colourSolid (colours);
            middleRingPixels.draw (g);
        }
        else
        {
            for (std::size_t k = 0; k < std::size (colours); ++k)
            {
                g.setColour (colours[k]);
                fillRing (g, scratchPath, inset (r2, fixedMiddleRings[k].inset * s), fixedMiddleRings[k].width * s);
            }
        }
    }

    for (int n = 0; n < 24; ++n)
    {
        const float v = spectrum[(11 * n) & 63];
        const auto p = clockPoint (c, 0.49f * r2.getWidth(), twoPi * static_cast<float> (n) / 24.0f + 0.035f * flowPhase);
        dotSprites.draw (g, n % 5 < 3 ? modeColour : accent, 0.035f + 0.62f * v * energy, p, (0.9f + 2.2f * v) * s);
    }

    // Everything of the dial lies inside its square: its fills there cost less.
    {
        juce::Graphics::ScopedSaveState dialClip (g);
        g.reduceClipRegion (inflate (r3, 2.0f).getSmallestIntegerContainer());
        paintDial (g, s, accent, modeColour, paintEnergy);
    }

    if (stageArea.getWidth() > 0.0f && stageArea.getHeight() > 0.0f)
        paintReadouts (g, s);
}

// The inner dial's moving parts: glass arcs, rings, sparkles, the inner trace, the pupil with its
// spokes and hexagon, and the texts.
void VellifyCoreComponent::paintDial (juce::Graphics& g, float s, juce::Colour accent, juce::Colour modeColour, float paintEnergy)
{
    const auto c = coreArea.getCentre();
    const auto r3 = innerRingArea;

    // The glass arcs over the dial's body.
    if (r3.getWidth() > 0.0f && r3.getHeight() > 0.0f)
    {
        // The arc runs from 231 to 327 degrees clockwise from twelve o'clock: on the left half.
        const float rx = 0.405f * r3.getWidth(), ry = 0.405f * r3.getHeight();
        withinBounds (g, juce::Rectangle<float> (c.x - rx, c.y - ry, rx, 2.0f * ry).expanded (6.0f * s + 1.0f), [&]
        {
            g.setColour (tint (Palette::coldWhite, 0.06f + 0.035f * wavePeak));
            strokeArc (g, c, rx, ry, 4.04f, 5.7f, 10.0f * s);
            g.setColour (tint (Palette::coldWhite, 0.15f + 0.08f * wavePeak));
            strokeArc (g, c, rx, ry, 4.04f, 5.7f, s);
        });
    }

    const auto innerRing = inset (r3, 0.25f * r3.getWidth());
    withinBounds (g, innerRing.expanded (0.3f * s), [&]
    {
        g.setColour (tint (accent, 0.04f + 0.055f * energy));
        fillRing (g, scratchPath, innerRing, 0.6f * s);
    });

    if (signalPresent)
    {
        for (int m = 0; m < 48; ++m)
        {
            const int idx = (3 + 17 * m) & 63;
            const float v = spectrum[idx];

            if (v < 0.012f)
                continue;

            const float fm = static_cast<float> (m);
            const float position = 7.0f * fm / 48.0f;
            const auto p = standardPoint (c, (0.17f + 0.19f * (position - std::trunc (position))) * r3.getWidth(),
                                          twoPi * fm / 48.0f + (0.018f + 0.026f * v) * flowPhase);
            const auto colour = idx < 40 ? modeColour : accent;
            const float q = (0.62f + 1.55f * v) * s;
            const float a = (0.014f + 0.095f * v) * energy;

            if (v > 0.58f)
            {
                dotSprites.draw (g, colour, 0.2f * a, p, 3.0f * q);
            }

            dotSprites.draw (g, colour, a, p, q);
        }
    }

    withinBounds (g, innerTracePath.getBounds().expanded (2.5f * s + 1.0f), [&]
    {
        g.setColour (tint (Palette::cyan, 0.1f + 0.3f * paintEnergy));
        strokeRounded (g, innerTracePath, 5.0f * s);
        g.setColour (tint (juce::Colour (0xff8afff0), 0.3f + 0.6f * paintEnergy));
        strokeRounded (g, innerTracePath, 1.12f * s);
    });

    for (std::size_t k = 0; k < sparkCount; ++k)
        if (sparkOnInnerTrace[k])
            dotSprites.draw (g, Palette::magenta, 0.24f + 0.4f * transient, sparks[k], (1.25f + 1.9f * transient) * s);

    // Pupil: its shadow, body, inner ring and dark centre do not move and come from their layer;
    // the accent ring around it touches none of them.
    const auto pupil = juce::Rectangle<float> (0.38f * r3.getWidth(), 0.38f * r3.getHeight()).withCentre (c);
    pupilLayer.draw (g, pupil.getUnion (pupil.translated (0.0f, 2.0f * s)).expanded (2.0f).getSmallestIntegerContainer(),
                     layerKey (s, 0, 0), [&] (juce::Graphics& lg)
    {
        lg.setColour (tint (juce::Colours::black, 0.28f));
        lg.fillEllipse (pupil.translated (0.0f, 2.0f * s));
        lg.setGradientFill (juce::ColourGradient (tint (Palette::coldWhite, 0.055f), pupil.getTopLeft(),
                                                  tint (Palette::deepBlack, 0.46f), pupil.getBottomRight(), false));
        lg.fillEllipse (pupil);
        lg.setColour (tint (Palette::coldWhite, 0.09f));
        lg.drawEllipse (inset (pupil, 2.0f * s), 0.7f * s);
        lg.setColour (tint (Palette::deepBlack, 0.68f));
        dot (lg, c, 0.6f * pupil.getWidth() + 8.0f * s);
    });
    const float z = 0.3f * pupil.getWidth();

    withinBounds (g, pupil.expanded (s), [&]
    {
        g.setColour (tint (accent, 0.11f + 0.22f * energy));
        g.drawEllipse (pupil, s);

        for (int n = 3; n >= 1; --n)
        {
            const float radius = (0.52f + 0.15f * static_cast<float> (n)) * z;
            g.setColour (tint (n == 2 ? accent : modeColour, 0.1f + 0.16f * energy));
            g.drawEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius, n == 2 ? 1.35f * s : 0.72f * s);
        }
    });

    for (int n = 0; n < 16; ++n)
    {
        const float a = (0.08f + 0.001f * stability) * spinPhase + twoPi * static_cast<float> (n) / 16.0f;
        const float v = spectrum[(5 + 13 * n) & 63];
        const auto outer = standardPoint (c, (0.73f + 0.3f * v) * z, a);
        const juce::Line<float> spoke (standardPoint (c, 0.55f * z, a), outer);
        const float width = (0.7f + 1.2f * v) * s;
        withinBounds (g, juce::Rectangle<float> (spoke.getStart(), spoke.getEnd()).expanded (width), [&]
        {
            g.setColour (tint (n % 3 != 0 ? modeColour : Palette::magenta, 0.22f + 0.65f * v));
            g.drawLine (spoke, width);
        });
        dotSprites.draw (g, n % 3 != 0 ? modeColour : Palette::magenta, 0.22f + 0.65f * v, outer, 2.4f * s);
    }

    {
        juce::Path hexagon;
        const float radius = (0.34f + 0.05f * energy) * z;
        for (int m = 0; m < 6; ++m)
        {
            const auto p = standardPoint (c, radius, static_cast<float> (m) * pi / 3.0f - pi / 2.0f);
            if (m == 0)
                hexagon.startNewSubPath (p);
            else
                hexagon.lineTo (p);
        }
        hexagon.closeSubPath();

        withinBounds (g, hexagon.getBounds().expanded (2.0f * s), [&]
        {
            g.setColour (tint (accent, 0.2f + 0.38f * energy));
            g.fillPath (hexagon);
            g.setColour (tint (Palette::coldWhite, 0.72f));
            strokeMitered (g, hexagon, s);
        });
        dotSprites.draw (g, Palette::coldWhite, 0.82f, c, 4.0f * s);
    }

    if (learningActive)
    {
        g.setColour (tint (Palette::cyan, 0.82f));
        strokeArc (g, c, 0.43f * r3.getWidth(), 0.43f * r3.getHeight(), spinPhase, spinPhase + 1.0f, 3.0f * s);
    }

    paintDialTexts (g, s, accent);
}

void VellifyCoreComponent::paintDialTexts (juce::Graphics& g, float s, juce::Colour accent)
{
    using zvvell::locale::tr;
    const auto r3 = innerRingArea;
    const float x = r3.getX(), y = r3.getY(), w = r3.getWidth(), h = r3.getHeight();

    const juce::Rectangle<float> top (x + 0.11f * w, y + 0.1f * h, std::max (0.78f * w, 0.0f),
                                      std::min (std::max (0.8f * h, 0.0f), 11.0f * s));
    g.setFont (makeFont (6.5f * s, true));
    g.setColour (tint (Palette::mutedText, 0.82f));
    g.drawText (tr ("PITCH  ", "ALTURA  ") + (signalPresent ? zvvell::panels::noteName (pitchHz) : juce::String ("--")),
                top, juce::Justification::topLeft, true);
    g.drawText (tr ("FLUX  ", "FLUXO  ") + plainPercent (flux), top, juce::Justification::topRight, true);

    g.setFont (makeFont (17.2f * s, true).withExtraKerningFactor (0.1f));
    g.setColour (accent);
    g.drawText ("VELLIFY", juce::Rectangle<float> (x, y + 0.69f * h, w, std::max (0.31f * h, 0.0f)),
                juce::Justification::centredTop, true);

    const float progress = finiteOr (processor.learnProgress.load (std::memory_order_relaxed), 0.0f);
    g.setFont (makeFont (7.8f * s, true));
    g.setColour (tint (Palette::coldWhite, 0.8f));
    g.drawText (stateLine (learningActive, progress, processor.isVellifyEnabled(), signalPresent),
                juce::Rectangle<float> (x, y + 0.82f * h, w, std::max (0.18f * h, 0.0f)), juce::Justification::centredTop, true);

    const auto engineName = processor.getEngineName();
    const float activity = saneValue (processor.personality.activity.load (std::memory_order_relaxed), 0.0f, 1.0f, 0.0f);
    g.setFont (makeFont (6.4f * s, true));
    g.setColour (tint (engineName == "JOKER" ? Palette::magenta : Palette::cyan, 0.62f + 0.28f * activity));
    g.drawFittedText (engineName + "  /  " + processor.getEngineInsight(),
                      juce::Rectangle<float> (x + 0.11f * w, y + 0.89f * h, std::max (0.78f * w, 0.0f), std::max (0.11f * h, 0.0f)).toNearestInt(),
                      juce::Justification::centredTop, 1, 0.76f);
}

void VellifyCoreComponent::paintReadouts (juce::Graphics& g, float s)
{
    using zvvell::locale::tr;
    const auto stage = stageArea;
    const float cx = coreArea.getCentreX();
    const float width = readoutWidth (stage.getWidth());
    const float labelAlpha = signalPresent ? 0.7f : 0.44f;
    const float valueAlpha = signalPresent ? 0.94f : 0.3f;
    const juce::String none ("--");

    // No real input reads beyond +-120 dB; a broken value stays a short number.
    const float inputDb = saneValue (processor.inputLevelDb.load (std::memory_order_relaxed), -120.0f, 120.0f, -120.0f);
    const float rangeDb = saneValue (processor.dynamicRangeDb.load (std::memory_order_relaxed), -120.0f, 120.0f, -120.0f);

    // The labels do not move: each comes from its own small layer, redrawn with the language and
    // with the presence of signal (their alpha).
    const auto labelKey = layerKey (s, zvvell::locale::current, signalPresent ? 1 : 0);
    int index = 0;

    const auto readout = [&] (const char* english, const char* portuguese, const juce::String& value, juce::Colour colour,
                              juce::Rectangle<float> box, juce::Justification justification)
    {
        auto rest = box;
        const auto labelBox = rest.removeFromTop (0.44f * box.getHeight()).toNearestInt();
        labelLayers[index++].draw (g, labelBox.expanded (3), labelKey, [&] (juce::Graphics& lg)
        {
            lg.setFont (makeFont (7.1f * s, true));
            lg.setColour (tint (Palette::secondaryText, labelAlpha));
            lg.drawFittedText (tr (english, portuguese), labelBox, justification, 1, 0.76f);
        });
        g.setFont (makeFont (12.0f * s, true));
        g.setColour (tint (colour, valueAlpha));
        g.drawFittedText (signalPresent ? value : none, rest.toNearestInt(), justification, 1, 0.78f);
    };

    const float upperY = stage.getY() + 0.19f * stage.getHeight();
    const float lowerY = stage.getY() + 0.71f * stage.getHeight();
    const float leftX = stage.getX() + 8.0f * s;
    const float rightX = stage.getRight() - 8.0f * s - width;

    readout ("ENERGY", "ENERGIA", roundedPercent (energy), Palette::magenta,
             { cx - 44.0f * s, stage.getY() + 2.0f * s, 88.0f * s, 30.0f * s }, juce::Justification::centred);
    readout ("INPUT", "ENTRADA", decibels (inputDb), Palette::cyan, { leftX, upperY, width, 34.0f * s },
             juce::Justification::centredLeft);
    readout ("DYNAMIC", "DINÂMICA", decibels (rangeDb), Palette::cyan, { rightX, upperY, width, 34.0f * s },
             juce::Justification::centredRight);
    readout ("LOW FOCUS", "FOCO NOS GRAVES", roundedPercent (lowFocus), Palette::cyan, { leftX, lowerY, width, 34.0f * s },
             juce::Justification::centredLeft);
    readout ("STABILITY", "ESTABILIDADE", onePlacePercent (stability), Palette::cyan, { rightX, lowerY, width, 34.0f * s },
             juce::Justification::centredRight);
}

void VellifyCoreComponent::paintChainStrip (juce::Graphics& g, float s, float stroke)
{
    using zvvell::locale::tr;
    const auto area = readoutArea;

    g.setColour (Palette::recessed);
    g.fillRoundedRectangle (area, 5.0f * s);

    const juce::String texts[] = { tr ("YOU", "VOCÊ"), "VELLIFY", tr ("ENGINE\n", "MOTOR\n") + chainEngineName,
                                   "DNA", tr ("FINAL SOUND", "SOM FINAL") };
    const float cell = area.getWidth() / 5.0f;

    g.setFont (makeFont (6.8f * s, true));

    for (int i = 0; i < 5; ++i)
    {
        const juce::Rectangle<float> box (area.getX() + static_cast<float> (i) * cell + 4.0f * s, area.getY() + 15.0f * s,
                                          std::max (cell - 8.0f * s, 0.0f), std::max (area.getHeight() - 30.0f * s, 0.0f));
        g.setColour (tint (i == 1 || i == 3 ? Palette::magenta : Palette::cyan, 0.42f));
        g.drawRoundedRectangle (box, 3.0f * s, stroke);
        g.setColour (Palette::secondaryText);
        g.drawFittedText (texts[i], box.toNearestInt(), juce::Justification::centred, 2, 0.74f);
    }
}
