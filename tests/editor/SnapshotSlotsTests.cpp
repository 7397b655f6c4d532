/*
 * Clicks through a snapshot panel with four scene slots, a two-step capture button and an advanced
 * button, and checks the result in the processor as well as on the buttons. One fixture ties a
 * processor, the panel and a host together and logs the panel's callbacks, so a test can compare
 * all of them after the same click. A change made straight on the processor or its state is
 * followed by refresh() before the buttons are read. The closing tests cover long names, repaint
 * counts and the text function by itself.
 */
#include "editor/PanelHost.h"
#include "support/ImageProbes.h"
#include "support/LanguageScope.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"

#include "engine/state/StateProperties.h"
#include "ui/editor/CognitiveSnapshotComponent.h"
#include "ui/look/VisualTheme.h"

#include <gtest/gtest.h>

namespace
{
using zvvell::testing::LanguageScope;
using zvvell::visual::Palette;

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

struct SlotsFixture : ::testing::Test
{
    SlotsFixture()
    {
        panel.onSlotRecalled = [this] (int slot) { recalled.push_back (slot); };
        panel.onSlotCaptured = [this] (int slot) { captured.push_back (slot); };
        panel.onOpenAdvanced = [this] { ++advancedOpened; };
    }

    ZVVellAudioProcessor& processor() { return *harness.processor; }

    // The lookup runs again on each call, so the result is right even if a state load has swapped
    // the tree. If there is no such child, JUCE returns an invalid tree whose child count is 0,
    // and storedSnapshots() needs no special case.
    juce::ValueTree snapshots() { return processor().parameters.state.getChildWithName (zvvell::state::cognitiveSnapshots); }

    int storedSnapshots() { return snapshots().getNumChildren(); }

    void click (juce::Button& button) { zvvell::test::clickAndPump (button); }

    // Checks the toggle state and both colours of each slot, so a mark left behind on an old slot
    // fails as well as a missing one. An active of -1 matches no index and asserts that no slot is
    // marked.
    void expectMarked (int active)
    {
        for (int i = 0; i < 4; ++i)
        {
            auto& button = panel.slotButton (i);
            const auto on = i == active;
            EXPECT_EQ (button.getToggleState(), on) << i;
            EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), on ? Palette::cyan.withAlpha (0.12f) : Palette::panelMid) << i;
            EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), on ? Palette::cyan : Palette::secondaryText) << i;
        }
    }

    // The label is compared in English, so a test that switches the language has to check the
    // capture button's text itself. An armed slot of -1 means that nothing is armed.
    void expectIdle()
    {
        EXPECT_FALSE (panel.isCaptureArmed());
        EXPECT_EQ (panel.getArmedSlot(), -1);
        EXPECT_EQ (panel.getCaptureButton().getButtonText(), "CAPTURE");
        EXPECT_EQ (panel.getCaptureButton().findColour (juce::TextButton::buttonColourId), Palette::panelMid);
    }

    // The order of these members matters: C++ builds them as declared, panel calls processor(),
    // which dereferences harness, and host takes the finished panel. Destruction runs the other
    // way, so harness outlives both.
    zvvell::test::ProcessorHarness harness;
    CognitiveSnapshotComponent panel { processor() };
    zvvell::test::PanelHost host { panel, { 948, 621, 420, 218 } };
    std::vector<int> recalled, captured;
    int advancedOpened = 0;
};

TEST_F (SlotsFixture, FreshPanelShowsTheFourScenesWithSlotAActive)
{
    const char* names[] = { "A\nSTUDIO SESSION", "B\nLIVE ARENA", "C\nVINTAGE 74", "D\nMODERN METAL" };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (panel.slotButton (i).getButtonText(), names[i]);

    expectMarked (0);
    expectIdle();
}

TEST_F (SlotsFixture, LaysOutAtTheDefaultSizeAndAtTheScaleFloor)
{
    // Inside the 12 pixel margins 396 are left. Three gaps of 5 leave 381, so a slot gets 381 / 4
    // = 95 and the last one takes the spare pixel: it starts at 12 + 3 * 100 = 312 and ends at
    // 408. The lower pair divides the same way, into 195 and 196.
    EXPECT_EQ (panel.slotButton (0).getBounds(), juce::Rectangle<int> (12, 58, 95, 104));
    EXPECT_EQ (panel.slotButton (3).getBounds(), juce::Rectangle<int> (312, 58, 96, 104));
    EXPECT_EQ (panel.getCaptureButton().getBounds(), juce::Rectangle<int> (12, 168, 195, 38));
    EXPECT_EQ (panel.getAdvancedButton().getBounds(), juce::Rectangle<int> (212, 168, 196, 38));

    // A top-level width of 690 (s = 0.5) lays out with the sizes of 0.55: P 7, G 3, H 25, B 21, F 3.
    zvvell::test::PanelHost small { panel, { 0, 0, 200, 120 }, 690, 450 };
    // Worked out, slot 0 is (7, 32, 44, 57) and the capture button (7, 92, 91, 21); the integer
    // divisions drop their remainders.
    EXPECT_EQ (panel.slotButton (0).getBounds(), juce::Rectangle<int> (7, 7 + 25, (186 - 9) / 4, 120 - 14 - 25 - 21 - 3));
    EXPECT_EQ (panel.getCaptureButton().getBounds(), juce::Rectangle<int> (7, 120 - 7 - 21, (186 - 3) / 2, 21));

    // These sizes are smaller than the margins and gaps need: at scale 1 a width of 30 leaves 6
    // pixels for three gaps of 5. The layout has to stop at zero there rather than hand out
    // negative widths or heights.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (10, 10), juce::Point<int> (30, 400) })
    {
        const auto layout = zvvell::editor::snapshotSlotsLayout (size.x, size.y, 1.0f);

        for (const auto& r : layout.slots)
            EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0);

        EXPECT_GE (layout.advanced.getWidth(), 0);
        EXPECT_GE (layout.capture.getHeight(), 0);
    }
}

TEST_F (SlotsFixture, SlotClickRecallsSelectsAndReports)
{
    click (panel.slotButton (2));

    EXPECT_EQ (processor().getActiveCognitiveSnapshot(), 2);
    EXPECT_EQ (panel.getSelectedSlot(), 2);
    EXPECT_EQ (recalled, std::vector<int> { 2 });
    // Factory scene 2 (VINTAGE 74) is engine TEQUILA with material TAPE.
    EXPECT_FLOAT_EQ (processor().rawParameter (zvvell::params::dnaType), 1.0f);
    expectMarked (2);
}

TEST_F (SlotsFixture, CaptureArmsAndASecondClickStoresTheSelectedSlot)
{
    click (panel.slotButton (1));
    click (panel.getCaptureButton());

    EXPECT_TRUE (panel.isCaptureArmed());
    EXPECT_EQ (panel.getArmedSlot(), 1);
    EXPECT_EQ (panel.getCaptureButton().getButtonText(), "CONFIRM / B");
    EXPECT_EQ (panel.getCaptureButton().findColour (juce::TextButton::buttonColourId), Palette::magenta.withAlpha (0.15f));
    EXPECT_EQ (storedSnapshots(), 0);

    click (panel.getCaptureButton());

    EXPECT_EQ (storedSnapshots(), 1);
    EXPECT_EQ (snapshots().getChild (0).getProperty ("slot").toString(), "1");
    EXPECT_EQ (captured, std::vector<int> { 1 });
    expectIdle();
}

TEST_F (SlotsFixture, ArmedCaptureExpiresWithoutStoring)
{
    click (panel.getCaptureButton());
    EXPECT_EQ (panel.getCaptureButton().getButtonText(), "CONFIRM / A");

    // The first wait ends 600 ms before the arming time runs out, the second goes 300 ms past it.
    // The constant has to stay above 600, or the first wait is no longer positive.
    zvvell::test::pumpMessages (CognitiveSnapshotComponent::armingMilliseconds - 600);
    EXPECT_TRUE (panel.isCaptureArmed());

    zvvell::test::pumpMessages (900);
    expectIdle();

    click (panel.getCaptureButton());   // arms again rather than capturing
    EXPECT_TRUE (panel.isCaptureArmed());
    EXPECT_EQ (storedSnapshots(), 0);
    EXPECT_TRUE (captured.empty());
}

TEST_F (SlotsFixture, SlotClickWhileArmedDisarmsAndTheNextCaptureArmsForTheNewSlot)
{
    click (panel.getCaptureButton());
    click (panel.slotButton (2));

    expectIdle();
    EXPECT_EQ (panel.getSelectedSlot(), 2);
    EXPECT_EQ (processor().getActiveCognitiveSnapshot(), 2);

    click (panel.getCaptureButton());
    EXPECT_EQ (panel.getCaptureButton().getButtonText(), "CONFIRM / C");
    EXPECT_EQ (storedSnapshots(), 0);
}

TEST_F (SlotsFixture, AdvancedDisarmsThenAsksForTheDnaLab)
{
    click (panel.getCaptureButton());
    click (panel.getAdvancedButton());

    expectIdle();
    EXPECT_EQ (advancedOpened, 1);
    EXPECT_EQ (storedSnapshots(), 0);
}

TEST_F (SlotsFixture, HeaderRecallMovesTheSelectionAndReArmsInsteadOfCapturing)
{
    click (panel.getCaptureButton());   // armed for A

    processor().recallCognitiveSnapshot (2);   // the header's chooser
    panel.refresh();

    EXPECT_EQ (panel.getSelectedSlot(), 2);
    expectMarked (2);
    // The refresh moves the selection to C but leaves the button armed and labelled for A. The
    // next click finds armed slot 0 and selected slot 2 apart, so it arms for C and stores
    // nothing; otherwise a single click would overwrite a slot the user had not confirmed.
    EXPECT_EQ (panel.getCaptureButton().getButtonText(), "CONFIRM / A");

    click (panel.getCaptureButton());
    EXPECT_EQ (storedSnapshots(), 0);
    EXPECT_EQ (panel.getArmedSlot(), 2);
    EXPECT_EQ (panel.getCaptureButton().getButtonText(), "CONFIRM / C");
}

TEST_F (SlotsFixture, SnapshotBeyondTheSlotsMarksNoneAndKeepsTheSelection)
{
    click (panel.slotButton (1));
    // Index 7 lies past the four buttons, 0 to 3. The selection therefore stays at 1, and the two
    // capture clicks below store there and make 1 the active snapshot again.
    processor().recallCognitiveSnapshot (7);
    panel.refresh();

    expectMarked (-1);
    EXPECT_EQ (panel.getSelectedSlot(), 1);

    click (panel.getCaptureButton());
    click (panel.getCaptureButton());
    EXPECT_EQ (captured, std::vector<int> { 1 });
    EXPECT_EQ (processor().getActiveCognitiveSnapshot(), 1);
}

TEST_F (SlotsFixture, PortugueseShowsTheFixedSceneNamesWhateverIsStored)
{
    processor().captureCognitiveSnapshot (0);
    LanguageScope portuguese (1);
    panel.refresh();

    EXPECT_EQ (panel.slotButton (0).getButtonText(), utf8 ("A\nSESSÃO DE ESTÚDIO"));
    EXPECT_EQ (panel.slotButton (1).getButtonText(), "B\nARENA AO VIVO");
    EXPECT_EQ (panel.slotButton (2).getButtonText(), "C\nVINTAGE 74");
    EXPECT_EQ (panel.slotButton (3).getButtonText(), "D\nMETAL MODERNO");
    EXPECT_EQ (panel.getCaptureButton().getButtonText(), "CAPTURAR");

    click (panel.getCaptureButton());
    EXPECT_EQ (panel.getCaptureButton().getButtonText(), "CONFIRMAR / A");
}

TEST_F (SlotsFixture, NamesFollowCaptureAndStateLoadsAndBadNamesStayInBounds)
{
    click (panel.slotButton (3));
    click (panel.getCaptureButton());
    click (panel.getCaptureButton());
    EXPECT_EQ (panel.slotButton (3).getButtonText(), "D\nMODERN METAL");

    // A state whose names are text of every kind: loaded, they show as stored (on one line), and a
    // blank one shows the built-in name.
    juce::MemoryBlock block;
    processor().getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (xml, nullptr);

    auto* list = xml->getChildByName (zvvell::state::cognitiveSnapshots);
    ASSERT_NE (list, nullptr);
    // One name for each rule: text in several scripts stays whole, 600 characters are cut to 31
    // plus an ellipsis, three blanks fall back to the built-in scene name, and a line break
    // becomes a space, because the button uses its own break to separate letter and name.
    const juce::String names[] = { utf8 ("Çà été — 夜の低音 Бас"), juce::String::repeatedString ("LONG NAME ", 60), "   ", "TWO\nLINES" };

    list->deleteAllChildElements();

    for (int slot = 0; slot < 4; ++slot)
    {
        auto* child = list->createNewChildElement (zvvell::state::snapshot);
        child->setAttribute ("slot", juce::String (slot));
        child->setAttribute ("name", names[slot]);
    }

    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*xml, changed);
    processor().setStateInformation (changed.getData(), static_cast<int> (changed.getSize()));
    panel.refresh();

    EXPECT_EQ (panel.slotButton (0).getButtonText(), "A\n" + names[0]);
    EXPECT_EQ (panel.slotButton (1).getButtonText(), "B\n" + names[1].substring (0, 31) + juce::String::charToString (0x2026));
    EXPECT_EQ (panel.slotButton (2).getButtonText(), "C\nVINTAGE 74");
    EXPECT_EQ (panel.slotButton (3).getButtonText(), "D\nTWO LINES");

    const auto image = host.paint();
    EXPECT_EQ (image.getWidth(), 420);
    EXPECT_FALSE (zvvell::test::isFullyTransparent (image));
}

// A stored name may be of any length (a preset file can hold one of 900,000 characters): the slot
// shows its first few dozen characters and an ellipsis, so it paints as fast as a short one; the
// name stays stored as it is.
TEST_F (SlotsFixture, HugeStoredNamesShowShortenedAndStayStored)
{
    LanguageScope english (0);
    const auto huge = juce::String::repeatedString (utf8 ("Ç夜"), 450000);   // 900,000 characters

    processor().captureCognitiveSnapshot (1);
    // A ValueTree is a handle to shared data, so setting a property through this copy edits the
    // processor's own state; the panel shows it after the next refresh().
    auto stored = snapshots().getChild (0);
    ASSERT_EQ ((int) stored.getProperty ("slot"), 1);
    stored.setProperty ("name", huge, nullptr);
    panel.refresh();

    // (Compared as booleans: a failure must not print 900,000 characters.)
    const auto text = panel.slotButton (1).getButtonText();
    EXPECT_TRUE (text == "B\n" + huge.substring (0, 31) + juce::String::charToString (0x2026)) << text.length() << " characters";
    EXPECT_TRUE (stored.getProperty ("name").toString() == huge);

    // Changing the name beyond what is shown changes nothing shown; within it, the text follows.
    stored.setProperty ("name", huge + "X", nullptr);
    panel.refresh();
    EXPECT_TRUE (panel.slotButton (1).getButtonText() == text);
    stored.setProperty ("name", "SHORT AGAIN", nullptr);
    panel.refresh();
    EXPECT_EQ (panel.slotButton (1).getButtonText(), "B\nSHORT AGAIN");
}

TEST_F (SlotsFixture, RefreshWithNothingChangedRepaintsNothing)
{
    // The paint and the first refresh let changes from the setup settle before the counter is
    // cleared, so the count below belongs to the second refresh alone.
    host.paint();
    panel.refresh();
    host.repaints->reset();

    panel.refresh();
    EXPECT_EQ (host.repaints->count, 0);

    processor().recallCognitiveSnapshot (1);
    panel.refresh();
    EXPECT_GT (host.repaints->count, 0);

    host.repaints->reset();
    panel.refresh();
    EXPECT_EQ (host.repaints->count, 0);
}

// Slot -3 clamps to A and 12 to D. Each control character becomes one space, so "\r\n" leaves two,
// and the blank at the end is trimmed.
TEST (SlotButtonText, ClampsTheSlotAndFlattensTheName)
{
    LanguageScope english (0);
    EXPECT_EQ (zvvell::editor::slotButtonText (-3, "X"), "A\nX");
    EXPECT_EQ (zvvell::editor::slotButtonText (12, "X"), "D\nX");
    EXPECT_EQ (zvvell::editor::slotButtonText (1, "a\r\nb\tc "), "B\na  b c");
}
} // namespace
