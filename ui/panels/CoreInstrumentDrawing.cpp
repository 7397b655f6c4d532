#include "ui/panels/VellifyCoreComponent.h"

#include "engine/ZVVellAudioProcessor.h"
#include "ui/look/Fonts.h"
#include "ui/look/VisualTheme.h"
#include "ui/panels/CoreDrawing.h"
#include "ui/panels/NoteName.h"
#include "ui/text/Language.h"

#include <cmath>

// The round instrument in the middle of the core panel: halo, disc and bolts, the two ring meters,
// the inner dial with its trace, pupil and texts, the readouts around it and the chain strip.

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

// A point at angle theta clockwise from twelve o'clock.
juce::Point<float> clockPoint (juce::Point<float> c, float r, float theta)
{
    return { c.x + r * std::sin (theta), c.y - r * std::cos (theta) };
}

// A point at a standard angle (clockwise from three o'clock in screen coordinates).
juce::Point<float> standardPoint (juce::Point<float> c, float r, float a)
{
    return { c.x + r * std::cos (a), c.y + r * std::sin (a) };
}

void strokeArc (juce::Graphics& g, juce::Point<float> c, float rx, float ry, float from, float to, float width)
{
    juce::Path arc;
    arc.addCentredArc (c.x, c.y, rx, ry, 0.0f, from, to, true);
    strokeMitered (g, arc, width);
}

// A ring of ticks around the centre, of which ticks 0..lit are lit in colour.
void drawTickMeter (juce::Graphics& g, juce::Point<float> c, int lastTick, int lit, float rIn, float rOut, juce::Colour colour)
{
    const float majorIn = rIn - 0.32f * (rOut - rIn);

    for (int j = 0; j <= lastTick; ++j)
    {
        const float theta = twoPi * static_cast<float> (j) / static_cast<float> (lastTick);
        const bool major = j == 0 || j == lastTick || j % 5 == 0;
        const bool on = j <= lit;
        const auto outer = clockPoint (c, rOut, theta);
        const auto inner = clockPoint (c, major ? majorIn : rIn, theta);
        const juce::Line<float> line (inner, outer);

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
            g.setColour (tint (colour, 0.12f));
            g.drawLine (line, 3.6f);
            g.setColour (tint (colour, 0.9f));
            g.drawLine (line, 1.35f);
            g.setColour (tint (Palette::coldWhite, 0.48f));
            g.fillRect (outer.x - 0.65f, outer.y - 0.65f, 1.3f, 1.3f);
        }
    }
}

int litTicks (bool signal, float value, int lastTick)
{
    if (! signal)
        return 0;

    return std::max (0, juce::roundToInt (static_cast<float> (lastTick) * std::min (finiteOr (value, 0.0f), 1.0f)));
}
} // namespace

void VellifyCoreComponent::paintInstrument (juce::Graphics& g, float s, float stroke, juce::Colour accent,
                                            juce::Colour modeColour, float paintEnergy)
{
    const auto core = coreArea;
    const auto c = core.getCentre();

    // Halo. Inside the disc it would be covered by the disc's opaque body, so the filled halos
    // leave out an ellipse two pixels inside the disc's edge.
    {
        const auto hidden = inset (core, 2.0f);
        const bool withHole = hidden.getWidth() > 0.0f && hidden.getHeight() > 0.0f;
        juce::Path& halo = haloPath;
        halo.setUsingNonZeroWinding (false);

        const auto fillHalo = [&] (juce::Rectangle<float> area)
        {
            halo.clear();
            halo.addEllipse (area);

            if (withHole)
                halo.addEllipse (hidden);

            g.fillPath (halo);
        };

        for (int n = 6; n >= 1; --n)
        {
            const float f = static_cast<float> (n);
            g.setColour (tint (Palette::magenta, (1.0f - 0.5f * f / 6.0f) * (0.006f + 0.022f * inputLevel + 0.04f * transient)));
            fillHalo (inflate (core, (11.0f + 16.0f * f / 6.0f) * s));
        }

        for (int n = 3; n >= 1; --n)
        {
            const float f = static_cast<float> (n);
            g.setColour (tint (accent, (1.0f - 0.34f * f / 3.0f) * (0.014f + 0.035f * wavePeak + 0.078f * transient)));
            fillHalo (inflate (core, (3.0f + 8.0f * f / 3.0f) * s));
        }

        g.setColour (tint (Palette::magenta, 0.02f + 0.07f * inputLevel + 0.055f * transient));
        g.drawEllipse (inflate (core, 17.0f * s), (7.0f + 9.0f * transient) * s);
        g.setColour (tint (accent, 0.05f + 0.15f * wavePeak));
        g.drawEllipse (inflate (core, 5.0f * s), (4.0f + 4.0f * wavePeak) * s);
    }

    const auto r1 = outerRingArea;
    const auto r2 = middleRingArea;
    const auto r3 = innerRingArea;

    // Disc, bolts and the ring meters' body, then the meters.
    discLayer.draw (g, inflate (core, 4.0f * s + 2.0f).getSmallestIntegerContainer(), layerKey (s, 0, 0),
                    [&] (juce::Graphics& lg) { paintDiscLayer (lg, s, stroke); });

    const float w1 = r1.getWidth();
    drawTickMeter (g, c, 95, litTicks (signalPresent, energy, 95), 0.43f * w1, std::max (0.48f * w1, 0.43f * w1), Palette::magenta);
    drawTickMeter (g, c, 71, litTicks (signalPresent, stability, 71), 0.385f * w1, std::max (0.405f * w1, 0.385f * w1), Palette::cyan);

    g.setColour (tint (accent, 0.045f + 0.13f * inputLevel + 0.11f * transient));
    g.drawEllipse (inflate (r2, 6.0f * s), (4.0f + 4.0f * transient) * s);
    g.setColour (tint (Palette::magenta, 0.58f + 0.34f * wavePeak));
    g.drawEllipse (r2, 3.0f * s);
    g.setColour (tint (juce::Colour (0xffffd0df), 0.3f + 0.5f * transient));
    g.drawEllipse (inset (r2, 1.5f * s), 0.8f * s);
    g.setColour (tint (modeColour, 0.18f + 0.68f * stability));
    g.drawEllipse (inset (r2, 7.0f * s), 1.45f * s);
    g.setColour (tint (juce::Colour (0xffb8fff0), 0.1f + 0.42f * stability));
    g.drawEllipse (inset (r2, 8.5f * s), 0.65f * s);

    // Inner dial: body and glass from their layer, then the glass arcs over them.
    dialLayer.draw (g, inflate (r3, 2.0f).getSmallestIntegerContainer(), layerKey (s, 0, 0),
                    [&] (juce::Graphics& lg) { paintDialBody (lg, s); });

    if (r3.getWidth() > 0.0f && r3.getHeight() > 0.0f)
    {
        g.setColour (tint (Palette::coldWhite, 0.06f + 0.035f * wavePeak));
        strokeArc (g, c, 0.405f * r3.getWidth(), 0.405f * r3.getHeight(), 4.04f, 5.7f, 10.0f * s);
        g.setColour (tint (Palette::coldWhite, 0.15f + 0.08f * wavePeak));
        strokeArc (g, c, 0.405f * r3.getWidth(), 0.405f * r3.getHeight(), 4.04f, 5.7f, s);
    }

    for (int n = 0; n < 24; ++n)
    {
        const float v = spectrum[(11 * n) & 63];
        const auto p = clockPoint (c, 0.49f * r2.getWidth(), twoPi * static_cast<float> (n) / 24.0f + 0.035f * flowPhase);
        g.setColour (tint (n % 5 < 3 ? modeColour : accent, 0.035f + 0.62f * v * energy));
        dot (g, p, (0.9f + 2.2f * v) * s);
    }

    g.setColour (tint (Palette::edgeLight, 0.075f));
    g.drawEllipse (inset (r3, 0.13f * r3.getWidth()), 0.7f * s);
    g.setColour (tint (accent, 0.04f + 0.055f * energy));
    g.drawEllipse (inset (r3, 0.25f * r3.getWidth()), 0.6f * s);
    g.setColour (tint (Palette::edgeLight, 0.052f));
    g.drawLine (r3.getX() + 0.12f * r3.getWidth(), c.y, r3.getX() + 0.88f * r3.getWidth(), c.y, 0.6f * s);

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
                g.setColour (tint (colour, 0.2f * a));
                dot (g, p, 3.0f * q);
            }

            g.setColour (tint (colour, a));
            dot (g, p, q);
        }
    }

    g.setColour (tint (Palette::cyan, 0.1f + 0.3f * paintEnergy));
    strokeRounded (g, innerTracePath, 5.0f * s);
    g.setColour (tint (juce::Colour (0xff8afff0), 0.3f + 0.6f * paintEnergy));
    strokeRounded (g, innerTracePath, 1.12f * s);

    g.setColour (tint (Palette::magenta, 0.24f + 0.4f * transient));
    for (std::size_t k = 0; k < sparkCount; ++k)
        if (sparkOnInnerTrace[k])
            dot (g, sparks[k], (1.25f + 1.9f * transient) * s);

    // Pupil.
    const auto pupil = juce::Rectangle<float> (0.38f * r3.getWidth(), 0.38f * r3.getHeight()).withCentre (c);
    g.setColour (tint (juce::Colours::black, 0.28f));
    g.fillEllipse (pupil.translated (0.0f, 2.0f * s));
    g.setGradientFill (juce::ColourGradient (tint (Palette::coldWhite, 0.055f), pupil.getTopLeft(),
                                             tint (Palette::deepBlack, 0.46f), pupil.getBottomRight(), false));
    g.fillEllipse (pupil);
    g.setColour (tint (accent, 0.11f + 0.22f * energy));
    g.drawEllipse (pupil, s);
    g.setColour (tint (Palette::coldWhite, 0.09f));
    g.drawEllipse (inset (pupil, 2.0f * s), 0.7f * s);

    const float z = 0.3f * pupil.getWidth();
    g.setColour (tint (Palette::deepBlack, 0.68f));
    dot (g, c, 0.6f * pupil.getWidth() + 8.0f * s);

    for (int n = 3; n >= 1; --n)
    {
        const float radius = (0.52f + 0.15f * static_cast<float> (n)) * z;
        g.setColour (tint (n == 2 ? accent : modeColour, 0.1f + 0.16f * energy));
        g.drawEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius, n == 2 ? 1.35f * s : 0.72f * s);
    }

    for (int n = 0; n < 16; ++n)
    {
        const float a = (0.08f + 0.001f * stability) * spinPhase + twoPi * static_cast<float> (n) / 16.0f;
        const float v = spectrum[(5 + 13 * n) & 63];
        const auto outer = standardPoint (c, (0.73f + 0.3f * v) * z, a);
        g.setColour (tint (n % 3 != 0 ? modeColour : Palette::magenta, 0.22f + 0.65f * v));
        g.drawLine ({ standardPoint (c, 0.55f * z, a), outer }, (0.7f + 1.2f * v) * s);
        dot (g, outer, 2.4f * s);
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

        g.setColour (tint (accent, 0.2f + 0.38f * energy));
        g.fillPath (hexagon);
        g.setColour (tint (Palette::coldWhite, 0.72f));
        strokeMitered (g, hexagon, s);
        g.setColour (tint (Palette::coldWhite, 0.82f));
        dot (g, c, 4.0f * s);
    }

    if (learningActive)
    {
        g.setColour (tint (Palette::cyan, 0.82f));
        strokeArc (g, c, 0.43f * r3.getWidth(), 0.43f * r3.getHeight(), spinPhase, spinPhase + 1.0f, 3.0f * s);
    }

    paintDialTexts (g, s, accent);

    if (stageArea.getWidth() > 0.0f && stageArea.getHeight() > 0.0f)
        paintReadouts (g, s);

    paintChainStrip (g, s, stroke);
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
    const auto engineName = processor.getEngineName();

    // Nothing of the strip moves but the engine's name and the language.
    if (engineName != chainEngineName)
    {
        chainEngineName = engineName;
        chainLayer.clear();
    }

    chainLayer.draw (g, inflate (area, 2.0f).getSmallestIntegerContainer(), layerKey (s, zvvell::locale::current, 0),
                     [&] (juce::Graphics& lg)
    {
        lg.setColour (Palette::recessed);
        lg.fillRoundedRectangle (area, 5.0f * s);

        const juce::String texts[] = { tr ("YOU", "VOCÊ"), "VELLIFY", tr ("ENGINE\n", "MOTOR\n") + engineName,
                                       "DNA", tr ("FINAL SOUND", "SOM FINAL") };
        const float cell = area.getWidth() / 5.0f;

        lg.setFont (makeFont (6.8f * s, true));

        for (int i = 0; i < 5; ++i)
        {
            const juce::Rectangle<float> box (area.getX() + static_cast<float> (i) * cell + 4.0f * s, area.getY() + 15.0f * s,
                                              std::max (cell - 8.0f * s, 0.0f), std::max (area.getHeight() - 30.0f * s, 0.0f));
            lg.setColour (tint (i == 1 || i == 3 ? Palette::magenta : Palette::cyan, 0.42f));
            lg.drawRoundedRectangle (box, 3.0f * s, stroke);
            lg.setColour (Palette::secondaryText);
            lg.drawFittedText (texts[i], box.toNearestInt(), juce::Justification::centred, 2, 0.74f);
        }
    });
}
