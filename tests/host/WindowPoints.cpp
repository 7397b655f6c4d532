// Prints where a user clicks to save and load a preset, for the check that drives the built
// standalone program and the VST3 module with xdotool:
//   editor <name> <x> <y>   relative to the editor's top-left corner at its default size
//   dialog <name> <x> <y>   relative to the top-left corner of JUCE's own file dialog
// Needs a display (the dialog is a window of its own, measured but never shown).
#include "editor/EditorProbe.h"
#include "editor/RealWindow.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/UserPresetFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
void print (const char* where, const juce::String& name, juce::Point<int> point)
{
    std::printf ("%s %s %d %d\n", where, name.toRawUTF8(), point.x, point.y);
}

juce::Point<int> centreIn (juce::Component& origin, juce::Component& child)
{
    return origin.getLocalPoint (&child, child.getLocalBounds().getCentre());
}

// JUCE's own dialog as the editor's chooser opens it: the same flags, filter and default size.
bool printDialogPoints (const char* mode, int flags, const juce::String& actionButton)
{
    juce::WildcardFileFilter filter (zvvell::presets::fileFilter, {}, {});
    juce::FileBrowserComponent browser (flags, juce::File::getSpecialLocation (juce::File::tempDirectory), &filter, nullptr);
    juce::FileChooserDialogBox dialog ("points", {}, browser, (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
                                       juce::Colours::black, nullptr);
    dialog.centreWithDefaultSize (nullptr);

    auto* nameBox = zvvell::test::findChild<juce::TextEditor> (browser);
    auto* button = zvvell::test::findButton (dialog, actionButton);

    if (nameBox == nullptr || button == nullptr)
        return false;

    print ("dialog", juce::String (mode) + "Name", centreIn (dialog, *nameBox));
    print ("dialog", juce::String (mode) + "Button", centreIn (dialog, *button));
    return true;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    zvvell::test::carryOnAfterXErrors();

    {
        ZVVellAudioProcessor processor;
        std::unique_ptr<ZVVellAudioProcessorEditor> editor (static_cast<ZVVellAudioProcessorEditor*> (processor.createEditor()));
        EditorProbe probe { *editor };

        if (editor->getWidth() != zvvell::editor::defaultWidth || editor->getHeight() != zvvell::editor::defaultHeight)
            return 1;

        print ("editor", "save", centreIn (*editor, probe.saveButton()));
        print ("editor", "load", centreIn (*editor, probe.loadButton()));
        print ("editor", "footer", centreIn (*editor, probe.footer()));

        for (int engine = 0; engine < 5; ++engine)
            print ("editor", "engine" + juce::String (engine), centreIn (*editor, probe.engineSelector().engineButton (engine)));
    }

    const bool found = printDialogPoints ("save", zvvell::presets::saveDialogFlags, "Save")
                    && printDialogPoints ("load", zvvell::presets::loadDialogFlags, "Open");
    return found ? 0 : 1;
}
