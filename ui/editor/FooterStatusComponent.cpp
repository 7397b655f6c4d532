/*
 * Draws the bottom strip with its title, arc meter and status line, and limits how much of it is
 * repainted. footerLayout turns size and scale into cells, which paint uses for drawing and
 * refresh uses to choose the area to repaint. paint stores a snapshot of the displayed values, and
 * refresh compares a new snapshot with it on each call. The meter maps decibels to a proportion
 * and the proportion to an angle, and the arcs, ticks and needle all go through that same angle
 * function.
 */
#include "ui/editor/FooterStatusComponent.h"

#include "engine/ZVVellAudioProcessor.h"
#include "ui/editor/EditorPanelScale.h"
#include "ui/editor/OneOffTooltips.h"
#include "ui/editor/StatusTexts.h"
#include "ui/look/Fonts.h"
#include "ui/look/PanelDrawing.h"
#include "ui/text/Language.h"

#include <cmath>

namespace zvvell::editor
{
namespace
{
// Radians, with y growing downwards. The sweep ends at -2.42 + 1.7 = -0.72, and its middle, -1.57,
// points straight up, so the dial is symmetrical.
constexpr float startAngle = -2.42f;
constexpr float angleSpan = 1.7f;
} // namespace

FooterLayout footerLayout (float width, float height, float s)
{
    FooterLayout layout;

    const auto ax = 16.0f * s;
    const auto ay = 5.0f * s;
    const auto aw = std::max (0.0f, width - 32.0f * s);
    const auto ah = std::max (0.0f, height - 10.0f * s);
    layout.area = { ax, ay, aw, ah };

    // The right end stays empty; title, meter and status share what remains, left to right.
    auto remaining = aw - std::min (aw, std::max (30.0f, 36.0f * s));
    // Title, meter and status take their widths in turn from what is left, so a narrow footer
    // loses the status first. With 114 units left at scale 1, the title takes 105, the meter 9 and
    // the status 0.
    const auto tw = std::min (remaining, 105.0f * s);
    remaining -= tw;
    const auto mw = std::min (remaining, 205.0f * s);
    const auto sw = remaining - mw;
    layout.titleCell = { ax, ay, tw, ah };
    layout.meterCell = { ax + tw, ay, mw, ah };
    layout.statusCell = { ax + tw + mw, ay, sw, ah };

    const auto ledWidth = std::min (sw, 15.0f * s);
    layout.ledCell = { layout.statusCell.getRight() - ledWidth, ay, ledWidth, ah };

    const auto vx = ax + tw + 4.0f * s;
    const auto vy = ay + 2.0f * s;
    const auto vw = std::max (0.0f, mw - 8.0f * s);
    const auto vh0 = std::max (0.0f, ah - 4.0f * s);
    const auto lh = std::min (vh0, 9.0f * s);
    layout.labelCell = { vx, vy, vw, lh };

    const auto vt = vy + lh;
    const auto vh = vh0 - lh;
    const auto iw = std::max (0.0f, vw - 4.0f * s);
    // The hub lies 2.5 units under the dial's bottom edge, which is half a unit below the meter
    // cell once the strip is at least 4 units high.
    layout.centre = { vx + 2.0f * s + iw / 2.0f, vt + vh + 2.5f * s };
    // The smaller limit wins: 0.47 of the width keeps both ends of the arc inside the cell, and
    // 1.65 of the height holds it down in a wide, low footer. With iw 193 and vh 27 the radius is
    // 44.55, not 90.71.
    layout.radius = std::min (0.47f * iw, 1.65f * vh);

    const auto rh = std::min (vh, 8.0f * s);
    layout.readoutCell = { vx + 2.0f * s, vt + vh - rh, iw, rh };
    return layout;
}

float meterProportion (float inputLevelDb)
{
    // jlimit would pass a value that is not a number straight through, and the needle's angle
    // would then be undefined. Infinities need no check, as jlimit brings them to 0 or 1.
    if (std::isnan (inputLevelDb))
        return 0.0f;

    // The scale is linear over 63 dB: -60 gives 0, -6 gives 54 / 63 = 0.857 and +3 gives 1.
    return juce::jlimit (0.0f, 1.0f, (inputLevelDb + 60.0f) / 63.0f);
}

// Does not limit its argument; callers pass 0 to 1. A proportion of 0.5 gives -1.57, the needle
// upright.
float meterAngle (float proportion)
{
    return startAngle + angleSpan * proportion;
}
} // namespace zvvell::editor

namespace
{
using zvvell::visual::Palette;
using zvvell::visual::makeFont;

// The dial's angles are all negative, so their sine is too and the points land above the centre.
juce::Point<float> onCircle (juce::Point<float> centre, float distance, float angle)
{
    return { centre.x + distance * std::cos (angle), centre.y + distance * std::sin (angle) };
}

// Strokes the dial's whole sweep. Its ends come from meterAngle, so the arcs keep matching the
// ticks and the needle if the angle constants change.
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float thickness)
{
    // addCentredArc measures clockwise from twelve o'clock: our angles plus a quarter turn.
    const auto quarter = juce::MathConstants<float>::halfPi;
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f,
                       zvvell::editor::meterAngle (0.0f) + quarter, zvvell::editor::meterAngle (1.0f) + quarter, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace

FooterStatusComponent::FooterStatusComponent (ZVVellAudioProcessor& processor)
    : processorRef (processor)
{
    setOpaque (false);
    setTooltip (zvvell::editor::tooltips::footer());
}

FooterStatusComponent::~FooterStatusComponent() = default;

FooterStatusComponent::Shown FooterStatusComponent::readShown() const
{
    const auto level = processorRef.inputLevelDb.load (std::memory_order_relaxed);
    const auto rate = processorRef.getSampleRate();

    // The level is held in whole tenths, so changes too small for the readout compare equal:
    // -23.44 and -23.41 both give -234. A rate that is not finite becomes 0, because one that is
    // not a number never equals itself and would force a repaint on every tick.
    return { juce::roundToInt (zvvell::editor::shownLevelDb (level) * 10.0f), zvvell::editor::inputIsActive (level),
             std::isfinite (rate) ? rate : 0.0, zvvell::locale::current };
}

void FooterStatusComponent::refresh()
{
    const auto now = readShown();

    // The comparison is with what paint last drew, not with the previous tick, so a change stays
    // pending until it has really been painted.
    if (everPainted && now == painted)
        return;

    // The title cell never changes. A new level moves only the meter (needle, arc and readout stay
    // inside its cell); the status line and its LED change with the activity, the sample rate or
    // the language, which repaint from the meter's left edge to the right end.
    const auto layout = zvvell::editor::footerLayout (static_cast<float> (getWidth()), static_cast<float> (getHeight()),
                                                      zvvell::visual::metricsFor (*this).scale);
    // Rounded down so that the pixel column the meter cell only partly covers is repainted too.
    const auto left = static_cast<int> (std::floor (layout.meterCell.getX()));
    const bool onlyTheLevel = everPainted && now.active == painted.active && now.sampleRate == painted.sampleRate
                           && now.language == painted.language;

    // The full height is needed because the dial leaves its cell: the hub hangs below the bottom
    // edge, and the outer ring can rise above the top.
    if (onlyTheLevel)
        repaint (layout.meterCell.getSmallestIntegerContainer().withTop (0).withBottom (getHeight()));
    else
        repaint (left, 0, getWidth() - left, getHeight());
}

void FooterStatusComponent::paint (juce::Graphics& g)
{
    const auto metrics = zvvell::visual::metricsFor (*this);
    const auto s = metrics.scale;
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());

    const auto layout = zvvell::editor::footerLayout (W, H, s);

    // The plate and the title never change for a size.
    plate.drawFor (*this, g, zvvell::editor::plateKey (s, 0, Palette::cyan), [&] (juce::Graphics& pg)
    {
        zvvell::visual::drawPremiumPanel (pg, { 0.0f, 0.0f, W, H }, metrics, Palette::cyan, false, 0.2f);

        pg.setColour (Palette::cyan.withAlpha (0.72f));
        pg.setFont (makeFont (9.0f * s, true));
        pg.drawText ("PALVENTRA", layout.titleCell, juce::Justification::centredLeft, true);
    });

    // This record is what lets refresh stay quiet. Anything new that the meter or status line
    // shows must also join Shown, or its changes would not trigger a repaint.
    painted = readShown();
    everPainted = true;

    paintMeter (g, layout, processorRef.inputLevelDb.load (std::memory_order_relaxed), s);
    paintStatus (g, layout, processorRef.inputLevelDb.load (std::memory_order_relaxed), s);
}

void FooterStatusComponent::paintMeter (juce::Graphics& g, const zvvell::editor::FooterLayout& layout, float levelDb, float s)
{
    using zvvell::locale::tr;

    g.setColour (Palette::mutedText.withAlpha (0.78f));
    g.setFont (makeFont (6.2f * s, true));
    g.drawText (tr ("VU INPUT", "VU ENTRADA"), layout.labelCell, juce::Justification::centredLeft, true);

    const auto level = zvvell::editor::meterProportion (levelDb);
    const auto centre = layout.centre;
    const auto r = layout.radius;

    if (r > 0.0f)
    {
        g.setColour (Palette::edgeLight.withAlpha (0.54f));
        strokeArc (g, centre, r, 2.0f * s);
    }

    if (r + 2.0f * s > 0.0f)
    {
        // The outer ring brightens with the level, from an alpha of 0.1 at rest to 0.28 at full
        // scale.
        g.setColour (Palette::cyan.withAlpha (0.1f + 0.18f * level));
        strokeArc (g, centre, r + 2.0f * s, 4.0f * s);
    }

    for (int i = 0; i <= 10; ++i)
    {
        const auto angle = zvvell::editor::meterAngle (static_cast<float> (i) / 10.0f);
        const auto even = i % 2 == 0;
        const auto length = (even ? 7.0f : 4.0f) * s;
        // Ticks 9 and 10 are magenta. Tick 8 stands at 0.8 and tick 9 at 0.9, either side of the
        // 0.86 at which the needle changes colour.
        g.setColour (i <= 8 ? Palette::secondaryText : Palette::magenta);
        g.drawLine ({ onCircle (centre, r - length, angle), onCircle (centre, r + s, angle) }, (even ? 1.25f : 0.8f) * s);
    }

    static const char* const labels[] = { "-60", "-40", "-20", "-6", "+3" };
    g.setColour (Palette::secondaryText);
    g.setFont (makeFont (5.8f * s, true));

    for (int i = 0; i < 5; ++i)
    {
        // The point is the middle of a 22 by 8 pixel box, hence the offsets of 11 and 4 below.
        const auto at = onCircle (centre, r - 12.0f * s, zvvell::editor::meterAngle (0.25f * static_cast<float> (i)));
        g.drawText (labels[i], juce::roundToInt (at.x - 11.0f), juce::roundToInt (at.y - 4.0f), 22, 8,
                    juce::Justification::centred, false);
    }

    const auto angle = zvvell::editor::meterAngle (level);
    const auto tip = onCircle (centre, r - 3.0f * s, angle);
    const juce::Point<float> shadowOffset (1.5f * s, 1.5f * s);
    g.setColour (juce::Colours::black.withAlpha (0.72f));
    g.drawLine ({ centre + shadowOffset, tip + shadowOffset }, 2.8f * s);
    // At -6 dB the proportion is 0.857 and the needle stays cyan; at -5 dB it is 0.873 and the
    // needle turns magenta.
    g.setColour (level > zvvell::editor::meterHotProportion ? Palette::magenta : Palette::cyan);
    g.drawLine ({ centre, tip }, 1.55f * s);

    // Drawn after the needle so that it covers the needle's lower end and its shadow at the pivot.
    const auto hub = juce::Rectangle<float> (6.0f * s, 6.0f * s).withCentre (centre);
    g.setColour (Palette::coldWhite);
    g.fillEllipse (hub);
    g.setColour (Palette::edgeDark);
    g.drawEllipse (hub, 0.8f * s);

    g.setColour (Palette::secondaryText);
    g.setFont (makeFont (6.2f * s, false));
    // The text is made from the level itself, not from the limited proportion that places the
    // needle.
    g.drawText (zvvell::editor::levelReadoutText (levelDb), layout.readoutCell, juce::Justification::centredRight, true);
}

void FooterStatusComponent::paintStatus (juce::Graphics& g, const zvvell::editor::FooterLayout& layout, float levelDb, float s)
{
    // One result drives both the LED's colour and the wording, so the two cannot disagree within a
    // paint.
    const auto active = zvvell::editor::inputIsActive (levelDb);
    const auto led = active ? Palette::cyan : Palette::mutedText;
    const juce::Point<float> ledCentre (layout.ledCell.getCentreX(), layout.area.getCentreY());

    g.setColour (led.withAlpha (0.13f));
    g.fillEllipse (juce::Rectangle<float> (12.0f * s, 12.0f * s).withCentre (ledCentre));
    g.setColour (led);
    g.fillEllipse (juce::Rectangle<float> (6.0f * s, 6.0f * s).withCentre (ledCentre));

    // The LED's width is cut off first, so the right-aligned text ends where the LED's cell
    // begins.
    const auto text = layout.statusCell.withTrimmedRight (layout.ledCell.getWidth());
    g.setColour (Palette::secondaryText);
    g.setFont (makeFont (7.3f * s, false));
    // A text too long for its single line is squeezed to no less than 78 % of its width, then
    // shortened with an ellipsis.
    g.drawFittedText (zvvell::editor::footerStatusText (processorRef.getSampleRate(), active),
                      zvvell::editor::fittedTextCell (text), juce::Justification::centredRight, 1, 0.78f);
}
