/*
 * Applies the two interface preferences, language and contextual help, to a running editor.
 * setLanguage switches the shared current language first and then rewrites or repaints what shows
 * text; setTooltipHelpEnabled sets a flag and the look of its button. Both take a persist flag:
 * true for a user's choice, which is stored in the processor's state and reported to the host,
 * false when a stored or loaded state is merely being shown.
 */
#include "ui/editor/ZVVellAudioProcessorEditor.h"

#include "ui/editor/EditorTexts.h"

using zvvell::visual::Palette;
using zvvell::locale::tr;

void ZVVellAudioProcessorEditor::setLanguage (zvvell::locale::Language language, bool persist)
{
    using namespace zvvell::editor;

    // This must come first, because the tr calls below pick their text by the current language.
    zvvell::locale::current = language;

    if (persist)
        processorRef.setStateProperty ("uiLanguage", languageStateValue (language));

    // Without dontSendNotification the box's onChange would call setLanguage again with persist
    // true, turning a mere display into a stored choice.
    languageBox.setSelectedId (language == zvvell::locale::Portuguese ? 2 : 1, juce::dontSendNotification);
    languageBox.setTooltip (tr ("UI LANGUAGE", "IDIOMA DA INTERFACE"));

    saveButton.setButtonText (tr ("SAVE", "SALVAR"));
    loadButton.setButtonText (tr ("LOAD", "CARREGAR"));
    saveButton.setTooltip (tr ("SAVE USER PRESET", "SALVAR PRESET DO USU\xc3\x81RIO"));
    loadButton.setTooltip (tr ("LOAD USER PRESET", "CARREGAR PRESET DO USU\xc3\x81RIO"));

    for (size_t i = 0; i < modeButtons.size(); ++i)
        modeButtons[i].setButtonText (modeButtonText (i));
    learnButton.setButtonText (tr ("LEARN TONE - 30s", "APRENDER TIMBRE - 30s"));

    for (size_t i = 0; i < macroLabels.size(); ++i)
        macroLabels[i].setText (macroCaption (i), juce::dontSendNotification);

    soundSection.title = tr ("SOUND CONTROLS / PERSONALITY", "CONTROLES DE SOM / PERSONALIDADE");
    soundSection.repaint();

    // Item texts are fixed when added, so the list is rebuilt; the selected scene survives and is
    // not recalled.
    refillSnapshotBox();

    for (auto* panel : std::initializer_list<juce::Component*> { &topNavigation, &bassVision, &vellifyCore,
                                                                 &instrumentProfile, &tuner })
        panel->repaint();

    engineSelector.refreshLanguage();
    engineSelector.refresh();

    // A capture waiting for confirmation keeps its prompt through a language change. Armed slot 2
    // gives the letter C, and a negative slot falls back to A.
    if (snapshotPanel.isCaptureArmed())
        snapshotPanel.getCaptureButton().setButtonText (tr ("CONFIRM / ", "CONFIRMAR / ")
                                                   + juce::String::charToString ((juce::juce_wchar) ('A' + juce::jmax (0, snapshotPanel.getArmedSlot()))));
    else
        snapshotPanel.getCaptureButton().setButtonText (tr ("CAPTURE", "CAPTURAR"));
    // The literal is split because a hex escape takes in every hex digit that follows, and the A
    // and D of ADO are hex digits.
    snapshotPanel.getAdvancedButton().setButtonText (tr ("ADVANCED", "AVAN\xc3\x87" "ADO"));
    snapshotPanel.refresh();

    dnaLab.refreshLanguage();
    dnaLab.repaint();
    footerStatus.refresh();
    topNavigation.refresh();

    if (persist)
        notifyHostOfPreferenceChange();
}

void ZVVellAudioProcessorEditor::setTooltipHelpEnabled (bool enabled, bool persist)
{
    tipsEnabled = enabled;

    if (enabled)
    {
        tipsButton.setToggleState (true, juce::dontSendNotification);
        tipsButton.setButtonText ("TIPS ON");
        tipsButton.setColour (juce::TextButton::buttonColourId, Palette::cyan.withAlpha (0.14f));
        tipsButton.setColour (juce::TextButton::textColourOffId, Palette::cyan);
    }
    else
    {
        // The visible card, the remembered hover and its start time are dropped together, so help
        // switched on later does not resume an old hover.
        hideTooltipCard();
        forgetHover();
        hoverStartMs = 0;
        tipsButton.setToggleState (false, juce::dontSendNotification);
        tipsButton.setButtonText ("TIPS OFF");
        tipsButton.setColour (juce::TextButton::buttonColourId, Palette::panelMid);
        tipsButton.setColour (juce::TextButton::textColourOffId, Palette::mutedText);
    }

    tipsButton.repaint();

    if (persist)
    {
        // The state is written before the host is told, so a host that reads it at once gets the
        // new value.
        processorRef.setStateProperty ("uiTooltipsEnabled", enabled);
        notifyHostOfPreferenceChange();
    }
}

void ZVVellAudioProcessorEditor::notifyHostOfPreferenceChange()
{
    // Marks the change as one outside the parameters, so a host can treat its session as modified
    // although no parameter moved.
    processorRef.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails {}.withNonParameterStateChanged (true));
}
