#include "ui/editor/ZVVellAudioProcessorEditor.h"

#include "ui/editor/EditorTexts.h"
#include "ui/look/PhysicalPixels.h"
#include "ui/look/VisualTheme.h"

#include <cmath>

namespace
{
// Makes the stored interface language the process-wide one before any panel is built, so every
// text and tooltip made during construction is in that language.
ZVVellAudioProcessor& applyStoredLanguage (ZVVellAudioProcessor& processor)
{
    zvvell::locale::current = zvvell::editor::languageFromState (processor.getStateProperty ("uiLanguage"));
    return processor;
}
}

ZVVellAudioProcessorEditor::ZVVellAudioProcessorEditor (ZVVellAudioProcessor& p)
    : juce::AudioProcessorEditor (applyStoredLanguage (p)),
      processorRef (p),
      topNavigation (p),
      bassVision (p),
      vellifyCore (p),
      instrumentProfile (p),
      tuner (p),
      soundSection ("SOUND CONTROLS / PERSONALITY", zvvell::visual::Palette::cyan),
      engineSelector (p),
      snapshotPanel (p),
      dnaLab (p),
      footerStatus (p)
{
    using namespace zvvell::editor;

    tooltipOverlay.setVisible (false);

    setLookAndFeel (&vellLookAndFeel);
    setWantsKeyboardFocus (true);

    // The background covers every pixel, so whatever lies behind the editor is never painted.
    setOpaque (true);

    // The slot panel takes keyboard focus itself when the DNA Lab closes; otherwise JUCE hands it
    // to slot button A, where Return would recall scene A over every parameter.
    snapshotPanel.setWantsKeyboardFocus (true);

    setSize (defaultWidth, defaultHeight);
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);

    for (auto* panel : std::initializer_list<juce::Component*> { &topNavigation, &bassVision, &vellifyCore,
                                                                 &instrumentProfile, &tuner, &soundSection,
                                                                 &engineSelector, &snapshotPanel, &footerStatus })
        addAndMakeVisible (panel);

    // The panels that stand straight on the background draw it under their plates, so where they
    // are the background is not painted again behind them (the engine selector stands on the
    // section panel and stays see-through).
    for (auto* panel : std::initializer_list<juce::Component*> { &topNavigation, &bassVision, &instrumentProfile, &tuner,
                                                                 &soundSection, &snapshotPanel, &footerStatus })
        panel->setOpaque (true);

    addChildComponent (dnaLab);
    addChildComponent (tooltipOverlay);

    setUpControls();
    installPanelCallbacks();
    showAdvanced (false);
    setLanguage (static_cast<zvvell::locale::Language> (zvvell::locale::current), false);

    // The first layout ran while the panels had no parent, so those that take their scale from the
    // top-level component measured themselves: lay everything out again now that they are inside.
    resized();
    for (auto* child : getChildren())
        child->resized();

    windowVisibility.onShownAgain = [this]
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        showAgain (now);
        tick (now, samplePointer());
    };

    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (zvvell::editor::tickIntervalMs);
}

ZVVellAudioProcessorEditor::~ZVVellAudioProcessorEditor()
{
    stopTimer();
    presetMessage.dismiss();
    setLookAndFeel (nullptr);
}

void ZVVellAudioProcessorEditor::installPanelCallbacks()
{
    snapshotPanel.onOpenAdvanced = [this] { showAdvanced (true); };
    dnaLab.onClose = [this] { showAdvanced (false); };

    snapshotPanel.onSlotRecalled = [this] (int slot)
    {
        snapshotBox.setSelectedItemIndex (slot, juce::dontSendNotification);
        engineSelector.refresh();
    };

    snapshotPanel.onSlotCaptured = [this] (int slot)
    {
        snapshotBox.setSelectedItemIndex (slot, juce::dontSendNotification);
    };
}

void ZVVellAudioProcessorEditor::showAdvanced (bool show)
{
    hideTooltipCard();
    hoverComponent = nullptr;
    hoverText.clear();

    advancedVisible = show;
    dnaLab.setVisible (show);

    if (show)
    {
        dnaLab.toFront (false);
        tooltipOverlay.toFront (false);
        dnaLab.refresh();

        if (isShowing())
            dnaLab.grabKeyboardFocus();
    }
    else if (isShowing())
    {
        snapshotPanel.grabKeyboardFocus();
    }
}

void ZVVellAudioProcessorEditor::hideTooltipCard()
{
    tooltipOverlay.setVisible (false);
    tooltipOverlay.text.clear();
}

void ZVVellAudioProcessorEditor::forgetHover()
{
    hoverComponent = nullptr;
    hoverText.clear();
}

bool ZVVellAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool isD = key.getKeyCode() == 'D' || key.getKeyCode() == 'd';

    if (isD && mods.isCommandDown() && ! mods.isShiftDown() && ! mods.isAltDown())
    {
        showAdvanced (! advancedVisible);
        return true;
    }

    if (advancedVisible && key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        showAdvanced (false);
        return true;
    }

    return false;
}

void ZVVellAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The background is kept in the device pixels of the context it is painted to.
    const auto scale = zvvell::visual::physical::scaleOf (g);

    if (backgroundImage.isValid() && scale != backgroundScale && zvvell::visual::physical::isUsable (scale))
    {
        backgroundImage = zvvell::editor::renderEditorBackground (getWidth(), getHeight(), scale);
        backgroundScale = scale;
    }

    if (backgroundImage.isValid())
        zvvell::visual::physical::drawAt (g, backgroundImage, {}, backgroundScale);
    else
        g.fillAll (zvvell::visual::Palette::chassisBlack);
}

void ZVVellAudioProcessorEditor::resized()
{
    const int w = getWidth(), h = getHeight();

    // At the scale of the last paint, so a resize under a host's content scale renders it once.
    if (w > 0 && h > 0)
        backgroundImage = zvvell::editor::renderEditorBackground (w, h, backgroundScale);

    applyLayout (zvvell::editor::computeEditorLayout (w, h));

    if (advancedVisible)
        dnaLab.toFront (isShowing());

    tooltipOverlay.toFront (false);
    presetMessage.placeInOwner();
}

void ZVVellAudioProcessorEditor::applyLayout (const zvvell::editor::EditorLayout& l)
{
    topNavigation.setBounds (l.topNavigation);
    topNavigation.setSnapshotCaptionSpan (l.snapshotCaption);
    tipsButton.setBounds (l.tipsButton);
    languageBox.setBounds (l.languageBox);
    loadButton.setBounds (l.loadButton);
    saveButton.setBounds (l.saveButton);
    snapshotBox.setBounds (l.snapshotBox);

    for (size_t i = 0; i < modeButtons.size(); ++i)
        modeButtons[i].setBounds (l.modeButtons[i]);

    footerStatus.setBounds (l.footerStatus);
    dnaLab.setBounds (l.dnaLab);
    bassVision.setBounds (l.bassVision);
    vellifyCore.setBounds (l.vellifyCore);
    tuner.setBounds (l.tuner);
    instrumentProfile.setBounds (l.instrumentProfile);
    learnButton.setBounds (l.learnButton);
    snapshotPanel.setBounds (l.snapshotPanel);
    soundSection.setBounds (l.soundSection);
    engineSelector.setBounds (l.engineSelector);

    for (size_t i = 0; i < macroKnobs.size(); ++i)
    {
        macroLabels[i].setBounds (l.macroLabels[i]);
        macroKnobs[i].setBounds (l.macroKnobs[i]);
    }
}
