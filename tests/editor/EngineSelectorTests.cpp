/*
 * Tests the row of five engine buttons: where they sit, what a click sends to the host, and how
 * they follow the engine parameter. Changes from outside reach the buttons only when refresh()
 * reads the raw value, so tests set the value first and then refresh, while a click must light its
 * button without that. Engine 2 is the joker, which turns the accent from cyan to magenta. Repaint
 * counts and painted images check that refresh() draws when something changed and stays quiet
 * otherwise.
 */
#include "editor/PanelHost.h"
#include "support/ImageProbes.h"
#include "support/LanguageScope.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"

#include "ui/editor/EngineSelectorComponent.h"
#include "ui/editor/PremiumSectionComponent.h"
#include "ui/look/VisualTheme.h"

#include <gtest/gtest.h>

namespace
{
using zvvell::visual::Palette;

// Counts the host gestures of one parameter.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // The counter is registered for its whole life, so it must be destroyed before the parameter.
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }

    juce::AudioProcessorParameter& parameter;
    int changes = 0, begins = 0, ends = 0;
};

// Members are built in this order and destroyed in reverse: the selector needs the harness's
// processor, and the hosts need their panels. The two rectangles are those of the default 1380 x
// 900 layout.
struct SelectorFixture : ::testing::Test
{
    float engine() const { return harness.processor->rawParameter (zvvell::params::engine); }

    juce::AudioProcessorParameter& engineParameter() { return *harness.processor->parameters.getParameter ("engine"); }

    // Exactly one button may be lit, so the other four are checked for their unlit colours too.
    void expectLit (int lit, juce::Colour accent)
    {
        for (int i = 0; i < 5; ++i)
        {
            auto& button = selector.engineButton (i);
            const auto on = i == lit;
            // The cast below picks the withAlpha overload that takes 0 to 255; a plain int would
            // be ambiguous between that one and the float one.
            EXPECT_EQ (button.getToggleState(), on) << i;
            EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId),
                       on ? accent.withAlpha (static_cast<juce::uint8> (0x24)) : Palette::panelMid) << i;
            EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), on ? accent : Palette::mutedText) << i;
        }
    }

    zvvell::test::ProcessorHarness harness;
    PremiumSectionComponent section { "SOUND CONTROLS / PERSONALITY", Palette::cyan };
    EngineSelectorComponent selector { *harness.processor };
    zvvell::test::PanelHost sectionHost { section, { 12, 621, 929, 218 } };
    zvvell::test::PanelHost host { selector, { 24, 666, 905, 47 } };
};

TEST_F (SelectorFixture, ButtonsSitWhereTheLayoutPutsThemAtTheDefaultSize)
{
    // The step is 175 + a gap of 4 = 179. With 7 px at both ends, 905 - 14 - 16 = 875 divides
    // evenly by five.
    const int xs[] = { 7, 186, 365, 544, 723 };

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (selector.engineButton (i).getBounds(), juce::Rectangle<int> (xs[i], 16, 175, 27)) << i;
}

TEST (EngineSelectorLayout, RemainderGoesToTheLastButtonAndTheFloorHolds)
{
    // 903 - 14 - 16 = 873 gives 174 each with 3 left over, so the last button is 177 wide.
    const auto narrow = zvvell::editor::engineButtonBounds (903, 47, 1.0f);
    const int xs[] = { 7, 185, 363, 541, 719 };

    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (narrow[i].getX(), xs[i]) << i;
        EXPECT_EQ (narrow[i].getWidth(), i < 4 ? 174 : 177) << i;
    }

    // At the scale floor: gap 2 and a title strip of 7.
    const auto floor = zvvell::editor::engineButtonBounds (500, 30, 0.55f);
    EXPECT_EQ (floor[0].getY(), 4 + 7);
    EXPECT_EQ (floor[1].getX() - floor[0].getRight(), 2);

    // A box smaller than its own insets must give empty buttons, not negative sizes.
    for (const auto& b : zvvell::editor::engineButtonBounds (5, 3, 1.0f))
        EXPECT_TRUE (b.getWidth() >= 0 && b.getHeight() >= 0);
}

TEST_F (SelectorFixture, ClickSetsEngineInOneGestureAndLightsAtOnce)
{
    GestureCounter gestures (engineParameter());

    // The test calls no refresh() after this, so the click itself has to light the button.
    zvvell::test::clickAndPump (selector.engineButton (3));

    EXPECT_FLOAT_EQ (engine(), 3.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    expectLit (3, Palette::cyan);
}

TEST_F (SelectorFixture, ClickOnTheLitButtonSendsNothing)
{
    GestureCounter gestures (engineParameter());

    // Engine 0 is the starting value, so its button is already lit. Neither a gesture nor a write
    // of the same value may reach the host.
    zvvell::test::clickAndPump (selector.engineButton (0));

    EXPECT_FLOAT_EQ (engine(), 0.0f);
    EXPECT_EQ (gestures.begins, 0);
    EXPECT_EQ (gestures.changes, 0);
    expectLit (0, Palette::cyan);
}

TEST_F (SelectorFixture, FollowsAHostChangeAtTheNextRefresh)
{
    harness.setRaw (zvvell::params::engine, 4.0f);
    selector.refresh();
    expectLit (4, Palette::cyan);

    harness.setRaw (zvvell::params::engine, 2.0f);
    selector.refresh();
    expectLit (2, Palette::magenta);
}

TEST_F (SelectorFixture, RawValuesOutOfRangeLightTheNearestEngine)
{
    // Storing into the raw value goes past the parameter's own range, which is how these cases
    // reach the selector.
    auto* raw = harness.processor->parameters.getRawParameterValue ("engine");

    struct Case { float value; int lit; bool joker; };

    // The fraction is dropped, so 2.7 lights engine 2 and still counts as the joker. Large values
    // and infinity end at 4, negatives and NaN at 0. The limits must act before the conversion to
    // int, since converting 1.0e30 or NaN is undefined.
    for (auto c : { Case { 2.7f, 2, true }, Case { 9.0f, 4, false }, Case { 1.0e30f, 4, false }, Case { -1.0f, 0, false },
                    Case { std::nanf (""), 0, false }, Case { std::numeric_limits<float>::infinity(), 4, false } })
    {
        raw->store (c.value);
        EXPECT_EQ (zvvell::editor::litEngine (raw), c.lit) << c.value;
        EXPECT_EQ (zvvell::editor::isJokerEngine (raw), c.joker) << c.value;
        selector.refresh();
        expectLit (c.lit, c.joker ? Palette::magenta : Palette::cyan);
        EXPECT_FALSE (zvvell::test::isFullyTransparent (host.paint()));
    }

    // Without a parameter to read, the first engine counts as lit.
    EXPECT_EQ (zvvell::editor::litEngine (nullptr), 0);
}

TEST_F (SelectorFixture, JokerTintsThePlateMagenta)
{
    // Alpha is forced to opaque before comparing, so a faint tint counts by its hue and not by its
    // strength.
    const auto magentaPixels = [this]
    {
        const auto image = host.paint();
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (zvvell::test::channelDistance (image.getPixelAt (x, y).withAlpha (1.0f), Palette::magenta) < 50)
                    ++count;

        return count;
    };

    EXPECT_EQ (magentaPixels(), 0);
    harness.setRaw (zvvell::params::engine, 2.0f);
    selector.refresh();
    EXPECT_GT (magentaPixels(), 100);
}

TEST_F (SelectorFixture, RefreshWithNothingChangedRepaintsNothing)
{
    // The first refresh takes up whatever setup left pending, so the count starts from a settled
    // state.
    selector.refresh();
    host.repaints->reset();

    selector.refresh();
    EXPECT_EQ (host.repaints->count, 0);

    harness.setRaw (zvvell::params::engine, 1.0f);
    selector.refresh();
    EXPECT_GT (host.repaints->count, 0);

    host.repaints->reset();
    selector.refresh();
    EXPECT_EQ (host.repaints->count, 0);

    // The count was just 0 with the same engine, so the repaint below can only come from the
    // language change, which must leave the parameter alone.
    zvvell::testing::LanguageScope portuguese (1);
    selector.refreshLanguage();
    selector.refresh();
    EXPECT_GT (host.repaints->count, 0);
    EXPECT_FLOAT_EQ (engine(), 1.0f);
}
} // namespace
