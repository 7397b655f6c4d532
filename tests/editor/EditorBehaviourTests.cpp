/*
 * Exercises the plugin's editor through its handlers: a probe reaches the controls of an editor
 * built on a real processor, and tests call callbacks, keys or tick() directly, then read back
 * texts, colours, parameters and stored state. The interface language is one global value shared
 * by all editors, so tests that depend on it set it first with a LanguageScope. Recorders are
 * attached after the setup, so they count only what the tested action tells the host. Parameter
 * listeners have to be removed again, because they go out of scope before the processor does.
 */
#include "editor/EditorProbe.h"
#include "support/LanguageScope.h"
#include "ui/editor/EditorTexts.h"
#include "ui/text/Tooltips.h"

#include <gtest/gtest.h>

using zvvell::testing::LanguageScope;
using namespace zvvell::editor;

namespace
{
juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

float rawOf (ZVVellAudioProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

// JUCE reports the start and the end of a gesture separately, so one knob drag would add 2 to
// gestures. Plain value changes are counted apart from them.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override { ++gestures; }
    int changes = 0, gestures = 0;
};
}

TEST (EditorLanguage, StoredLanguageIsReadByTheRule)
{
    // Only the start of the text decides, in either letter case, so "Pt-pt" is Portuguese. Nothing
    // is trimmed: " pt" falls back to English, as do an empty text, a number and a missing
    // property.
    struct Case { juce::var stored; zvvell::locale::Language expected; };
    const Case cases[] {
        { "pt-BR", zvvell::locale::Portuguese }, { "PT", zvvell::locale::Portuguese },
        { "pt_PT", zvvell::locale::Portuguese }, { "Pt-pt", zvvell::locale::Portuguese },
        { "en", zvvell::locale::English }, { "es", zvvell::locale::English }, { "", zvvell::locale::English },
        { juce::var(), zvvell::locale::English }, { juce::var (3), zvvell::locale::English }, { " pt", zvvell::locale::English },
    };

    for (const auto& c : cases)
        EXPECT_EQ (languageFromState (c.stored), c.expected) << c.stored.toString();
}

TEST (EditorLanguage, OpensInTheStoredLanguageWithEveryTextAndTooltip)
{
    // Starting from English means the Portuguese found below can only come from the stored value.
    LanguageScope scope (zvvell::locale::English);
    EditorFixture f ("pt-BR");
    auto p = f.probe();

    EXPECT_EQ (zvvell::locale::current, zvvell::locale::Portuguese);
    EXPECT_EQ (p.saveButton().getButtonText(), "SALVAR");
    EXPECT_EQ (p.loadButton().getButtonText(), "CARREGAR");
    EXPECT_EQ (p.modeButton (0).getButtonText(), "AO VIVO\nBAIXO REAL");
    // The literal is split because B is a hex digit: without the break, the escape before it would
    // run on into the word. The D and A after the breaks further down need the same.
    EXPECT_EQ (p.modeButton (1).getButtonText(), u8 ("H\xc3\x8d" "BRIDO\nBAIXO + NEURAL"));
    EXPECT_EQ (p.label (4).getText(), u8 ("AMBI\xc3\x8aNCIA"));
    EXPECT_EQ (p.section().title, "CONTROLES DE SOM / PERSONALIDADE");
    EXPECT_EQ (p.snapshotBox().getItemText (0), u8 ("SESS\xc3\x83O DE EST\xc3\x9a" "DIO"));
    EXPECT_EQ (p.languageBox().getSelectedId(), 2);
    EXPECT_EQ (p.snapshots().getAdvancedButton().getButtonText(), u8 ("AVAN\xc3\x87" "ADO"));

    // Fixed tooltips built during construction are Portuguese too.
    const auto o = u8 ("O QUE \xc3\x89: ");
    // The stored language has to be in force before the controls are built, because a later switch
    // does not rewrite these explanatory tooltips.
    EXPECT_TRUE (p.knob (0).getTooltip().contains (o));
    EXPECT_TRUE (p.tipsButton().getTooltip().contains (o));
    EXPECT_TRUE (p.modeButton (0).getTooltip().contains (o));
    EXPECT_TRUE (p.learnButton().getTooltip().contains (o));
    EXPECT_TRUE (p.snapshotBox().getTooltip().contains (o));
    EXPECT_EQ (p.saveButton().getTooltip(), u8 ("SALVAR PRESET DO USU\xc3\x81RIO"));
    EXPECT_EQ (p.languageBox().getTooltip(), "IDIOMA DA INTERFACE");
}

TEST (EditorLanguage, TwoInstancesEachOpenInTheirOwnLanguage)
{
    LanguageScope scope (zvvell::locale::English);
    EditorFixture portuguese ("pt-BR");
    EditorFixture english ("en");

    // Opening the second editor changes the global language, yet the first keeps the texts it was
    // built with.
    EXPECT_EQ (portuguese.probe().saveButton().getButtonText(), "SALVAR");
    EXPECT_EQ (english.probe().saveButton().getButtonText(), "SAVE");
    EXPECT_TRUE (english.probe().knob (0).getTooltip().contains ("WHAT IT IS: "));
    EXPECT_EQ (zvvell::locale::current, zvvell::locale::English);   // the last one opened
}

TEST (EditorLanguage, SwitchRetextsStoresAndTellsTheHostOnce)
{
    LanguageScope scope (zvvell::locale::English);
    EditorFixture f;
    auto p = f.probe();
    // The scene and the DNA type get known values before the switch, so a selection lost or a
    // parameter moved while the lists are re-texted would show.
    p.snapshotBox().setSelectedItemIndex (4, juce::sendNotificationSync);
    f.processor->setParameterFromRawValue ("dnaType", 6.0f);

    const auto englishKnobTip = p.knob (2).getTooltip();
    const auto englishTipsTip = p.tipsButton().getTooltip();

    GestureCounter gestures;
    for (auto* param : f.processor->getParameters())
        param->addListener (&gestures);

    HostNotifications host (*f.processor);
    p.languageBox().setSelectedId (2, juce::sendNotificationSync);

    EXPECT_EQ (f.processor->getStateProperty ("uiLanguage").toString(), "pt-BR");
    EXPECT_EQ (host.stateChanges, 1);
    // The language is stored state, not a parameter: the host hears of one state change and gets
    // no automation.
    EXPECT_EQ (gestures.changes, 0);
    EXPECT_EQ (gestures.gestures, 0);

    EXPECT_EQ (p.saveButton().getButtonText(), "SALVAR");
    EXPECT_EQ (p.learnButton().getButtonText(), "APRENDER TIMBRE - 30s");
    EXPECT_EQ (p.label (1).getText(), "GRAVES");
    EXPECT_EQ (p.section().title, "CONTROLES DE SOM / PERSONALIDADE");
    EXPECT_EQ (p.snapshotBox().getSelectedItemIndex(), 4);
    EXPECT_EQ (p.snapshotBox().getText(), u8 ("AMBIENTE ON\xc3\x8dRICO"));
    EXPECT_EQ (p.snapshots().getCaptureButton().getButtonText(), "CAPTURAR");
    EXPECT_EQ (p.loadButton().getTooltip(), u8 ("CARREGAR PRESET DO USU\xc3\x81RIO"));
    EXPECT_EQ (p.languageBox().getTooltip(), "IDIOMA DA INTERFACE");

    // Explanatory tooltips keep the language they were built in.
    EXPECT_EQ (p.knob (2).getTooltip(), englishKnobTip);
    EXPECT_EQ (p.tipsButton().getTooltip(), englishTipsTip);
    EXPECT_EQ (rawOf (*f.processor, "dnaType"), 6.0f);

    // The counter is declared after the fixture and so destroyed before it. Left registered, the
    // parameters would keep pointers to a dead object.
    for (auto* param : f.processor->getParameters())
        param->removeListener (&gestures);

    // Back to English: stored as "en".
    p.languageBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (f.processor->getStateProperty ("uiLanguage").toString(), "en");
    EXPECT_EQ (p.modeButton (1).getButtonText(), "HYBRID\nBASS + NEURAL");
    EXPECT_EQ (host.stateChanges, 2);
}

TEST (EditorLanguage, ArmedCaptureShowsItsSlotInTheNewLanguage)
{
    LanguageScope scope (zvvell::locale::English);
    EditorFixture f;
    auto p = f.probe();
    // Slot numbers count from 0, so slot 1 is the scene lettered B, and the armed button has to
    // keep naming it after the switch.
    p.snapshots().slotButton (1).onClick();      // selects (and recalls) scene B
    p.snapshots().getCaptureButton().onClick();  // arms the capture for B
    ASSERT_TRUE (p.snapshots().isCaptureArmed());

    f.editor->setLanguage (zvvell::locale::Portuguese, false);
    EXPECT_EQ (p.snapshots().getCaptureButton().getButtonText(), "CONFIRMAR / B");
    EXPECT_TRUE (p.snapshots().isCaptureArmed());
    EXPECT_TRUE (f.processor->getStateProperty ("uiLanguage").isVoid());   // persist false stores nothing
}

TEST (EditorTips, SwitchStoresTellsTheHostAndRecolours)
{
    EditorFixture f;
    auto p = f.probe();
    HostNotifications host (*f.processor);

    p.tipsButton().setToggleState (false, juce::dontSendNotification);   // what the click does first
    // onClick is called by hand, and the state above is set without a notification, so the handler
    // runs once for each simulated click.
    p.tipsButton().onClick();

    EXPECT_FALSE (p.tipsEnabled());
    EXPECT_FALSE ((bool) f.processor->getStateProperty ("uiTooltipsEnabled"));
    EXPECT_EQ (host.stateChanges, 1);
    EXPECT_EQ (p.tipsButton().getButtonText(), "TIPS OFF");
    EXPECT_EQ (p.tipsButton().findColour (juce::TextButton::buttonColourId), zvvell::visual::Palette::panelMid);
    EXPECT_EQ (p.tipsButton().findColour (juce::TextButton::textColourOffId), zvvell::visual::Palette::mutedText);

    p.tipsButton().setToggleState (true, juce::dontSendNotification);
    p.tipsButton().onClick();
    EXPECT_TRUE ((bool) f.processor->getStateProperty ("uiTooltipsEnabled"));
    EXPECT_EQ (host.stateChanges, 2);
    EXPECT_EQ (p.tipsButton().getButtonText(), "TIPS ON");
    EXPECT_EQ (p.tipsButton().findColour (juce::TextButton::buttonColourId), zvvell::visual::Palette::cyan.withAlpha (0.14f));
}

TEST (EditorTips, StoredPreferenceIsFollowedAtTheNextTickWithoutTellingTheHost)
{
    ZVVellAudioProcessor processor;
    processor.setStateProperty ("uiTooltipsEnabled", false);
    // createEditor hands over ownership. Declared after the processor, the editor is destroyed
    // first, as JUCE requires. The preference is stored before this line, so the constructor has
    // to pick it up.
    std::unique_ptr<ZVVellAudioProcessorEditor> editor (static_cast<ZVVellAudioProcessorEditor*> (processor.createEditor()));
    EditorProbe p { *editor };
    EXPECT_FALSE (p.tipsEnabled());
    EXPECT_EQ (p.tipsButton().getButtonText(), "TIPS OFF");

    HostNotifications host (processor);
    processor.setStateProperty ("uiTooltipsEnabled", true);
    // Called in place of the timer. The editor only follows a value that was stored elsewhere, so
    // it must not report it to the host as a change of its own.
    editor->tick (1000.0, {});
    EXPECT_TRUE (p.tipsEnabled());
    EXPECT_EQ (host.stateChanges, 0);

    processor.setStateProperty ("uiTooltipsEnabled", juce::var());   // absent: no change
    editor->tick (1033.0, {});
    EXPECT_TRUE (p.tipsEnabled());
}

TEST (EditorKeys, CtrlDTogglesTheDnaLabAndEscapeClosesIt)
{
    EditorFixture f;
    auto p = f.probe();
    auto& ed = *f.editor;
    // commandModifier is Command on macOS and Ctrl on the other desktop systems.
    const auto ctrl = juce::ModifierKeys::commandModifier;

    // Escape is consumed only while the lab is open; otherwise false lets it travel on. The D
    // shortcut accepts either letter case but refuses an added Shift or a missing Ctrl, whereas
    // Escape closes the lab even with Shift held.
    EXPECT_FALSE (ed.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (ed.keyPressed (juce::KeyPress ('D', ctrl | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (ed.keyPressed (juce::KeyPress ('d', 0, 'd')));
    EXPECT_FALSE (p.advancedVisible());

    EXPECT_TRUE (ed.keyPressed (juce::KeyPress ('d', ctrl, 0)));
    EXPECT_TRUE (p.advancedVisible());
    EXPECT_TRUE (p.dnaLab().isVisible());

    EXPECT_TRUE (ed.keyPressed (juce::KeyPress ('D', ctrl, 0)));
    EXPECT_FALSE (p.dnaLab().isVisible());

    ed.keyPressed (juce::KeyPress ('d', ctrl, 0));
    EXPECT_TRUE (ed.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (p.advancedVisible());
}

TEST (EditorKeys, PanelCallbacksOpenAndCloseTheDnaLabAndKeepTheChooserInStep)
{
    EditorFixture f;
    auto p = f.probe();

    p.snapshots().onOpenAdvanced();
    EXPECT_TRUE (p.advancedVisible());
    // This callback opens, while Ctrl+D toggles, so a second call must not close the lab.
    p.snapshots().onOpenAdvanced();   // twice: stays open
    EXPECT_TRUE (p.dnaLab().isVisible());
    p.dnaLab().onClose();
    EXPECT_FALSE (p.advancedVisible());

    const auto before = rawOf (*f.processor, "engine");
    // The report of a capture moves the chooser only. Were the selection made with a notification,
    // scene 2 would be recalled and become the active one, as in the chooser test further down.
    p.snapshots().onSlotCaptured (2);
    EXPECT_EQ (p.snapshotBox().getText(), "VINTAGE 74");
    EXPECT_EQ (f.processor->getActiveCognitiveSnapshot(), 0);   // selected, not recalled
    EXPECT_EQ (rawOf (*f.processor, "engine"), before);
}

TEST (EditorControls, ModeButtonsWriteTheModeWithoutAGesture)
{
    EditorFixture f;
    auto p = f.probe();
    GestureCounter gestures;
    auto* mode = f.processor->parameters.getParameter ("mode");
    mode->addListener (&gestures);

    // Button order is not parameter order: button 1 writes 2 and button 2 writes 1. The third
    // button stays hidden, yet its handler still works.
    p.modeButton (1).onClick();
    EXPECT_EQ (rawOf (*f.processor, "mode"), 2.0f);   // HYBRID
    p.modeButton (0).onClick();
    EXPECT_EQ (rawOf (*f.processor, "mode"), 0.0f);   // LIVE
    p.modeButton (2).onClick();
    EXPECT_EQ (rawOf (*f.processor, "mode"), 1.0f);   // SYNTH, only reachable from code
    EXPECT_EQ (gestures.changes, 3);
    EXPECT_EQ (gestures.gestures, 0);
    mode->removeListener (&gestures);

    EXPECT_TRUE (p.modeButton (0).isVisible());
    EXPECT_TRUE (p.modeButton (1).isVisible());
    EXPECT_FALSE (p.modeButton (2).isVisible());
}

TEST (EditorControls, MacroKnobsMoveTheirParametersAndShowPercentages)
{
    EditorFixture f;
    auto p = f.probe();

    for (int i = 0; i < 6; ++i)
    {
        auto& knob = p.knob (i);
        EXPECT_EQ (knob.getComponentID(), "macroKnob" + juce::String (i));
        // The values run from 0.25 to 0.75, a different one for each knob, so a knob tied to
        // another's parameter would be noticed.
        knob.setValue (0.25 + 0.1 * i, juce::sendNotificationSync);
        EXPECT_NEAR (rawOf (*f.processor, macroParameterIds[(size_t) i]), 0.25 + 0.1 * i, 1.0e-5) << i;
    }

    auto& mix = p.knob (5);
    mix.setValue (0.8, juce::sendNotificationSync);
    EXPECT_EQ (mix.getTextFromValue (mix.getValue()), "80%");
    // 55.5 is rounded up to 56. In the other direction the percent sign is optional, and text
    // without a number counts as 0.
    EXPECT_EQ (percentText (0.555), "56%");
    EXPECT_NEAR (mix.getValueFromText ("42"), 0.42, 1.0e-9);
    EXPECT_NEAR (mix.getValueFromText ("42%"), 0.42, 1.0e-9);
    EXPECT_EQ (mix.getValueFromText ("abc"), 0.0);

    // The parameter moving from the host moves the knob.
    f.processor->setParameterFromRawValue ("chaos", 0.9f);
    // There is no tick in between: the knob follows as soon as the parameter changes.
    EXPECT_NEAR (p.knob (3).getValue(), 0.9, 1.0e-5);
    EXPECT_EQ (p.knob (3).findColour (juce::Slider::rotarySliderFillColourId), zvvell::visual::Palette::magenta);
}

TEST (EditorControls, SnapshotChooserRecallsTheChosenScene)
{
    EditorFixture f;
    auto p = f.probe();
    // The notification makes this a user's choice, which recalls the scene; a selection made
    // silently would not.
    p.snapshotBox().setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_EQ (f.processor->getActiveCognitiveSnapshot(), 4);
}

// Stored names of any length: what the slots, the header's chooser and the tooltips of both show
// stays a few dozen characters long, at every tick.
TEST (EditorControls, HugeSnapshotNamesShowBoundedEverywhere)
{
    LanguageScope scope (zvvell::locale::English);
    EditorFixture f;
    auto p = f.probe();
    const auto huge = juce::String::repeatedString ("VERYLONGNAME", 75000);   // 900,000 characters

    // A slot needs a snapshot before its name can be replaced, so all ten are captured first.
    for (int slot = 0; slot < 10; ++slot)
        f.processor->captureCognitiveSnapshot (slot);

    // A ValueTree is a handle to shared data, so the copies made by the loop still write into the
    // processor's own state.
    auto list = f.processor->parameters.state.getChildWithName ("CognitiveSnapshots");
    for (auto snapshot : list)
        snapshot.setProperty ("name", huge, nullptr);

    f.processor->recallCognitiveSnapshot (2);
    for (int i = 0; i < 3; ++i)
        f.editor->tick (1000.0 + 33.0 * i, {});

    // Searches for the name's first 40 characters instead of measuring length, because a tooltip
    // holds other text as well. A name cut to 32 characters passes.
    const auto bounded = [&huge] (const juce::String& text) { return ! text.contains (huge.substring (0, 40)); };

    for (int slot = 0; slot < 4; ++slot)
    {
        auto& button = p.snapshots().slotButton (slot);
        EXPECT_LE (button.getButtonText().length(), 2 + 32) << slot;
        EXPECT_TRUE (bounded (button.getTooltip())) << slot;
    }

    for (int i = 0; i < p.snapshotBox().getNumItems(); ++i)
        EXPECT_TRUE (bounded (p.snapshotBox().getItemText (i))) << i;

    EXPECT_TRUE (bounded (p.snapshotBox().getText()));
    EXPECT_TRUE (bounded (p.snapshotBox().getTooltip()));
}

// After a preset load the chooser shows the loaded active scene, selected without recalling it:
// the loaded parameters stay as the preset has them, and choosing the scene it showed before
// recalls that scene.
TEST (EditorControls, SnapshotChooserShowsTheLoadedActiveSceneWithoutRecallingIt)
{
    ZVVellAudioProcessor saved;
    // The saved state disagrees with its own scene on purpose: scene 6 is active, but engine and
    // texture are changed afterwards, so a recall during loading would overwrite them and be seen.
    saved.recallCognitiveSnapshot (6);
    saved.setParameterFromRawValue ("engine", 0.0f); // not scene 6's engine: a recall would change it
    saved.setParameterFromRawValue ("texture", 0.91f);
    juce::MemoryBlock block;
    saved.getStateInformation (block);

    EditorFixture f;
    auto p = f.probe();
    ASSERT_EQ (p.snapshotBox().getSelectedItemIndex(), 0);

    int recalls = 0;
    // The capture copies the old handler before the assignment replaces it, so recalls are counted
    // and the original still runs.
    p.snapshotBox().onChange = [&, previous = p.snapshotBox().onChange] { ++recalls; previous(); };

    ASSERT_TRUE (f.processor->loadStateBlock (block.getData(), (int) block.getSize()));
    f.editor->refreshAfterPresetLoad();

    EXPECT_EQ (p.snapshotBox().getSelectedItemIndex(), 6);
    EXPECT_EQ (recalls, 0);
    EXPECT_EQ (rawOf (*f.processor, "engine"), 0.0f);
    EXPECT_NEAR (rawOf (*f.processor, "texture"), 0.91f, 1.0e-6f);

    // Scene 0 was shown before the load. Had the chooser stayed there, picking it again would be
    // no change and its handler would not run; having moved to 6, it can recall scene 0.
    p.snapshotBox().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (recalls, 1);
    EXPECT_EQ (f.processor->getActiveCognitiveSnapshot(), 0);
}

TEST (EditorTimer, LearnTextFollowsTheRun)
{
    LanguageScope scope (zvvell::locale::English);
    // The countdown is 30 seconds times the share still to run, so 0.5 leaves 15. Progress above 1
    // stops at 0 seconds, and NaN counts as no progress. Once learning is off, progress is ignored
    // and the last argument picks the text.
    EXPECT_EQ (learnButtonText (true, 0.0f, false), "LEARNING / 30s");
    EXPECT_EQ (learnButtonText (true, 0.5f, false), "LEARNING / 15s");
    EXPECT_EQ (learnButtonText (true, 1.0f, false), "LEARNING / 0s");
    EXPECT_EQ (learnButtonText (true, 1.5f, false), "LEARNING / 0s");
    EXPECT_EQ (learnButtonText (true, std::nanf (""), false), "LEARNING / 30s");
    EXPECT_EQ (learnButtonText (false, 0.3f, true), "PROFILE CAPTURED");
    EXPECT_EQ (learnButtonText (false, 0.3f, false), "START LEARN / 30 SECONDS");

    LanguageScope portuguese (zvvell::locale::Portuguese);
    EXPECT_EQ (learnButtonText (true, 0.0f, false), "APRENDENDO / 30s");
    // The idle caption is the same in both languages, unlike the countdown.
    EXPECT_EQ (learnButtonText (false, 0.0f, false), "START LEARN / 30 SECONDS");
}

TEST (EditorTimer, TickRecoloursModeButtonsAndWritesLearnInBothViews)
{
    EditorFixture f;
    auto p = f.probe();
    using zvvell::visual::Palette;

    for (bool dnaOpen : { false, true })
    {
        // The first pass ends with both visible mode buttons dimmed and learning off, so the
        // second pass only succeeds if the tick recolours them again while the lab is open.
        f.editor->showAdvanced (dnaOpen);

        f.processor->setParameterFromRawValue ("mode", 2.0f);
        f.processor->learning = true;
        f.processor->learnProgress = 0.0f;
        f.editor->tick (1000.0, {});
        EXPECT_EQ (p.modeButton (1).findColour (juce::TextButton::buttonColourId), Palette::cyan.withAlpha (0.16f));
        EXPECT_EQ (p.modeButton (1).findColour (juce::TextButton::textColourOffId), Palette::cyan);
        EXPECT_EQ (p.modeButton (0).findColour (juce::TextButton::buttonColourId), Palette::panelMid);
        EXPECT_EQ (p.learnButton().getButtonText(), "LEARNING / 30s");
        EXPECT_EQ (p.learnButton().findColour (juce::TextButton::textColourOffId), Palette::magenta);

        // Mode 1 belongs to the hidden third button, so neither visible one may be lit.
        f.processor->setParameterFromRawValue ("mode", 1.0f);
        f.processor->learning = false;
        f.editor->tick (1033.0, {});
        EXPECT_EQ (p.modeButton (0).findColour (juce::TextButton::textColourOffId), Palette::mutedText);
        EXPECT_EQ (p.modeButton (1).findColour (juce::TextButton::textColourOffId), Palette::mutedText);
        EXPECT_EQ (p.learnButton().findColour (juce::TextButton::textColourOffId), Palette::cyan);
    }
}

TEST (EditorTimer, KnobGlowFollowsTheInputOnlyOnTheMainPage)
{
    EditorFixture f;
    auto p = f.probe();

    for (float level : { -30.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f })
    {
        f.processor->inputLevelDb = level;
        f.editor->tick (1000.0, {});
        // NaN fails both comparisons, so this also catches a glow that is not a number, besides
        // one outside 0 to 1.
        EXPECT_TRUE (p.lookAndFeel().inputGlow >= 0.0f && p.lookAndFeel().inputGlow <= 1.0f) << level;
    }

    f.processor->inputLevelDb = -30.0f;
    f.editor->tick (1033.0, {});
    // One tick after a level of 1e30 the glow is exactly 0.5, so nothing of the earlier levels is
    // carried over.
    EXPECT_FLOAT_EQ (p.lookAndFeel().inputGlow, 0.5f);

    f.editor->showAdvanced (true);
    f.processor->inputLevelDb = 0.0f;
    f.editor->tick (1066.0, {});
    EXPECT_FLOAT_EQ (p.lookAndFeel().inputGlow, 0.5f);   // the main page stands still
}
