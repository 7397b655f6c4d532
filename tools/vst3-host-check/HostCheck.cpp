// Loads the ZV_VELL.vst3 bundle named on the command line through JUCE's VST3 hosting and checks
// what a host sees: identity, buses and layouts, parameters, processing and state.
#include "EditorChecks.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
juce::String bundlePath;

const char* const parameterNames[] = {
    "Mode", "Character", "GRIT", "SOUL", "CHAOS", "POWER", "Tone", "Output", "Input", "Sub Mix",
    "Attack Keep", "Gate", "Tracking", "Sub Octave", "EQ Sub", "EQ Body", "EQ Low Mid", "EQ Presence", "EQ Air",
    "VELL Engine", "Texture", "Weight", "Motion", "Space", "Blend", "DNA Type", "Octaver On", "Drive On",
    "Filter On", "Chorus On", "Synth Layer On", "Space On", "Octaver Mix", "Drive Mix", "Filter Mix", "Chorus Mix",
    "Synth Layer Mix", "Space Mix"
};

class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundlePath);
        ASSERT_EQ (found.size(), 1) << "no plug-in found in " << bundlePath;
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 44100.0, int block = 1024)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

TEST_F (Vst3Host, Identity)
{
    EXPECT_EQ (description.name, juce::String ("ZV_VELL"));
    EXPECT_EQ (description.manufacturerName, juce::String ("Vell Audio"));
    EXPECT_EQ (description.version, juce::String ("0.1.0"));
    EXPECT_EQ (description.pluginFormatName, juce::String ("VST3"));
    EXPECT_TRUE (description.category.contains ("Fx")) << description.category;
    EXPECT_FALSE (description.isInstrument);

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), juce::String ("ZV_VELL"));
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    // JUCE's VST3 wrapper publishes a program list only for more than one program.
    EXPECT_LE (plugin->getNumPrograms(), 1);
    EXPECT_NEAR (plugin->getTailLengthSeconds(), 0.5, 1.0e-6);
    EXPECT_TRUE (plugin->hasEditor());
}

TEST_F (Vst3Host, BusesAndAcceptedLayouts)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), juce::String ("Bass Input"));
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);

    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };

    for (const auto& c : { Case { Set::stereo(), Set::stereo(), true }, Case { Set::mono(), Set::stereo(), true },
                           Case { Set::stereo(), Set::mono(), false }, Case { Set::createLCR(), Set::stereo(), false } })
    {
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted);
    }
}

TEST_F (Vst3Host, ThirtyEightAutomatableParametersInOrderThenTheBypass)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto& params = plugin->getParameters();
    ASSERT_GE (params.size(), 39);

    for (int i = 0; i < 38; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (params[i]->getName (100), juce::String (parameterNames[i]));
        EXPECT_TRUE (params[i]->isAutomatable());
    }

    EXPECT_TRUE (params[38]->getName (100).containsIgnoreCase ("bypass")) << params[38]->getName (100);
    EXPECT_NE (plugin->getBypassParameter(), nullptr);

    // What follows JUCE's bypass are the wrapper's own MIDI controller parameters, never automatable.
    for (int i = 39; i < params.size(); ++i)
        ASSERT_FALSE (params[i]->isAutomatable()) << params[i]->getName (100);
}

TEST_F (Vst3Host, ProcessesEveryRateAndBlockSizeWithFiniteOutput)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (auto mono : { false, true })
        {
            auto plugin = load (rate, 4096);
            ASSERT_NE (plugin, nullptr);

            if (mono)
            {
                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses.add (juce::AudioChannelSet::mono());
                layout.outputBuses.add (juce::AudioChannelSet::stereo());
                ASSERT_TRUE (plugin->setBusesLayout (layout));
            }

            plugin->prepareToPlay (rate, 4096);
            juce::AudioBuffer<float> buffer (2, 4096);
            juce::MidiBuffer midi;
            long long position = 0;

            for (int size : { 1, 2, 3, 17, 64, 128, 441, 512, 1000, 1024, 2048, 4096 })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (size) + (mono ? ", mono in" : ", stereo in"));
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, size);

                for (int i = 0; i < size; ++i)
                {
                    const auto v = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 41.2 * double (position + i) / rate);
                    block.setSample (0, i, v);
                    block.setSample (1, i, v);
                }

                position += size;
                midi.clear();
                if (size >= 64)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 40, 0.7f), 0);

                plugin->processBlock (block, midi);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < size; ++i)
                        ASSERT_TRUE (std::isfinite (block.getSample (ch, i))) << "channel " << ch << " sample " << i;
            }

            plugin->releaseResources();
        }
    }
}

TEST_F (Vst3Host, StateSavedLoadedIntoASecondInstanceAndSavedAgainIsIdentical)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    const auto& params = first->getParameters();
    params[19]->setValueNotifyingHost (0.75f); // engine: FUTURE ADVISER
    params[11]->setValueNotifyingHost (0.3f);  // gate
    params[31]->setValueNotifyingHost (0.0f);  // space off

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 8u);

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock resaved;
    second->getStateInformation (resaved);
    EXPECT_EQ (saved, resaved);
    EXPECT_NEAR (second->getParameters()[19]->getValue(), 0.75f, 1.0e-6f);
    EXPECT_NEAR (second->getParameters()[31]->getValue(), 0.0f, 1.0e-6f);
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s path/to/ZV_VELL.vst3\n", argv[0]);
        return 2;
    }

    bundlePath = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getFullPathName();
    zvvell::hostcheck::setEditorCheckBundle (bundlePath);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
