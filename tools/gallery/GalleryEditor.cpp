// The editor window rendered headless at its minimum, default and maximum sizes, in English and
// Portuguese, on the main page and with the DNA Lab open, fed with live-looking analysis values;
// and one page with the tooltip card shown over a macro knob held still.

#include "GalleryRegistry.h"

#include "ui/editor/EditorLayout.h"
#include "ui/editor/ZVVellAudioProcessorEditor.h"

#include <cmath>

namespace
{
void feedAnalysis (ZVVellAudioProcessor& p)
{
    p.inputLevelDb = -18.0f;
    p.dynamicRangeDb = 14.0f;
    p.noiseFloorDb = -74.0f;
    p.detectedPitchHz = 41.2f;
    p.pitchConfidence = 88.0f;

    const float bands[] { 0.72f, 0.81f, 0.55f, 0.38f, 0.21f };
    for (size_t i = 0; i < p.bandLevels.size(); ++i)
        p.bandLevels[i] = bands[i];
    for (size_t i = 0; i < p.spectrum.size(); ++i)
        p.spectrum[i] = 0.8f * std::exp (-(float) i / 14.0f) + 0.05f;
    for (size_t i = 0; i < p.waveform.size(); ++i)
        p.waveform[i] = 0.6f * std::sin ((float) i * 0.2f);
}

std::unique_ptr<ZVVellAudioProcessorEditor> openEditor (ZVVellAudioProcessor& p, const char* language)
{
    p.setStateProperty ("uiLanguage", language);
    std::unique_ptr<ZVVellAudioProcessorEditor> editor (static_cast<ZVVellAudioProcessorEditor*> (p.createEditor()));
    editor->setVisible (true);
    return editor;
}

void runTicks (ZVVellAudioProcessorEditor& editor, int ticks, zvvell::editor::PointerSample pointer = {})
{
    for (int i = 0; i < ticks; ++i)
    {
        editor.tick (1000.0 + 33.0 * i, pointer);
        pointer.ms += 33;
    }
}

bool renderEditorPages (const juce::File& folder)
{
    using namespace zvvell::editor;
    bool ok = true;

    struct Size { const char* name; int w, h; };
    const Size sizes[] { { "min", minimumWidth, minimumHeight }, { "default", defaultWidth, defaultHeight },
                         { "max", maximumWidth, maximumHeight } };

    for (const char* language : { "en", "pt-BR" })
    {
        ZVVellAudioProcessor processor;
        feedAnalysis (processor);
        auto editor = openEditor (processor, language);

        for (const auto& size : sizes)
        {
            editor->setSize (size.w, size.h);

            for (bool dna : { false, true })
            {
                editor->showAdvanced (dna);
                runTicks (*editor, 4);
                const auto name = juce::String ("editor-") + (dna ? "dnalab-" : "main-") + size.name + "-"
                                + (juce::String (language) == "en" ? "en" : "pt") + ".png";
                ok = zvvell::gallery::writePng (zvvell::gallery::renderComponent (*editor), folder.getChildFile (name)) && ok;
            }
        }
        editor->showAdvanced (false);
    }

    // The tooltip card over a macro knob held still for more than the dwell.
    {
        ZVVellAudioProcessor processor;
        feedAnalysis (processor);
        auto editor = openEditor (processor, "en");
        const auto layout = computeEditorLayout (editor->getWidth(), editor->getHeight());

        PointerSample pointer;
        pointer.screenPosition = layout.macroKnobs[1].getCentre();
        pointer.ms = 50000;
        pointer.frontComponent = editor->getComponentAt (pointer.screenPosition);   // the editor is the only window
        runTicks (*editor, 25, pointer);
        ok = zvvell::gallery::writePng (zvvell::gallery::renderComponent (*editor), folder.getChildFile ("editor-hover-knob-en.png")) && ok;
    }

    return ok;
}

const zvvell::gallery::GalleryRegistration editorPages ("editor", renderEditorPages);
} // namespace
