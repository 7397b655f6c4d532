// The look and feel's knobs and faders: a machined metal knob in a ring of scale ticks that light
// up to the value, and a recessed track with a coloured value fill and a metal cap. Both glow with
// the bass input through inputGlow.

#include "ui/look/Fonts.h"
#include "ui/look/ZVVellLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour black = juce::Colours::black;
const juce::Colour white = juce::Colours::white;

// A point at angle a (clockwise from twelve o'clock) and radius r from a centre.
juce::Point<float> onCircle (juce::Point<float> centre, float r, float a)
{
    return { centre.x + r * std::sin (a), centre.y - r * std::cos (a) };
}

void fillCircle (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter);
}

void diagonalFill (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour from, juce::Colour to)
{
    g.setGradientFill (juce::ColourGradient (from, box.getX(), box.getY(), to, box.getRight(), box.getBottom(), false));
}

bool isHorizontalStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
        || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}
} // namespace

void ZVVellLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                          float start, float end, juce::Slider& slider)
{
    if (width <= 0 || height <= 0)
        return;

    // Room above a value box drawn below the knob.
    const auto room = static_cast<float> (height - std::min (height, slider.getTextBoxHeight() + 3));
    const auto macro = slider.getComponentID().startsWith ("macroKnob");
    const auto d = std::min (static_cast<float> (width), room) - (macro ? 5.0f : 12.0f);

    // A knob without a diameter has nothing to show.
    if (! (d > 0.0f))
        return;

    const auto kx = static_cast<float> (x) + (static_cast<float> (width) - d) / 2.0f;
    const auto ky = static_cast<float> (y) + (room - d) / 2.0f;
    const juce::Point<float> centre (kx + d / 2.0f, ky + d / 2.0f);
    const auto cx = centre.x, cy = centre.y;
    const auto angle = start + pos * (end - start);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const auto glow = juce::jlimit (0.0f, 1.0f, inputGlow);

    // Drop shadow.
    for (int n = 9; n >= 1; --n)
    {
        const auto nf = static_cast<float> (n);
        g.setColour (black.withAlpha (0.025f * nf));
        const auto size = std::max (0.0f, d + 1.5f * nf);
        g.fillEllipse (kx - 0.75f * nf, ky + 0.8f * nf - 0.75f * nf, size, size);
    }

    // Glow rings with the input.
    if (glow > 0.03f)
    {
        for (int n = 5; n >= 1; --n)
        {
            const auto nf = static_cast<float> (n);
            g.setColour (fill.withAlpha (0.012f * nf * glow));
            const auto size = std::max (0.0f, d + 3.6f * nf);
            g.drawEllipse (kx - 1.8f * nf, ky - 1.8f * nf, size, size, 1.0f + glow);
        }
    }

    // Scale ticks, lit up to the value.
    const auto ticks = macro ? 49 : 33;
    const auto ri = (macro ? 0.475f : 0.465f) * d;
    const auto ro = (macro ? 0.585f : 0.545f) * d;

    for (int i = 0; i < ticks; ++i)
    {
        const auto a = start + (end - start) * static_cast<float> (i) / static_cast<float> (ticks - 1);

        if (a <= angle)
        {
            g.setColour (fill.withAlpha (0.16f * glow + 0.075f));
            g.drawLine ({ onCircle (centre, ri - 1.5f, a), onCircle (centre, ro + 2.5f, a) }, 0.8f * glow + 3.8f);
            g.setColour (fill.withAlpha (0.1f * glow + 0.9f));
            g.drawLine ({ onCircle (centre, ri, a), onCircle (centre, ro, a) }, 2.5f);
            g.setColour (white.withAlpha (0.3f));
            fillCircle (g, onCircle (centre, ro, a), 1.5f);
        }
        else
        {
            g.setColour (juce::Colour (0xff26313a));
            g.drawLine ({ onCircle (centre, ri, a), onCircle (centre, ro, a) }, 1.15f);
        }
    }

    // Base and body.
    g.setColour (juce::Colour (0xff05070a));
    g.fillEllipse (kx - 2.0f, ky - 2.0f, std::max (0.0f, d + 4.0f), std::max (0.0f, d + 4.0f));
    g.setColour (juce::Colour (0xff3a424b));
    g.drawEllipse (kx - 1.0f, ky - 1.0f, std::max (0.0f, d + 2.0f), std::max (0.0f, d + 2.0f), 1.2f);

    juce::ColourGradient body (juce::Colour (0xff68727c), kx, ky, juce::Colour (0xff080b0f), kx + d, ky + d, false);
    body.addColour (0.45, juce::Colour (0xff252c34));
    g.setGradientFill (body);
    g.fillEllipse (kx + 5.0f, ky + 5.0f, std::max (0.0f, d - 10.0f), std::max (0.0f, d - 10.0f));

    // Cap.
    const auto cd = std::max (0.0f, d - 17.0f);
    const juce::Rectangle<float> cap (kx + 8.5f, ky + 8.5f, cd, cd);
    juce::ColourGradient capGradient (juce::Colour (0xff4b555f), cap.getX(), cap.getY(),
                                      juce::Colour (0xff06090c), cap.getRight(), cap.getBottom(), false);
    capGradient.addColour (0.22, juce::Colour (0xff2b333b));
    capGradient.addColour (0.58, juce::Colour (0xff10161c));
    g.setGradientFill (capGradient);
    g.fillEllipse (cap);

    // Machining lines across the cap.
    for (int n = 0; n < 28; ++n)
    {
        const auto t = juce::MathConstants<float>::twoPi * static_cast<float> (n) / 28.0f;
        const auto half = (0.3f + 0.012f * static_cast<float> (n % 4)) * cd;
        g.setColour (white.withAlpha (n % 2 != 0 ? 0.008f : 0.018f));
        g.drawLine (cx - half * std::cos (t), cy - half * std::sin (t), cx + half * std::cos (t), cy + half * std::sin (t), 0.6f);
    }

    // Cap rim: a shadow ring set low, then a fine light ring.
    g.setColour (black.withAlpha (0.58f));
    g.drawEllipse (cap.getX() + 3.5f, cap.getY() + 5.5f, std::max (0.0f, cd - 7.0f), std::max (0.0f, cd - 7.0f), 3.2f);
    g.setColour (white.withAlpha (0.15f));
    g.drawEllipse (cap.getX() + 1.5f, cap.getY() + 1.5f, std::max (0.0f, cd - 3.0f), std::max (0.0f, cd - 3.0f), 1.0f);

    // Cap face.
    const auto e = 0.245f * cd;
    const auto fd = std::max (0.0f, cd - 2.0f * e);
    const juce::Rectangle<float> faceArea (cap.getX() + e, cap.getY() + e, fd, fd);
    juce::ColourGradient faceGradient (white.withAlpha (0.14f), faceArea.getX(), faceArea.getY(),
                                       black.withAlpha (0.22f), faceArea.getRight(), faceArea.getBottom(), false);
    faceGradient.addColour (0.4, juce::Colour (0xff27313a).withAlpha (0.22f));
    g.setGradientFill (faceGradient);
    g.fillEllipse (faceArea);
    g.setColour (white.withAlpha (0.12f));
    g.drawEllipse (faceArea, 0.9f);

    // Pointer.
    const auto tip = onCircle (centre, 0.37f * cd, angle);
    const juce::Point<float> shadowOffset (1.2f, 1.3f);
    g.setColour (black.withAlpha (0.78f));
    g.drawLine ({ centre + shadowOffset, tip + shadowOffset }, 3.6f);
    g.setColour (fill.withAlpha (0.32f));
    g.drawLine ({ centre, tip }, 3.4f);
    g.setColour (white.withAlpha (0.96f));
    g.drawLine ({ centre, tip }, 2.15f);

    // Hub.
    g.setColour (black.withAlpha (0.62f));
    fillCircle (g, { cx, cy + 1.0f }, 6.0f);
    g.setColour (white.withAlpha (0.22f));
    g.drawEllipse (cx - 2.5f, cy - 2.5f, 5.0f, 5.0f, 0.8f);

    // Reflections.
    if (0.46f * cd > 0.0f)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, 0.46f * cd, 0.46f * cd, 0.0f, 3.86f, 5.78f, true);
        g.setColour (white.withAlpha (0.26f));
        g.strokePath (arc, juce::PathStrokeType (1.65f));
    }

    if (0.43f * fd > 0.0f)
    {
        juce::Path arc;
        arc.addCentredArc (faceArea.getCentreX(), faceArea.getCentreY(), 0.43f * fd, 0.43f * fd, 0.0f, 3.95f, 5.55f, true);
        g.setColour (white.withAlpha (0.16f));
        g.strokePath (arc, juce::PathStrokeType (1.0f));
    }

    // Value labels around a macro knob.
    if (macro)
    {
        g.setColour (juce::Colour (0xff9aa9af).withAlpha (0.82f));
        g.setFont (zvvell::visual::makeFont (6.2f, true));

        const std::pair<float, const char*> labels[] { { 0.0f, "0" }, { 0.5f, "50" }, { 1.0f, "100" } };

        for (const auto& [proportion, text] : labels)
        {
            const auto a = start + (end - start) * proportion;
            const juce::Rectangle<int> box (juce::roundToInt (cx + 0.66f * d * std::sin (a) - 12.0f),
                                            juce::roundToInt (cy - 0.66f * d * std::cos (a) - 4.5f), 24, 9);
            g.drawText (text, box, juce::Justification::centred, false);
        }
    }
}

void ZVVellLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                          float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (width <= 0 || height <= 0)
        return;

    const auto horizontal = isHorizontalStyle (style);
    const auto xf = static_cast<float> (x), yf = static_cast<float> (y);
    const auto wf = static_cast<float> (width), hf = static_cast<float> (height);

    const auto track = horizontal ? juce::Rectangle<float> (xf + 7.0f, yf + hf / 2.0f - 3.5f, std::max (1.0f, wf - 14.0f), 7.0f)
                                  : juce::Rectangle<float> (xf + wf / 2.0f - 3.5f, yf + 7.0f, 7.0f, std::max (1.0f, hf - 14.0f));
    const auto m = track.getX(), n = track.getY(), k = track.getWidth(), l = track.getHeight();
    const auto trackColour = slider.findColour (juce::Slider::trackColourId);
    const auto glow = juce::jlimit (0.0f, 1.0f, inputGlow);

    // Well shadow, bezel and groove.
    g.setColour (black.withAlpha (0.84f));
    g.fillRoundedRectangle (m - 2.5f, n - 1.0f, k + 5.0f, l + 5.0f, 5.0f);

    juce::ColourGradient bezel (juce::Colour (0xff44505a), m, n, juce::Colour (0xff040608), m + k, n + l, false);
    bezel.addColour (0.36, juce::Colour (0xff151c22));
    g.setGradientFill (bezel);
    g.fillRoundedRectangle (m - 1.5f, n - 1.5f, k + 3.0f, l + 3.0f, 4.5f);

    juce::ColourGradient groove (juce::Colour (0xff010305), m, n, juce::Colour (0xff18232b), m + k, n + l, false);
    groove.addColour (0.42, juce::Colour (0xff071016));
    groove.addColour (0.72, juce::Colour (0xff111c23));
    g.setGradientFill (groove);
    g.fillRoundedRectangle (track, 3.0f);
    g.setColour (black.withAlpha (0.78f));
    g.drawRoundedRectangle (m + 0.25f, n + 0.25f, k - 0.5f, l - 0.5f, 3.0f, 0.9f);

    // Value fill: from the value 0 on a range that crosses zero, otherwise from the track's start
    // (left end, or bottom end of a vertical fader). Both ends stay on the track.
    const auto trackStart = horizontal ? m : n;
    const auto trackEnd = horizontal ? m + k : n + l;
    const auto bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
    const auto zero = bipolar ? static_cast<float> (slider.getPositionOfValue (0.0)) : (horizontal ? m : n + l);
    const auto from = juce::jlimit (trackStart, trackEnd, zero);
    const auto to = juce::jlimit (trackStart, trackEnd, pos);
    const auto f = std::min (from, to);
    const auto len = std::max (1.0f, std::max (from, to) - f);

    const auto fillArea = horizontal ? juce::Rectangle<float> (f, n, len, l) : juce::Rectangle<float> (m, f, k, len);

    for (int step = 3; step >= 1; --step)
    {
        const auto s = static_cast<float> (step);
        g.setColour (trackColour.withAlpha ((0.018f * glow + 0.022f) * (4.0f - s)));
        const auto grown = horizontal ? fillArea.expanded (s, 1.6f * s) : fillArea.expanded (1.6f * s, s);
        g.fillRoundedRectangle (grown, s + 3.5f);
    }

    juce::ColourGradient fillGradient = horizontal
        ? juce::ColourGradient (trackColour.brighter (0.55f), f, n, trackColour.darker (0.34f), f, n + l, false)
        : juce::ColourGradient (trackColour.brighter (0.55f), m, f, trackColour.darker (0.34f), m + k, f, false);
    fillGradient.addColour (0.24, trackColour.brighter (0.18f));
    fillGradient.addColour (0.76, trackColour.darker (0.12f));
    g.setGradientFill (fillGradient);
    g.fillRoundedRectangle (fillArea, 3.0f);

    g.setColour (white.withAlpha (0.48f));
    if (horizontal)
        g.drawLine (f + 1.25f, n + 1.0f, f + len - 1.25f, n + 1.0f, 0.75f);
    else
        g.drawLine (m + 1.0f, f + 1.25f, m + 1.0f, f + len - 1.25f, 0.75f);

    // Sheen over the groove.
    if (horizontal)
    {
        g.setGradientFill (juce::ColourGradient (white.withAlpha (0.22f), m, n, white.withAlpha (0.0f), m, n + l / 2.0f, false));
        g.fillRoundedRectangle (m + 0.8f, n + 0.35f, std::max (0.0f, k - 1.6f), std::max (0.0f, 0.46f * l - 0.7f), 2.4f);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (white.withAlpha (0.22f), m, n, white.withAlpha (0.0f), m + k, n, false));
        g.fillRoundedRectangle (m + 0.35f, n + 0.8f, std::max (0.0f, 0.46f * k - 0.7f), std::max (0.0f, l - 1.6f), 2.4f);
    }

    g.setColour (white.withAlpha (0.11f));
    g.drawRoundedRectangle (m + 0.55f, n + 0.55f, std::max (0.0f, k - 1.1f), std::max (0.0f, l - 1.1f), 2.6f, 0.55f);

    // Scale: 17 ticks above a horizontal track, right of a vertical one.
    for (int i = 0; i <= 16; ++i)
    {
        const auto even = i % 2 == 0;
        g.setColour (white.withAlpha (i == 8 ? 0.24f : (even ? 0.11f : 0.055f)));
        const auto thickness = even ? 0.9f : 0.65f;

        if (horizontal)
        {
            const auto tx = m + static_cast<float> (i) * k / 16.0f;
            g.drawLine (tx, n - (even ? 5.0f : 3.0f), tx, n - 1.0f, thickness);
        }
        else
        {
            const auto ty = n + static_cast<float> (i) * l / 16.0f;
            g.drawLine (m + k + 1.0f, ty, m + k + (even ? 5.0f : 3.0f), ty, thickness);
        }
    }

    // Cap, centred on the clamped position.
    const juce::Point<float> capCentre = horizontal ? juce::Point<float> (to, n + l / 2.0f)
                                                    : juce::Point<float> (m + k / 2.0f, to);
    const auto cap = horizontal ? juce::Rectangle<float> (28.0f, 18.0f).withCentre (capCentre)
                                : juce::Rectangle<float> (18.0f, 30.0f).withCentre (capCentre);
    const auto capGlow = horizontal ? juce::Rectangle<float> (36.0f, 26.0f).withCentre (capCentre)
                                    : juce::Rectangle<float> (26.0f, 38.0f).withCentre (capCentre);

    g.setColour (trackColour.withAlpha (0.16f * glow + 0.12f));
    g.fillRoundedRectangle (capGlow, 5.0f);
    g.setColour (black.withAlpha (0.78f));
    g.fillRoundedRectangle (cap.translated (0.0f, 2.0f), 4.0f);

    juce::ColourGradient capGradient (juce::Colour (0xffe6eef0), cap.getX(), cap.getY(),
                                      juce::Colour (0xff26323a), cap.getRight(), cap.getBottom(), false);
    capGradient.addColour (0.25, juce::Colour (0xff8f9da4));
    capGradient.addColour (0.55, juce::Colour (0xff3d4a53));
    g.setGradientFill (capGradient);
    g.fillRoundedRectangle (cap, 4.0f);

    const auto capFace = cap.reduced (2.2f);
    diagonalFill (g, capFace, white.withAlpha (0.3f), black.withAlpha (0.26f));
    g.fillRoundedRectangle (capFace, 2.8f);
    g.setColour (white.withAlpha (0.68f));
    g.drawRoundedRectangle (cap.reduced (0.7f), 3.6f, 0.85f);

    g.setColour (trackColour.withAlpha (0.96f));
    if (horizontal)
        g.fillRoundedRectangle (capCentre.x - 14.0f, capCentre.y + 3.2f, 28.0f, 2.0f, 1.0f);
    else
        g.fillRoundedRectangle (capCentre.x - 5.2f, capCentre.y - 15.0f, 2.0f, 30.0f, 1.0f);

    g.setColour (white.withAlpha (0.72f));
    fillCircle (g, capCentre, 2.0f);
}
