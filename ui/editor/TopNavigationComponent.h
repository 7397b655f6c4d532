#pragma once

#include "ui/editor/CachedPlate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class ZVVellAudioProcessor;

// The header plate along the top of the editor: the product's title, subtitle and credit, a
// one-line technical status with the sample rate, a separator and the caption of the snapshot
// chooser that the editor places in front of it. Passive: it only shows its tooltip.
class TopNavigationComponent : public juce::Component,
                               public juce::SettableTooltipClient
{
public:
    explicit TopNavigationComponent (ZVVellAudioProcessor& processor);
    ~TopNavigationComponent() override;

    void paint (juce::Graphics& g) override;

    // Per-tick step: repaints only when the status line would read differently (the sample rate
    // or the language changed since the last paint).
    void refresh();

    // The horizontal span, in the header's coordinates, of the snapshot chooser that the editor
    // places in front of the header: the "COGNITIVE SNAPSHOT" caption stands over it. Until it is
    // given, the caption takes the right-hand third of the header.
    void setSnapshotCaptionSpan (juce::Range<int> span);

private:
    juce::String shownStatus() const;

    ZVVellAudioProcessor& processorRef;
    juce::String paintedStatus;
    std::optional<juce::Range<int>> captionSpan;

    // What the painted status line was made from; a tick compares these, not the text itself.
    double paintedRate = 0.0;
    int paintedLanguage = -1;
    zvvell::editor::CachedPlate plate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopNavigationComponent)
};
