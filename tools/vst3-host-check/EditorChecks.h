#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The editor checks run in real windows; they load the bundle that the host check was given.
namespace zvvell::hostcheck
{
void setEditorCheckBundle (const juce::String& path);
const juce::String& editorCheckBundle();

// Installs an X error handler that counts the error and carries on, as a host's does.
void carryOnAfterXErrors();

// A test that loads the one plug-in of the bundle it was given, as a host does.
class BundleTest : public ::testing::Test
{
protected:
    // Finds the bundle's plug-in; a fatal failure (which skips the test's body) unless there is
    // exactly one.
    void findThePluginIn (const juce::String& bundle);

    // An instance at 48 kHz with blocks of 256 samples; null, with a failure saying why, when it
    // cannot be loaded.
    std::unique_ptr<juce::AudioPluginInstance> load();

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};
}
