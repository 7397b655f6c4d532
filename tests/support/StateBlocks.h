#pragma once

#include "engine/ZVVellAudioProcessor.h"

#include <array>
#include <cmath>
#include <cstring>

// Helpers for tests of the saved state block: building blocks from XML, reading them back, and a
// fingerprint of everything a load may change.
namespace zvvell::test
{
inline juce::MemoryBlock saveState (ZVVellAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void loadState (ZVVellAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// The XML text of a well-formed block (bytes 8 to 8 + N).
inline juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    if (block.getSize() < 9)
        return {};

    const auto count = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (count));
}

// A block with a correct header around any text, as the system would frame it.
inline juce::MemoryBlock blockFromXmlText (const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    const auto length = std::strlen (utf8);

    juce::MemoryBlock block (length + 9, true);
    auto* bytes = static_cast<char*> (block.getData());
    std::memcpy (bytes, "VC2!", 4);
    const auto count = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (length));
    std::memcpy (bytes + 4, &count, 4);
    std::memcpy (bytes + 8, utf8, length);
    return block;
}

inline juce::MemoryBlock blockFromXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

inline std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::parseXML (xmlTextOf (block));
}

inline juce::XmlElement* paramChild (juce::XmlElement& root, const char* id)
{
    return root.getChildByAttribute ("id", id);
}

// Sets every parameter to a value away from its default: floats at `fraction` of their range,
// choices `step` places on from the default, switches to `switchValue`.
inline void scrambleParameters (ZVVellAudioProcessor& processor, float fraction = 0.37f, int step = 1, float switchValue = 0.0f)
{
    for (const auto& spec : zvvell::params::table)
    {
        float value = spec.start + fraction * (spec.end - spec.start);

        if (spec.kind == zvvell::params::Kind::choice)
            value = float ((int (spec.defaultValue) + step) % spec.numChoices);
        else if (spec.kind == zvvell::params::Kind::toggle)
            value = switchValue;

        processor.setParameterFromRawValue (spec.id, value);
    }
}

inline std::array<float, zvvell::params::numParameters> rawParameters (const ZVVellAudioProcessor& processor)
{
    std::array<float, zvvell::params::numParameters> values {};

    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = processor.rawParameter (static_cast<zvvell::params::Index> (i));

    return values;
}

inline void setLearnedProfile (ZVVellAudioProcessor& processor, std::array<float, 5> bands, float dynamicRange, float noiseFloor, bool ready)
{
    for (int i = 0; i < 5; ++i)
        processor.learnedBands[(std::size_t) i] = bands[(std::size_t) i];

    processor.learnedDynamicRange = dynamicRange;
    processor.learnedNoiseFloor = noiseFloor;
    processor.learnedProfileReady = ready;
}

// Everything a load may change: the parameters, the learned profile, the remembered blend and
// the state tree itself.
struct StateFingerprint
{
    std::array<float, zvvell::params::numParameters> parameters {};
    std::array<float, 5> learnedBands {};
    float learnedDynamicRange = 0.0f;
    float learnedNoiseFloor = 0.0f;
    bool learnedProfileReady = false;
    float blendBeforeBypass = 0.0f;
    juce::String tree;

    bool operator== (const StateFingerprint& other) const
    {
        // Compared bit for bit so that a NaN that crept in never compares equal.
        const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };

        for (std::size_t i = 0; i < parameters.size(); ++i)
            if (! same (parameters[i], other.parameters[i]))
                return false;

        for (std::size_t i = 0; i < learnedBands.size(); ++i)
            if (! same (learnedBands[i], other.learnedBands[i]))
                return false;

        return same (learnedDynamicRange, other.learnedDynamicRange) && same (learnedNoiseFloor, other.learnedNoiseFloor)
               && learnedProfileReady == other.learnedProfileReady && same (blendBeforeBypass, other.blendBeforeBypass)
               && tree == other.tree;
    }
};

inline StateFingerprint fingerprintOf (const ZVVellAudioProcessor& processor)
{
    StateFingerprint f;
    f.parameters = rawParameters (processor);

    for (int i = 0; i < 5; ++i)
        f.learnedBands[(std::size_t) i] = processor.learnedBands[(std::size_t) i];

    f.learnedDynamicRange = processor.learnedDynamicRange;
    f.learnedNoiseFloor = processor.learnedNoiseFloor;
    f.learnedProfileReady = processor.learnedProfileReady;
    f.blendBeforeBypass = processor.vellifyBlendBeforeBypass;
    f.tree = processor.parameters.state.toXmlString (juce::XmlElement::TextFormat().singleLine());
    return f;
}

// True when every parameter, learned value and the remembered blend is finite and in its range.
inline bool everythingFiniteAndInRange (const ZVVellAudioProcessor& processor, juce::String& problem)
{
    for (std::size_t i = 0; i < zvvell::params::numParameters; ++i)
    {
        const auto& spec = zvvell::params::table[i];
        const float v = processor.rawParameter (static_cast<zvvell::params::Index> (i));

        if (! std::isfinite (v) || v < spec.start || v > spec.end)
        {
            problem = juce::String (spec.id) + " = " + juce::String (v);
            return false;
        }
    }

    const auto check = [&problem] (const char* what, float v, float low, float high)
    {
        if (std::isfinite (v) && v >= low && v <= high)
            return true;

        problem = juce::String (what) + " = " + juce::String (v);
        return false;
    };

    for (int i = 0; i < 5; ++i)
        if (! check ("learnedBand", processor.learnedBands[(std::size_t) i], 0.0f, 1.0f))
            return false;

    return check ("learnedDynamicRange", processor.learnedDynamicRange, 0.0f, 48.0f)
           && check ("learnedNoiseFloor", processor.learnedNoiseFloor, -120.0f, 0.0f)
           && check ("vellifyBlendBeforeBypass", processor.vellifyBlendBeforeBypass, 0.05f, 1.0f);
}
} // namespace zvvell::test
