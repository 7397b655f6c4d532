// The look and feel's knobs and faders: a machined metal knob in a ring of scale ticks that light
// up to the value, and a recessed track with a coloured value fill and a metal cap. Both glow with
// the bass input through inputGlow.
//
// Each control is drawn in layers, in the order the layers overlap: the parts that stay put for a
// size and colour (a knob's body, a fader's well and scale) and the parts that only change with a
// few discrete states (the lit ticks, the cap at one sub-pixel position) are pictures in the look
// and feel's cache; only a knob's pointer is drawn on every paint.

#include "ui/look/Fonts.h"
#include "ui/look/ZVVellLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace
{
using zvvell::visual::PictureKey;

const juce::Colour black = juce::Colours::black;
const juce::Colour white = juce::Colours::white;

// Kinds of picture drawn here (a key's first word).
enum PictureKind
{
    // The values count up from 100 to 108. Every picture goes through the same cache, so two kinds
    // with one number would be told apart only by the rest of their keys.
    knobPicture = 100,
    faderPicture,
    knobBackPicture,
    knobBodyPicture,
    knobFrontPicture,
    faderWellPicture,
    faderFillPicture,
    faderOverlayPicture,
    faderCapPicture
};

// A point at angle a (clockwise from twelve o'clock) and radius r from a centre.
juce::Point<float> onCircle (juce::Point<float> centre, float r, float a)
{
    // The y axis points down, so the cosine is subtracted: a = 0 gives the point r above the
    // centre, and a = pi/2 the point r to its right.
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
    // Any other style, including the vertical bar, is laid out as a vertical fader.
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
        || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}

// The input glow as the pictures use it.
float pictureGlow (float glow)
{
    // Pictures are painted with the same rounded glow that goes into their keys, so a tiny change
    // of the input neither makes a new key nor leaves a picture that disagrees with its key.
    return ZVVellLookAndFeel::drawnGlow (glow);
}

// The smallest whole-pixel area holding r, and r's place in it for a picture's key.
juce::Rectangle<int> pictureArea (juce::Rectangle<float> r)
{
    // Rounds outwards: an extent from 3.2 to 7.9 becomes 3 to 8, so nothing inside r is cut off.
    return r.getSmallestIntegerContainer();
}

// Only the offset from the area's corner goes into the key. A point at 12.5 in an area starting at
// 10 adds 2.5, and so does one at 52.5 in an area starting at 50, so equal controls at different
// whole-pixel places share a picture while another sub-pixel offset gets its own.
void addPlace (PictureKey& key, juce::Rectangle<int> area, juce::Point<float> point)
{
    key.add (point.x - static_cast<float> (area.getX())).add (point.y - static_cast<float> (area.getY()));
}

//==============================================================================
struct Knob
{
    // The knob's square box: kx and ky are its top left corner, d its side and the knob's
    // diameter.
    float kx = 0.0f, ky = 0.0f, d = 0.0f;
    juce::Point<float> centre;
    // Angles in radians, clockwise from twelve o'clock as onCircle takes them; angle is the
    // pointer's, between start and end.
    float start = 0.0f, end = 0.0f, angle = 0.0f;
    bool macro = false;
    juce::Colour fill;
    float glow = 0.0f;          // as pictured (pictureGlow)
    bool rings = false;         // the input glow is above the rings' threshold
    // Must be at least 2, as tickAngle divides by ticks - 1, and at most 64, as lit holds one bit
    // per tick.
    int ticks = 0;
    // Inner and outer radius of the tick lines, measured from the centre.
    float ri = 0.0f, ro = 0.0f;
    std::uint64_t lit = 0;      // bit i set when tick i is lit

    float tickAngle (int i) const
    {
        // Dividing by ticks - 1 puts the first tick on start and the last on end; of 33 ticks,
        // number 16 stands exactly halfway.
        return start + (end - start) * static_cast<float> (i) / static_cast<float> (ticks - 1);
    }

    // The cap is inset 8.5 pixels on each side, 17 in all. A knob of 17 pixels or less has a cap
    // of no size instead of a negative one.
    float capDiameter() const { return std::max (0.0f, d - 17.0f); }
    juce::Rectangle<float> cap() const { return { kx + 8.5f, ky + 8.5f, capDiameter(), capDiameter() }; }

    juce::Rectangle<float> capFace() const
    {
        // The face is inset by 24.5% of the cap on each side, which leaves 51%: a cap of 100 has a
        // face of 51.
        const auto cd = capDiameter();
        const auto e = 0.245f * cd;
        const auto fd = std::max (0.0f, cd - 2.0f * e);
        return { cap().getX() + e, cap().getY() + e, fd, fd };
    }

    // Everything behind the body: the drop shadow, the glow rings and the ticks, and the value
    // labels of a macro knob (which nothing drawn later reaches).
    juce::Rectangle<float> backBounds() const
    {
        // The widest of three reaches: lit ticks with their halo, the lowest shadow disc (about 14
        // below the body's edge) and the macro labels' boxes. A macro knob with d = 60 has 41.1,
        // 46 and 52.6, so the labels decide. Widening anything in drawKnobBack means widening this
        // too.
        const auto half = std::max ({ ro + 6.0f, d / 2.0f + 16.0f, macro ? 0.66f * d + 13.0f : 0.0f });
        return { centre.x - half, centre.y - half, 2.0f * half, 2.0f * half };
    }

    // The base disc reaches 2 pixels past the diameter; the third is a margin for its soft edge.
    juce::Rectangle<float> bodyBounds() const { return { kx - 3.0f, ky - 3.0f, d + 6.0f, d + 6.0f }; }
    // The small box round the centre holds the hub's shadow, which reaches 4 pixels below the
    // centre, even when the cap is too small to cover it.
    juce::Rectangle<float> frontBounds() const { return cap().expanded (2.0f).getUnion (juce::Rectangle<float> (8.0f, 9.0f).withCentre (centre)); }
};

void drawKnobBack (juce::Graphics& g, const Knob& k)
{
    // Nine translucent discs build a soft shadow. The widest comes first, 6.75 pixels larger all
    // round and 7.2 lower; each later one is smaller and higher, so the darkness adds up towards
    // the knob.
    for (int n = 9; n >= 1; --n)
    {
        const auto nf = static_cast<float> (n);
        g.setColour (black.withAlpha (0.025f * nf));
        const auto size = std::max (0.0f, k.d + 1.5f * nf);
        g.fillEllipse (k.kx - 0.75f * nf, k.ky + 0.8f * nf - 0.75f * nf, size, size);
    }

    if (k.rings)
    {
        // Each ring lies 1.8 pixels further out than the one inside it. Opacity grows with the
        // glow and with the distance, up to 0.06 for the outermost ring at full glow.
        for (int n = 5; n >= 1; --n)
        {
            const auto nf = static_cast<float> (n);
            g.setColour (k.fill.withAlpha (0.012f * nf * k.glow));
            const auto size = std::max (0.0f, k.d + 3.6f * nf);
            g.drawEllipse (k.kx - 1.8f * nf, k.ky - 1.8f * nf, size, size, 1.0f + k.glow);
        }
    }

    for (int i = 0; i < k.ticks; ++i)
    {
        const auto a = k.tickAngle (i);

        // The shift is defined because tick numbers stay below 64, the width of lit.
        if ((k.lit >> i) & 1u)
        {
            // A lit tick is a wide faint halo, then the line itself, then a white point at its
            // tip, so the halo must come first. From no glow to full glow the halo goes from 0.075
            // to 0.235 opacity and from 3.8 to 4.6 pixels wide.
            g.setColour (k.fill.withAlpha (0.16f * k.glow + 0.075f));
            g.drawLine ({ onCircle (k.centre, k.ri - 1.5f, a), onCircle (k.centre, k.ro + 2.5f, a) }, 0.8f * k.glow + 3.8f);
            g.setColour (k.fill.withAlpha (0.1f * k.glow + 0.9f));
            g.drawLine ({ onCircle (k.centre, k.ri, a), onCircle (k.centre, k.ro, a) }, 2.5f);
            g.setColour (white.withAlpha (0.3f));
            fillCircle (g, onCircle (k.centre, k.ro, a), 1.5f);
        }
        else
        {
            g.setColour (juce::Colour (0xff26313a));
            g.drawLine ({ onCircle (k.centre, k.ri, a), onCircle (k.centre, k.ro, a) }, 1.15f);
        }
    }

    if (k.macro)
    {
        g.setColour (juce::Colour (0xff9aa9af).withAlpha (0.82f));
        g.setFont (zvvell::visual::makeFont (6.2f, true));

        // Proportions of the sweep from start to end, turned into angles the same way as the
        // pointer's, so a label stands where the pointer points at that value.
        const std::pair<float, const char*> labels[] { { 0.0f, "0" }, { 0.5f, "50" }, { 1.0f, "100" } };

        for (const auto& [proportion, text] : labels)
        {
            const auto a = k.start + (k.end - k.start) * proportion;
            // The box is centred on a circle of radius 0.66 d, outside the macro ticks, which end
            // at 0.585 d.
            const juce::Rectangle<int> box (juce::roundToInt (k.centre.x + 0.66f * k.d * std::sin (a) - 12.0f),
                                            juce::roundToInt (k.centre.y - 0.66f * k.d * std::cos (a) - 4.5f), 24, 9);
            g.drawText (text, box, juce::Justification::centred, false);
        }
    }
}

// Base, body and cap with its machining, rim and face.
void drawKnobBody (juce::Graphics& g, const Knob& k)
{
    // Nothing here may read the value, the colour or the glow: the body's key holds only size and
    // place, so one picture serves every state of the knob. Using another field here means adding
    // it to the key.
    const auto kx = k.kx, ky = k.ky, d = k.d, cx = k.centre.x, cy = k.centre.y;

    g.setColour (juce::Colour (0xff05070a));
    g.fillEllipse (kx - 2.0f, ky - 2.0f, std::max (0.0f, d + 4.0f), std::max (0.0f, d + 4.0f));
    g.setColour (juce::Colour (0xff3a424b));
    g.drawEllipse (kx - 1.0f, ky - 1.0f, std::max (0.0f, d + 2.0f), std::max (0.0f, d + 2.0f), 1.2f);

    // All the metal gradients run from light at the top left to dark at the bottom right, which
    // keeps the light coming from one side.
    juce::ColourGradient body (juce::Colour (0xff68727c), kx, ky, juce::Colour (0xff080b0f), kx + d, ky + d, false);
    body.addColour (0.45, juce::Colour (0xff252c34));
    g.setGradientFill (body);
    g.fillEllipse (kx + 5.0f, ky + 5.0f, std::max (0.0f, d - 10.0f), std::max (0.0f, d - 10.0f));

    const auto cd = k.capDiameter();
    const auto cap = k.cap();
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
    // The insets of 3.5 and 5.5 with a size of cd - 7 put this ring's centre 2 pixels below the
    // cap's.
    g.drawEllipse (cap.getX() + 3.5f, cap.getY() + 5.5f, std::max (0.0f, cd - 7.0f), std::max (0.0f, cd - 7.0f), 3.2f);
    g.setColour (white.withAlpha (0.15f));
    g.drawEllipse (cap.getX() + 1.5f, cap.getY() + 1.5f, std::max (0.0f, cd - 3.0f), std::max (0.0f, cd - 3.0f), 1.0f);

    const auto faceArea = k.capFace();
    juce::ColourGradient faceGradient (white.withAlpha (0.14f), faceArea.getX(), faceArea.getY(),
                                       black.withAlpha (0.22f), faceArea.getRight(), faceArea.getBottom(), false);
    faceGradient.addColour (0.4, juce::Colour (0xff27313a).withAlpha (0.22f));
    g.setGradientFill (faceGradient);
    g.fillEllipse (faceArea);
    g.setColour (white.withAlpha (0.12f));
    g.drawEllipse (faceArea, 0.9f);
}

// The pointer, the one part that moves with every value.
void drawKnobPointer (juce::Graphics& g, const Knob& k)
{
    // The tip lies at 74% of the cap's radius, so the pointer stays within the cap and needs no
    // bounds of its own in the whole picture's area.
    const auto tip = onCircle (k.centre, 0.37f * k.capDiameter(), k.angle);
    const juce::Point<float> shadowOffset (1.2f, 1.3f);
    // Shadow first, then the coloured line, then a narrower white one that leaves about 0.6 pixels
    // of colour along each side.
    g.setColour (black.withAlpha (0.78f));
    g.drawLine ({ k.centre + shadowOffset, tip + shadowOffset }, 3.6f);
    g.setColour (k.fill.withAlpha (0.32f));
    g.drawLine ({ k.centre, tip }, 3.4f);
    g.setColour (white.withAlpha (0.96f));
    g.drawLine ({ k.centre, tip }, 2.15f);
}

// Hub and reflections, over the pointer.
void drawKnobFront (juce::Graphics& g, const Knob& k)
{
    // Drawn after the pointer so that the hub covers its inner end. Like the body, this may depend
    // only on the knob's size and place, which is all its key holds.
    const auto cx = k.centre.x, cy = k.centre.y, cd = k.capDiameter();

    g.setColour (black.withAlpha (0.62f));
    fillCircle (g, { cx, cy + 1.0f }, 6.0f);
    g.setColour (white.withAlpha (0.22f));
    g.drawEllipse (cx - 2.5f, cy - 2.5f, 5.0f, 5.0f, 0.8f);

    // A knob with no cap gets no reflection, as its arc would have no radius.
    if (0.46f * cd > 0.0f)
    {
        juce::Path arc;
        // In degrees clockwise from the top this runs from about 221 to 331, along the left and
        // upper left, the side the gradients are lit from.
        arc.addCentredArc (cx, cy, 0.46f * cd, 0.46f * cd, 0.0f, 3.86f, 5.78f, true);
        g.setColour (white.withAlpha (0.26f));
        g.strokePath (arc, juce::PathStrokeType (1.65f));
    }

    const auto faceArea = k.capFace();
    const auto fd = faceArea.getWidth();

    if (0.43f * fd > 0.0f)
    {
        juce::Path arc;
        arc.addCentredArc (faceArea.getCentreX(), faceArea.getCentreY(), 0.43f * fd, 0.43f * fd, 0.0f, 3.95f, 5.55f, true);
        g.setColour (white.withAlpha (0.16f));
        g.strokePath (arc, juce::PathStrokeType (1.0f));
    }
}

// A key for one of a knob's pictures: its kind, the knob's size and its place in the picture.
PictureKey knobKey (int kind, const Knob& k, juce::Rectangle<int> area)
{
    PictureKey key (kind);
    // The macro flag belongs to the size, because it decides the number of ticks and their radii.
    // The centre follows from the corner and the diameter and needs no word of its own.
    key.add (k.d).add (k.macro);
    addPlace (key, area, { k.kx, k.ky });
    return key;
}

//==============================================================================
struct Fader
{
    bool horizontal = true;
    // m and n are the track's left and top, k its width and l its height.
    float m = 0.0f, n = 0.0f, k = 0.0f, l = 0.0f;   // the track
    juce::Colour track;
    float glow = 0.0f;                             // as pictured (pictureGlow)
    // The coloured part of the track: full track thickness, and as long as the value's distance
    // from its origin.
    juce::Rectangle<float> fillArea;
    juce::Point<float> capCentre;

    juce::Rectangle<float> trackArea() const { return { m, n, k, l }; }
    // The well's shadow reaches 2.5 pixels to the sides and 4 below, the bezel 1.5 above; this
    // leaves one pixel more on each side.
    juce::Rectangle<float> wellBounds() const { return { m - 3.5f, n - 2.5f, k + 7.0f, l + 7.5f }; }

    juce::Rectangle<float> fillBounds() const
    {
        // The widest glow step grows the fill by 3 pixels along the track and 4.8 across it; the
        // last pixel is a margin.
        return (horizontal ? fillArea.expanded (3.0f, 4.8f) : fillArea.expanded (4.8f, 3.0f)).expanded (1.0f);
    }

    // The longest scale ticks end 5 pixels outside the track.
    juce::Rectangle<float> overlayBounds() const { return trackArea().expanded (6.0f); }

    juce::Rectangle<float> capBounds() const
    {
        // The size of the cap's glow with 2 pixels added to the height, plus a margin. The cap's
        // shadow, 2 pixels lower than the cap, stays inside it.
        return (horizontal ? juce::Rectangle<float> (36.0f, 28.0f) : juce::Rectangle<float> (26.0f, 40.0f))
            .withCentre (capCentre).expanded (1.0f);
    }
};

// Well shadow, bezel and groove.
void drawFaderWell (juce::Graphics& g, const Fader& f)
{
    // Uses the track's size and place alone, matching what faderKey holds, so faders of every
    // colour and value share the well.
    const auto m = f.m, n = f.n, k = f.k, l = f.l;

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
    g.fillRoundedRectangle (f.trackArea(), 3.0f);
    g.setColour (black.withAlpha (0.78f));
    g.drawRoundedRectangle (m + 0.25f, n + 0.25f, k - 0.5f, l - 0.5f, 3.0f, 0.9f);
}

// The value fill with its glow and highlight.
void drawFaderFill (juce::Graphics& g, const Fader& f)
{
    const auto& fill = f.fillArea;
    const auto& t = f.track;

    // The widest step is the faintest: the factor is 1 for step 3 and 3 for step 1. Without glow
    // the opacities are 0.022, 0.044 and 0.066, and they add up towards the fill.
    for (int step = 3; step >= 1; --step)
    {
        const auto s = static_cast<float> (step);
        g.setColour (t.withAlpha ((0.018f * f.glow + 0.022f) * (4.0f - s)));
        const auto grown = f.horizontal ? fill.expanded (s, 1.6f * s) : fill.expanded (1.6f * s, s);
        g.fillRoundedRectangle (grown, s + 3.5f);
    }

    // The gradient runs across the track, not along it, so the shading stays the same however long
    // the fill is.
    juce::ColourGradient fillGradient = f.horizontal
        ? juce::ColourGradient (t.brighter (0.55f), fill.getX(), f.n, t.darker (0.34f), fill.getX(), f.n + f.l, false)
        : juce::ColourGradient (t.brighter (0.55f), f.m, fill.getY(), t.darker (0.34f), f.m + f.k, fill.getY(), false);
    fillGradient.addColour (0.24, t.brighter (0.18f));
    fillGradient.addColour (0.76, t.darker (0.12f));
    g.setGradientFill (fillGradient);
    g.fillRoundedRectangle (fill, 3.0f);

    g.setColour (white.withAlpha (0.48f));

    if (f.horizontal)
        g.drawLine (fill.getX() + 1.25f, f.n + 1.0f, fill.getRight() - 1.25f, f.n + 1.0f, 0.75f);
    else
        g.drawLine (f.m + 1.0f, fill.getY() + 1.25f, f.m + 1.0f, fill.getBottom() - 1.25f, 0.75f);
}

// The sheen over the groove and the scale beside it.
void drawFaderOverlay (juce::Graphics& g, const Fader& f)
{
    const auto m = f.m, n = f.n, k = f.k, l = f.l;

    // The sheen covers a little under half of the track's thickness, on its upper or left side:
    // about 2.5 pixels of a 7 pixel track.
    if (f.horizontal)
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

    // 17 ticks above a horizontal track, right of a vertical one.
    for (int i = 0; i <= 16; ++i)
    {
        // Even ticks are 4 pixels long and odd ones 2; number 8, the middle of the track, is the
        // brightest.
        const auto even = i % 2 == 0;
        g.setColour (white.withAlpha (i == 8 ? 0.24f : (even ? 0.11f : 0.055f)));
        const auto thickness = even ? 0.9f : 0.65f;

        if (f.horizontal)
        {
            // 17 ticks make 16 gaps, so the first and last stand on the track's ends.
            const auto tx = m + static_cast<float> (i) * k / 16.0f;
            g.drawLine (tx, n - (even ? 5.0f : 3.0f), tx, n - 1.0f, thickness);
        }
        else
        {
            const auto ty = n + static_cast<float> (i) * l / 16.0f;
            g.drawLine (m + k + 1.0f, ty, m + k + (even ? 5.0f : 3.0f), ty, thickness);
        }
    }
}

// The cap with its glow, shadow, face, indicator and centre.
void drawFaderCap (juce::Graphics& g, const Fader& f)
{
    const auto centre = f.capCentre;
    const auto cap = f.horizontal ? juce::Rectangle<float> (28.0f, 18.0f).withCentre (centre)
                                  : juce::Rectangle<float> (18.0f, 30.0f).withCentre (centre);
    const auto capGlow = f.horizontal ? juce::Rectangle<float> (36.0f, 26.0f).withCentre (centre)
                                      : juce::Rectangle<float> (26.0f, 38.0f).withCentre (centre);

    // Painted from the back forwards: glow, shadow, cap, face, rim, indicator and centre dot, each
    // over the one before.
    g.setColour (f.track.withAlpha (0.16f * f.glow + 0.12f));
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

    // The indicator strip runs the cap's full length along the track, below the centre of a
    // horizontal cap and left of the centre of a vertical one.
    g.setColour (f.track.withAlpha (0.96f));

    if (f.horizontal)
        g.fillRoundedRectangle (centre.x - 14.0f, centre.y + 3.2f, 28.0f, 2.0f, 1.0f);
    else
        g.fillRoundedRectangle (centre.x - 5.2f, centre.y - 15.0f, 2.0f, 30.0f, 1.0f);

    g.setColour (white.withAlpha (0.72f));
    fillCircle (g, centre, 2.0f);
}

PictureKey faderKey (int kind, const Fader& f, juce::Rectangle<int> area)
{
    PictureKey key (kind);
    // Holds no colour, glow or value; a picture that shows any of these must add them to its key.
    key.add (f.horizontal).add (f.k).add (f.l);
    addPlace (key, area, { f.m, f.n });
    return key;
}
} // namespace

void ZVVellLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                          float start, float end, juce::Slider& slider)
{
    if (width <= 0 || height <= 0)
        return;

    // Room above a value box drawn below the knob.
    const auto room = static_cast<float> (height - std::min (height, slider.getTextBoxHeight() + 3));

    Knob k;
    // The component ID alone makes a macro knob, so a slider needs an ID with this prefix to get
    // the labels and the denser ticks.
    k.macro = slider.getComponentID().startsWith ("macroKnob");
    // The diameter fits the smaller side less a margin. With a width of 60, a height of 80 and a
    // text box of 17, the room is 60 and the knob is 55 as a macro, otherwise 48.
    k.d = std::min (static_cast<float> (width), room) - (k.macro ? 5.0f : 12.0f);

    // A knob without a diameter has nothing to show.
    if (! (k.d > 0.0f))
        return;

    k.kx = static_cast<float> (x) + (static_cast<float> (width) - k.d) / 2.0f;
    k.ky = static_cast<float> (y) + (room - k.d) / 2.0f;
    k.centre = { k.kx + k.d / 2.0f, k.ky + k.d / 2.0f };
    k.start = start;
    k.end = end;
    k.angle = start + pos * (end - start);
    k.fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    k.glow = pictureGlow (inputGlow);
    // Taken from the unrounded glow, so it needs its own word in the key: 0.02 and 0.031 both
    // round to 1/32, but only the second shows rings.
    k.rings = inputGlow > 0.03f;
    k.ticks = k.macro ? 49 : 33;
    // The ticks start inside the body's radius, so the body, drawn later, covers their inner ends.
    k.ri = (k.macro ? 0.475f : 0.465f) * k.d;
    k.ro = (k.macro ? 0.585f : 0.545f) * k.d;

    // Tick 0 stands on start, so it is lit even at the lowest value. At pos = 0.51 with 33 ticks,
    // the pointer is 16.3 gaps along and ticks 0 to 16 are lit.
    for (int i = 0; i < k.ticks; ++i)
        if (k.tickAngle (i) <= k.angle)
            k.lit |= std::uint64_t { 1 } << i;

    // The whole knob at this value, made of its layers: the ticks and glow behind, the body, the
    // pointer and the hub with its reflections in front.
    const auto stateKey = [&k] (int kind, juce::Rectangle<int> area)
    {
        auto key = knobKey (kind, k, area);
        // The lit bits stand in for the angle here: the picture behind the body stays valid while
        // the pointer moves between two ticks.
        key.add (k.start).add (k.end).add (k.fill).add (k.glow).add (k.rings).add (k.lit);
        return key;
    };

    const auto wholeArea = pictureArea (k.backBounds().getUnion (k.bodyBounds()).getUnion (k.frontBounds()));
    auto wholeKey = stateKey (knobPicture, wholeArea);
    // Only the pointer shows the exact angle, so only the whole picture's key has it.
    wholeKey.add (k.angle);

    // The layers are drawn through the same cache from inside this painter, so pictures.draw has
    // to allow nested calls. The painters hold k by reference and must not outlive this call.
    pictures.draw (g, wholeKey, wholeArea, [&] (juce::Graphics& wg)
    {
        const auto backArea = pictureArea (k.backBounds());
        pictures.draw (wg, stateKey (knobBackPicture, backArea), backArea, [&] (juce::Graphics& pg) { drawKnobBack (pg, k); });

        const auto bodyArea = pictureArea (k.bodyBounds());
        pictures.draw (wg, knobKey (knobBodyPicture, k, bodyArea), bodyArea, [&] (juce::Graphics& pg) { drawKnobBody (pg, k); });

        drawKnobPointer (wg, k);

        const auto frontArea = pictureArea (k.frontBounds());
        pictures.draw (wg, knobKey (knobFrontPicture, k, frontArea), frontArea, [&] (juce::Graphics& pg) { drawKnobFront (pg, k); });
    });
}

void ZVVellLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                          float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (width <= 0 || height <= 0)
        return;

    Fader f;
    f.horizontal = isHorizontalStyle (style);
    const auto xf = static_cast<float> (x), yf = static_cast<float> (y);
    const auto wf = static_cast<float> (width), hf = static_cast<float> (height);

    // The track is 7 pixels thick, centred, and 7 short of each end. An area of 120 by 30 at the
    // origin gives a track at (7, 11.5), 106 long; a very short area still gets a length of 1.
    const auto trackArea = f.horizontal ? juce::Rectangle<float> (xf + 7.0f, yf + hf / 2.0f - 3.5f, std::max (1.0f, wf - 14.0f), 7.0f)
                                        : juce::Rectangle<float> (xf + wf / 2.0f - 3.5f, yf + 7.0f, 7.0f, std::max (1.0f, hf - 14.0f));
    f.m = trackArea.getX();
    f.n = trackArea.getY();
    f.k = trackArea.getWidth();
    f.l = trackArea.getHeight();
    f.track = slider.findColour (juce::Slider::trackColourId);
    f.glow = pictureGlow (inputGlow);

    // Value fill: from the value 0 on a range that crosses zero, otherwise from the track's start
    // (left end, or bottom end of a vertical fader). Both ends stay on the track.
    const auto trackStart = f.horizontal ? f.m : f.n;
    const auto trackEnd = f.horizontal ? f.m + f.k : f.n + f.l;
    // Both comparisons are strict, so a range that starts or ends at zero fills from the track's
    // start.
    const auto bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
    const auto zero = bipolar ? static_cast<float> (slider.getPositionOfValue (0.0)) : (f.horizontal ? f.m : f.n + f.l);
    const auto from = juce::jlimit (trackStart, trackEnd, zero);
    // pos is already a pixel coordinate along the track, not a proportion.
    const auto to = juce::jlimit (trackStart, trackEnd, pos);
    // The fill can lie on either side of its origin: from 60 to 40 gives a start of 40 and a
    // length of 20. At the origin itself, one pixel still shows.
    const auto start = std::min (from, to);
    const auto length = std::max (1.0f, std::max (from, to) - start);

    f.fillArea = f.horizontal ? juce::Rectangle<float> (start, f.n, length, f.l) : juce::Rectangle<float> (f.m, start, f.k, length);
    f.capCentre = f.horizontal ? juce::Point<float> (to, f.n + f.l / 2.0f) : juce::Point<float> (f.m + f.k / 2.0f, to);

    // The whole fader at this value, made of its layers: the well, the value fill, the sheen and
    // scale over it, and the cap.
    const auto fillArea = pictureArea (f.fillBounds());
    PictureKey fillKey (faderFillPicture);
    // The fill's size and place also fix the gradient, because across the track the fill has the
    // track's own edges.
    fillKey.add (f.horizontal).add (f.track).add (f.glow).add (f.fillArea.getWidth()).add (f.fillArea.getHeight());
    addPlace (fillKey, fillArea, f.fillArea.getPosition());

    const auto capArea = pictureArea (f.capBounds());
    PictureKey capKey (faderCapPicture);
    // The cap has a fixed size, so its key needs only the orientation, the colours and the
    // sub-pixel place: centres at 40.25 and 50.25 along the track share one picture.
    capKey.add (f.horizontal).add (f.track).add (f.glow);
    addPlace (capKey, capArea, f.capCentre);

    const auto wholeArea = pictureArea (f.wellBounds().getUnion (f.fillBounds()).getUnion (f.overlayBounds()).getUnion (f.capBounds()));
    auto wholeKey = faderKey (faderPicture, f, wholeArea);
    // The whole picture shows every layer, so its key needs everything their keys hold, including
    // the places of both the fill and the cap.
    wholeKey.add (f.track).add (f.glow).add (f.fillArea.getWidth()).add (f.fillArea.getHeight());
    addPlace (wholeKey, wholeArea, f.fillArea.getPosition());
    addPlace (wholeKey, wholeArea, f.capCentre);

    pictures.draw (g, wholeKey, wholeArea, [&] (juce::Graphics& wg)
    {
        const auto wellArea = pictureArea (f.wellBounds());
        pictures.draw (wg, faderKey (faderWellPicture, f, wellArea), wellArea, [&] (juce::Graphics& pg) { drawFaderWell (pg, f); });

        pictures.draw (wg, fillKey, fillArea, [&] (juce::Graphics& pg) { drawFaderFill (pg, f); });

        const auto overlayArea = pictureArea (f.overlayBounds());
        pictures.draw (wg, faderKey (faderOverlayPicture, f, overlayArea), overlayArea, [&] (juce::Graphics& pg) { drawFaderOverlay (pg, f); });

        pictures.draw (wg, capKey, capArea, [&] (juce::Graphics& pg) { drawFaderCap (pg, f); });
    });
}

float ZVVellLookAndFeel::drawnGlow (float glow) noexcept
{
    // Written as a negated comparison so that NaN also gives 0.
    if (! (glow > 0.0f))
        return 0.0f;

    // Leaves 33 possible values, from 0 to 1 in steps of 1/32: 0.4 becomes 13/32, anything below
    // 1/64 becomes 0, and anything above 1 becomes 1.
    return std::round (juce::jmin (glow, 1.0f) * 32.0f) / 32.0f;
}
