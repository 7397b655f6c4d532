// The question before replacing a preset and the message after a failed save or load are shown
// inside the editor: children of it, never windows of their own, never modal. Left open, they go
// with the editor, and nothing they leave behind holds back a later editor or another instance.
#include "editor/EditorProbe.h"
#include "support/LanguageScope.h"
#include "support/MessagePump.h"
#include "support/ScratchFolder.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

using namespace zvvell::test;

namespace
{
    // Alert boxes that are windows of their own on the desktop.
    int alertsOnDesktop()
    {
        auto& desktop = juce::Desktop::getInstance();
        int count = 0;

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr)
                ++count;

        return count;
    }

    // The alert box among the editor's own children, or nullptr.
    juce::AlertWindow* alertIn (juce::Component& editor)
    {
        for (auto* child : editor.getChildren())
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (child))
                return alert;

        return nullptr;
    }

    juce::TextButton* findButtonIn (juce::AlertWindow& alert, const juce::String& text)
    {
        for (auto* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                return button;

        return nullptr;
    }

    void click (juce::AlertWindow& alert, const juce::String& text)
    {
        if (auto* button = findButtonIn (alert, text))
            clickAndPump (*button);
        else
            ADD_FAILURE() << "no button " << text;
    }

    // Delivers every message posted so far (clicks, async updates) and those they post in turn
    // before a message posted now: JUCE delivers posted messages in order.
    void pumpPostedMessages()
    {
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });

        for (int i = 0; i < 2000 && ! *delivered; ++i)
            pumpMessages (5);

        EXPECT_TRUE (*delivered);
    }

    // Nothing modal anywhere, and the editor's own controls take clicks.
    void expectNothingHeldBack (ZVVellAudioProcessorEditor& editor)
    {
        EditorProbe probe { editor };
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
        EXPECT_FALSE (probe.saveButton().isCurrentlyBlockedByAnotherModalComponent());
        EXPECT_FALSE (probe.knob (0).isCurrentlyBlockedByAnotherModalComponent());
    }

    struct PresetMessages : ::testing::Test
    {
        void SetUp() override
        {
            // An alert box is laid out against the screen: with no display there is none to show.
            if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
                GTEST_SKIP() << "needs a display (run under xvfb-run)";
        }

        PresetMessages()
        {
            foreign.replaceWithText ("<?xml version=\"1.0\"?><SOMETHINGELSE/>");
            existing.replaceWithText ("old preset");
        }

        // Loads another program's file: the editor says it is not a preset.
        juce::AlertWindow* failLoad (EditorFixture& fixture)
        {
            fixture.probe().loadChosenFile (foreign);
            pumpMessages (20);
            return alertIn (*fixture.editor);
        }

        zvvell::testing::LanguageScope english { zvvell::locale::English };
        ScratchFolder scratch;
        const juce::File foreign = scratch.folder.getChildFile ("other program.zvvellpreset");
        const juce::File existing = scratch.folder.getChildFile ("live set.zvvellpreset");
        const juce::File chosen = scratch.folder.getChildFile ("live set");   // as typed: asks before replacing `existing`
    };
}

TEST_F (PresetMessages, AFailedLoadIsToldInsideTheEditorWithoutHoldingAnythingBack)
{
    EditorFixture fixture;
    auto* alert = failLoad (fixture);

    ASSERT_NE (alert, nullptr) << "the message is not inside the editor";
    EXPECT_TRUE (alert->getDescription().contains ("\"other program.zvvellpreset\" in the folder"));
    EXPECT_TRUE (alert->getDescription().contains ("is not a ZV. VELL preset; nothing was changed."));
    EXPECT_TRUE (alert->isVisible());
    EXPECT_FALSE (alert->isOnDesktop());
    EXPECT_EQ (alertsOnDesktop(), 0);
    expectNothingHeldBack (*fixture.editor);

    // In front of everything, inside the window, also after the window is resized.
    for (const auto size : { juce::Point<int> { 1380, 900 }, juce::Point<int> { 1060, 720 } })
    {
        fixture.editor->setSize (size.x, size.y);
        EXPECT_EQ (fixture.editor->getChildren().getLast(), alert);
        EXPECT_TRUE (fixture.editor->getLocalBounds().contains (alert->getBounds())) << alert->getBounds().toString();
        EXPECT_LE (std::abs (alert->getBounds().getCentreX() - size.x / 2), 1);
    }

    // The DNA Lab opened meanwhile comes to the front of the page, not over the message.
    fixture.editor->showAdvanced (true);
    EXPECT_EQ (fixture.editor->getChildren().getLast(), alert);
    fixture.editor->showAdvanced (false);

    click (*alert, "OK");
    EXPECT_EQ (alertIn (*fixture.editor), nullptr) << "OK closes the message";
    expectNothingHeldBack (*fixture.editor);
}

// The message left open when the host closes the editor goes with it: the next editor of the same
// instance takes clicks at once, and so does another instance's editor while a message is up.
TEST_F (PresetMessages, AMessageLeftOpenGoesWithTheEditorAndHoldsBackNoOtherEditor)
{
    EditorFixture fixture;
    failLoad (fixture);
    ASSERT_EQ (alertIn (*fixture.editor) != nullptr || alertsOnDesktop() > 0, true) << "the failure was not told";

    EditorFixture other;
    expectNothingHeldBack (*other.editor);

    fixture.editor.reset();
    pumpMessages (50);

    EXPECT_EQ (alertsOnDesktop(), 0) << "the message outlived its editor";
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    fixture.editor.reset (static_cast<ZVVellAudioProcessorEditor*> (fixture.processor->createEditor()));
    fixture.editor->setVisible (true);
    EXPECT_EQ (alertIn (*fixture.editor), nullptr);
    expectNothingHeldBack (*fixture.editor);
}

// The question before saving over a preset the dialog did not name: asked in the editor; only
// REPLACE writes; an editor closed with the question open writes nothing afterwards.
TEST_F (PresetMessages, TheQuestionBeforeReplacingIsAnsweredInsideTheEditor)
{
    EditorFixture fixture;
    EditorProbe probe { *fixture.editor };
    scrambleParameters (*fixture.processor, 0.61f);
    const auto old = bytesOf (existing);

    struct Case { const char* answer; bool replaces; };
    for (const auto& c : { Case { "CANCEL", false }, Case { "REPLACE", true } })
    {
        SCOPED_TRACE (c.answer);
        ASSERT_TRUE (existing.replaceWithData (old.getData(), old.getSize()));

        probe.saveToChosenFile (chosen);
        pumpMessages (20);

        auto* question = alertIn (*fixture.editor);
        ASSERT_NE (question, nullptr) << "the question is not inside the editor";
        EXPECT_TRUE (question->getDescription().contains ("Replace the preset \"live set.zvvellpreset\"?"));
        EXPECT_EQ (alertsOnDesktop(), 0);
        expectNothingHeldBack (*fixture.editor);
        EXPECT_EQ (bytesOf (existing), old) << "written before the answer";

        click (*question, c.answer);
        EXPECT_EQ (alertIn (*fixture.editor), nullptr);
        EXPECT_EQ (bytesOf (existing), c.replaces ? saveState (*fixture.processor) : old);
    }

    // Closed with the question open: the answer never comes and nothing is written.
    ASSERT_TRUE (existing.replaceWithData (old.getData(), old.getSize()));
    probe.saveToChosenFile (chosen);
    pumpMessages (20);
    ASSERT_NE (alertIn (*fixture.editor), nullptr);

    fixture.editor.reset();
    pumpMessages (50);
    EXPECT_EQ (bytesOf (existing), old);
    EXPECT_EQ (alertsOnDesktop(), 0);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

// One message at a time: a new one replaces the one shown, whose answer then never runs.
TEST_F (PresetMessages, ANewMessageReplacesTheOneShown)
{
    EditorFixture fixture;
    EditorProbe probe { *fixture.editor };
    const auto old = bytesOf (existing);

    probe.saveToChosenFile (chosen);
    ASSERT_NE (alertIn (*fixture.editor), nullptr);

    auto* message = failLoad (fixture);
    ASSERT_NE (message, nullptr);
    EXPECT_TRUE (message->getDescription().contains ("is not a ZV. VELL preset"));

    int alerts = 0;
    for (auto* child : fixture.editor->getChildren())
        alerts += dynamic_cast<juce::AlertWindow*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (alerts, 1);

    click (*message, "OK");
    EXPECT_EQ (bytesOf (existing), old) << "the replaced question's answer ran";
}

// A question is answered once: a second click queued behind the first (the message thread was
// busy while the player clicked twice) is ignored. It never removes the message the first
// answer showed (a save that failed because the name is a folder), and never writes or cancels
// afterwards.
TEST_F (PresetMessages, AQuestionIsAnsweredOnceWhateverClicksAreQueuedBehindTheAnswer)
{
    EditorFixture fixture;
    EditorProbe probe { *fixture.editor };
    scrambleParameters (*fixture.processor, 0.43f);
    const auto old = bytesOf (existing);
    const auto folderInTheWay = scratch.folder.getChildFile ("folder set.zvvellpreset");
    ASSERT_TRUE (folderInTheWay.createDirectory());

    struct Case { const char* first; const char* second; bool nameIsAFolder; bool replaces; };
    const Case cases[] {
        { "REPLACE", "REPLACE", true,  false },
        { "REPLACE", "CANCEL",  true,  false },
        { "REPLACE", "CANCEL",  false, true },
        { "CANCEL",  "REPLACE", false, false },
        { "CANCEL",  "CANCEL",  false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.first) + ", then " + c.second + (c.nameIsAFolder ? " (the name is a folder)" : ""));
        ASSERT_TRUE (existing.replaceWithData (old.getData(), old.getSize()));

        probe.saveToChosenFile (c.nameIsAFolder ? scratch.folder.getChildFile ("folder set") : chosen);
        auto* question = alertIn (*fixture.editor);
        ASSERT_NE (question, nullptr);

        // Both clicks are posted before either runs.
        for (const auto* text : { c.first, c.second })
        {
            auto* button = findButtonIn (*question, text);
            ASSERT_NE (button, nullptr) << text;
            button->triggerClick();
        }
        pumpPostedMessages();

        auto* shown = alertIn (*fixture.editor);

        if (c.nameIsAFolder)
        {
            ASSERT_NE (shown, nullptr) << "the message that the preset was not saved is gone";
            EXPECT_NE (shown, question);
            EXPECT_TRUE (shown->getDescription().contains ("The preset \"folder set.zvvellpreset\" was not saved")) << shown->getDescription();
            EXPECT_TRUE (folderInTheWay.isDirectory());
            EXPECT_EQ (probe.presetMessage().getShown(), shown);

            click (*shown, "OK");
            EXPECT_EQ (alertIn (*fixture.editor), nullptr);
        }
        else
        {
            EXPECT_EQ (shown, nullptr);
            EXPECT_EQ (bytesOf (existing), c.replaces ? saveState (*fixture.processor) : old);
        }
    }
}

// The message after a failed load, OK clicked twice before the first click runs, and a question
// asked between the two clicks: the late click closes nothing, and the question stays.
TEST_F (PresetMessages, ALateClickOnAClosedMessageLeavesTheNextOneAlone)
{
    EditorFixture fixture;
    EditorProbe probe { *fixture.editor };
    const auto old = bytesOf (existing);

    auto* message = failLoad (fixture);
    ASSERT_NE (message, nullptr);
    auto* ok = findButtonIn (*message, "OK");
    ASSERT_NE (ok, nullptr);

    ok->triggerClick();
    juce::MessageManager::callAsync ([&probe, this] { probe.saveToChosenFile (chosen); });
    ok->triggerClick();
    pumpPostedMessages();

    auto* question = alertIn (*fixture.editor);
    ASSERT_NE (question, nullptr) << "the late click closed the question asked after the message";
    EXPECT_TRUE (question->getDescription().contains ("Replace the preset \"live set.zvvellpreset\"?"));
    EXPECT_EQ (probe.presetMessage().getShown(), question);
    EXPECT_EQ (bytesOf (existing), old);
}
