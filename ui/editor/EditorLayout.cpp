/*
 * Turns a window size into the bounds of the editor's children and into its background picture.
 * layoutScale supplies the factor both share; computeEditorLayout then slices one rectangle band
 * by band, so the order of the removeFrom calls decides which child gets which space. Nothing is
 * kept between calls: the same size gives the same layout.
 */
#include "ui/editor/EditorLayout.h"

#include "ui/look/PhysicalPixels.h"

#include "ui/look/PanelDrawing.h"
#include "ui/look/VisualTheme.h"

namespace zvvell::editor
{
float layoutScale (int width, int height) noexcept
{
    if (width <= 0 || height <= 0)
        return 1.0f;

    // The tighter dimension decides. At 1380 x 900 the ratios are 0.898 and 0.879, so the scale is
    // 0.879; at 1060 x 720 they are 0.690 and 0.703, so it is 0.690.
    return juce::jlimit (0.55f, 2.0f, juce::jmin ((float) height / 1024.0f, (float) width / 1536.0f));
}

EditorLayout computeEditorLayout (int width, int height)
{
    EditorLayout l;
    const float s = layoutScale (width, height);
    const auto px = [s] (float n) { return juce::roundToInt (n * s); };

    l.scale = s;
    // Margin and gap are scaled sizes cut down by a further factor; at 1380 x 900 they come to 12
    // and 7 pixels.
    l.margin = juce::roundToInt (24.0f * s * 0.55f);
    l.gap = juce::roundToInt (12.0f * s * 0.65f);
    l.headerHeight = px (106.0f);
    l.footerHeight = px (48.0f);
    l.bottomBandHeight = px (248.0f);
    const int g = l.gap;

    // Negative sizes count as 0 here, while layoutScale answers them with 1.
    auto area = juce::Rectangle<int> (0, 0, juce::jmax (0, width), juce::jmax (0, height)).reduced (l.margin);
    // The full inner width is kept as the base for the column shares, since area itself shrinks as
    // bands are removed. At 1380 x 900 it is 1356.
    const float A = (float) area.getWidth();

    // Header band: title zone at the left (left free), mode strip, control strip at the right.
    l.topNavigation = area.removeFromTop (l.headerHeight);
    auto header = l.topNavigation.reduced (px (12.0f));
    header.removeFromLeft (juce::roundToInt (0.29f * A));

    // A control's piece of the strip: its share of the scale, but never narrower than the control's
    // texts need once the piece is reduced at both sides. What the pieces gain over their share
    // widens the strip into the mode strip, so the snapshot chooser keeps its width where it can.
    const auto piece = [&px] (float share, float reduction, int narrowest)
    {
        return juce::jmax (px (share), narrowest + 2 * px (reduction));
    };
    // At 1380 x 900 the tips share is 72 pixels, but the text needs 69 plus 4 at each side, so the
    // piece becomes 77.
    const int tipsPiece = piece (82.0f, 4.0f, headerNarrowest.tips);
    const int languagePiece = piece (72.0f, 3.0f, headerNarrowest.language);
    const int loadPiece = piece (52.0f, 3.0f, headerNarrowest.load);
    const int savePiece = piece (52.0f, 3.0f, headerNarrowest.save);
    // Sums what the four pieces take beyond their shares: 5 + 24 + 39 + 22 = 90 pixels at 1380 x
    // 900.
    const int gained = tipsPiece - px (82.0f) + languagePiece - px (72.0f) + loadPiece - px (52.0f) + savePiece - px (52.0f);

    // The mode strip gives up only what its two buttons can spare; the snapshot chooser gives the rest.
    const int share = juce::roundToInt (0.34f * A);
    // Undoes the insets applied further down: each button loses px(3) at both sides and the whole
    // strip px(6) at both sides.
    const int modeStripNarrowest = 2 * (headerNarrowest.modeButton + 2 * px (3.0f)) + 2 * px (6.0f) + 1;
    const int spare = juce::jmax (0, header.getWidth() - share - modeStripNarrowest);

    // At 1380 x 900 there are 225 pixels to spare, so all 90 are granted. At 1060 x 720 the pieces
    // gain 130 but only 121 can be spared, and the snapshot chooser ends up 9 narrower.
    auto controls = header.removeFromRight (share + juce::jmin (gained, spare));
    auto modeStrip = header;

    // The controls are cut from right to left, and the snapshot chooser takes whatever remains
    // after the save button.
    l.tipsButton = controls.removeFromRight (tipsPiece).reduced (px (4.0f), px (22.0f));
    controls.removeFromRight (px (5.0f));
    l.languageBox = controls.removeFromRight (languagePiece).reduced (px (3.0f), px (22.0f));
    controls.removeFromRight (px (5.0f));
    l.loadButton = controls.removeFromRight (loadPiece).reduced (px (3.0f), px (22.0f));
    controls.removeFromRight (px (4.0f));
    l.saveButton = controls.removeFromRight (savePiece).reduced (px (3.0f), px (22.0f));
    controls.removeFromRight (px (4.0f));
    l.snapshotBox = controls.reduced (px (5.0f), px (22.0f));
    l.snapshotCaption = l.snapshotBox.getHorizontalRange() - l.topNavigation.getX();

    modeStrip = modeStrip.reduced (px (6.0f), px (9.0f));
    const int half = modeStrip.getWidth() / 2;
    l.modeButtons[0] = modeStrip.removeFromLeft (half).reduced (px (3.0f));
    l.modeButtons[1] = modeStrip.removeFromLeft (half).reduced (px (3.0f));
    l.modeButtons[2] = {};

    area.removeFromTop (g);
    l.footerStatus = area.removeFromBottom (l.footerHeight);
    area.removeFromBottom (g);
    // The DNA lab gets the whole space between header and footer. The panels below are cut from
    // the same space, so they share its area.
    l.dnaLab = area;

    auto bottom = area.removeFromBottom (l.bottomBandHeight);
    area.removeFromBottom (g);
    auto upper = area;

    l.bassVision = upper.removeFromLeft (juce::roundToInt (0.27f * A));
    upper.removeFromLeft (g);
    // This share is taken of what is left after the bass panel and its gap, not of the full inner
    // width.
    auto rightColumn = upper.removeFromRight (juce::roundToInt (0.34f * (float) upper.getWidth()));
    upper.removeFromRight (g);
    l.vellifyCore = upper;
    l.tuner = rightColumn.removeFromBottom (px (94.0f));
    rightColumn.removeFromBottom (g);
    l.instrumentProfile = rightColumn;
    // Cutting from a copy leaves the profile panel at full height, with the learn button lying
    // over its lower end.
    auto profileBottom = l.instrumentProfile;
    l.learnButton = profileBottom.removeFromBottom (px (72.0f)).reduced (px (13.0f), px (14.0f));

    l.snapshotPanel = bottom.removeFromRight (juce::roundToInt (0.31f * A));
    bottom.removeFromRight (g);
    l.soundSection = bottom;

    auto inner = l.soundSection.reduced (px (14.0f));
    inner.removeFromTop (px (37.0f));
    l.engineSelector = inner.removeFromTop (px (54.0f));
    inner.removeFromTop (px (5.0f));
    auto labelRow = inner.removeFromTop (px (19.0f));
    auto knobRow = inner;
    const int column = inner.getWidth() / 6;

    for (size_t i = 0; i < 6; ++i)
    {
        // Whole-number division can leave up to 5 pixels over, and the last column takes them. An
        // inner width of 905 gives five columns of 150 and one of 155.
        const int w = i < 5 ? juce::jmin (column, labelRow.getWidth()) : labelRow.getWidth();
        l.macroLabels[i] = labelRow.removeFromLeft (w);
        l.macroKnobs[i] = knobRow.removeFromLeft (w).reduced (px (2.0f));
    }

    return l;
}

juce::Image renderEditorBackground (int width, int height, float pixelScale)
{
    using zvvell::visual::Palette;
    namespace physical = zvvell::visual::physical;

    // The image is sized in device pixels, while the drawing below uses window coordinates that
    // mapOnto fits to it.
    const auto pixels = physical::pixelsOf (juce::Rectangle<int> (width, height), pixelScale);
    juce::Image image (juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true);
    juce::Graphics g (image);
    physical::mapOnto (g, pixels, pixelScale);
    const auto W = (float) width, H = (float) height;

    juce::ColourGradient base (juce::Colour (0xff151b22), 0.0f, 0.0f, Palette::chassisBlack, W, H, false);
    base.addColour (0.34, juce::Colour (0xff0d1218));
    g.setGradientFill (base);
    g.fillAll();

    {
        // The clip holds only for the grain and is lifted at the end of this block, before the
        // frame is drawn.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (0, 0, width, height);

        for (int y = 0; y < height; y += 6)
        {
            // One hash per line, taken from the line's index, chooses light or dark and also sets
            // the opacity.
            const float v = zvvell::visual::grainHash (0, y / 6);
            g.setColour ((v > 0.5f ? Palette::coldWhite : Palette::deepBlack).withAlpha ((0.009f * v + 0.004f) * 0.42f));
            g.fillRect (0, y, width, 1);
        }

        for (int y = 0; y < height; y += 14)
        {
            // Odd rows start 7 pixels in, half the spacing, which staggers the dots: row 0 has
            // them at 0, 14, 28 and row 1 at 7, 21, 35.
            for (int x = ((y / 14) % 2 == 1) ? 7 : 0; x < width; x += 14)
            {
                const float v = zvvell::visual::grainHash (x / 14, y / 14);
                g.setColour ((v > 0.47f ? Palette::coldWhite : Palette::deepBlack).withAlpha ((0.014f * v + 0.006f) * 0.42f));
                g.fillRect (x, y, 1, 1);
            }
        }
    }

    const float f = layoutScale (width, height);
    const float t = 2.0f * f;
    const auto local = juce::Rectangle<float> (0.0f, 0.0f, W, H);
    const auto R = local.reduced (4.0f * f);

    // In a tiny window the inset can leave no area, and then the bevel is left out.
    if (R.getWidth() > 0.0f && R.getHeight() > 0.0f)
    {
        // The dark outline goes down first, slightly lowered, so that the bevel drawn over it
        // leaves its edge showing as a shadow.
        g.setColour (Palette::edgeDark.withAlpha (0.9f));
        g.drawRoundedRectangle (R.reduced (0.25f * t).translated (0.0f, 0.35f * t), 14.0f * f, t);

        juce::ColourGradient bevel (Palette::edgeLight.withAlpha (0.68f), R.getX(), R.getY(),
                                    Palette::edgeDark.withAlpha (0.92f), R.getRight(), R.getBottom(), false);
        bevel.addColour (0.42, Palette::edgeLight.withAlpha (0.18f));
        bevel.addColour (0.58, Palette::edgeDark.withAlpha (0.35f));
        g.setGradientFill (bevel);
        g.drawRoundedRectangle (R.reduced (0.5f * t), 14.0f * f, t);

        g.setColour (Palette::coldWhite.withAlpha (0.055f));
        // The highlight stops one corner radius short of each side, so it stays on the straight
        // part of the top edge.
        g.drawLine (R.getX() + 14.0f * f, R.getY() + t, R.getRight() - 14.0f * f, R.getY() + t, 0.75f);
    }

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawRoundedRectangle (local.reduced (8.0f * f), 11.0f * f, t);

    return image;
}
} // namespace zvvell::editor
