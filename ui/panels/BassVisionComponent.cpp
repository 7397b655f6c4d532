/*
 * Draws a bass analysis panel and keeps its moving values. On each tick advanceMeters() reads the
 * processor's band levels and spectrum, eases its own copies towards them and asks for a repaint
 * of the parts that would look different. It finds those by comparing nowShowing(), the values
 * rounded as they are drawn, with the snapshot that the last paint() stored in shown. paint() also
 * stores the row and spectrum rectangles that later ticks and tooltip lookups use, so a paint has
 * to come before either can tell the regions apart. Geometry comes from layout(), worked out anew
 * from the component's size and scale on each call.
 */
#include "ui/panels/BassVisionComponent.h"

#include "ui/look/Fonts.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/VisualTheme.h"
#include "ui/panels/PanelValues.h"
#include "ui/panels/PanelTooltip.h"
#include "ui/panels/SegmentMeter.h"
#include "ui/text/Language.h"
#include "ui/text/Tooltips.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace zvvell::visual;
using zvvell::locale::tr;

// The fixed texts and colour of one band. The name exists in two languages and tr() is given both,
// while the range text is shared by both.
struct BandRow
{
    const char* english;
    const char* portuguese;
    // Display text only: changing it doesn't change what the processor measures for the band.
    const char* range;
    // ARGB with full alpha. The painting code replaces the alpha for each use, from 0.014 for the
    // wash to 0.94 for the glyph.
    juce::uint32 colour;
};

// The index is the band number used throughout: it also selects the processor's bandLevels entry,
// the row's place from top to bottom, the icon in drawGlyph() and the band tooltip. Reordering
// entries here means reordering those too.
const BandRow bandRows[BassVisionComponent::numBands] = {
    { "SUB", "SUBGRAVE", "25-80 Hz", 0xff35d8b8 },
    { "BODY", "CORPO", "80-180 Hz", 0xff48f5c5 },
    { "LOW MID", "MÉDIO-GRAVE", "180-600 Hz", 0xff65e4c8 },
    { "PRESENCE", "PRESENÇA", "600 Hz-2.5 kHz", 0xff5fddea },
    { "AIR", "AR", "2.5-8 kHz", 0xff8bddeb },
};

// Builds the text on each request, so a language change shows the next time the tooltip is asked
// for. It is the fallback of getTooltipAt() for points outside the rows and the spectrum.
juce::String panelTooltip()
{
    return zvvell::panels::explainInCurrentLanguage (
        { "BASS VISION / Live analysis",
          "Splits the bass into five musical regions and shows their relative energy. It does not change the audio.",
          "Reveals sub, body, low-mid, presence and air balance.",
          "Play the groove and hover each row to understand its role." },
        { "BASS VISION / Análise em tempo real",
          "Divide o baixo em cinco regiões musicais e mostra a energia relativa em tempo real. Não é um EQ e não altera o áudio.",
          "Revela onde o instrumento concentra peso, corpo, madeira, definição e ar; os estados SOFT, BALANCED, STRONG e HOT são guias visuais.",
          "Toque o groove real e compare as regiões. Passe o cursor sobre cada linha para entender o que ela representa." });
}

juce::String spectrumTooltip()
{
    return zvvell::panels::explainInCurrentLanguage (
        { "SPECTRUM / Continuous map",
          "Shows energy from roughly 20 Hz to 20 kHz beneath the five musical regions.",
          "Peaks reveal fundamentals, harmonics and noise; the curve is not EQ gain.",
          "Use it to confirm what you hear, not to chase a pretty curve." },
        { "SPECTRUM / Mapa contínuo",
          "Mostra a distribuição completa de energia, aproximadamente de 20 Hz a 20 kHz, abaixo das cinco regiões musicais.",
          "Os picos revelam fundamentais, harmônicos e ruído; a curva é suavizada para facilitar a leitura e não representa o ganho do EQ.",
          "Use para confirmar o que você ouve, não para perseguir uma curva bonita. Se não houver sinal, verifique a interface e o canal de entrada." });
}

// Curved joints keep sharp turns, such as those of the zigzag glyph or a jagged spectrum, from
// growing long mitred spikes. Rounded caps soften the open ends.
juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// The band's icon inside the glyph box (gx, gy, g, g).
void drawGlyph (juce::Graphics& gr, int band, juce::Rectangle<float> box, juce::Colour colour, float s)
{
    // The size is taken from the width alone, so the box must be square, as paintRowWell() makes
    // it. Several details reach a little outside the box, into the margin left on the icon plate.
    const auto gx = box.getX(), gy = box.getY(), g = box.getWidth();
    // At least one pixel wide, so the icon stays readable when the interface is scaled down.
    const auto sw = juce::jmax (1.0f, 1.25f * s);
    gr.setColour (colour);

    switch (band)
    {
        case 0: // one period of a low wave on a small stand
        {
            juce::Path wave;
            wave.startNewSubPath (gx, gy + g / 2.0f);
            // The control points lie on the box's top edge, which pulls the curve up without
            // touching it: halfway along this part it is g / 8 below the top, 2 px for a 16 px
            // box. The second half mirrors this at the bottom.
            wave.cubicTo (gx + 0.24f * g, gy, gx + 0.34f * g, gy, gx + g / 2.0f, gy + g / 2.0f);
            wave.cubicTo (gx + 0.66f * g, gy + g, gx + 0.78f * g, gy + g, gx + g, gy + g / 2.0f);
            gr.strokePath (wave, roundStroke (sw));
            const auto cx = gx + g / 2.0f;
            gr.drawLine (cx, gy + g - 1.5f * s, cx, gy + g + 2.0f * s, sw);
            gr.drawLine (cx - 3.0f * s, gy + g + 2.0f * s, cx + 3.0f * s, gy + g + 2.0f * s, sw);
            break;
        }
        case 1: // a resonant body: two circles, a centre dot and side ticks
        {
            gr.drawEllipse (box, sw);
            gr.drawEllipse (box.reduced (0.25f * g), juce::jmax (0.8f, 0.8f * sw));
            const auto dot = 3.2f * s;
            gr.fillEllipse (box.getCentreX() - dot / 2.0f, box.getCentreY() - dot / 2.0f, dot, dot);
            const auto cy = box.getCentreY();
            // Each tick crosses the outer ring, from 1.5 units outside the box to 2 units inside
            // it.
            gr.drawLine (gx - 1.5f * s, cy, gx + 2.0f * s, cy, sw);
            gr.drawLine (gx + g + 1.5f * s, cy, gx + g - 2.0f * s, cy, sw);
            break;
        }
        case 2: // a bell over a base line
        {
            juce::Path bell;
            // The bell's feet stop one unit above the box's bottom and the base line lies 1.5
            // units below it, which leaves a 2.5 unit gap between them.
            const auto bottom = gy + g - s;
            bell.startNewSubPath (gx, bottom);
            bell.cubicTo (gx + 0.28f * g, bottom, gx + 0.29f * g, gy, gx + g / 2.0f, gy);
            bell.cubicTo (gx + 0.71f * g, gy, gx + 0.72f * g, bottom, gx + g, bottom);
            gr.strokePath (bell, roundStroke (sw));
            const auto dot = 3.0f * s;
            gr.fillEllipse (gx + g / 2.0f - dot / 2.0f, gy - dot / 2.0f, dot, dot);
            gr.drawLine (gx, gy + g + 1.5f * s, gx + g, gy + g + 1.5f * s, juce::jmax (0.6f, 0.55f * sw));
            break;
        }
        case 3: // a sharp attack zigzag through a centre mark
        {
            juce::Path zig;
            zig.startNewSubPath (gx, gy + g / 2.0f);
            zig.lineTo (gx + 0.34f * g, gy + g / 2.0f);
            zig.lineTo (gx + 0.48f * g, gy);
            zig.lineTo (gx + 0.58f * g, gy + g);
            zig.lineTo (gx + 0.7f * g, gy + g / 2.0f);
            zig.lineTo (gx + g, gy + g / 2.0f);
            gr.strokePath (zig, roundStroke (sw));
            // The colour arrives with alpha 0.94 from paintRowWell(), so this factor brings the
            // mark to 0.3. If the caller's alpha changes, the 0.94 here has to follow.
            gr.setColour (colour.withMultipliedAlpha (0.3f / 0.94f));
            gr.fillRect (juce::Rectangle<float> (box.getCentreX(), gy - 2.0f * s, 1.0f, g + 4.0f * s));
            break;
        }
        default: // rising air with a spark
        {
            for (int k = 0; k < 3; ++k)
            {
                // Successive curves are offset by 0, 4 and 8 units. The offset moves the start
                // right and slightly up and the end left and slightly down, so each curve is a
                // little shorter than the one before.
                const auto o = 4.0f * static_cast<float> (k) * s;
                const juce::Point<float> from (gx + 0.35f * o, gy + g - 0.12f * o);
                const juce::Point<float> to (gx + g - 0.12f * o, gy + 0.12f * o);
                juce::Path curve;
                curve.startNewSubPath (from);
                curve.quadraticTo (from.x + 0.15f * (to.x - from.x), to.y + 0.25f * (from.y - to.y), to.x, to.y);
                // withAlpha() replaces the caller's alpha instead of scaling it: the three curves
                // get 0.92, 0.70 and 0.48. At scale 1 their widths are 1.25, 1.07 and 0.89 px.
                gr.setColour (colour.withAlpha (0.92f - 0.22f * static_cast<float> (k)));
                gr.strokePath (curve, roundStroke (juce::jmax (0.75f, sw - 0.18f * static_cast<float> (k))));
            }

            const auto dot = 2.2f * s;
            gr.setColour (Palette::coldWhite.withAlpha (0.78f));
            gr.fillEllipse (gx + g - 2.0f * s - dot / 2.0f, gy - s - dot / 2.0f, dot, dot);
            break;
        }
    }
}
} // namespace

//==============================================================================
BassVisionComponent::BassVisionComponent (ZVVellAudioProcessor& processor) : processorRef (processor)
{
    // As the component isn't opaque, JUCE paints what lies behind it first, and that shows
    // wherever the plate leaves pixels uncovered or translucent.
    setOpaque (false);
}

// The smoothing factors and the peak's fall are per call, not per second, so the speed of the
// meters follows the rate at which this is called. It changes the values first and then compares
// them with the last painted snapshot.
void BassVisionComponent::advanceMeters()
{
    using zvvell::panels::loadSane;

    for (int b = 0; b < numBands; ++b)
    {
        const auto band = loadSane (processorRef.bandLevels[static_cast<size_t> (b)], 0.0f, 1.0f, 0.0f);
        // Closes 24 % of the remaining distance per tick. With a band that jumps from 0 to 1 the
        // meter shows 0.24, 0.42, then 0.56.
        meterLevels[b] += (band - meterLevels[b]) * 0.24f;
        // Uses the level just updated, so the peak is never below it: a rising level carries the
        // peak along at once. Otherwise the peak falls by a fixed 0.0055, about 182 ticks from
        // full to empty.
        meterPeaks[b] = juce::jmax (meterPeaks[b] - 0.0055f, meterLevels[b]);
    }

    for (int i = 0; i < numSpectrumPoints; ++i)
    {
        const auto bin = loadSane (processorRef.spectrum[static_cast<size_t> (i)], 0.0f, 1.0f, 0.0f);
        // Slightly quicker than the meters: a step from 0 to 1 gives 0.30, then 0.51.
        displaySpectrum[i] += (bin - displaySpectrum[i]) * 0.30f;
    }

    // Only the rows and the spectrum that would look different are painted again.
    if (! shown.painted)
    {
        // Until the first paint the row and spectrum rectangles are empty and there is no snapshot
        // to compare with, so the whole component is requested.
        repaint();
        return;
    }

    const auto l = layout();
    const auto now = nowShowing (l);

    // A row's icon, name and range never change. What moves is repainted part by part: the meter
    // (from just left of it, where its lit segments' glow and the peak mark begin, to the state
    // column), the state badge at the top of that column and the reading in dB below it.
    for (int b = 0; b < numBands; ++b)
    {
        // Both sides hold rounded drawing values rather than raw levels, so movement too small to
        // alter the drawing ends at the equality test below.
        const auto& was = shown.rows[b];
        const auto& is = now.rows[b];
        if (is == was)
            continue;

        const auto parts = rowParts (l.rows[b], rowBounds[b]);

        // The state counts here as well, because crossing the hot limit recolours the lit segments
        // even when their number stays the same.
        if (is.lit != was.lit || is.peakX != was.peakX || is.state != was.state)
            repaint (parts.meter);
        if (is.state != was.state)
            repaint (parts.badge);
        if (is.tenthsDb != was.tenthsDb)
            repaint (parts.reading);
    }

    // The silence flag is compared separately because the notice can appear or vanish while the
    // curve itself stays still.
    if (now.silent != shown.silent || ! std::equal (std::begin (now.spectrum), std::end (now.spectrum), std::begin (shown.spectrum)))
        repaint (spectrumBounds);
}

// A row's moving parts as whole pixels within the row: the meter, and the state column split at the
// line between the badge and the reading (the badge's outline stays above it).
BassVisionComponent::RowParts BassVisionComponent::rowParts (const RowLayout& r, juce::Rectangle<int> row) noexcept
{
    // Rounds down to whole pixels and keeps the result inside the row, so a very small layout
    // can't produce a repaint area that spills into a neighbouring row.
    const auto clampX = [&row] (float x) { return juce::jlimit (row.getX(), row.getRight(), static_cast<int> (std::floor (x))); };
    const auto clampY = [&row] (float y) { return juce::jlimit (row.getY(), row.getBottom(), static_cast<int> (std::floor (y))); };

    const auto meterLeft = clampX (r.meter.getX() - 3.0f);
    // Not left of the meter's own start, so the meter part can shrink to zero width but its edges
    // never cross.
    const auto columnLeft = juce::jmax (meterLeft, clampX (r.cl));
    // The same 0.52 share of the inner height that paintRow() uses to place the badge and the
    // reading. The badge ends two units above this line, which leaves room for its outline. All
    // three places must change together.
    const auto split = clampY (r.innerY + 0.52f * r.M);

    // The parts share their edges: together they cover the row from the meter's left side to its
    // right end without overlapping.
    RowParts parts;
    parts.meter = row.withLeft (meterLeft).withRight (columnLeft);
    parts.badge = row.withLeft (columnLeft).withBottom (split);
    parts.reading = row.withLeft (columnLeft).withTop (split);
    return parts;
}

// A level of exactly 0.84 isn't hot yet. On the dB scale of levelText() the limit is at -21.6 dB.
bool BassVisionComponent::isHot (float level) noexcept { return level > 0.84f; }

juce::String BassVisionComponent::stateWord (float level)
{
    if (isHot (level))
        return tr ("HOT", "QUENTE");
    if (level > 0.65f)
        return tr ("STRONG", "FORTE");
    if (level > 0.38f)
        return tr ("BALANCED", "EQUILIBRADO");
    return tr ("SOFT", "SUAVE");
}

juce::String BassVisionComponent::levelText (float level)
{
    // Maps 0 .. 1 linearly onto -72 .. -12 dB, so 0.5 reads -42.0 dB. nowShowing() uses the same
    // formula to decide when the reading has changed.
    return zvvell::panels::oneDecimal (level * 60.0f - 72.0f) + " dB";
}

int BassVisionComponent::segmentCount (float meterLength, float scale) noexcept
{
    // Aims at one segment per 5.2 scaled pixels, but not less than 4 px each, which also keeps the
    // divisor above zero. At scale 1 a 120 px meter gets 23 segments, while a 60 px one would get
    // 12 and is raised to 14.
    return juce::jlimit (14, 26, juce::roundToInt (meterLength / juce::jmax (4.0f, 5.2f * scale)));
}

juce::String BassVisionComponent::getTooltip()
{
    return getTooltipAt (getMouseXYRelative());
}

juce::String BassVisionComponent::getTooltipAt (juce::Point<int> position) const
{
    // Uses the rectangles stored by the last paint. Before the first one they are empty and
    // contain no point, so the answer is the panel's tooltip.
    for (int b = 0; b < numBands; ++b)
        if (rowBounds[b].contains (position))
            return zvvell::tooltips::bassBand (static_cast<size_t> (b));

    if (spectrumBounds.contains (position))
        return spectrumTooltip();

    return panelTooltip();
}

//==============================================================================
BassVisionComponent::Layout BassVisionComponent::layout() const
{
    // Works from the outside in, limiting each piece to the space that is left, so a tiny
    // component gives zero sizes instead of negative ones. At scale 1 with 300 px under the
    // header, the spectrum takes 81 px and the five rows share 214 px after the 5 px gap. That is
    // 42.8 px per slot, a 38.8 px well and an inner height M of 32.8 px.
    Layout l;
    l.metrics = metricsFor (*this);
    const auto s = l.metrics.scale;
    const auto bounds = getLocalBounds().toFloat();

    l.contentX = bounds.getX() + 14.0f * s;
    l.contentW = juce::jmax (0.0f, bounds.getWidth() - 28.0f * s);
    const auto innerH = juce::jmax (0.0f, bounds.getHeight() - 28.0f * s);
    const auto headerGap = juce::jmin (innerH, 3.0f * s + l.metrics.headerHeight);
    const auto rowsTop = bounds.getY() + 14.0f * s + headerGap;
    const auto rest = innerH - headerGap;

    l.specH = 0.27f * rest;
    l.specTop = rowsTop + rest - l.specH;

    const auto rowsH = (rest - l.specH) - juce::jmin (rest - l.specH, 5.0f * s);
    const auto rowStep = rowsH / static_cast<float> (numBands);
    juce::Rectangle<float> rows (l.contentX, rowsTop, l.contentW, rowsH);

    for (int b = 0; b < numBands; ++b)
    {
        // The last row takes whatever is left, so rounding in rowStep can't leave a strip over or
        // overrun the area.
        const auto slot = b < numBands - 1 ? rows.removeFromTop (rowStep) : rows;
        const juce::Rectangle<float> row { l.contentX, slot.getY() + 2.0f * s, l.contentW, juce::jmax (0.0f, slot.getHeight() - 4.0f * s) };
        auto& r = l.rows[b];
        r.area = row;
        r.innerY = row.getY() + 3.0f * s;
        r.M = juce::jmax (0.0f, row.getHeight() - 6.0f * s);
        // paintRowWell() derives innerY, M and B again with the same formulas, so a change here
        // must be made there too, or the icon drifts away from its row's text.
        r.B = juce::jmin (juce::jmax (0.0f, l.contentW - 16.0f * s), 32.0f * s);

        // Name and range, then the state column at the right and the meter between them.
        const auto rowRight = l.contentX + l.contentW - 8.0f * s;
        const auto afterIcon = l.contentX + 8.0f * s + r.B;
        r.textX = afterIcon + juce::jmin (juce::jmax (0.0f, rowRight - afterIcon), 6.0f * s);
        // From here the width is handed out by priority: name, then state column, then meter. At
        // scale 1 with a content width of 300 and x measured from contentX, the name starts at 46
        // and is 76 wide, the meter runs from 128 to 228 and the state column starts at 236. In a
        // narrow panel the meter is the first to vanish.
        r.K = juce::jmin (juce::jmax (0.0f, rowRight - r.textX), 76.0f * s);
        const auto R = juce::jmax (0.0f, rowRight - (r.textX + r.K));
        r.colW = juce::jmin (R, 58.0f * s);
        r.cl = l.contentX + l.contentW - 8.0f * s - r.colW + 2.0f * s;
        // The shares 0.31 and 0.38 centre the bar vertically, with 0.31 of the inner height above
        // and below it.
        r.meter = { r.textX + r.K + 6.0f * s, r.innerY + 0.31f * r.M, juce::jmax (0.0f, R - r.colW - 12.0f * s), 0.38f * r.M };
    }

    return l;
}

void BassVisionComponent::paint (juce::Graphics& g)
{
    const auto l = layout();
    const auto s = l.metrics.scale;
    // Stored before anything is drawn, since the clip tests below, the next tick and the tooltips
    // all rely on these whole-pixel rectangles.
    spectrumBounds = juce::Rectangle<float> (l.contentX, l.specTop, l.contentW, l.specH).toNearestInt();

    for (int b = 0; b < numBands; ++b)
        rowBounds[b] = l.rows[b].area.toNearestInt();

    // What does not move (plate, header, row wells with their icons, names and ranges, the
    // spectrum's well and grid) is drawn once per size, scale and language.
    background.draw (*this, g, zvvell::panels::layerKey (s, zvvell::locale::current, 0),
                     [&] (juce::Graphics& lg) { paintStaticParts (lg, l); });

    // After a partial repaint the clip covers little more than the changed parts, so rows and a
    // spectrum outside it are skipped.
    const auto clip = g.getClipBounds();

    for (int b = 0; b < numBands; ++b)
        if (clip.intersects (rowBounds[b]))
            paintRow (g, b, l.rows[b], s);

    if (clip.intersects (spectrumBounds))
        paintSpectrum (g, l.contentX, l.contentW, l.specTop, l.specH, s);

    // Becomes the reference for the next tick, and its painted flag ends the full repaints of
    // advanceMeters().
    shown = nowShowing (l);
}

void BassVisionComponent::paintStaticParts (juce::Graphics& g)
{
    // Takes its own layout and none of the rectangles stored by paint(), so it works before the
    // component has ever been painted.
    paintStaticParts (g, layout());
}

void BassVisionComponent::paintStaticParts (juce::Graphics& g, const Layout& l)
{
    const auto s = l.metrics.scale;
    const auto bounds = getLocalBounds().toFloat();
    // Order matters from here: the plate goes down first, the wells cover parts of it, and the
    // header and band texts come last so that nothing hides them.
    drawPremiumPanel (g, bounds, l.metrics, Palette::cyan, true, 0.42f);

    for (int b = 0; b < numBands; ++b)
        paintRowWell (g, b, l.rows[b].area, l.contentX, l.contentW, s);

    paintSpectrumWell (g, l.contentX, l.contentW, l.specTop, l.specH, s);
    drawTechnicalHeader (g, bounds, tr ("TONE ANALYSIS / LIVE", "ANÁLISE DE TIMBRE / AO VIVO"), l.metrics, Palette::cyan);

    for (int b = 0; b < numBands; ++b)
    {
        const auto& r = l.rows[b];
        g.setColour (Palette::coldWhite);
        g.setFont (makeFont (10.0f * s, true));
        // The name gets the upper 52 % of the inner height and the range the lower 48 %. Each
        // stays on one line and may be squeezed horizontally, the name to 82 % of its width,
        // before it is cut short.
        g.drawFittedText (tr (bandRows[b].english, bandRows[b].portuguese), juce::Rectangle<float> (r.textX, r.innerY, r.K, 0.52f * r.M).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.82f);
        g.setColour (Palette::mutedText);
        g.setFont (makeFont (7.4f * s, false));
        g.drawFittedText (bandRows[b].range, juce::Rectangle<float> (r.textX, r.innerY + 0.52f * r.M, r.K, 0.48f * r.M).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.72f);
    }
}

// Repeats the rounding that painting applies, without drawing. Whatever paintRow() or
// paintSpectrum() derives from a changing value must be mirrored here, or a visible change can go
// without a repaint.
BassVisionComponent::Shown BassVisionComponent::nowShowing (const Layout& l) const noexcept
{
    Shown now;

    for (int b = 0; b < numBands; ++b)
    {
        const auto level = juce::jlimit (0.0f, 1.0f, meterLevels[b]);
        const auto& meter = l.rows[b].meter;
        auto& row = now.rows[b];
        // A meter without area counts as no lit segments, matching paintRow(), which then skips
        // drawing it. With 23 segments and a level of 0.5 the result is 12.
        row.lit = meter.getWidth() > 0.0f && meter.getHeight() > 0.0f
                    ? juce::roundToInt (static_cast<float> (segmentCount (meter.getWidth(), l.metrics.scale)) * level) : 0;
        row.state = isHot (level) ? 3 : level > 0.65f ? 2 : level > 0.38f ? 1 : 0;
        // Tenths of a dB as an integer, the precision shown by the reading: 0.5 gives -420. One
        // step equals a level change of 1/600.
        row.tenthsDb = juce::roundToInt ((level * 60.0f - 72.0f) * 10.0f);
        // Cut to a whole pixel exactly as paintRow() places the mark. On a 100 px meter a falling
        // peak moves 0.55 px per tick, so on some ticks the mark stays where it is.
        row.peakX = static_cast<int> (std::trunc (meter.getX() + juce::jlimit (0.0f, 1.0f, meterPeaks[b]) * meter.getWidth()));
    }

    // Each point's height in 1/64 px: a curve that moves by less draws the same pixels within a
    // level or two of its antialiased edge, so it is not painted again for that.
    const auto plotHeight = spectrumPlot (l.contentX, l.contentW, l.specTop, l.specH, l.metrics.scale).getHeight();
    // With a 53 px plot a value of 0.5 is stored as 1696.
    for (int i = 0; i < numSpectrumPoints; ++i)
        now.spectrum[i] = juce::roundToInt (plotHeight * juce::jlimit (0.0f, 1.0f, displaySpectrum[i]) * 64.0f);

    // Exactly -72 dB counts as silent, and the negated comparison would count a NaN as silent too.
    // paintSpectrum() makes the same test before drawing the notice, so the two must stay alike.
    now.silent = ! (zvvell::panels::loadSane (processorRef.inputLevelDb, zvvell::panels::lowestDb, zvvell::panels::highestDb,
                                              zvvell::panels::silentDb) > -72.0f);
    now.painted = true;
    return now;
}

void BassVisionComponent::paintRow (juce::Graphics& g, int band, const RowLayout& r, float s)
{
    const auto level = juce::jlimit (0.0f, 1.0f, meterLevels[band]);
    // The first three states share cyan and differ only in their word. The hot state alone
    // switches badge and meter to magenta.
    const auto stateColour = isHot (level) ? Palette::magenta : Palette::cyan;
    const auto innerY = r.innerY, M = r.M, colW = r.colW, cl = r.cl;

    const juce::Rectangle<float> badge (cl + 3.0f * s, innerY + 2.0f * s, juce::jmax (0.0f, colW - 10.0f * s),
                                        juce::jmax (0.0f, 0.52f * M - 4.0f * s));
    g.setColour (stateColour.withAlpha (0.075f));
    g.fillRoundedRectangle (badge, 3.0f * s);
    g.setColour (stateColour.withAlpha (0.28f));
    g.drawRoundedRectangle (badge, 3.0f * s, juce::jmax (0.6f, 0.7f * s));
    g.setColour (stateColour);
    g.setFont (makeFont (7.8f * s, true));
    g.drawFittedText (stateWord (level), badge.toNearestInt(), juce::Justification::centred, 1, 0.72f);

    g.setColour (Palette::secondaryText);
    g.setFont (makeFont (7.5f * s, false));
    g.drawFittedText (levelText (level), juce::Rectangle<float> (cl, innerY + 0.52f * M, juce::jmax (0.0f, colW - 4.0f * s), 0.48f * M).toNearestInt(),
                      juce::Justification::centred, 1, 0.78f);

    // Segmented meter, drawn from its cached images.
    const auto mx = r.meter.getX(), my = r.meter.getY(), mw = r.meter.getWidth(), mh = r.meter.getHeight();

    if (mw > 0.0f && mh > 0.0f)
    {
        // The segment count comes from the same function that nowShowing() uses, so the lit number
        // drawn here and the one compared on the next tick follow the same rounding.
        const auto geometry = zvvell::panels::SegmentMeterGeometry::make (r.meter, segmentCount (mw, s));
        meters[band].draw (g, geometry, juce::roundToInt (static_cast<float> (geometry.count) * level), isHot (level), stateColour);
    }

    const auto peak = juce::jlimit (0.0f, 1.0f, meterPeaks[band]);
    g.setColour (Palette::coldWhite.withAlpha (0.72f));
    // Starting on a whole pixel keeps the 1 px mark sharp. A peak of 1 puts it just past the
    // meter's right end, still inside the area that rowParts() assigns to the meter.
    g.fillRect (juce::Rectangle<float> (std::trunc (mx + peak * mw), my - 1.0f, 1.0f, mh + 2.0f));
}

void BassVisionComponent::paintRowWell (juce::Graphics& g, int band, juce::Rectangle<float> row, float contentX,
                                    float contentW, float s)
{
    const auto colour = juce::Colour (bandRows[band].colour);

    // Background: recessed well, a faint wash of the band's colour, a side line and an inner shadow.
    g.setColour (Palette::recessed);
    g.fillRoundedRectangle (row, 5.0f * s);
    // The wash runs horizontally and has faded out by 48 % of the content width.
    g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.014f), contentX, row.getCentreY(),
                                             colour.withAlpha (0.0f), contentX + 0.48f * contentW, row.getCentreY(), false));
    g.fillRoundedRectangle (row.reduced (s), 4.0f * s);

    // The side line is inset 8 units at both ends, so in a lower row its ends would cross.
    if (row.getHeight() > 16.0f * s)
    {
        g.setColour (colour.withAlpha (0.3f));
        g.drawLine (contentX + s, row.getY() + 8.0f * s, contentX + s, row.getBottom() - 8.0f * s, s);
    }

    drawInnerShadow (g, row, 5.0f * s, 2.0f * s, juce::Colours::black);

    // Icon plate and glyph.
    const auto innerY = row.getY() + 3.0f * s;
    const auto M = juce::jmax (0.0f, row.getHeight() - 6.0f * s);
    const auto B = juce::jmin (juce::jmax (0.0f, contentW - 16.0f * s), 32.0f * s);
    // The smaller of height and width keeps the plate round, and plateX and plateY centre it in
    // the icon box. At scale 1 with M = 32.8 and B = 32, D is 32 and the plate's diameter P is 30.
    const auto D = juce::jmin (M, B);
    const auto P = juce::jmax (0.0f, D - 2.0f * s);
    const auto plateX = contentX + 8.0f * s + (B - D) / 2.0f + s;
    const auto plateY = innerY + (M - D) / 2.0f + s;

    if (P > 0.0f)
    {
        g.setColour (juce::Colours::black.withAlpha (0.58f));
        // One unit wider than the plate on each side and shifted down, so the dark rim shows
        // mostly below it, like a shadow.
        g.fillEllipse (plateX - s, plateY + 0.5f * s, P + 2.0f * s, P + 2.0f * s);

        const juce::Rectangle<float> plate (plateX, plateY, P, P);
        juce::ColourGradient face (colour.withAlpha (0.16f), plate.getTopLeft(), Palette::deepBlack, plate.getBottomRight(), false);
        face.addColour (0.42, Palette::panelMid);
        g.setGradientFill (face);
        g.fillEllipse (plate);
        g.setColour (colour.withAlpha (0.74f));
        g.drawEllipse (plate, juce::jmax (0.8f, 1.1f * s));
        g.setColour (Palette::coldWhite.withAlpha (0.1f));
        g.drawEllipse (plate.reduced (2.2f * s), juce::jmax (0.5f, 0.65f * s));

        // Insets the glyph by 23 % on each side: a 30 px plate leaves a square box of 16.2 px.
        const auto J = 0.23f * P;
        drawGlyph (g, band, { plateX + J, plateY + J, juce::jmax (0.0f, P - 2.0f * J), juce::jmax (0.0f, P - 2.0f * J) },
                   colour.withAlpha (0.94f), s);
    }
}

void BassVisionComponent::paintSpectrumWell (juce::Graphics& g, float contentX, float contentW, float specTop, float specH, float s)
{
    const juce::Rectangle<float> box (contentX, specTop, contentW, specH);
    g.setColour (Palette::recessed);
    g.fillRoundedRectangle (box, 5.0f * s);
    drawInnerShadow (g, box, 5.0f * s, 3.0f * s, juce::Colours::black);

    // These four values repeat spectrumPlot(), so the grid lines span exactly the height and width
    // in which the curve runs. Change both together.
    const auto px = contentX + 8.0f * s;
    const auto pw = juce::jmax (0.0f, contentW - 16.0f * s);
    const auto tm = juce::jmin (juce::jmax (0.0f, specH - 16.0f * s), 12.0f * s);
    const auto pt = specTop + 8.0f * s + tm;
    const auto ph = juce::jmax (0.0f, specH - 16.0f * s) - tm;

    if (ph > 0.0f)
    {
        g.setColour (Palette::mutedText.withAlpha (0.22f));

        // Four inner lines split the plot into five equal widths, each cut to a whole pixel so it
        // stays sharp.
        for (int k = 1; k <= 4; ++k)
            g.fillRect (juce::Rectangle<float> (std::trunc (px + static_cast<float> (k) * pw / 5.0f), pt, 1.0f, ph));
    }
}

// Where the spectrum curve runs: its left, its width, the top of a full bin and the floor.
juce::Rectangle<float> BassVisionComponent::spectrumPlot (float contentX, float contentW, float specTop, float specH, float s) noexcept
{
    // Keeps a strip of up to 12 units free above the plot. At scale 1 an 81 px well has 65 px
    // inside its margins, of which 53 px remain for the curve.
    const auto tm = juce::jmin (juce::jmax (0.0f, specH - 16.0f * s), 12.0f * s);
    return { contentX + 8.0f * s, specTop + 8.0f * s + tm,
             juce::jmax (0.0f, contentW - 16.0f * s), juce::jmax (0.0f, specH - 16.0f * s) - tm };
}

void BassVisionComponent::paintSpectrum (juce::Graphics& g, float contentX, float contentW, float specTop, float specH, float s)
{
    const auto plot = spectrumPlot (contentX, contentW, specTop, specH, s);
    const auto px = plot.getX(), pw = plot.getWidth(), pt = plot.getY(), ph = plot.getHeight(), pb = plot.getBottom();

    juce::Path curve;

    for (int i = 0; i < numSpectrumPoints; ++i)
    {
        const auto value = juce::jlimit (0.0f, 1.0f, displaySpectrum[i]);
        // The divisor 63 is numSpectrumPoints - 1, which puts the first point on the left edge and
        // the last on the right, so it must follow a change of that constant. A value of 1 reaches
        // the top of the plot and 0 lies on the floor.
        const juce::Point<float> p (px + static_cast<float> (i) * pw / 63.0f, pb - ph * value);

        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }

    // A copy is closed along the floor for the fill. The original stays open, so the strokes below
    // don't outline the sides and the floor.
    auto area = curve;
    area.lineTo (px + pw, pb);
    area.lineTo (px, pb);
    area.closeSubPath();

    const auto midX = px + pw / 2.0f;
    g.setGradientFill (juce::ColourGradient (Palette::cyan.withAlpha (0.2f), midX, pt, Palette::cyan.withAlpha (0.0f), midX, pb, false));
    g.fillPath (area);
    g.setColour (Palette::cyan.withAlpha (0.12f));
    // A wide, faint stroke laid under the thin bright one gives the line its glow, so it has to be
    // drawn first.
    g.strokePath (curve, roundStroke (4.0f * s));
    g.setColour (Palette::cyan);
    g.strokePath (curve, roundStroke (s));

    const auto level = zvvell::panels::loadSane (processorRef.inputLevelDb, zvvell::panels::lowestDb,
                                                 zvvell::panels::highestDb, zvvell::panels::silentDb);

    if (! (level > -72.0f))
    {
        g.setColour (Palette::cyan.withAlpha (0.58f));
        g.setFont (makeFont (8.0f * s, true));
        g.drawText (tr ("WAITING FOR BASS INPUT", "AGUARDANDO ENTRADA DO BAIXO"), juce::Rectangle<float> (px, pt, pw, ph),
                    juce::Justification::centred, true);

        const auto lineTop = pt + 0.18f * ph;
        g.setColour (Palette::mutedText);
        g.setFont (makeFont (6.8f * s, false));
        g.drawText (tr ("CHECK AUDIO DEVICE AND INPUT CHANNEL", "VERIFIQUE O DISPOSITIVO E O CANAL DE ENTRADA"),
                    juce::Rectangle<float> (px, lineTop, pw, pb - lineTop), juce::Justification::centred, true);
    }

    // End labels; the "20K" box is offset in plain pixels.
    g.setColour (Palette::mutedText);
    g.setFont (makeFont (6.5f * s, false));
    // Limited to the plot's height, so in a very low plot the label doesn't reach above it.
    const auto labelH = juce::jmin (ph, 10.0f);
    g.drawText ("20", juce::Rectangle<float> (px, pb - labelH, pw, labelH), juce::Justification::bottomLeft, false);
    // At scale 1 this puts the bottom of the "20K" box 8 px above the well's lower edge, level
    // with the "20" box.
    const auto v = juce::jmax (0.0f, specH - 16.0f);
    const auto rightH = juce::jmin (v, 10.0f);
    g.drawText ("20K", juce::Rectangle<float> (contentX + 8.0f, specTop + 8.0f + v - rightH, juce::jmax (0.0f, contentW - 16.0f), rightH),
                juce::Justification::bottomRight, false);
}
