// SAVE and LOAD in a real window: the editor's buttons open JUCE's own file dialog (a top-level
// window of its own) in the presets folder of a throw-away home; the name is typed into the
// dialog with X key events and its button pressed; the question before replacing a preset is the
// real alert window, answered with its own buttons; a loaded preset reaches the processor and
// every panel of the window.
#include "editor/RealWindow.h"
#include "support/LanguageScope.h"
#include "ui/editor/EditorTexts.h"
#include "ui/editor/UserPresetFiles.h"

#include <gtest/gtest.h>

using namespace zvvell::test;

namespace
{
juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void setRaw (ZVVellAudioProcessor& processor, const char* id, float raw)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}

float rawOf (ZVVellAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

class RealWindowUserPresets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";

        // With zenity or kdialog installed JUCE opens that program instead of its own dialog.
        if (juce::FileChooser::isPlatformDialogAvailable())
            GTEST_SKIP() << "a desktop file dialog program is installed; these tests drive JUCE's own dialog";

        ASSERT_TRUE (window.shown);
    }

    // The open file dialog (with the title given, when one is given).
    static juce::FileChooserDialogBox* chooserDialog (const juce::String& title = {})
    {
        return findTopLevel<juce::FileChooserDialogBox> ([&title] (juce::FileChooserDialogBox& d)
                                                         { return title.isEmpty() || d.getName() == title; });
    }

    // Clicks SAVE or LOAD in the window and waits for the file dialog with that title.
    juce::FileChooserDialogBox* openDialog (juce::Button& button, const juce::String& title)
    {
        clickAndPump (button);
        juce::FileChooserDialogBox* dialog = nullptr;
        pumpUntil ([&] { return (dialog = chooserDialog (title)) != nullptr && dialog->getPeer() != nullptr; });
        return dialog;
    }

    static juce::FileBrowserComponent& browserOf (juce::FileChooserDialogBox& dialog)
    {
        auto* browser = findChild<juce::FileBrowserComponent> (dialog);
        jassert (browser != nullptr);
        return *browser;
    }

    // Types `name` into the dialog's file name box with X key events and presses its button
    // ("Save" or "Open").
    static void chooseName (juce::FileChooserDialogBox& dialog, const juce::String& name, const juce::String& buttonText)
    {
        auto* nameBox = findChild<juce::TextEditor> (browserOf (dialog));
        ASSERT_NE (nameBox, nullptr);

        // The dialog's X focus arrives after it opens, and JUCE gives the focus to the dialog
        // itself when it handles that; keys typed before then land on the dialog. The box gets the
        // focus once the dialog holds it, then the name is typed over the selected text.
        ASSERT_TRUE (giveKeyboardFocus (dialog, *nameBox)) << "the file name box did not get the keyboard focus";
        nameBox->selectAll();
        ASSERT_TRUE (typeText (dialog, name));
        EXPECT_TRUE (pumpUntil ([&] { return nameBox->getText() == name; })) << "typed: " << nameBox->getText();
        ASSERT_EQ (nameBox->getText(), name);

        auto* button = findButton (dialog, buttonText);
        ASSERT_NE (button, nullptr);
        ASSERT_TRUE (pumpUntil ([button] { return button->isEnabled(); }));
        button->triggerClick();
        pumpMessages (20);
    }

    static bool dialogClosed() { return pumpUntil ([] { return chooserDialog() == nullptr; }); }

    // An alert box holding `text` in its title or message (an alert box's description is both),
    // once it shows: the editor's own, inside its window, or the file dialog's, a window of its own.
    juce::AlertWindow* waitForAlert (const juce::String& text)
    {
        juce::AlertWindow* alert = nullptr;
        pumpUntil ([&]
        {
            const std::function<bool (juce::AlertWindow&)> holdsText = [&text] (juce::AlertWindow& a)
            {
                return a.isShowing() && a.getDescription().contains (text);
            };

            alert = findChild<juce::AlertWindow> (window.editor(), holdsText);

            if (alert == nullptr)
                alert = findTopLevel<juce::AlertWindow> (holdsText);

            return alert != nullptr;
        });
        return alert;
    }

    bool anyAlert() { return findTopLevel<juce::AlertWindow>() != nullptr || findChild<juce::AlertWindow> (window.editor()) != nullptr; }

    void answer (juce::AlertWindow& alert, const juce::String& buttonText)
    {
        auto* button = findButton (alert, buttonText);
        ASSERT_NE (button, nullptr) << buttonText;
        button->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return ! anyAlert(); }));
        pumpMessages (50); // the answer's callback runs after the window has gone
    }

    zvvell::testing::LanguageScope english { zvvell::locale::English };
    ScopedHome home;
    EditorInWindow window;
    const juce::File folder = home.documents().getChildFile ("ZV VELL Presets");
};
} // namespace

TEST_F (RealWindowUserPresets, SaveWritesTheStateUnderTheNameTypedWithTheExtensionAdded)
{
    auto probe = window.probe();
    setRaw (window.processor(), "engine", 2.0f);
    ASSERT_FALSE (folder.exists());

    auto* dialog = openDialog (probe.saveButton(), "Save ZV. VELL preset");
    ASSERT_NE (dialog, nullptr) << "SAVE opened no file dialog";
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (browserOf (*dialog).getRoot(), folder);
    EXPECT_TRUE (browserOf (*dialog).isSaveMode());

    chooseName (*dialog, "live set", "Save");
    ASSERT_TRUE (dialogClosed());

    const auto target = folder.getChildFile ("live set.zvvellpreset");
    ASSERT_TRUE (pumpUntil ([&] { return target.existsAsFile(); }));
    EXPECT_EQ (bytesOf (target), stateOf (window.processor()));
    EXPECT_FALSE (folder.getChildFile ("live set").exists());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).size(), 1)
        << "a temporary file was left beside the preset";
}

// Saving again under a name whose preset exists: the name typed without the extension is a new
// file to the dialog, so the editor asks; the name typed with it is the dialog's own question.
TEST_F (RealWindowUserPresets, SavingOverAnExistingPresetAsksAndOnlyYesReplacesIt)
{
    auto probe = window.probe();
    const auto target = folder.getChildFile ("live set.zvvellpreset");

    auto* first = openDialog (probe.saveButton(), "Save ZV. VELL preset");
    ASSERT_NE (first, nullptr);
    chooseName (*first, "live set", "Save");
    ASSERT_TRUE (dialogClosed());
    ASSERT_TRUE (pumpUntil ([&] { return target.existsAsFile(); }));

    // The editor's own question shows inside its window; the file dialog's is the dialog's.
    struct Case { const char* typed; const char* question; const char* answer; bool replaces; bool askedByEditor; };
    const Case cases[] {
        { "live set", "Replace the preset \"live set.zvvellpreset\"?", "CANCEL", false, true },
        { "live set", "Replace the preset \"live set.zvvellpreset\"?", "REPLACE", true, true },
        { "live set.zvvellpreset", "Are you sure you want to overwrite it?", "Cancel", false, false },
        { "live set.zvvellpreset", "Are you sure you want to overwrite it?", "Overwrite", true, false },
    };

    float engine = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + " / " + c.answer);
        engine = engine >= 4.0f ? 1.0f : engine + 1.0f;
        setRaw (window.processor(), "engine", engine);
        const auto onDisk = bytesOf (target);
        ASSERT_NE (onDisk, stateOf (window.processor()));

        auto* dialog = openDialog (probe.saveButton(), "Save ZV. VELL preset");
        ASSERT_NE (dialog, nullptr);
        chooseName (*dialog, c.typed, "Save");

        auto* alert = waitForAlert (c.question);
        ASSERT_NE (alert, nullptr) << "no question before replacing";
        EXPECT_EQ (alert->getParentComponent() == &window.editor(), c.askedByEditor);
        EXPECT_EQ (bytesOf (target), onDisk) << "written before the answer";
        answer (*alert, c.answer);

        // Cancelling the dialog's own question leaves the dialog open: the user cancels it too.
        if (auto* stillOpen = chooserDialog())
            if (auto* cancel = findButton (*stillOpen, "Cancel"))
                cancel->triggerClick();
        ASSERT_TRUE (dialogClosed());

        if (c.replaces)
            EXPECT_TRUE (pumpUntil ([&] { return bytesOf (target) == stateOf (window.processor()); }));
        else
            EXPECT_EQ (bytesOf (target), onDisk);

        // One question only: no second one follows the dialog's own.
        EXPECT_FALSE (anyAlert());
    }

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1);
}

TEST_F (RealWindowUserPresets, CancellingEitherDialogWritesNothingButTheFolderIsThere)
{
    auto probe = window.probe();
    const auto before = stateOf (window.processor());

    struct Case { juce::Button& button; const char* title; };
    const Case cases[] { { probe.saveButton(), "Save ZV. VELL preset" }, { probe.loadButton(), "Load ZV. VELL preset" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        folder.deleteRecursively();

        auto* dialog = openDialog (c.button, c.title);
        ASSERT_NE (dialog, nullptr);
        EXPECT_TRUE (folder.isDirectory());

        auto* cancel = findButton (*dialog, "Cancel");
        ASSERT_NE (cancel, nullptr);
        cancel->triggerClick();
        ASSERT_TRUE (dialogClosed());
        pumpMessages (50);

        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_EQ (stateOf (window.processor()), before);
    }
}

// A preset saved with another engine, another active scene, other knob settings and the
// Portuguese interface: after LOAD the window shows its engine, scene and knobs at once, and
// keeps speaking English until it is reopened.
TEST_F (RealWindowUserPresets, LoadHandsTheFileToTheProcessorAndTheWindowShowsIt)
{
    auto probe = window.probe();

    ZVVellAudioProcessor other;
    other.recallCognitiveSnapshot (2);
    setRaw (other, "engine", 3.0f);
    for (size_t i = 0; i < zvvell::editor::macroParameterIds.size(); ++i)
        setRaw (other, zvvell::editor::macroParameterIds[i], 0.1f + 0.13f * (float) i);
    other.setStateProperty ("uiLanguage", "pt-BR");

    ASSERT_TRUE (folder.createDirectory());
    ASSERT_EQ (zvvell::presets::savePresetToFile (other, folder.getChildFile ("other.zvvellpreset")),
               zvvell::presets::SaveResult::saved);
    ASSERT_NE (rawOf (window.processor(), "engine"), 3.0f);

    auto* dialog = openDialog (probe.loadButton(), "Load ZV. VELL preset");
    ASSERT_NE (dialog, nullptr) << "LOAD opened no file dialog";
    EXPECT_EQ (browserOf (*dialog).getRoot(), folder);
    EXPECT_FALSE (browserOf (*dialog).isSaveMode());

    chooseName (*dialog, "other.zvvellpreset", "Open");
    ASSERT_TRUE (dialogClosed());

    ASSERT_TRUE (pumpUntil ([&] { return rawOf (window.processor(), "engine") == 3.0f; })) << "the preset was not loaded";
    pumpMessages (100);

    for (auto* parameter : other.getParameters())
        EXPECT_FLOAT_EQ (window.processor().getParameters()[parameter->getParameterIndex()]->getValue(), parameter->getValue())
            << parameter->getName (40);

    EXPECT_TRUE (probe.engineSelector().engineButton (3).getToggleState());
    EXPECT_EQ (window.processor().getActiveCognitiveSnapshot(), 2);
    EXPECT_TRUE (probe.snapshots().slotButton (2).getToggleState());
    EXPECT_EQ (probe.snapshotBox().getText(), "VINTAGE 74") << "the chooser shows the loaded scene";
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ ((float) probe.knob (i).getValue(), rawOf (other, zvvell::editor::macroParameterIds[(size_t) i])) << "knob " << i;

    EXPECT_EQ (window.processor().getStateProperty ("uiLanguage").toString(), "pt-BR");
    EXPECT_EQ (zvvell::locale::current, zvvell::locale::English);
    EXPECT_EQ (probe.saveButton().getButtonText(), "SAVE");
    EXPECT_EQ (probe.languageBox().getSelectedId(), 1);
}

// A file that is not a preset of this plug-in changes nothing, and the window says so, naming the
// file and its folder, in a message inside the window that the player closes.
TEST_F (RealWindowUserPresets, LoadingAnotherProgramsFileSaysSoAndChangesNothing)
{
    auto probe = window.probe();
    ASSERT_TRUE (folder.createDirectory());
    const auto foreign = folder.getChildFile ("other program.zvvellpreset");
    ASSERT_TRUE (foreign.replaceWithText ("<?xml version=\"1.0\"?><SOMETHINGELSE/>"));
    const auto before = stateOf (window.processor());

    auto* dialog = openDialog (probe.loadButton(), "Load ZV. VELL preset");
    ASSERT_NE (dialog, nullptr);
    chooseName (*dialog, "other program.zvvellpreset", "Open");
    ASSERT_TRUE (dialogClosed());

    auto* alert = waitForAlert ("is not a ZV. VELL preset");
    ASSERT_NE (alert, nullptr) << "the refused file was not reported";
    EXPECT_EQ (alert->getParentComponent(), &window.editor()) << "the message is not inside the editor's window";
    EXPECT_FALSE (alert->isOnDesktop());
    EXPECT_TRUE (alert->getDescription().contains ("\"other program.zvvellpreset\""));
    EXPECT_TRUE (alert->getDescription().contains (folder.getFullPathName()));
    EXPECT_EQ (stateOf (window.processor()), before);

    answer (*alert, "OK");
    EXPECT_EQ (stateOf (window.processor()), before);
}

// The message left open when the host closes the window goes with it: the window opened next
// takes a real click at once, and nothing of the message stays on the screen.
TEST_F (RealWindowUserPresets, AMessageLeftOpenGoesWithTheWindowAndTheNextWindowTakesClicks)
{
    auto probe = window.probe();
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("other program.zvvellpreset").replaceWithText ("<?xml version=\"1.0\"?><SOMETHINGELSE/>"));

    auto* dialog = openDialog (probe.loadButton(), "Load ZV. VELL preset");
    ASSERT_NE (dialog, nullptr);
    chooseName (*dialog, "other program.zvvellpreset", "Open");
    ASSERT_TRUE (dialogClosed());
    ASSERT_NE (waitForAlert ("is not a ZV. VELL preset"), nullptr);

    ASSERT_TRUE (window.reopen());
    pumpMessages (50);
    EXPECT_EQ (findTopLevel<juce::AlertWindow>(), nullptr) << "the message outlived its window";
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    auto reopened = window.probe();
    auto& tips = reopened.tipsButton();
    const auto tipsBefore = tips.getToggleState();
    ASSERT_TRUE (pumpUntil ([&] { return tips.isShowing(); }));
    ASSERT_TRUE (clickOn (tips));
    EXPECT_TRUE (pumpUntil ([&] { return tips.getToggleState() != tipsBefore; })) << "the reopened window ignored the click";
}

// The editor's question takes the keyboard when it shows: Escape cancels, Return replaces, both
// as X key events sent to the editor's window.
TEST_F (RealWindowUserPresets, TheQuestionInTheWindowIsAnsweredWithTheKeyboard)
{
    auto probe = window.probe();
    const auto target = folder.getChildFile ("live set.zvvellpreset");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (target.replaceWithText ("old preset"));
    const auto old = bytesOf (target);

    struct Case { const char* key; bool replaces; };
    for (const auto& c : { Case { "Escape", false }, Case { "Return", true } })
    {
        SCOPED_TRACE (c.key);
        auto* dialog = openDialog (probe.saveButton(), "Save ZV. VELL preset");
        ASSERT_NE (dialog, nullptr);
        chooseName (*dialog, "live set", "Save");
        ASSERT_TRUE (dialogClosed());

        auto* question = waitForAlert ("Replace the preset \"live set.zvvellpreset\"?");
        ASSERT_NE (question, nullptr);
        ASSERT_EQ (question->getParentComponent(), &window.editor());
        ASSERT_TRUE (pumpUntil ([question] { return question->hasKeyboardFocus (true); })) << "the question did not take the keyboard";

        ASSERT_TRUE (sendKeys (window.editor(), { c.key }));
        ASSERT_TRUE (pumpUntil ([&] { return ! anyAlert(); })) << "the key did not answer the question";
        pumpMessages (50);

        if (c.replaces)
            EXPECT_EQ (bytesOf (target), stateOf (window.processor()));
        else
            EXPECT_EQ (bytesOf (target), old);
    }

    EXPECT_TRUE (window.editor().hasKeyboardFocus (true)) << "the window keeps the keyboard after the answer";
}
