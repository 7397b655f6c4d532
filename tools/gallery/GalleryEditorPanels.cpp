// Gallery pages of the editor's panels: the DNA Lab, the header, the footer, the sound section
// with the engine selector and the snapshot slots (plain and with a capture armed), each at the
// scales 0.55, 1 and 2, in English and in Portuguese.

#include "GalleryRegistry.h"

#include "engine/ZVVellAudioProcessor.h"
#include "ui/editor/AdvancedDnaComponent.h"
#include "ui/editor/CognitiveSnapshotComponent.h"
#include "ui/editor/EngineSelectorComponent.h"
#include "ui/editor/FooterStatusComponent.h"
#include "ui/editor/PremiumSectionComponent.h"
#include "ui/editor/TopNavigationComponent.h"
#include "ui/look/VisualTheme.h"
#include "ui/look/ZVVellLookAndFeel.h"
#include "ui/text/Language.h"

namespace
{
using zvvell::visual::Palette;

// The panels' places in the editor's default window (1380 x 900); other scales multiply them.
const juce::Rectangle<int> headerBounds { 12, 12, 1356, 93 };
const juce::Rectangle<int> footerBounds { 12, 846, 1356, 42 };
const juce::Rectangle<int> dnaLabBounds { 12, 112, 1356, 727 };
const juce::Rectangle<int> sectionBounds { 12, 621, 929, 218 };
const juce::Rectangle<int> selectorInSection { 12, 45, 905, 47 };
const juce::Rectangle<int> slotsBounds { 948, 621, 420, 218 };

juce::Rectangle<int> scaledBounds (juce::Rectangle<int> r, float s)
{
    return { juce::roundToInt (static_cast<float> (r.getX()) * s), juce::roundToInt (static_cast<float> (r.getY()) * s),
             juce::roundToInt (static_cast<float> (r.getWidth()) * s), juce::roundToInt (static_cast<float> (r.getHeight()) * s) };
}

// The section plate with the engine selector in front of it, as the editor places them.
struct SectionPage : juce::Component
{
    SectionPage (ZVVellAudioProcessor& processor, float s) : selector (processor), scale (s)
    {
        addAndMakeVisible (section);
        addAndMakeVisible (selector);
    }

    void resized() override
    {
        section.setBounds (getLocalBounds());
        selector.setBounds (scaledBounds (selectorInSection, scale));
    }

    PremiumSectionComponent section { "SOUND CONTROLS / PERSONALITY", Palette::cyan };
    EngineSelectorComponent selector;
    float scale;
};

// One window of the editor's size at scale s, holding one panel at a time.
struct Window
{
    explicit Window (float s) : scale (s)
    {
        window.setLookAndFeel (&lookAndFeel);
        window.setSize (juce::roundToInt (1380.0f * s), juce::roundToInt (900.0f * s));
    }

    ~Window() { window.setLookAndFeel (nullptr); }

    bool render (juce::Component& panel, juce::Rectangle<int> defaultBounds, const juce::File& file)
    {
        window.addAndMakeVisible (panel);
        panel.setBounds (scaledBounds (defaultBounds, scale));
        const auto image = zvvell::gallery::renderComponent (panel);
        window.removeChildComponent (&panel);
        return zvvell::gallery::writePng (image, file);
    }

    ZVVellLookAndFeel lookAndFeel;
    juce::Component window;
    float scale;
};

bool renderEditorPanels (const juce::File& folder)
{
    const std::pair<float, const char*> scales[] = { { 0.55f, "s055" }, { 1.0f, "s100" }, { 2.0f, "s200" } };
    const std::pair<int, const char*> languages[] = { { zvvell::locale::English, "en" }, { zvvell::locale::Portuguese, "pt" } };
    const auto previousLanguage = zvvell::locale::current;
    bool ok = true;

    for (const auto& [language, languageName] : languages)
    {
        zvvell::locale::current = language;

        for (const auto& [scale, scaleName] : scales)
        {
            ZVVellAudioProcessor processor;
            processor.setRateAndBufferSizeDetails (48000.0, 512);
            processor.inputLevelDb.store (-14.0f);
            processor.setParameterFromRawValue ("driveOn", 0.0f);
            processor.setParameterFromRawValue ("dnaType", 2.0f);
            processor.setParameterFromRawValue ("engine", language == zvvell::locale::Portuguese ? 2.0f : 3.0f);

            const auto name = [&] (const char* panel)
            {
                return folder.getChildFile (juce::String ("editor-") + panel + "-" + languageName + "-" + scaleName + ".png");
            };

            Window window (scale);

            TopNavigationComponent header (processor);
            FooterStatusComponent footer (processor);
            ok = window.render (header, headerBounds, name ("header")) && ok;
            ok = window.render (footer, footerBounds, name ("footer")) && ok;

            AdvancedDnaComponent dnaLab (processor);
            dnaLab.refreshLanguage();
            dnaLab.refresh();
            ok = window.render (dnaLab, dnaLabBounds, name ("dnalab")) && ok;

            SectionPage section (processor, scale);
            section.selector.refreshLanguage();
            section.selector.refresh();
            ok = window.render (section, sectionBounds, name ("section")) && ok;

            CognitiveSnapshotComponent slots (processor);
            slots.getAdvancedButton().setButtonText (zvvell::locale::tr ("ADVANCED", "AVANÇADO"));
            ok = window.render (slots, slotsBounds, name ("slots")) && ok;

            // A capture armed for the selected slot, as the first CAPTURE click leaves it.
            slots.getCaptureButton().onClick();
            ok = window.render (slots, slotsBounds, name ("slots-armed")) && ok;
            slots.cancelCaptureConfirmation();
        }
    }

    zvvell::locale::current = previousLanguage;
    return ok;
}

const zvvell::gallery::GalleryRegistration editorPanelPages ("editor-panels", renderEditorPanels);
} // namespace
