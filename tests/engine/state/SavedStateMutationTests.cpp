/*
 * Feeds damaged saved states to one processor and checks that each is either refused without a
 * trace or loaded into usable values. Two source blocks are damaged in five ways: flipped bytes,
 * truncation, splicing, a false count and edited XML. A marker property in the state held before
 * each load tells the outcomes apart, since the sources do not carry it. Accepted states must also
 * survive a snapshot recall and a rendered note.
 */
#include "support/ProcessorHarness.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace zvvell::test;

// Values that outside files may carry where a number belongs.
const char* const hostileValues[] = {
    "nan", "-nan", "NaN", "inf", "-inf", "Infinity", "1e39", "-1e39", "1e400", "", "abc", "-0",
    "99999999999", "2147483648", "-2147483648", "-9223372036854775808", "4.5", "-3", "0.5", "1e-45",
    "0x10", "  7  ", "true", "&amp;", "\xc3\xa9",
};

// One block comes from an untouched processor, the other from one with scrambled parameters, a
// learned profile and all ten slots captured, so damage can land in optional parts as well.
std::vector<juce::MemoryBlock> sourceBlocks()
{
    std::vector<juce::MemoryBlock> blocks;

    ZVVellAudioProcessor fresh;
    blocks.push_back (saveState (fresh));

    ZVVellAudioProcessor full;
    scrambleParameters (full, 0.83f, 2, 0.0f);
    setLearnedProfile (full, { 0.3f, 0.6f, 0.1f, 0.9f, 0.4f }, 22.0f, -71.0f, true);
    full.vellifyBlendBeforeBypass = 0.45f;
    full.parameters.state.setProperty ("vellifyEnabled", false, nullptr);

    for (int slot = 0; slot < 10; ++slot)
    {
        // Gives each slot its own grit, from 0 in slot 0 to 0.45 in slot 9.
        full.setParameterFromRawValue ("grit", 0.05f * float (slot));
        full.captureCognitiveSnapshot (slot);
    }

    blocks.push_back (saveState (full));
    return blocks;
}

// Takes the block by value, so the shared source stays intact. The block must not be empty, since
// nextInt needs a positive bound.
juce::MemoryBlock flipBytes (juce::MemoryBlock block, juce::Random& random)
{
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    const int flips = 1 + random.nextInt (8);

    // XOR with 1 to 255 changes the byte on each hit; only repeated hits on one position can
    // cancel out.
    for (int i = 0; i < flips; ++i)
        bytes[random.nextInt ((int) block.getSize())] ^= (juce::uint8) (1 + random.nextInt (255));

    return block;
}

// Keeps between zero and size - 1 bytes, so at least the last byte is lost and the result may be
// empty.
juce::MemoryBlock cut (const juce::MemoryBlock& block, juce::Random& random)
{
    return juce::MemoryBlock (block.getData(), (size_t) random.nextInt ((int) block.getSize()));
}

// Joins a head of a, possibly empty, to a tail of b of at least one byte. With 100 and 60 bytes,
// the result has 1 to 159.
juce::MemoryBlock splice (const juce::MemoryBlock& a, const juce::MemoryBlock& b, juce::Random& random)
{
    juce::MemoryBlock result (a.getData(), (size_t) random.nextInt ((int) a.getSize()));
    const int from = random.nextInt ((int) b.getSize());
    result.append (static_cast<const char*> (b.getData()) + from, b.getSize() - (size_t) from);
    return result;
}

juce::MemoryBlock recount (juce::MemoryBlock block, juce::Random& random)
{
    // Candidates for the count: tiny, huge, negative if read as signed, near the real size, past
    // the end, and random. The bound 7 below must match the number of entries.
    const juce::uint32 choices[] = { 0u, 1u, 0xffffffffu, 0x80000000u, (juce::uint32) block.getSize() - 8,
                                     (juce::uint32) block.getSize() + 100, (juce::uint32) random.nextInt() };
    const auto count = juce::ByteOrder::swapIfBigEndian (choices[random.nextInt (7)]);
    // Overwrites bytes 4 to 7, in little-endian order, and leaves the rest of the block as it was.
    block.copyFrom (&count, 4, 4);
    return block;
}

// Replaces a few attribute values in the XML with hostile ones, or drops or duplicates a child,
// and frames the text again with a correct header.
juce::MemoryBlock editXml (const juce::MemoryBlock& block, juce::Random& random)
{
    auto text = xmlTextOf (block);
    const int edits = 1 + random.nextInt (4);

    for (int e = 0; e < edits; ++e)
    {
        // Half of the edits replace a value, a quarter drop an element and a quarter add one.
        // Positions are searched afresh each time because earlier edits shift the text.
        const int kind = random.nextInt (4);

        if (kind < 2)
        {
            // A random attribute value.
            std::vector<int> valueStarts;
            // Collects the offset just after each opening quote: in id="a" the match is at 2 and
            // the value starts at 4.
            for (int at = text.indexOf ("=\""); at >= 0; at = text.indexOf (at + 2, "=\""))
                valueStarts.push_back (at + 2);

            if (valueStarts.empty())
                continue;

            const int start = valueStarts[(std::size_t) random.nextInt ((int) valueStarts.size())];
            const int end = text.indexOfChar (start, '"');

            if (end < 0)
                continue;

            // Read explicitly as UTF-8 because the list holds bytes outside ASCII. No entry
            // contains a quote, so the attribute still closes where it should.
            const juce::String value (juce::CharPointer_UTF8 (hostileValues[random.nextInt ((int) std::size (hostileValues))]));
            text = text.substring (0, start) + value + text.substring (end);
        }
        else if (kind == 2)
        {
            // Drop one element written as <.../>.
            const int open = text.indexOf (random.nextInt (juce::jmax (1, text.length())), "<PARAM");
            const int close = open < 0 ? -1 : text.indexOf (open, "/>");
            if (close > open)
                text = text.substring (0, open) + text.substring (close + 2);
        }
        else
        {
            // A duplicate parameter child with a hostile value.
            const auto& spec = zvvell::params::table[(std::size_t) random.nextInt ((int) zvvell::params::numParameters)];
            const juce::String child = juce::String ("<PARAM id=\"") + spec.id + "\" value=\""
                                       + juce::String (juce::CharPointer_UTF8 (hostileValues[random.nextInt ((int) std::size (hostileValues))])) + "\"/>";
            // Inserted ahead of the first <PARAM, so the hostile duplicate comes before any entry
            // already there for the same id.
            const int at = text.indexOf ("<PARAM");
            if (at > 0)
                text = text.substring (0, at) + child + text.substring (at);
        }
    }

    return blockFromXmlText (text);
}

// Thousands of damaged blocks: each either loads to finite values inside their ranges or changes
// nothing at all. Before each one the processor holds a marked state; a load that keeps the mark
// was refused and must have left everything exactly as it was.
TEST (SavedStateMutation, DamagedBlocksLoadSafelyOrChangeNothing)
{
    const auto sources = sourceBlocks();

    ZVVellAudioProcessor marked;
    scrambleParameters (marked, 0.29f, 1, 0.0f);
    setLearnedProfile (marked, { 0.7f, 0.7f, 0.7f, 0.7f, 0.7f }, 5.0f, -99.0f, false);
    marked.vellifyBlendBeforeBypass = 0.33f;
    marked.parameters.state.setProperty ("mutationMarker", 1, nullptr);
    const auto markedBlock = saveState (marked);

    ProcessorHarness harness (48000.0, 64);
    auto& processor = *harness.processor;
    juce::AudioBuffer<float> buffer (2, 64);

    loadState (processor, markedBlock);
    // Taken from the processor under test after a load, not from marked, so refused loads are
    // compared with what loading this block really produces.
    const auto markedFingerprint = fingerprintOf (processor);

    // The fixed seed repeats the same sequence on each run, so an iteration number in a failure
    // message can be reproduced.
    juce::Random random (0x5eed);
    int accepted = 0, refused = 0;
    constexpr int iterations = 3000;

    for (int iteration = 0; iteration < iterations; ++iteration)
    {
        const auto& a = sources[(std::size_t) random.nextInt ((int) sources.size())];
        const auto& b = sources[(std::size_t) random.nextInt ((int) sources.size())];

        juce::MemoryBlock block;
        // Cycles through the five kinds of damage, giving each 600 of the 3000 iterations.
        switch (iteration % 5)
        {
            case 0: block = flipBytes (a, random); break;
            case 1: block = cut (a, random); break;
            case 2: block = splice (a, b, random); break;
            case 3: block = recount (a, random); break;
            default: block = editXml (a, random); break;
        }

        // Restores the marker and the known state, which an accepted load replaces; the first pass
        // already has them from the load above.
        if (iteration > 0)
            loadState (processor, markedBlock);

        loadState (processor, block);

        if (processor.parameters.state.hasProperty ("mutationMarker"))
        {
            ++refused;
            ASSERT_EQ (fingerprintOf (processor), markedFingerprint) << "iteration " << iteration << " changed a refused load";
            continue;
        }

        ++accepted;
        juce::String problem;
        ASSERT_TRUE (everythingFiniteAndInRange (processor, problem)) << "iteration " << iteration << ": " << problem;

        // What was loaded also recalls and plays safely.
        processor.recallCognitiveSnapshot (random.nextInt (10));
        // The recalled slot may hold a damaged snapshot of its own, so the ranges are checked a
        // second time.
        ASSERT_TRUE (everythingFiniteAndInRange (processor, problem)) << "iteration " << iteration << " after recall: " << problem;
        ASSERT_GE (processor.getActiveCognitiveSnapshot(), 0);
        ASSERT_LE (processor.getActiveCognitiveSnapshot(), 9);
        (void) processor.isVellifyEnabled();

        processor.setParameterFromRawValue ("mode", 2.0f);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + random.nextInt (40), 1.0f), 0);
        buffer.clear();
        harness.process (buffer, midi);
        ASSERT_TRUE (allFinite (buffer)) << "iteration " << iteration;
        // Channel 0 addresses all channels and false skips the release tail, so the note does not
        // ring on into the next iteration.
        processor.synth.allNotesOff (0, false);
    }

    // Both outcomes were exercised in numbers.
    EXPECT_GT (accepted, iterations / 10);
    // More than 300 of each outcome are required; otherwise a loader that refused or accepted
    // nearly everything would leave one branch barely tested.
    EXPECT_GT (refused, iterations / 10);
}
} // namespace
