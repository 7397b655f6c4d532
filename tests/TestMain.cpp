#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Every test runs with a JUCE message manager in place, so parameter trees, timers, components
// and painting into images work without a display.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
