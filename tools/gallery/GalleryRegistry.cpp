/*
 * Keeps the list of page renderers and turns JUCE components into PNG files for them.
 */
#include "GalleryRegistry.h"

#include <iostream>

namespace zvvell::gallery
{
std::vector<RegisteredRenderer>& registeredRenderers()
{
    // Built on first use, so file-scope registrations can run in any order.
    static std::vector<RegisteredRenderer> renderers;
    return renderers;
}

GalleryRegistration::GalleryRegistration (const char* name, Renderer renderer)
{
    registeredRenderers().push_back ({ name, std::move (renderer) });
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream starts at the end of an existing file, so old bytes would stay in front of
    // the new image.
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out)))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }

    std::cout << file.getFullPathName() << "\n";
    return true;
}

juce::Image renderComponent (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}
} // namespace zvvell::gallery
