/*
 * Turns each row of the parameter table into one JUCE parameter, in table order, with the row's
 * kind choosing the parameter class and which of its fields are read.
 */
#include "engine/ZVVellAudioProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout ZVVellAudioProcessor::createLayout()
{
    using namespace zvvell::params;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : table)
    {
        const juce::ParameterID id { spec.id, 0 };

        switch (spec.kind)
        {
            case Kind::floating:
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, spec.name, juce::NormalisableRange<float> (spec.start, spec.end, spec.interval, spec.skew), spec.defaultValue));
                break;

            case Kind::choice:
            {
                juce::StringArray texts;
                for (int i = 0; i < spec.numChoices; ++i)
                    texts.add (spec.choices[i]);

                // The default is a choice index held as a number and truncated here, so 2.0 picks
                // the third text.
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, spec.name, texts, static_cast<int> (spec.defaultValue)));
                break;
            }

            case Kind::toggle:
                // Defaults of 0.5 and above mean on.
                layout.add (std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue >= 0.5f));
                break;
        }
    }

    return layout;
}
