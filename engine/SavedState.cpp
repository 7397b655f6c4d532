#include "engine/ZVVellAudioProcessor.h"

#include "engine/state/StateProperties.h"
#include "engine/state/StateXml.h"

#include <new>

namespace
{
namespace names = zvvell::state;

juce::Identifier learnedBandName (int band)
{
    return juce::String (names::learnedBandPrefix) + juce::String (band);
}

// The XML text of a saved state block: the checks on size, magic number and count, then
// min(count, bytes present) bytes decoded as UTF-8. Empty when the block is refused. A count
// above the text limit is refused before anything is decoded, so a block that claims a huge text
// costs nothing.
juce::String xmlTextOfBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    constexpr int header = names::stateBlockHeaderBytes;

    if (data == nullptr || sizeInBytes <= header || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto count = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (count <= 0 || count > names::maximumXmlBytes)
        return {};

    const auto* text = static_cast<const char*> (data) + header;
    const auto length = juce::jmin (sizeInBytes - header, count);

    // The system always writes valid UTF-8; anything else is not one of its blocks.
    if (! juce::CharPointer_UTF8::isValidString (text, length))
        return {};

    return juce::String::fromUTF8 (text, length);
}

// The parameter tree connects each parameter to the last direct child carrying its "id", so an
// earlier child for the same parameter is never read again, yet it would be saved with every
// state. Only the last one stays (an earlier child of another type, such as the snapshots, is
// left alone).
void keepLastChildPerParameter (juce::ValueTree& tree)
{
    static const juce::Identifier idProperty ("id");
    static const juce::Identifier parameterType ("PARAM");

    std::array<bool, zvvell::params::numParameters> seen {};

    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);

        if (! child.hasProperty (idProperty))
            continue;

        const auto id = child.getProperty (idProperty).toString();

        for (std::size_t p = 0; p < zvvell::params::numParameters; ++p)
        {
            if (id != zvvell::params::table[p].id)
                continue;

            if (seen[p] && child.hasType (parameterType))
                tree.removeChild (i, nullptr);

            seen[p] = true;
            break;
        }
    }
}

// Makes the loaded tree safe to hand to the parameter tree. The parameter tree connects every
// direct child carrying a parameter's "id" and sets the parameter from its "value"; it reads a
// missing "value" as the default but keeps the current value when no child names the parameter.
// A non-finite value is dropped so the default applies, a value the parameter tree would misread
// (an exponent too long for JUCE's number reading) is replaced by the number it holds, and a
// child with the default is added for every parameter the block does not name.
void prepareParameterChildren (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier idProperty ("id");
    static const juce::Identifier valueProperty ("value");
    static const juce::Identifier parameterType ("PARAM");

    std::array<bool, zvvell::params::numParameters> named {};

    for (auto child : tree)
    {
        if (! child.hasProperty (idProperty))
            continue;

        const auto id = child.getProperty (idProperty).toString();

        for (std::size_t i = 0; i < zvvell::params::numParameters; ++i)
        {
            if (id != zvvell::params::table[i].id)
                continue;

            named[i] = true;

            if (child.hasProperty (valueProperty))
            {
                const auto value = names::finiteFloatOr (child.getProperty (valueProperty), std::numeric_limits<float>::quiet_NaN());

                if (! std::isfinite (value))
                    child.removeProperty (valueProperty, nullptr);
                else if (names::hasOverlongExponent (child.getProperty (valueProperty).toString()))
                    child.setProperty (valueProperty, static_cast<double> (value), nullptr);
            }
        }
    }

    for (std::size_t i = 0; i < zvvell::params::numParameters; ++i)
    {
        if (named[i] || parameters.getParameter (zvvell::params::table[i].id) == nullptr)
            continue;

        juce::ValueTree child (parameterType);
        child.setProperty (idProperty, zvvell::params::table[i].id, nullptr);
        child.setProperty (valueProperty, zvvell::params::table[i].defaultValue, nullptr);
        tree.appendChild (child, nullptr);
    }
}
} // namespace

void ZVVellAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree copy;

    {
        const juce::ScopedLock lock (stateLock);
        auto& state = parameters.state;
        const auto profile = readLearnedProfile();

        state.setProperty (names::schemaVersion, names::currentSchemaVersion, nullptr);
        state.setProperty (names::mixLawVersion, names::currentMixLawVersion, nullptr);
        state.setProperty (names::learnedProfileReady, profile.ready, nullptr);

        for (int band = 0; band < numBands; ++band)
            state.setProperty (learnedBandName (band), static_cast<double> (profile.bands[(std::size_t) band]), nullptr);

        state.setProperty (names::learnedDynamicRange, static_cast<double> (profile.dynamicRange), nullptr);
        state.setProperty (names::learnedNoiseFloor, static_cast<double> (profile.noiseFloor), nullptr);
        state.setProperty (names::vellifyBlendBeforeBypass, static_cast<double> (vellifyBlendBeforeBypass.load()), nullptr);

        copy = parameters.copyState();
    }

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void ZVVellAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    loadStateBlock (data, sizeInBytes);
}

bool ZVVellAudioProcessor::loadStateBlock (const void* data, int sizeInBytes)
{
    juce::ValueTree tree;

    // The text and the tree are bounded by the limits above; should even that much memory be
    // missing, the block is refused like any other it cannot read.
    try
    {
        const auto xmlText = xmlTextOfBlock (data, sizeInBytes);

        if (xmlText.isEmpty())
            return false;

        tree = names::treeFromXmlText (xmlText);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    if (! tree.isValid() || ! tree.hasType (names::stateType))
        return false;

    keepLastChildPerParameter (tree);
    keepOneSnapshotPerSlot (tree);
    prepareParameterChildren (tree, parameters);

    // Everything is read from the tree while this thread alone holds it.
    LearnedProfile profile;

    for (int band = 0; band < numBands; ++band)
        profile.bands[(std::size_t) band] = names::readClamped (tree, learnedBandName (band), 0.0f, 0.0f, 1.0f);

    profile.dynamicRange = names::readClamped (tree, names::learnedDynamicRange, 0.0f, 0.0f, 48.0f);
    profile.noiseFloor = names::readClamped (tree, names::learnedNoiseFloor, -90.0f, -120.0f, 0.0f);
    profile.ready = names::readSwitch (tree.getProperty (names::learnedProfileReady), false);

    const auto blendBeforeBypass = names::readClamped (tree, names::vellifyBlendBeforeBypass, 0.8f, 0.05f, 1.0f);

    // The tree, the profile and the remembered blend change together: a save on another thread
    // sees all of the loaded state or none of it.
    const juce::ScopedLock lock (stateLock);
    parameters.replaceState (tree);
    storeLoadedProfile (profile);
    vellifyBlendBeforeBypass.store (blendBeforeBypass);
    return true;
}

bool ZVVellAudioProcessor::isVellifyEnabled() const
{
    return names::readSwitch (getStateProperty (names::vellifyEnabled), true);
}

void ZVVellAudioProcessor::setStateProperty (const juce::Identifier& name, const juce::var& value)
{
    const juce::ScopedLock lock (stateLock);
    parameters.state.setProperty (name, value, nullptr);
}

juce::var ZVVellAudioProcessor::getStateProperty (const juce::Identifier& name) const
{
    const juce::ScopedLock lock (stateLock);
    return parameters.state.getProperty (name);
}
