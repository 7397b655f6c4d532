/*
 * Paints the editor's header: the panel, titles and captions go into a cached plate, and the
 * status line with the sample rate is drawn over it on each paint. paint() records the rate and
 * language it used; refresh() compares them with the current ones and asks for a repaint only when
 * they differ. The snapshot caption follows a span set from outside and, until one is set, a fixed
 * share of the width.
 */
#include "ui/editor/TopNavigationComponent.h"

#include "engine/ZVVellAudioProcessor.h"
#include "ui/editor/EditorPanelScale.h"
#include "ui/editor/OneOffTooltips.h"
#include "ui/editor/StatusTexts.h"
#include "ui/look/Fonts.h"
#include "ui/look/PanelDrawing.h"
#include "ui/text/Language.h"

#include <cmath>

namespace
{
using zvvell::visual::Palette;
using zvvell::visual::makeFont;

// A fitted single line.
void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> cell,
                     juce::Justification justification, float minimumHorizontalScale)
{
    // One line only: JUCE squeezes the text horizontally down to the given scale, then shortens it
    // with an ellipsis.
    g.drawFittedText (text, zvvell::editor::fittedTextCell (cell), justification, 1, minimumHorizontalScale);
}
} // namespace

TopNavigationComponent::TopNavigationComponent (ZVVellAudioProcessor& processor)
    : processorRef (processor)
{
    setOpaque (false);
    // Built in the language current at construction; neither refresh() nor paint() sets it again.
    setTooltip (zvvell::editor::tooltips::header());
}

TopNavigationComponent::~TopNavigationComponent() = default;

juce::String TopNavigationComponent::shownStatus() const
{
    return zvvell::editor::headerStatusText (processorRef.getSampleRate());
}

void TopNavigationComponent::refresh()
{
    // The status line is a function of the sample rate and the language: compare those (any NaN
    // rate reads alike) rather than build the line every tick.
    const auto rate = processorRef.getSampleRate();
    // NaN never equals itself, so without the second test a NaN rate would cause a repaint on
    // every refresh.
    const bool sameRate = rate == paintedRate || (std::isnan (rate) && std::isnan (paintedRate));

    if (! sameRate || paintedLanguage != zvvell::locale::current)
        repaint();
}

void TopNavigationComponent::setSnapshotCaptionSpan (juce::Range<int> span)
{
    // An unchanged span keeps the plate. Before the first call captionSpan is empty and equals no
    // range, so that call goes through even with an empty range.
    if (captionSpan == span)
        return;

    captionSpan = span;
    // The caption is part of the plate, but its span is not in the plate's key: without this the
    // old caption position could be drawn again.
    plate.clear();
    repaint();
}

void TopNavigationComponent::paint (juce::Graphics& g)
{
    using zvvell::locale::tr;

    const auto metrics = zvvell::visual::metricsFor (*this);
    const auto s = metrics.scale;
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());

    // The text column at the left: title, subtitle, credit and the status line below them.
    const auto x0 = 18.0f * s;
    const auto y0 = 10.0f * s;
    // The rows take their height from the top down, each limited to what is left, so none goes
    // negative. At scale 1 a height of 100 gives ch 80, split into 35, 17, 15 and 13 for the
    // status line; a height of 60 gives 40, split into 35, 5, 0 and 0.
    const auto ch = std::max (0.0f, H - 20.0f * s);
    const auto cw = std::min (std::max (0.0f, W - 36.0f * s), 0.285f * W);
    const auto th = std::min (ch, 35.0f * s);
    const auto sh = std::min (ch - th, 17.0f * s);
    const auto kh = std::min (ch - th - sh, 15.0f * s);
    const auto statusHeight = std::max (0.0f, ch - th - sh - kh);

    // Everything but the status line stays put for a size and language: drawn once with the plate.
    plate.drawFor (*this, g, zvvell::editor::plateKey (s, zvvell::locale::current, Palette::cyan), [&] (juce::Graphics& pg)
    {
        zvvell::visual::drawPremiumPanel (pg, { 0.0f, 0.0f, W, H }, metrics, Palette::cyan, false, 0.35f);

        // The title is drawn twice with the same font and cell size: first in black, shifted right
        // and down as a shadow, then with the metallic gradient on top. Both passes need the same
        // minimum scale, or a narrow header would squeeze them differently.
        pg.setFont (makeFont (31.0f * s, true));
        pg.setColour (juce::Colours::black.withAlpha (0.82f));
        drawFittedLine (pg, "PALVENTRA", { x0 + 1.4f * s, y0 + 2.0f * s, cw, th }, juce::Justification::topLeft, 0.78f);

        juce::ColourGradient face (Palette::coldWhite, x0, y0, juce::Colour (0xff839097), x0, y0 + th, false);
        face.addColour (0.34, juce::Colours::white);
        face.addColour (0.58, juce::Colour (0xffc1cbd0));
        pg.setGradientFill (face);
        drawFittedLine (pg, "PALVENTRA", { x0, y0, cw, th }, juce::Justification::topLeft, 0.78f);

        pg.setColour (Palette::coldWhite.withAlpha (0.16f));
        pg.drawLine (x0, y0 + s, x0 + 0.58f * cw, y0 + s, 0.7f * s);
        pg.setColour (Palette::cyan.withAlpha (0.58f));
        pg.drawLine (x0, y0 + th - s, x0 + 0.42f * cw, y0 + th - s, s);

        pg.setColour (Palette::cyan);
        pg.setFont (makeFont (10.0f * s, true));
        pg.drawText ("HYBRID BASS ENGINE", juce::Rectangle<float> (x0, y0 + th, cw, sh), juce::Justification::centredLeft, true);

        pg.setColour (Palette::secondaryText);
        pg.setFont (makeFont (8.5f * s, true));
        pg.drawText ("by Kalden JoryVell", juce::Rectangle<float> (x0, y0 + th + sh, cw, kh), juce::Justification::centredLeft, true);

        // The separator between the title zone and the controls the editor places over the header.
        if (H - 10.0f > 10.0f)
        {
            // The cast to int puts the one-pixel line on a whole pixel: a width of 1005 gives
            // 291.45, drawn at 291. The check above keeps its height positive, since it leaves 10
            // pixels free at each end.
            pg.setColour (Palette::edgeLight.withAlpha (0.16f));
            pg.fillRect (static_cast<float> (static_cast<int> (0.29f * W)), 10.0f, 1.0f, H - 20.0f);
        }

        // The caption of the snapshot chooser, over the chooser wherever the editor puts it.
        const auto captionX = captionSpan.has_value() ? static_cast<float> (captionSpan->getStart()) : W - 0.34f * W + 20.0f * s;
        // Without a span, a width of 1000 at scale 1 puts the caption at 680 with a width of 300.
        // The max keeps a very narrow header from giving a negative width.
        const auto captionW = captionSpan.has_value() ? static_cast<float> (captionSpan->getLength()) : std::max (0.0f, 0.34f * W - 40.0f * s);
        pg.setColour (Palette::mutedText);
        pg.setFont (makeFont (7.5f * s, true));
        pg.drawText (tr ("COGNITIVE SNAPSHOT", "SNAPSHOT COGNITIVO"), juce::Rectangle<float> (captionX, y0, captionW, std::min (ch, 15.0f * s)),
                     juce::Justification::centredLeft, true);
    });

    // Recorded here rather than in refresh(), so they describe what was really drawn, whoever
    // asked for the paint.
    paintedRate = processorRef.getSampleRate();
    paintedLanguage = zvvell::locale::current;
    paintedStatus = shownStatus();
    g.setColour (Palette::mutedText);
    g.setFont (makeFont (7.5f * s, false));
    drawFittedLine (g, paintedStatus, { x0, y0 + th + sh + kh, cw, statusHeight }, juce::Justification::centredLeft, 0.72f);
}
