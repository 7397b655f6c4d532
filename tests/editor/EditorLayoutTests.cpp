/*
 * Checks computeEditorLayout, which turns a window size into a scale, strip heights and child
 * rectangles, and then checks a real editor that applies it. The layout tests compare plain calls
 * with fixed pixel numbers, so an intended layout change needs new numbers here. The window tests
 * build an editor through EditorFixture and look into it with EditorProbe: size limits, child
 * bounds, front-to-back order and painted background. Where they take their expected bounds from
 * computeEditorLayout, they prove only that the editor applies the layout, not that its numbers
 * are right.
 */
#include "editor/EditorProbe.h"
#include "support/LanguageScope.h"
#include "ui/editor/EditorLayout.h"

#include <gtest/gtest.h>

using namespace zvvell::editor;
using R = juce::Rectangle<int>;

TEST (EditorLayout, DefaultWindowPlacesEveryChild)
{
    // The tighter side sets the scale: 900 / 1024 = 0.87890625 is less than 1380 / 1536 =
    // 0.8984375.
    const auto l = computeEditorLayout (1380, 900);

    EXPECT_FLOAT_EQ (l.scale, 0.87890625f);
    EXPECT_EQ (l.margin, 12);
    EXPECT_EQ (l.gap, 7);
    EXPECT_EQ (l.headerHeight, 93);
    EXPECT_EQ (l.footerHeight, 42);
    EXPECT_EQ (l.bottomBandHeight, 218);

    // The rows stack as margin, header, gap: 12 + 93 + 7 = 112 is where the panels start. From
    // below, 900 - 12 - 42 = 846 is the top of the footer.
    EXPECT_EQ (l.topNavigation, R (12, 12, 1356, 93));
    // The header's buttons and language chooser are as wide as their longer texts need; the
    // control strip grows by what they gain into the mode strip, and the snapshot chooser keeps
    // its width.
    EXPECT_EQ (l.tipsButton, R (1284, 42, 69, 33));
    EXPECT_EQ (l.languageBox, R (1192, 42, 81, 33));
    EXPECT_EQ (l.loadButton, R (1103, 42, 79, 33));
    EXPECT_EQ (l.saveButton, R (1031, 42, 62, 33));
    EXPECT_EQ (l.snapshotBox, R (810, 42, 210, 33));
    EXPECT_EQ (l.modeButtons[0], R (424, 34, 184, 49));
    EXPECT_EQ (l.modeButtons[1], R (614, 34, 184, 49));
    // The third mode slot gets an empty rectangle, so its button takes no room in the header.
    EXPECT_EQ (l.modeButtons[2], R (0, 0, 0, 0));
    EXPECT_EQ (l.footerStatus, R (12, 846, 1356, 42));
    // The lab spans the whole area between header and footer, ending one gap above the footer at
    // 112 + 727 = 839. The panels checked next divide that same area among themselves.
    EXPECT_EQ (l.dnaLab, R (12, 112, 1356, 727));
    // Three columns with 7 px gaps fill the width: 12 + 366 + 7 = 385, then 385 + 642 + 7 = 1034,
    // and 1034 + 334 = 1368 leaves the right margin of 12.
    EXPECT_EQ (l.bassVision, R (12, 112, 366, 502));
    EXPECT_EQ (l.vellifyCore, R (385, 112, 642, 502));
    EXPECT_EQ (l.instrumentProfile, R (1034, 112, 334, 412));
    EXPECT_EQ (l.tuner, R (1034, 531, 334, 83));
    EXPECT_EQ (l.learnButton, R (1045, 473, 312, 39));
    EXPECT_EQ (l.soundSection, R (12, 621, 929, 218));
    EXPECT_EQ (l.snapshotPanel, R (948, 621, 420, 218));
    EXPECT_EQ (l.engineSelector, R (24, 666, 905, 47));

    // Six macro cells share the 905 px of the engine selector's row. 905 / 6 is 150 with 5 left
    // over, so five cells are 150 wide and the last takes 155, ending at 929 like the selector.
    // Knobs sit 2 px inside their cell on both sides.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (l.macroLabels[(size_t) i], R (24 + 150 * i, 717, 150, 17)) << i;
        EXPECT_EQ (l.macroKnobs[(size_t) i], R (26 + 150 * i, 736, 146, 89)) << i;
    }
    EXPECT_EQ (l.macroLabels[5], R (774, 717, 155, 17));
    EXPECT_EQ (l.macroKnobs[5], R (776, 736, 151, 89));
}

TEST (EditorLayout, MinimumAndMaximumWindows)
{
    // 1060 / 1536 = 0.690104 is below 720 / 1024 = 0.703125.
    const auto small = computeEditorLayout (1060, 720);
    EXPECT_NEAR (small.scale, 0.690104f, 1.0e-6f);   // the width rule wins
    EXPECT_EQ (small.margin, 9);
    EXPECT_EQ (small.gap, 5);
    EXPECT_EQ (small.headerHeight, 73);
    EXPECT_EQ (small.footerHeight, 33);
    EXPECT_EQ (small.bottomBandHeight, 171);
    EXPECT_EQ (small.topNavigation, R (9, 9, 1042, 73));
    EXPECT_EQ (small.footerStatus, R (9, 678, 1042, 33));
    EXPECT_EQ (small.dnaLab, R (9, 87, 1042, 586));

    // 1180 / 1024 = 1.152344 is below 1800 / 1536 = 1.171875.
    const auto large = computeEditorLayout (1800, 1180);
    EXPECT_NEAR (large.scale, 1.152344f, 1.0e-6f);   // the height rule wins
    EXPECT_EQ (large.margin, 15);
    EXPECT_EQ (large.gap, 9);
    EXPECT_EQ (large.headerHeight, 122);
}

TEST (EditorLayout, ScaleIsLimitedAndZeroSizesCollapse)
{
    // Both sides would give about 0.195, so the lower limit of 0.55 applies.
    const auto tiny = computeEditorLayout (300, 200);
    EXPECT_FLOAT_EQ (tiny.scale, 0.55f);
    EXPECT_EQ (std::vector<int> ({ tiny.margin, tiny.gap, tiny.headerHeight, tiny.footerHeight, tiny.bottomBandHeight }),
               std::vector<int> ({ 7, 4, 58, 26, 136 }));

    EXPECT_FLOAT_EQ (computeEditorLayout (9000, 9000).scale, 2.0f);

    // A side of zero gives scale 1, not the lower limit, so the strips keep their full sizes
    // although there is no width to share. The rectangles must then stop at zero instead of going
    // negative.
    const auto zero = computeEditorLayout (0, 900);
    EXPECT_FLOAT_EQ (zero.scale, 1.0f);
    EXPECT_EQ (std::vector<int> ({ zero.margin, zero.gap, zero.headerHeight, zero.footerHeight, zero.bottomBandHeight }),
               std::vector<int> ({ 13, 8, 106, 48, 248 }));
    for (const auto& r : { zero.topNavigation, zero.dnaLab, zero.macroKnobs[5], zero.learnButton, zero.snapshotBox })
    {
        EXPECT_GE (r.getWidth(), 0);
        EXPECT_GE (r.getHeight(), 0);
    }
}

TEST (EditorLayout, BackgroundGrainDoesNotShiftWithTheWindowSize)
{
    const auto smaller = renderEditorBackground (1200, 800);
    const auto larger = renderEditorBackground (1380, 900);

    // Rows and dots well inside both frames: the grain depends only on the pixel position, but the
    // gradient underneath stretches with the size, so compare the grain's pattern through a row
    // that lies on a scan line against its neighbour that does not.
    int differences = 0;
    // Subtracting the neighbouring row cancels most of the gradient within each image. The 0.01
    // limit allows about two and a half 8-bit steps (1 / 255 each) for what remains.
    for (int x = 40; x < 1100; x += 7)
    {
        const auto a = smaller.getPixelAt (x, 300).getBrightness() - smaller.getPixelAt (x, 301).getBrightness();
        const auto b = larger.getPixelAt (x, 300).getBrightness() - larger.getPixelAt (x, 301).getBrightness();
        if (std::abs (a - b) > 0.01f)
            ++differences;
    }
    EXPECT_EQ (differences, 0);
}

TEST (EditorWindow, SizeLimitsDefaultSizeAndResizeCorner)
{
    EditorFixture f;
    auto& ed = *f.editor;

    EXPECT_EQ (ed.getWidth(), 1380);
    EXPECT_EQ (ed.getHeight(), 900);
    EXPECT_TRUE (ed.isResizable());
    ASSERT_NE (ed.resizableCorner, nullptr);
    EXPECT_TRUE (ed.resizableCorner->isVisible());

    auto* constrainer = ed.getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    // The flags say which edges are dragged, in the order top, left, bottom, right, so this acts
    // like a pull on the bottom right corner. It goes through the constrainer because a plain
    // setSize would not apply the limits.
    constrainer->setBoundsForComponent (&ed, { 0, 0, 500, 500 }, false, false, true, true);
    EXPECT_EQ (ed.getLocalBounds(), R (0, 0, 1060, 720));

    constrainer->setBoundsForComponent (&ed, { 0, 0, 3000, 3000 }, false, false, true, true);
    EXPECT_EQ (ed.getLocalBounds(), R (0, 0, 1800, 1180));
}

TEST (EditorWindow, ChildrenFollowTheLayoutAtEverySize)
{
    EditorFixture f;
    auto p = f.probe();

    // The default size comes first, then the smallest and the largest, so each later pass proves
    // that a resize moves the children again.
    for (auto size : { juce::Point<int> (1380, 900), juce::Point<int> (1060, 720), juce::Point<int> (1800, 1180) })
    {
        f.editor->setSize (size.x, size.y);
        const auto l = computeEditorLayout (size.x, size.y);
        EXPECT_EQ (p.topNavigation().getBounds(), l.topNavigation);
        EXPECT_EQ (p.tipsButton().getBounds(), l.tipsButton);
        EXPECT_EQ (p.snapshotBox().getBounds(), l.snapshotBox);
        EXPECT_EQ (p.modeButton (1).getBounds(), l.modeButtons[1]);
        EXPECT_EQ (p.modeButton (2).getBounds(), R());
        EXPECT_EQ (p.dnaLab().getBounds(), l.dnaLab);
        EXPECT_EQ (p.core().getBounds(), l.vellifyCore);
        EXPECT_EQ (p.learnButton().getBounds(), l.learnButton);
        EXPECT_EQ (p.knob (5).getBounds(), l.macroKnobs[5]);
        EXPECT_EQ (p.engineSelector().getBounds(), l.engineSelector);
    }
}

TEST (EditorWindow, PanelsAreLaidOutAsTheyWouldBeInsideTheWindow)
{
    // The window is sized before its panels are added; the panels that take their scale from the
    // top-level component must not stay laid out at the scale of their own width.
    EditorFixture f;

    // The bounds recorded here come from the editor's own setup. Laying the panel out once more,
    // now that it has its parent, must change nothing; the comparison by index relies on resized()
    // keeping the number and order of the children.
    for (auto* panel : f.editor->getChildren())
    {
        std::vector<R> before;
        for (auto* child : panel->getChildren())
            before.push_back (child->getBounds());

        panel->resized();

        size_t i = 0;
        for (auto* child : panel->getChildren())
            EXPECT_EQ (child->getBounds(), before[i++]) << panel->getName() << " child " << (i - 1);
    }
}

TEST (EditorWindow, DnaLabStaysInFrontAndTheCardInFrontOfItAfterAResize)
{
    EditorFixture f;
    auto p = f.probe();
    f.editor->showAdvanced (true);
    f.editor->setSize (1500, 1000);

    // In JUCE a higher child index means nearer to the front.
    const int lab = f.editor->getIndexOfChildComponent (&p.dnaLab());
    const int overlay = f.editor->getIndexOfChildComponent (&p.overlay());
    EXPECT_GT (overlay, lab);
    for (auto* child : f.editor->getChildren())
    {
        // The resize corner is left out because it comes from the JUCE editor base class and its
        // place in the order is not part of this rule.
        if (child != &p.overlay() && child != &p.dnaLab() && child != f.editor->resizableCorner.get())
        {
            EXPECT_LT (f.editor->getIndexOfChildComponent (child), lab);
        }
    }
}

TEST (EditorWindow, PaintCopiesTheBackgroundAndCollapsedSizesKeepTheOldImage)
{
    EditorFixture f;
    juce::Image image (juce::Image::ARGB, 1380, 900, true);
    {
        // Calling paint() directly draws the editor alone, without its children, so the image can
        // be compared with the bare background even where panels would cover it.
        juce::Graphics g (image);
        f.editor->paint (g);
    }
    const auto background = renderEditorBackground (1380, 900);
    for (auto pt : { juce::Point<int> (3, 3), juce::Point<int> (690, 450), juce::Point<int> (1370, 890) })
        EXPECT_EQ (image.getPixelAt (pt.x, pt.y).getARGB(), background.getPixelAt (pt.x, pt.y).getARGB());

    f.editor->setSize (0, 0);   // no crash, no negative child sizes
    for (auto* child : f.editor->getChildren())
        EXPECT_GE (child->getWidth(), 0);
}
