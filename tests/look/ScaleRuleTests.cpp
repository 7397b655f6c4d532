/*
 * Checks how the sizes of the interface follow the width of the top-level component. The expected
 * scale is that width over 1380, held between 0.55 and 2, and the sizes are multiples of it,
 * except that stroke and hairline never fall below 0.75. A table covers both limits, and a nested
 * panel shows that a component's own width plays no part.
 */
#include "ui/look/VisualTheme.h"

#include <gtest/gtest.h>

using zvvell::visual::metricsFor;
using zvvell::visual::UiMetrics;

namespace
{
// Compares member by member, so a failure names the size that is off. A member added to UiMetrics
// goes unchecked until it has a line here.
void expectMetrics (const UiMetrics& actual, const UiMetrics& expected)
{
    constexpr float tolerance = 1.0e-4f;
    EXPECT_NEAR (actual.scale, expected.scale, tolerance);
    EXPECT_NEAR (actual.outerPadding, expected.outerPadding, tolerance);
    EXPECT_NEAR (actual.innerPadding, expected.innerPadding, tolerance);
    EXPECT_NEAR (actual.headerHeight, expected.headerHeight, tolerance);
    EXPECT_NEAR (actual.titleSize, expected.titleSize, tolerance);
    EXPECT_NEAR (actual.stroke, expected.stroke, tolerance);
    EXPECT_NEAR (actual.gap, expected.gap, tolerance);
    EXPECT_NEAR (actual.chamfer, expected.chamfer, tolerance);
    EXPECT_NEAR (actual.hairline, expected.hairline, tolerance);
}

// The sizes at scale 0.55: 24 becomes 13.2 and 42 becomes 23.1, while the two thicknesses would be
// 0.55 and are raised to 0.75. Values are positional and follow the member order of UiMetrics.
const UiMetrics floorMetrics { 0.55f, 13.2f, 6.6f, 23.1f, 5.5f, 0.75f, 6.6f, 4.4f, 0.75f };

struct WidthCase
{
    int topLevelWidth;
    UiMetrics expected;
};

class ScaleRuleByTopLevelWidth : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P (ScaleRuleByTopLevelWidth, GivesTheMetricsOfTheClampedScale)
{
    juce::Component window;
    // A component without a parent is its own top level, so this width is the one that counts.
    window.setSize (GetParam().topLevelWidth, 900);
    expectMetrics (metricsFor (window), GetParam().expected);
}

// 759 is exactly 0.55 of 1380 and 2760 exactly twice it, so both limits are met on their edge as
// well as beyond it. Width 0 must give the floor, not zero sizes.
INSTANTIATE_TEST_SUITE_P (
    Widths, ScaleRuleByTopLevelWidth,
    ::testing::Values (
        WidthCase { 1380, { 1.0f, 24.0f, 12.0f, 42.0f, 10.0f, 1.0f, 12.0f, 8.0f, 1.0f } },
        WidthCase { 0, floorMetrics },
        WidthCase { 700, floorMetrics },
        WidthCase { 759, floorMetrics },
        // Above the floor the lines stay at least 0.75 thick while the other sizes scale.
        WidthCase { 900, { 900.0f / 1380.0f, 24.0f * 900.0f / 1380.0f, 12.0f * 900.0f / 1380.0f, 42.0f * 900.0f / 1380.0f,
                           10.0f * 900.0f / 1380.0f, 0.75f, 12.0f * 900.0f / 1380.0f, 8.0f * 900.0f / 1380.0f, 0.75f } },
        WidthCase { 1800, { 1800.0f / 1380.0f, 24.0f * 1800.0f / 1380.0f, 12.0f * 1800.0f / 1380.0f, 42.0f * 1800.0f / 1380.0f,
                            10.0f * 1800.0f / 1380.0f, 1800.0f / 1380.0f, 12.0f * 1800.0f / 1380.0f, 8.0f * 1800.0f / 1380.0f,
                            1800.0f / 1380.0f } },
        WidthCase { 2760, { 2.0f, 48.0f, 24.0f, 84.0f, 20.0f, 2.0f, 24.0f, 16.0f, 2.0f } },
        WidthCase { 3000, { 2.0f, 48.0f, 24.0f, 84.0f, 20.0f, 2.0f, 24.0f, 16.0f, 2.0f } }),
    [] (const auto& caseInfo) { return "width" + std::to_string (caseInfo.param.topLevelWidth); });

TEST (ScaleRule, ChamferAtWidth900IsScaledWhileStrokeIsFloored)
{
    juce::Component window;
    window.setSize (900, 600);
    const auto m = metricsFor (window);
    // 8 times 900 / 1380 is 5.217; the stroke would be 0.652 without its floor.
    EXPECT_NEAR (m.chamfer, 5.217f, 1.0e-3f);
    EXPECT_FLOAT_EQ (m.stroke, 0.75f);
}

TEST (ScaleRule, NestedPanelTakesItsTopLevelScaleWhateverItsOwnSize)
{
    juce::Component window, section, panel;
    window.setSize (1380, 900);
    section.setBounds (10, 10, 300, 200);
    panel.setBounds (5, 5, 3000, 40);   // wider than the window itself
    window.addAndMakeVisible (section);
    section.addAndMakeVisible (panel);

    expectMetrics (metricsFor (panel), metricsFor (window));
    EXPECT_FLOAT_EQ (metricsFor (panel).scale, 1.0f);

    // Resizing the window alone must change the panel's metrics, so a scale remembered from the
    // earlier call would fail here.
    window.setSize (2760, 900);
    EXPECT_FLOAT_EQ (metricsFor (panel).scale, 2.0f);

    section.removeChildComponent (&panel);
    window.removeChildComponent (&section);
}
} // namespace
