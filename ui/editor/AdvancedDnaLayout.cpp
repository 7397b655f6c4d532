/*
 * Divides the panel's rectangle into bounds for its controls and plates by cutting strips off a
 * shrinking area: a top row first, then the module band, with the rest split between core and EQ.
 * Each strip comes out of what the earlier cuts left, so the order of the cuts decides both the
 * arrangement and which controls run out of room first on a small panel. The three areas are
 * stored whole, and inset copies of them are cut up for the controls inside.
 */
#include "ui/editor/AdvancedDnaLayout.h"

#include "ui/editor/EditorPanelScale.h"

namespace zvvell::editor
{
namespace
{
// Splits `length` into `count` parts of length / count, the last taking what is left.
int partStart (int length, int count, int index)
{
    return (length / count) * index;
}

int partLength (int length, int count, int index)
{
    // The last part absorbs the remainder of the division: 100 in 6 parts gives five of 16 and a
    // last one of 20 that starts at 80. It must use the same quotient as partStart, or the parts
    // would overlap or leave gaps.
    return index == count - 1 ? length - (length / count) * (count - 1) : length / count;
}
} // namespace

DnaLabLayout dnaLabLayout (int width, int height, float s, float headerHeight)
{
    DnaLabLayout layout;
    const auto n = [s] (float size) { return scaled (size, s); };

    const auto P = std::max (6, n (12.0f));
    // The lower limits keep a margin and a gap at small scales.
    const auto G = std::max (4, n (8.0f));
    auto area = juce::Rectangle<int> (std::max (0, width), std::max (0, height)).reduced (P);

    // Top row, from the right: CLOSE, the material chooser and its caption; the title is painted
    // in what is left at the left.
    auto top = area.removeFromTop (n (48.0f));
    layout.closeButton = top.removeFromRight (n (82.0f)).reduced (0, n (7.0f));
    top.removeFromRight (G);
    layout.materialBox = top.removeFromRight (n (190.0f)).reduced (0, n (7.0f));
    layout.materialLabel = top.removeFromRight (n (92.0f));

    area.removeFromTop (G);
    // The band takes 46 percent of the remaining height, held between two scaled limits: with
    // limits of 188 and 292, a height of 500 gives 230. On a short panel the lower limit wins, and
    // removeFromTop then hands out no more than is left.
    const auto moduleHeight = std::max (n (188.0f), std::min (juce::roundToInt (0.46f * static_cast<float> (area.getHeight())), n (292.0f)));
    layout.moduleArea = area.removeFromTop (moduleHeight);
    area.removeFromTop (G);
    layout.coreArea = area.removeFromLeft (juce::roundToInt (0.6f * static_cast<float> (area.getWidth())));
    area.removeFromLeft (G);
    layout.eqArea = area;

    const auto h = headerHeight;

    // Module columns: one row of six when wide enough, else two rows of three.
    auto modules = layout.moduleArea.reduced (P);
    modules.removeFromTop (juce::roundToInt (h + 3.0f * s));
    const auto columns = modules.getWidth() >= n (830.0f) ? 6 : 3;
    const auto rows = 6 / columns;
    layout.moduleColumns = columns;

    for (int i = 0; i < 6; ++i)
    {
        // Cells fill across, then down: with three columns, index 4 lands in row 1, column 1.
        const auto row = i / columns;
        const auto column = i % columns;
        auto cell = juce::Rectangle<int> (modules.getX() + partStart (modules.getWidth(), columns, column),
                                          modules.getY() + partStart (modules.getHeight(), rows, row),
                                          partLength (modules.getWidth(), columns, column),
                                          partLength (modules.getHeight(), rows, row))
                        .reduced (n (5.0f));
        const auto index = static_cast<std::size_t> (i);
        layout.moduleToggles[index] = cell.removeFromTop (n (31.0f));
        layout.mixLabels[index] = cell.removeFromTop (n (16.0f));
        layout.mixKnobs[index] = cell.reduced (n (2.0f));
    }

    // Core faders in two columns of four rows, the octave row below them.
    auto core = layout.coreArea.reduced (P);
    core.removeFromTop (juce::roundToInt (h + 4.0f * s));
    // The octave row is cut off before the fader rows are measured, so it keeps its height and the
    // faders share the rest.
    auto octaveRow = core.removeFromBottom (n (34.0f));
    layout.octaveLabel = octaveRow.removeFromLeft (n (98.0f));
    layout.octaveBox = octaveRow;
    core.removeFromBottom (n (4.0f));

    // Integer division can leave up to three pixels unused under the last row, while an odd pixel
    // of width goes to the right column.
    const auto rowHeight = core.getHeight() / 4;
    const auto leftWidth = core.getWidth() / 2;

    for (int i = 0; i < 8; ++i)
    {
        const auto column = i % 2;
        const auto x = core.getX() + (column == 0 ? 0 : leftWidth);
        const auto w = column == 0 ? leftWidth : core.getWidth() - leftWidth;
        auto cell = juce::Rectangle<int> (x, core.getY() + (i / 2) * rowHeight, w, rowHeight).reduced (n (6.0f), n (2.0f));
        const auto index = static_cast<std::size_t> (i);
        layout.rawLabels[index] = cell.removeFromTop (n (15.0f));
        layout.rawSliders[index] = cell;
    }

    // EQ faders: five columns.
    auto eq = layout.eqArea.reduced (P);
    eq.removeFromTop (juce::roundToInt (h + 4.0f * s));

    for (int i = 0; i < 5; ++i)
    {
        // The inset is sideways only, so the columns keep the full height for their faders.
        auto column = juce::Rectangle<int> (eq.getX() + partStart (eq.getWidth(), 5, i), eq.getY(),
                                            partLength (eq.getWidth(), 5, i), eq.getHeight())
                          .reduced (n (2.0f), 0);
        const auto index = static_cast<std::size_t> (i);
        layout.eqLabels[index] = column.removeFromTop (n (23.0f));
        layout.eqSliders[index] = column;
    }

    return layout;
}
} // namespace zvvell::editor
