/*
 * Gives the editor tests their common tools: access to the editor's inner parts, a processor and
 * editor pair with the right lifetimes, and a counter of what a host is told. A test makes an
 * EditorFixture, takes a probe from it and drives the editor through that, with timerTick()
 * standing in for the running timer. Probe and counter only refer to objects they do not own, so
 * both must be gone before the editor or processor they watch.
 */
#pragma once

#include "ui/editor/ZVVellAudioProcessorEditor.h"

#include <memory>

// Reaches the editor's members for the tests (a friend of the editor).
struct EditorProbe
{
    ZVVellAudioProcessorEditor& e;

    auto& processor()          { return e.processorRef; }
    auto& overlay()            { return e.tooltipOverlay; }
    auto& topNavigation()      { return e.topNavigation; }
    auto& footer()             { return e.footerStatus; }
    auto& bassVision()         { return e.bassVision; }
    auto& core()               { return e.vellifyCore; }
    auto& profile()            { return e.instrumentProfile; }
    auto& tuner()              { return e.tuner; }
    auto& section()            { return e.soundSection; }
    auto& engineSelector()     { return e.engineSelector; }
    auto& snapshots()          { return e.snapshotPanel; }
    auto& dnaLab()             { return e.dnaLab; }
    auto& snapshotBox()        { return e.snapshotBox; }
    auto& languageBox()        { return e.languageBox; }
    auto& saveButton()         { return e.saveButton; }
    auto& loadButton()         { return e.loadButton; }
    auto& tipsButton()         { return e.tipsButton; }
    auto& modeButton (int i)   { return e.modeButtons[(size_t) i]; }
    auto& learnButton()        { return e.learnButton; }
    auto& knob (int i)         { return e.macroKnobs[(size_t) i]; }
    auto& label (int i)        { return e.macroLabels[(size_t) i]; }
    bool advancedVisible() const { return e.advancedVisible; }
    bool tipsEnabled() const   { return e.tipsEnabled; }
    auto& lookAndFeel()        { return e.vellLookAndFeel; }
    juce::Component* hoverComponent() { return e.hoverComponent.get(); }
    // Runs one timer step at once on the calling thread, so a test need not wait for the message
    // loop.
    void timerTick()           { e.timerCallback(); }
    auto& windowVisibility()   { return e.windowVisibility; }
    auto& presetMessage()      { return e.presetMessage; }
    // These two take the file directly, so no file chooser has to be answered.
    void saveToChosenFile (const juce::File& chosen) { e.saveToChosenFile (chosen); }
    void loadChosenFile (const juce::File& chosen)   { e.loadChosenFile (chosen); }
};

// A processor with one editor, made the way a host makes it.
struct EditorFixture
{
    explicit EditorFixture (const juce::var& language = {})
    {
        // The language must be stored before createEditor() so that it is already there while the
        // editor is being built. A void value, the default, leaves the property unset.
        if (! language.isVoid())
            processor->setStateProperty ("uiLanguage", language);
        editor.reset (static_cast<ZVVellAudioProcessorEditor*> (processor->createEditor()));
        editor->setVisible (true);
    }

    ~EditorFixture()
    {
        // The editor refers to the processor, so it has to go first.
        editor.reset();
    }

    EditorProbe probe() { return { *editor }; }

    std::unique_ptr<ZVVellAudioProcessor> processor = std::make_unique<ZVVellAudioProcessor>();
    std::unique_ptr<ZVVellAudioProcessorEditor> editor;
};

// Counts the host notifications of a processor.
struct HostNotifications : juce::AudioProcessorListener
{
    explicit HostNotifications (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostNotifications() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++parameterChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Other changes a host hears about, such as latency or the current program, are not
        // counted.
        if (details.nonParameterStateChanged)
            ++stateChanges;
    }
    // Only the start is counted, so one complete gesture adds one.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }

    juce::AudioProcessor& processor;
    int parameterChanges = 0, stateChanges = 0, gestures = 0;
};
