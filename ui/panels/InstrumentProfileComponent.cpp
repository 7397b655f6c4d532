/*
 * Shows the processor's input analysis as five text rows, four of them with a bar, over a cached
 * plate. Both refresh() and paint() load the published atomics through readValues() and pass them
 * through saneValues(), so the decision to repaint and the drawing rest on the same limits.
 * refresh() reduces a reading to tenths and compares it with the last one it kept; paint() turns a
 * reading into texts and bars through rowFor(). layout() gives both of them the same row
 * positions. paint() also stores the row bounds that the tooltips look up.
 */
#include "ui/panels/InstrumentProfileComponent.h"

#include "ui/look/Fonts.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/VisualTheme.h"
#include "ui/panels/NoteName.h"
#include "ui/panels/PanelValues.h"
#include "ui/panels/PanelTooltip.h"
#include "ui/text/Language.h"
#include "ui/text/Tooltips.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
using namespace zvvell::visual;
using zvvell::locale::tr;

juce::String panelTooltip()
{
    return zvvell::panels::explainInCurrentLanguage (
        { "INSTRUMENT PROFILE / Telemetry",
          "Summarises level, dynamics, noise, tracking stability and detected note.",
          "Explains how octaver, tracked synth and N.I.N.A. are likely to respond.",
          "Set INPUT first, then use LEARN TONE for a reliable profile." },
        { "INSTRUMENT PROFILE / Telemetria",
          "Resume nível, dinâmica, ruído, estabilidade do rastreamento e nota detectada. O LEARN TONE transforma essas leituras em um perfil persistente.",
          "Ajuda a explicar por que o octaver, o synth rastreado ou a N.I.N.A. respondem da maneira observada.",
          "Passe o cursor sobre cada leitura. Para obter um perfil confiável, ajuste INPUT antes de iniciar a janela de aprendizado de 30 segundos." });
}

// The values as the processor publishes them now (rowFor brings them into range).
InstrumentProfileComponent::Values readValues (const ZVVellAudioProcessor& p)
{
    // Relaxed loads are enough because each reading is shown by itself; the five need not come
    // from the same analysis step.
    const auto load = [] (const std::atomic<float>& value) { return value.load (std::memory_order_relaxed); };
    return { load (p.inputLevelDb), load (p.dynamicRangeDb), load (p.noiseFloorDb), load (p.pitchConfidence),
             load (p.detectedPitchHz) };
}
} // namespace

InstrumentProfileComponent::InstrumentProfileComponent (ZVVellAudioProcessor& processor) : processorRef (processor)
{
    // Not being opaque makes PlateLayer keep the plate with alpha, so what lies behind the panel
    // shows through its corners.
    setOpaque (false);
}

juce::String InstrumentProfileComponent::headerText (bool learned)
{
    return learned ? tr ("INSTRUMENT PROFILE / LEARNED", "PERFIL DO INSTRUMENTO / APRENDIDO")
                   : tr ("INSTRUMENT PROFILE", "PERFIL DO INSTRUMENTO");
}

namespace
{
// The published values may be anything a broken input gives: each is brought into a sane range.
InstrumentProfileComponent::Values saneValues (const InstrumentProfileComponent::Values& raw) noexcept
{
    using namespace zvvell::panels;
    // The fallbacks are the idle readings. A NaN level becomes -90 dB, which hasSignal() rejects,
    // and a NaN pitch becomes 0, which reads as waiting.
    return { saneValue (raw.inputLevelDb, lowestDb, highestDb, silentDb),
             saneValue (raw.dynamicRangeDb, 0.0f, highestDb, 0.0f),
             saneValue (raw.noiseFloorDb, lowestDb, highestDb, silentDb),
             saneValue (raw.pitchConfidence, 0.0f, 100.0f, 0.0f),
             saneValue (raw.detectedPitchHz, 0.0f, highestPitchHz, 0.0f) };
}

bool hasSignal (const InstrumentProfileComponent::Values& sane) noexcept { return sane.inputLevelDb > -72.0f; }

// The frequency the note row shows, or 0 while it waits for a note.
float shownPitchHz (const InstrumentProfileComponent::Values& sane) noexcept
{
    // A pitch left over from an earlier note is ignored once the level is at -72 dB or below.
    const auto hz = hasSignal (sane) ? sane.detectedPitchHz : 0.0f;
    return hz > 20.0f ? hz : 0.0f;
}

// Rounds the same way as oneDecimal(), half away from zero in double, so equal tenths mean equal
// text. The limits in saneValues() keep the product at 200000 or less, well inside an int.
int tenthsOf (float value) noexcept { return static_cast<int> (std::lround (static_cast<double> (value) * 10.0)); }
} // namespace

bool InstrumentProfileComponent::Shown::operator== (const Shown& other) const noexcept
{
    return learned == other.learned && std::equal (std::begin (tenths), std::end (tenths), std::begin (other.tenths));
}

// Builds the key that refresh() compares. Levels of -23.44 and -23.41 dB both give -234 and cause
// no repaint, while -23.46 gives -235. The -1 cannot collide with a real reading: a confidence is
// never negative and a shown pitch is above 20 Hz, so 200 tenths or more.
InstrumentProfileComponent::Shown InstrumentProfileComponent::shownFor (const Values& raw, bool learnedProfileReady) noexcept
{
    const auto v = saneValues (raw);
    const auto signal = hasSignal (v);
    const auto hz = shownPitchHz (v);
    return { { tenthsOf (v.inputLevelDb), tenthsOf (v.dynamicRangeDb), tenthsOf (v.noiseFloorDb),
               signal ? tenthsOf (v.pitchConfidence) : -1, hz > 0.0f ? tenthsOf (hz) : -1 },
             learnedProfileReady };
}

void InstrumentProfileComponent::refresh()
{
    const auto shown = shownFor (readValues (processorRef), processorRef.learnedProfileReady.load (std::memory_order_relaxed));

    if (shownOnce && shown == lastShown)
        return;

    // A change of the learned state alters the header and the plate's highlight, which no single
    // row covers. The first call also lands here, as lastShown then holds only defaults.
    if (! shownOnce || shown.learned != lastShown.learned)
    {
        repaint();
    }
    else
    {
        // Each row that reads differently, with its bar along the bottom and the rule just below it.
        const auto l = layout();

        // The extra 2 units above and below are needed because the rule starts at the truncated
        // bottom edge: for a row ending at 100.0 it fills 100 to 101, outside the row.
        for (int r = 0; r < numRows; ++r)
            if (shown.tenths[r] != lastShown.tenths[r])
                repaint (l.rows[r].expanded (0.0f, 2.0f).getSmallestIntegerContainer().withX (0).withWidth (getWidth()));
    }

    lastShown = shown;
    shownOnce = true;
}

// The label and hasBar depend only on the row and the language, which lets paintStaticParts() call
// this with default values. A row number outside 0..3 gives the note row.
InstrumentProfileComponent::Row InstrumentProfileComponent::rowFor (int row, const Values& raw)
{
    using namespace zvvell::panels;

    const auto v = saneValues (raw);
    const auto signal = hasSignal (v);
    const auto fraction = [] (float f) { return juce::jlimit (0.0f, 1.0f, f); };

    switch (row)
    {
        // The bar covers -90 to -18 dB: a level of -54 dB gives 36 / 72 = 0.5, and anything above
        // -18 stays full.
        case 0:
            return { tr ("INPUT LEVEL", "NÍVEL DE ENTRADA"), oneDecimal (v.inputLevelDb) + " dB", true,
                     fraction ((v.inputLevelDb + 90.0f) / 72.0f) };
        case 1:
            return { tr ("DYNAMIC RANGE", "FAIXA DINÂMICA"), oneDecimal (v.dynamicRangeDb) + " dB", true,
                     fraction (v.dynamicRangeDb / 30.0f) };
        // This bar spans only 50 dB, from -90 to -40, so -65 dB fills half of it.
        case 2:
            return { tr ("NOISE FLOOR", "PISO DE RUÍDO"), oneDecimal (v.noiseFloorDb) + " dB", true,
                     fraction ((v.noiseFloorDb + 90.0f) / 50.0f) };
        // Without a signal the row reads "--" with an empty bar, which sets it apart from a
        // measured 0.0%.
        case 3:
            return { tr ("TRACKING STABILITY", "ESTABILIDADE DO RASTREAMENTO"),
                     signal ? oneDecimal (v.pitchConfidence) + "%" : juce::String ("--"), true,
                     signal ? fraction (v.pitchConfidence / 100.0f) : 0.0f };
        default:
        {
            const auto hz = shownPitchHz (v);
            // 440 Hz reads "A3  440.0 Hz". Above MIDI note 127 noteName() returns an empty string,
            // so the row then shows just the frequency.
            return { tr ("DETECTED NOTE", "NOTA DETECTADA"),
                     hz > 0.0f ? zvvell::panels::noteName (hz) + "  " + oneDecimal (hz) + " Hz" : tr ("WAITING", "AGUARDANDO"),
                     false, 0.0f };
        }
    }
}

juce::String InstrumentProfileComponent::getTooltip()
{
    return getTooltipAt (getMouseXYRelative());
}

juce::String InstrumentProfileComponent::getTooltipAt (juce::Point<int> position) const
{
    // The bounds come from the last paint. Before the first one they are empty and contain no
    // point, so the panel's own tooltip is returned.
    for (int r = 0; r < numRows; ++r)
        if (rowBounds[r].contains (position))
            return zvvell::tooltips::profileMetric (static_cast<size_t> (r));

    return panelTooltip();
}

// Places the rows between the header and the strip kept free at the bottom. With scale 1, a height
// of 300 and a header of 20, the inner height is 270, the rows start at 15 + 25 = 40 and share 270
// - 25 - 75 = 170, or 34 each. Each subtraction is held at 0 or above, so a tiny panel gives empty
// rows rather than negative sizes.
InstrumentProfileComponent::Layout InstrumentProfileComponent::layout() const
{
    Layout l;
    l.metrics = metricsFor (*this);
    const auto s = l.metrics.scale;
    const auto bounds = getLocalBounds().toFloat();
    l.x0 = bounds.getX() + 15.0f * s;
    l.innerW = juce::jmax (0.0f, bounds.getWidth() - 30.0f * s);
    const auto innerH = juce::jmax (0.0f, bounds.getHeight() - 30.0f * s);
    const auto headerGap = juce::jmin (innerH, 5.0f * s + l.metrics.headerHeight);
    const auto rowsTop = bounds.getY() + 15.0f * s + headerGap;
    const auto rowsH = (innerH - headerGap) - juce::jmin (innerH - headerGap, 75.0f * s); // LEARN TONE sits below
    const auto rowStep = rowsH / static_cast<float> (numRows);
    juce::Rectangle<float> rows (l.x0, rowsTop, l.innerW, rowsH);

    for (int r = 0; r < numRows; ++r)
    {
        // The last row takes what is left, so rounding in the earlier steps leaves no gap at the
        // bottom.
        l.rows[r] = r < numRows - 1 ? rows.removeFromTop (rowStep) : rows;
        const auto t = l.rows[r].getY();
        const auto rh = l.rows[r].getHeight();
        const auto bh = juce::jmin (rh, 2.4f * s);
        // The bar takes the right 43% of the row, less 2 scaled units: an inner width of 200 at
        // scale 1 gives a bar 84 wide, starting 114 in.
        l.bars[r] = { l.x0 + 0.57f * l.innerW, t + rh - bh, juce::jmax (0.0f, 0.43f * l.innerW - 2.0f * s), bh };
    }

    return l;
}

void InstrumentProfileComponent::paintStaticParts (juce::Graphics& g)
{
    paintStaticParts (g, layout(), processorRef.learnedProfileReady.load (std::memory_order_relaxed));
}

void InstrumentProfileComponent::paintStaticParts (juce::Graphics& g, const Layout& l, bool learned)
{
    const auto s = l.metrics.scale;
    const auto bounds = getLocalBounds().toFloat();
    drawPremiumPanel (g, bounds, l.metrics, Palette::cyan, learned, 0.38f);
    drawTechnicalHeader (g, bounds, headerText (learned), l.metrics, Palette::cyan);
    const Values none;

    for (int r = 0; r < numRows; ++r)
    {
        const auto row = rowFor (r, none); // only the label and whether it has a bar
        g.setColour (Palette::mutedText);
        g.setFont (makeFont (8.2f * s, true));
        g.drawText (row.label, l.rows[r], juce::Justification::centredLeft, true);

        if (row.hasBar)
        {
            const auto& bar = l.bars[r];
            g.setColour (Palette::ledOff.withAlpha (0.92f));
            g.fillRoundedRectangle (bar, 1.2f * s);
        }
    }
}

void InstrumentProfileComponent::paint (juce::Graphics& g)
{
    const auto l = layout();
    const auto s = l.metrics.scale;
    // Read once, so the layer's key and the picture drawn under that key agree even if the flag
    // changes during the paint.
    const auto learned = processorRef.learnedProfileReady.load (std::memory_order_relaxed);
    const auto values = readValues (processorRef);

    // The plate, header, labels and bar tracks are drawn once per scale, size, language and highlight.
    plate.draw (*this, g, zvvell::panels::layerKey (s, zvvell::locale::current, learned ? 1 : 0),
                [&] (juce::Graphics& lg) { paintStaticParts (lg, l, learned); });

    for (int r = 0; r < numRows; ++r)
    {
        const auto& area = l.rows[r];
        // Kept for getTooltipAt() and getRowBounds(), which therefore follow what was last
        // painted.
        rowBounds[r] = area.toNearestInt();
        const auto row = rowFor (r, values);

        g.setColour (r < numRows - 1 ? Palette::coldWhite : Palette::magenta);
        g.setFont (makeFont (r < numRows - 1 ? 9.6f * s : 11.5f * s, true));
        g.drawFittedText (row.value, rowBounds[r], juce::Justification::centredRight, 1);

        const auto& bar = l.bars[r];
        const auto fillW = juce::jmax (0.0f, bar.getWidth() * row.bar);

        // An empty bar is skipped, as its gradient would start and end at the same point. The
        // gradient spans the filled part only, so the fade reaches its faint end at the reading
        // itself.
        if (row.hasBar && fillW > 0.0f)
        {
            g.setGradientFill (juce::ColourGradient (Palette::cyan.withAlpha (0.72f), bar.getX(), bar.getY(),
                                                     Palette::cyan.withAlpha (0.22f), bar.getX() + fillW, bar.getY(), false));
            g.fillRoundedRectangle (bar.withWidth (fillW), 1.2f * s);
        }

        if (l.innerW > 0.0f)
        {
            g.setColour (Palette::cyan.withAlpha (0.095f));
            // Truncating puts the rule on a whole coordinate although the row heights are usually
            // fractional.
            g.fillRect (juce::Rectangle<float> (l.x0, std::trunc (area.getBottom()), l.innerW, 1.0f));
        }
    }
}
