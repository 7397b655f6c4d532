#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The gallery's pages: each source file of the gallery registers the renderers of its own pages
// with a file-scope `GalleryRegistration`, and the tool's main runs them all in turn.
namespace zvvell::gallery
{
// Writes its images into the folder and returns false when one could not be written.
using Renderer = std::function<bool (const juce::File& folder)>;

struct GalleryRegistration
{
    GalleryRegistration (const char* name, Renderer renderer);
};

struct RegisteredRenderer
{
    const char* name;
    Renderer render;
};

std::vector<RegisteredRenderer>& registeredRenderers();

// Replaces the file with the image as PNG and prints its path; false when it cannot be written.
bool writePng (const juce::Image& image, const juce::File& file);

// Paints a component and its children into an image of the component's size.
juce::Image renderComponent (juce::Component& component);
} // namespace zvvell::gallery
