// The editor's "replace?" question in a real window, answered with X key events: only the player
// answers it, with the keyboard focus in it, and only once. Keys typed while the focus is
// elsewhere in the window (the DNA Lab, the window's background) go there and leave the question
// and the preset file alone; the focus coming back into the window goes to the question; one
// Return pressed while the message thread is busy answers it once.
#include "editor/RealWindow.h"
#include "editor/XTraffic.h"
#include "support/LanguageScope.h"

#include <gtest/gtest.h>

using namespace zvvell::test;

namespace
{
using zvvell::locale::English;
using zvvell::locale::Portuguese;

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

bool isInside (juce::Component* focused, juce::Component& area)
{
    return focused != nullptr && (focused == &area || area.isParentOf (focused));
}

juce::String describeFocus()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr ? focused->getName() + " (" + typeid (*focused).name() + ")" : juce::String ("nothing");
}

// The keys of the question's buttons in each language: JUCE's message boxes give the first button
// Return and its first letter, the second Escape and its first letter.
struct QuestionKeys
{
    int language;
    const char* replaceLetter;
    const char* cancelLetter;
};

const QuestionKeys languages[] { { English, "r", "c" }, { Portuguese, "s", "c" } };

// A player's click with the real pointer at a point of a component (in its own coordinates). The
// server handles the move before the click, in the order sent.
bool clickAt (juce::Component& component, juce::Point<int> point)
{
    const auto onScreen = component.localPointToGlobal (point);
    return xdotool ({ "mousemove", juce::String (onScreen.x), juce::String (onScreen.y), "click", "1" });
}

// A point where the editor's own background shows: no child there, and away from the question.
juce::Point<int> backgroundPoint (juce::Component& editor, juce::Component& question)
{
    for (int y = 4; y < editor.getHeight(); y += 6)
        for (int x = 4; x < editor.getWidth(); x += 6)
            if (editor.getComponentAt (x, y) == &editor && ! question.getBounds().expanded (20).contains (x, y))
                return { x, y };

    return { -1, -1 };
}

// Waits until JUCE has handled every X event sent to the window so far and every message posted
// while handling them (a button's click is posted).
bool handleEverythingSentSoFar (juce::Component& window)
{
    return handleXEventsSentSoFar (window) && pumpPostedMessages();
}

class RealWindowPresetQuestion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";

        ASSERT_TRUE (folder.createDirectory());
    }

    // Asks the question for a save over "live set.zvvellpreset", as after the file dialog, and
    // returns it once it shows in the window with the keyboard focus.
    juce::AlertWindow* ask (EditorInWindow& window)
    {
        window.probe().saveToChosenFile (folder.getChildFile ("live set"));
        auto* question = window.probe().presetMessage().getShown();

        if (question == nullptr || question->getParentComponent() != &window.editor())
            return nullptr;

        EXPECT_TRUE (pumpUntil ([question] { return question->hasKeyboardFocus (true); }))
            << "the question did not take the keyboard; the focus is on " << describeFocus();
        return question;
    }

    static bool stillAsking (EditorInWindow& window, juce::AlertWindow* question)
    {
        return window.probe().presetMessage().getShown() == question && question->isShowing();
    }

    ScopedHome home;
    const juce::File folder = home.documents().getChildFile ("ZV VELL Presets");
    const juce::File target = folder.getChildFile ("live set.zvvellpreset");
};
} // namespace

// The question open, the player moves the focus into the DNA Lab (Ctrl+D) or onto the window's
// background (a click) and types each of the question's keys there: the key does what it does
// where the focus is (Escape closes the lab), the question stays open and the file is untouched.
// Then, with the focus in the question, each key answers it as the button it belongs to.
TEST_F (RealWindowPresetQuestion, OnlyKeysTypedInTheQuestionAnswerIt)
{
    const juce::String old ("old preset");

    for (const auto& language : languages)
    {
        SCOPED_TRACE (language.language == English ? "English" : "Portuguese");
        zvvell::testing::LanguageScope scope (language.language);
        EditorInWindow window;
        ASSERT_TRUE (window.shown);
        auto probe = window.probe();
        probe.languageBox().setSelectedId (language.language == Portuguese ? 2 : 1, juce::sendNotificationSync); // as the player chooses it
        ASSERT_EQ (zvvell::locale::current, language.language);

        window.processor().getParameters()[0]->setValueNotifyingHost (0.37f);
        ASSERT_TRUE (target.replaceWithText (old));

        auto* question = ask (window);
        ASSERT_NE (question, nullptr) << "no question inside the window";
        ASSERT_NE (findButton (*question, language.language == Portuguese ? "SUBSTITUIR" : "REPLACE"), nullptr);

        enum class Place { dnaLab, background };
        for (const auto place : { Place::dnaLab, Place::background })
        {
            for (const char* key : { "Return", "Escape", language.replaceLetter, language.cancelLetter })
            {
                SCOPED_TRACE (juce::String (place == Place::dnaLab ? "in the DNA Lab: " : "on the background: ") + key);

                if (place == Place::dnaLab)
                {
                    if (! probe.advancedVisible())
                        ASSERT_TRUE (sendKeys (window.editor(), { "ctrl+d" }));
                    ASSERT_TRUE (pumpUntil ([&] { return isInside (juce::Component::getCurrentlyFocusedComponent(), probe.dnaLab()); }))
                        << "the focus did not go into the DNA Lab; it is on " << describeFocus();
                }
                else
                {
                    if (probe.advancedVisible())
                        window.editor().showAdvanced (false);
                    if (! window.editor().hasKeyboardFocus (false))
                    {
                        const auto point = backgroundPoint (window.editor(), *question);
                        ASSERT_GE (point.x, 0) << "no background to click";
                        ASSERT_TRUE (clickAt (window.editor(), point));
                    }
                    ASSERT_TRUE (pumpUntil ([&] { return window.editor().hasKeyboardFocus (false); }))
                        << "the click did not put the focus on the background; it is on " << describeFocus();
                }

                ASSERT_TRUE (sendKeys (window.editor(), { key }));
                ASSERT_TRUE (handleEverythingSentSoFar (window.editor()));

                EXPECT_TRUE (stillAsking (window, question)) << "a key typed outside the question answered it";
                EXPECT_EQ (target.loadFileAsString(), old) << "the preset was replaced without an answer";
                EXPECT_FALSE (question->hasKeyboardFocus (true)) << "the key moved the focus into the question";

                if (place == Place::dnaLab && juce::String (key) == "Escape")
                    EXPECT_FALSE (probe.advancedVisible()) << "Escape in the lab went to the question, not the lab";

                if (! stillAsking (window, question))
                    break;
            }

            if (! stillAsking (window, question))
                break;
        }

        ASSERT_TRUE (stillAsking (window, question));
        if (probe.advancedVisible())
            window.editor().showAdvanced (false);

        // With the focus in the question (the player clicks it), each key answers it.
        struct Answer { const char* key; bool replaces; };
        const Answer answers[] { { "Escape", false }, { language.cancelLetter, false }, { language.replaceLetter, true }, { "Return", true } };

        for (const auto& a : answers)
        {
            SCOPED_TRACE (juce::String ("in the question: ") + a.key);
            ASSERT_TRUE (target.replaceWithText (old));

            if (question == nullptr)
                question = ask (window);
            ASSERT_NE (question, nullptr);

            if (! question->hasKeyboardFocus (true))
            {
                ASSERT_TRUE (clickAt (*question, { question->getWidth() / 2, 12 }));
                ASSERT_TRUE (pumpUntil ([question] { return question->hasKeyboardFocus (true); }))
                    << "a click on the question did not give it the keyboard; the focus is on " << describeFocus();
            }

            ASSERT_TRUE (sendKeys (window.editor(), { a.key }));
            ASSERT_TRUE (pumpUntil ([&] { return window.probe().presetMessage().getShown() == nullptr; }))
                << "the key did not answer the question";
            ASSERT_TRUE (handleEverythingSentSoFar (window.editor()));

            if (a.replaces)
                EXPECT_EQ (bytesOf (target), stateOf (window.processor()));
            else
                EXPECT_EQ (target.loadFileAsString(), old);

            EXPECT_TRUE (window.editor().hasKeyboardFocus (false)) << "the keyboard went to " << describeFocus();
            question = nullptr;
        }
    }
}

// The question keeps the keyboard's place in the window: the player moves the focus into the DNA
// Lab, another window takes the keyboard, and when the editor's window gets it back, the question
// has it, and Return answers it.
TEST_F (RealWindowPresetQuestion, TheQuestionTakesTheKeyboardWhenTheWindowGetsItBack)
{
    zvvell::testing::LanguageScope english (English);
    EditorInWindow window;
    ASSERT_TRUE (window.shown);
    auto probe = window.probe();
    window.processor().getParameters()[0]->setValueNotifyingHost (0.21f);
    ASSERT_TRUE (target.replaceWithText ("old preset"));

    auto* question = ask (window);
    ASSERT_NE (question, nullptr);

    ASSERT_TRUE (sendKeys (window.editor(), { "ctrl+d" }));
    ASSERT_TRUE (pumpUntil ([&] { return isInside (juce::Component::getCurrentlyFocusedComponent(), probe.dnaLab()); }))
        << "the focus did not go into the DNA Lab; it is on " << describeFocus();
    ASSERT_TRUE (stillAsking (window, question));

    juce::Component other;
    other.setWantsKeyboardFocus (true);
    other.setBounds (1300, 100, 200, 150);
    other.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    other.setVisible (true);
    ASSERT_TRUE (giveKeyboardFocus (other, other)) << "the other window did not take the keyboard";
    EXPECT_FALSE (question->hasKeyboardFocus (true));

    // The X input focus back on the editor's window, as a window manager gives it back.
    ASSERT_TRUE (xdotool ({ "windowfocus", "--sync", xWindowOf (window.editor()) }));
    ASSERT_TRUE (pumpUntil ([&] { return window.editor().getPeer()->isFocused(); }));
    ASSERT_TRUE (handleEverythingSentSoFar (window.editor()));
    EXPECT_TRUE (pumpUntil ([question] { return question->hasKeyboardFocus (true); }))
        << "the question did not take the keyboard back; the focus is on " << describeFocus();

    ASSERT_TRUE (sendKeys (window.editor(), { "Return" }));
    ASSERT_TRUE (pumpUntil ([&] { return probe.presetMessage().getShown() == nullptr; })) << "Return did not answer the question";
    EXPECT_EQ (bytesOf (target), stateOf (window.processor()));
    other.removeFromDesktop();
}

// One Return pressed and released while the message thread is busy: both wait in the queue until
// the thread is free, and the question is answered once. The save fails (the name is a folder),
// and the message telling so stays, takes the keyboard, and closes with Return.
TEST_F (RealWindowPresetQuestion, OneReturnWhileTheMessageThreadIsBusyAnswersOnce)
{
    zvvell::testing::LanguageScope english (English);
    EditorInWindow window;
    ASSERT_TRUE (window.shown);
    auto probe = window.probe();
    ASSERT_TRUE (target.createDirectory());

    auto* question = ask (window);
    ASSERT_NE (question, nullptr);
    ASSERT_TRUE (question->hasKeyboardFocus (true));

    // The message thread runs this while the key goes down and up: it returns only once xdotool
    // has sent both events and they wait on JUCE's connection.
    bool keySent = false;
    const auto windowId = xWindowOf (window.editor());
    juce::MessageManager::callAsync ([&keySent, windowId]
    {
        juce::ChildProcess key;
        if (key.start (juce::StringArray { "xdotool", "key", "--window", windowId, "Return" }))
            keySent = key.waitForProcessToFinish (30000) && key.getExitCode() == 0;
        readEventsAhead();
    });

    ASSERT_TRUE (pumpUntil ([&] { return keySent; })) << "xdotool did not send the key";
    ASSERT_TRUE (handleEverythingSentSoFar (window.editor()));
    ASSERT_TRUE (pumpUntil ([&] { return probe.presetMessage().getShown() != question; })) << "Return did not answer the question";
    ASSERT_TRUE (handleEverythingSentSoFar (window.editor()));

    auto* failure = probe.presetMessage().getShown();
    ASSERT_NE (failure, nullptr) << "the message that the preset was not saved is gone";
    EXPECT_TRUE (failure->getDescription().contains ("The preset \"live set.zvvellpreset\" was not saved")) << failure->getDescription();
    EXPECT_EQ (failure->getParentComponent(), &window.editor());
    EXPECT_TRUE (target.isDirectory());

    ASSERT_TRUE (pumpUntil ([failure] { return failure->hasKeyboardFocus (true); }))
        << "the message did not take the keyboard; the focus is on " << describeFocus();
    ASSERT_TRUE (sendKeys (window.editor(), { "Return" }));
    EXPECT_TRUE (pumpUntil ([&] { return probe.presetMessage().getShown() == nullptr; })) << "Return did not close the message";
    EXPECT_TRUE (target.isDirectory());
}
