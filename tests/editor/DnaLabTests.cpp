/*
 * Checks the DNA lab panel on top of a real processor: where its controls sit, which parameter a
 * control drives, and how the panel answers keys, language changes and repaint requests. The
 * fixture stacks processor, panel and host. Tests push a value in from one side, a control or the
 * processor, and read it back on the other. A change made on the processor's side is followed by
 * refresh() or refreshLanguage() before the panel is examined, since the panel may show it only
 * then.
 */
#include "editor/PanelHost.h"
#include "support/ImageProbes.h"
#include "support/LanguageScope.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"

#include "ui/editor/AdvancedDnaComponent.h"
#include "ui/editor/AdvancedDnaLayout.h"
#include "ui/look/VisualTheme.h"
#include "ui/text/Tooltips.h"

#include <gtest/gtest.h>

namespace
{
using zvvell::visual::Palette;
using Rect = juce::Rectangle<int>;

// Declaration order matters: the panel's initialiser dereferences the harness's processor, and the
// host takes the finished panel. Destruction runs the other way, so the panel is gone before the
// processor it is bound to.
struct DnaLabFixture : ::testing::Test
{
    ZVVellAudioProcessor& processor() { return *harness.processor; }

    // Gives the plain value in the parameter's own units, not the 0 to 1 form. An unknown id makes
    // getRawParameterValue return null, so ids passed here must exist.
    float raw (const char* id) { return processor().parameters.getRawParameterValue (id)->load(); }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor().parameters.getParameter (id); }

    // A value three tenths of the way along the parameter's range.
    float pointInRange (const char* id)
    {
        // The fraction is taken on plain values, without the range's skew: a range from -12 to 12
        // gives -4.8. Snapping moves it to a step the parameter can hold, so the same number can
        // be read back.
        const auto& range = parameter (id).getNormalisableRange();
        return range.snapToLegalValue (range.start + 0.3f * (range.end - range.start));
    }

    static juce::Label* valueBox (juce::Slider& slider)
    {
        // A JUCE slider keeps its editable text box as a direct child Label. A slider without one
        // gives null, so callers check first.
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }

    zvvell::test::ProcessorHarness harness;
    AdvancedDnaComponent lab { processor() };
    zvvell::test::PanelHost host { lab, { 12, 112, 1356, 727 } };
};

struct BoundsCase
{
    const char* name;
    std::function<juce::Component& (AdvancedDnaComponent&)> control;
    Rect expected;
};

TEST_F (DnaLabFixture, DefaultSizeBoundsMatchTheLayoutTable)
{
    // Positions are relative to the panel, not the host. Modules lie 218 apart, so knob 5 starts
    // at 31 + 5 * 218 = 1121. Core faders run two to a row, so fader 7 is in the second column of
    // the fourth row, at 443 + 3 * 59 = 620. One-pixel differences in width, such as 375 against
    // 376, are part of what is expected.
    const BoundsCase cases[] = {
        { "close", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.getCloseButton(); }, { 1262, 19, 82, 34 } },
        { "material box", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.getMaterialBox(); }, { 1064, 19, 190, 34 } },
        { "material label", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.getMaterialLabel(); }, { 972, 12, 92, 48 } },
        { "switch 0", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.moduleToggle (0); }, { 29, 130, 208, 31 } },
        { "MIX 0", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.mixLabel (0); }, { 29, 161, 208, 16 } },
        { "knob 0", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.mixKnob (0); }, { 31, 179, 204, 162 } },
        { "switch 1", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.moduleToggle (1); }, { 29 + 218, 130, 208, 31 } },
        { "knob 5", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.mixKnob (5); }, { 31 + 5 * 218, 179, 204, 162 } },
        { "core caption 0", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.rawLabel (0); }, { 30, 428, 375, 15 } },
        { "core fader 0", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.rawSlider (0); }, { 30, 443, 375, 40 } },
        { "core fader 1", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.rawSlider (1); }, { 417, 443, 376, 40 } },
        { "core fader 7", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.rawSlider (7); }, { 417, 443 + 3 * 59, 376, 40 } },
        { "octave label", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.getOctaveLabel(); }, { 24, 669, 98, 34 } },
        { "octave box", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.getOctaveBox(); }, { 122, 669, 677, 34 } },
        { "EQ caption 0", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.eqLabel (0); }, { 833, 426, 96, 23 } },
        { "EQ fader 0", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.eqSlider (0); }, { 833, 449, 96, 254 } },
        { "EQ fader 4", [] (AdvancedDnaComponent& l) -> juce::Component& { return l.eqSlider (4); }, { 1233, 449, 97, 254 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.control (lab).getBounds(), c.expected) << c.name;

    // Asks the layout function directly, with the size the host gives the panel. The areas lie 8
    // pixels apart: the core area ends at 12 + 799 = 811 and the EQ area starts at 819.
    const auto layout = zvvell::editor::dnaLabLayout (1356, 727, 1.0f, 42.0f);
    EXPECT_EQ (layout.moduleArea, Rect (12, 68, 1332, 292));
    EXPECT_EQ (layout.coreArea, Rect (12, 368, 799, 347));
    EXPECT_EQ (layout.eqArea, Rect (819, 368, 525, 347));
}

TEST (DnaLabLayout, NarrowPanelsTakeTwoRowsOfThreeModulesAndNothingGoesNegative)
{
    // At 800 wide the six modules wrap after three, so module 3 opens the second row and shares
    // its x with module 0.
    const auto narrow = zvvell::editor::dnaLabLayout (800, 600, 1.0f, 42.0f);
    EXPECT_EQ (narrow.moduleColumns, 3);
    EXPECT_EQ (narrow.moduleToggles[3].getX(), narrow.moduleToggles[0].getX());
    EXPECT_GT (narrow.moduleToggles[3].getY(), narrow.mixKnobs[0].getY());

    // With sizes this small, taking off margins could turn a width or height negative. The last
    // two arguments shrink together: 23.1 is 42 * 0.55.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (5, 5), juce::Point<int> (300, 2000) })
    {
        const auto layout = zvvell::editor::dnaLabLayout (size.x, size.y, 0.55f, 23.1f);

        for (const auto& r : layout.mixKnobs)
            EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0);
        for (const auto& r : layout.rawSliders)
            EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0);
        for (const auto& r : layout.eqSliders)
            EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0);
    }
}

TEST_F (DnaLabFixture, EverySliderMovesItsOwnParameterAndFollowsTheHost)
{
    struct Binding { juce::Slider* slider; const char* id; };
    std::vector<Binding> bindings;

    for (int i = 0; i < 6; ++i)
        bindings.push_back ({ &lab.mixKnob (i), AdvancedDnaComponent::mixIds()[static_cast<std::size_t> (i)] });
    for (int i = 0; i < 8; ++i)
        bindings.push_back ({ &lab.rawSlider (i), AdvancedDnaComponent::rawIds()[static_cast<std::size_t> (i)] });
    for (int i = 0; i < 5; ++i)
        bindings.push_back ({ &lab.eqSlider (i), AdvancedDnaComponent::eqIds()[static_cast<std::size_t> (i)] });

    // The captions that differ from their parameters' names bind what the table says.
    EXPECT_EQ (lab.rawLabel (2).getText(), "DRIVE");
    EXPECT_STREQ (AdvancedDnaComponent::rawIds()[2], "grit");
    EXPECT_EQ (lab.eqLabel (2).getText(), "BODY / 350");
    EXPECT_STREQ (AdvancedDnaComponent::eqIds()[2], "eqlowmid");

    for (const auto& b : bindings)
    {
        // Control to parameter: only its own parameter moves.
        std::vector<float> before;
        // Taken anew for each control, since earlier rounds have left their parameters at the end
        // of the range.
        for (const auto& other : bindings)
            before.push_back (raw (other.id));

        const auto target = pointInRange (b.id);
        // The synchronous notification runs the slider's listeners inside this call, so the
        // parameter can be read straight after it.
        b.slider->setValue (target, juce::sendNotificationSync);
        EXPECT_NEAR (raw (b.id), target, 1.0e-4f) << b.id;

        for (std::size_t k = 0; k < bindings.size(); ++k)
        {
            // Compares pointers, not text. That is enough because both sides come from the same
            // bindings, and the entry to skip is b itself.
            if (bindings[k].id == b.id)
                continue;

            EXPECT_FLOAT_EQ (raw (bindings[k].id), before[k]) << b.id << " moved " << bindings[k].id;
        }

        // Host to control, at the next refresh at the latest.
        const auto& range = parameter (b.id).getNormalisableRange();
        processor().setParameterFromRawValue (b.id, range.end);
        lab.refresh();
        EXPECT_NEAR (b.slider->getValue(), range.end, 1.0e-4) << b.id;
    }
}

TEST_F (DnaLabFixture, ChoosersAndSwitchesMoveTheirOwnParameters)
{
    // Combo box ids count from 1 and parameter values from 0, so id 4 stands for 3, and id 3 in
    // the octave box for 2. The tooltips use the zero-based number.
    lab.getMaterialBox().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw ("dnaType"), 3.0f);
    lab.refresh();
    EXPECT_EQ (lab.getMaterialBox().getTooltip(), zvvell::tooltips::dnaMaterial (3));
    EXPECT_EQ (lab.getMaterialLabel().getTooltip(), zvvell::tooltips::dnaMaterial (3));

    lab.getOctaveBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw ("octave"), 2.0f);

    processor().setParameterFromRawValue ("dnaType", 9.0f);
    processor().setParameterFromRawValue ("octave", 0.0f);
    lab.refresh();
    EXPECT_EQ (lab.getMaterialBox().getSelectedItemIndex(), 9);
    EXPECT_EQ (lab.getOctaveBox().getSelectedItemIndex(), 0);
    EXPECT_EQ (lab.getMaterialBox().getTooltip(), zvvell::tooltips::dnaMaterial (9));

    for (int i = 0; i < 6; ++i)
    {
        const auto* id = AdvancedDnaComponent::toggleIds()[static_cast<std::size_t> (i)];
        // Read before the click, so the expected result is the opposite of whatever state the
        // switch starts in.
        const auto was = raw (id);
        zvvell::test::clickAndPump (lab.moduleToggle (i));
        EXPECT_FLOAT_EQ (raw (id), was > 0.5f ? 0.0f : 1.0f) << id;
    }
}

TEST_F (DnaLabFixture, ModuleSwitchColoursAndTheDisabledMixKnob)
{
    auto& drive = lab.moduleToggle (1);
    // The click below has to switch the module off, so the test stops here if it does not start
    // switched on.
    ASSERT_TRUE (drive.getToggleState());
    EXPECT_EQ (drive.findColour (juce::TextButton::buttonColourId), Palette::magenta.withAlpha (0.14f));
    EXPECT_EQ (drive.findColour (juce::TextButton::textColourOffId), Palette::magenta);
    EXPECT_EQ (lab.moduleToggle (0).findColour (juce::TextButton::textColourOffId), Palette::cyan);

    zvvell::test::clickAndPump (drive);
    EXPECT_FLOAT_EQ (raw ("driveOn"), 0.0f);
    EXPECT_EQ (drive.findColour (juce::TextButton::buttonColourId), Palette::panelMid);
    EXPECT_EQ (drive.findColour (juce::TextButton::textColourOffId), Palette::mutedText);
    EXPECT_FALSE (lab.mixKnob (1).isEnabled());
    // JUCE keeps a component's alpha in 8 bits, so 0.46 comes back as 117 / 255, about 0.4588. The
    // tolerance allows for that rounding.
    EXPECT_NEAR (lab.mixKnob (1).getAlpha(), 0.46f, 0.005f);
    EXPECT_TRUE (lab.mixKnob (0).isEnabled());

    // Host automation switches it back on: shown at the next refresh.
    processor().setParameterFromRawValue ("driveOn", 1.0f);
    lab.refresh();
    EXPECT_EQ (drive.findColour (juce::TextButton::buttonColourId), Palette::magenta.withAlpha (0.14f));
    EXPECT_TRUE (lab.mixKnob (1).isEnabled());
    EXPECT_NEAR (lab.mixKnob (1).getAlpha(), 1.0f, 0.005f);
}

TEST_F (DnaLabFixture, DoubleClickResetsAnEqFaderToZeroDecibels)
{
    auto& fader = lab.eqSlider (2);
    fader.setValue (7.5, juce::sendNotificationSync);
    ASSERT_FLOAT_EQ (raw ("eqlowmid"), 7.5f);

    const auto now = juce::Time::getCurrentTime();
    // Built by hand so the slider's handler can be called without a real pointer. The 2 near the
    // end is the click count, and false says the mouse was not dragged.
    const juce::MouseEvent doubleClick (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, {},
                                        juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                        &fader, &fader, now, { 10.0f, 10.0f }, now, 2, false);
    fader.mouseDoubleClick (doubleClick);

    EXPECT_FLOAT_EQ (raw ("eqlowmid"), 0.0f);
    EXPECT_FLOAT_EQ (raw ("eqsub"), 0.0f);
}

TEST_F (DnaLabFixture, TypedValuesGoThroughTheParameterTextParsing)
{
    struct Typed { juce::Slider* slider; const char* id; const char* text; float expected; };

    // Two rows leave the range on purpose: 99 ends at the upper limit 12 and -1000 at the lower
    // limit -24. The mix knob takes a plain fraction, not a percentage.
    for (const auto& t : { Typed { &lab.eqSlider (0), "eqsub", "-6.5", -6.5f },
                           Typed { &lab.rawSlider (1), "gate", "-45", -45.0f },
                           Typed { &lab.mixKnob (3), "chorusMix", "0.37", 0.37f },
                           Typed { &lab.eqSlider (4), "eqair", "99", 12.0f },
                           Typed { &lab.rawSlider (0), "input", "-1000", -24.0f } })
    {
        auto* box = valueBox (*t.slider);
        ASSERT_NE (box, nullptr) << t.id;
        // The notification makes the slider treat the text as a finished edit. Afterwards the box
        // must show the parameter's own text, which for "99" is not what was typed.
        box->setText (t.text, juce::sendNotificationSync);
        EXPECT_NEAR (raw (t.id), t.expected, 1.0e-3f) << t.id;
        EXPECT_EQ (box->getText(), parameter (t.id).getCurrentValueAsText()) << t.id;
    }
}

TEST_F (DnaLabFixture, EscapeClosesAndIsConsumedOtherKeysPassOn)
{
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    const juce::KeyPress ctrlEscape (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0);
    const juce::KeyPress ctrlD ('d', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress letter ('a');

    // onClose is an empty std::function at this point, and calling one would throw, so the panel
    // has to consume the key without calling it.
    EXPECT_TRUE (lab.keyPressed (escape));   // no callback yet: still consumed

    int closes = 0;
    lab.onClose = [&closes] { ++closes; };

    EXPECT_TRUE (lab.keyPressed (escape));
    EXPECT_TRUE (lab.keyPressed (ctrlEscape));
    EXPECT_EQ (closes, 2);
    // Returning false lets JUCE offer the key to the parent. The editor handles Ctrl+D itself, so
    // the panel must not swallow it.
    EXPECT_FALSE (lab.keyPressed (ctrlD));
    EXPECT_FALSE (lab.keyPressed (letter));
    EXPECT_EQ (closes, 2);

    zvvell::test::clickAndPump (lab.getCloseButton());
    EXPECT_EQ (closes, 3);
}

TEST_F (DnaLabFixture, RefreshWithNothingChangedRepaintsNothing)
{
    // The first paint and refresh let start-up changes settle, and the counter is cleared only
    // after them.
    host.paint();
    lab.refresh();
    host.repaints->reset();

    lab.refresh();
    EXPECT_EQ (host.repaints->count, 0);

    // The attachment's toggle update already restyles the switch through its click handler.
    processor().setParameterFromRawValue ("chorusOn", 0.0f);
    lab.refresh();
    EXPECT_GT (host.repaints->count, 0);
    // The panel sits at (12, 112) in the host, so the switch's bounds need that offset before they
    // are compared with the repainted region.
    EXPECT_TRUE (lab.moduleToggle (3).getBounds().translated (12, 112).intersects (host.repaints->region));

    host.repaints->reset();
    // The refresh that showed the change must also have remembered it, or later ones would keep
    // repainting.
    lab.refresh();
    EXPECT_EQ (host.repaints->count, 0);
}

TEST_F (DnaLabFixture, LanguageSwitchReTextsWithoutMovingParameters)
{
    // Re-texting the choosers must keep entries 6 and 2 selected and must not write another choice
    // back, which the last two checks read.
    processor().setParameterFromRawValue ("dnaType", 6.0f);
    processor().setParameterFromRawValue ("octave", 2.0f);

    zvvell::testing::LanguageScope portuguese (1);
    lab.refreshLanguage();

    EXPECT_EQ (lab.getMaterialBox().getText(), "QUEBRADO");
    EXPECT_EQ (lab.getOctaveBox().getText(), "+1 OITAVA");
    EXPECT_EQ (lab.rawLabel (0).getText(), juce::String::fromUTF8 ("NÍVEL DE ENTRADA"));
    EXPECT_EQ (lab.eqLabel (2).getText(), "CORPO / 350");
    EXPECT_EQ (lab.getCloseButton().getButtonText(), "FECHAR");
    EXPECT_FLOAT_EQ (raw ("dnaType"), 6.0f);
    EXPECT_FLOAT_EQ (raw ("octave"), 2.0f);
}

TEST_F (DnaLabFixture, ParametersAtTheirRangeEndsPaintAtEveryScale)
{
    for (int i = 0; i < 8; ++i)
    {
        const auto* id = AdvancedDnaComponent::rawIds()[static_cast<std::size_t> (i)];
        processor().setParameterFromRawValue (id, i % 2 == 0 ? -1.0e9f : 1.0e9f);
    }

    for (auto width : { 690, 1380, 2760, 5000 })
    {
        // Multiplying before dividing matters in integers: at 690 the panel becomes 678 by 363 in
        // a host of 690 by 450, while 690 / 1380 taken first would be 0.
        zvvell::test::PanelHost scaled { lab, { 0, 0, width * 1356 / 1380, width * 727 / 1380 }, width, width * 900 / 1380 };
        lab.refresh();
        const auto image = scaled.paint();
        EXPECT_FALSE (zvvell::test::isFullyTransparent (image)) << width;
    }
}
} // namespace
