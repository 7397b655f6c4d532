/*
 * Checks how a processor's state is written to a block and read back: the bytes of the format,
 * round trips, the refusal of faulty blocks, and what becomes of odd values, duplicates and
 * snapshots. Typically one processor is saved, the block or its XML may be edited, and another
 * processor loads it; then parameters, learned values and the live tree are compared. Equal
 * fingerprints before and after a load show that a refused block changed nothing, and saving again
 * to equal bytes shows that a load lost nothing. Several tests first move the receiving processor
 * off the expected values, since otherwise a load that did nothing would pass. Processors are
 * local to each test, so no state passes between tests.
 */
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace zvvell::test;
namespace params = zvvell::params;

// Gives an invalid tree when no snapshot container exists, so callers check isValid or the child
// count before they rely on a child. A ValueTree is a handle on shared data: the result is part of
// the live state, not a copy.
juce::ValueTree snapshotsOf (ZVVellAudioProcessor& processor)
{
    return processor.parameters.state.getChildWithName ("CognitiveSnapshots");
}

// Pins the layout other readers depend on: four magic bytes, a four-byte little-endian count, the
// UTF-8 text, then one zero byte. The fixed part is thus 4 + 4 + 1 = 9 bytes, the 9 used in the
// size checks.
TEST (SavedState, BlockFormat)
{
    ZVVellAudioProcessor processor;
    processor.setParameterFromRawValue ("blend", 0.3f);
    setLearnedProfile (processor, { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f }, 12.0f, -70.0f, true);

    // The destination's old content is replaced, not appended to.
    juce::MemoryBlock block (65536);
    // If the old bytes stayed in front, the magic would read as 0xab and the comparison below
    // would fail; if they stayed behind, the count would no longer match the size.
    block.fillWith (0xab);
    processor.getStateInformation (block);

    // Fatal on failure, because the lines below read bytes 4 to 7 and subtract 9 from an unsigned
    // size, which would wrap around for a shorter block.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);

    // Assembled byte by byte so that the result doesn't depend on the host's byte order: 10 02 00
    // 00 in hex gives 0x210, or 528. The top byte is made unsigned before the shift, since
    // shifting an int by 24 could reach its sign bit.
    const juce::uint32 count = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (juce::uint32 (bytes[7]) << 24);
    // The count covers the text alone, without the 8 header bytes and the closing zero byte.
    EXPECT_EQ (count, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // Built with an explicit length, so a zero byte inside the text would be kept and found by the
    // next check instead of silently ending the string.
    const std::string xml (reinterpret_cast<const char*> (bytes) + 8, count);
    EXPECT_EQ (xml.find ('\0'), std::string::npos);
    EXPECT_EQ (xml.find ('\n'), std::string::npos);
    EXPECT_EQ (xml.find ('\r'), std::string::npos);
    // With a start position of 0, rfind can only match at index 0, so this is a "starts with"
    // test. It fixes the single space after the declaration too.
    EXPECT_EQ (xml.rfind (R"(<?xml version="1.0" encoding="UTF-8"?> <ZVVELL )", 0), 0u) << xml.substr (0, 80);

    const auto root = juce::parseXML (juce::String::fromUTF8 (xml.data(), (int) xml.size()));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getIntAttribute ("schemaVersion"), 4);
    EXPECT_EQ (root->getIntAttribute ("mixLawVersion"), 2);
    // The flag must be written as a number: read as an integer, the text "true" would give 0.
    EXPECT_EQ (root->getIntAttribute ("learnedProfileReady"), 1);
    EXPECT_FLOAT_EQ ((float) root->getDoubleAttribute ("learnedBand3"), 0.4f);
    EXPECT_FLOAT_EQ ((float) root->getDoubleAttribute ("learnedNoiseFloor"), -70.0f);
    // Only the blend parameter was moved, to 0.3; the remembered blend is a separate value and
    // still has its initial 0.8.
    EXPECT_FLOAT_EQ ((float) root->getDoubleAttribute ("vellifyBlendBeforeBypass"), 0.8f);
    // Exactly one child per parameter also means that no snapshot container is written while
    // nothing has been captured.
    EXPECT_EQ (root->getNumChildElements(), (int) params::numParameters);

    // The saved properties stay in the live tree for its other readers.
    EXPECT_EQ ((int) processor.parameters.state.getProperty ("schemaVersion"), 4);

    // Saving twice gives the same bytes.
    EXPECT_EQ (saveState (processor), block);
}

TEST (SavedState, FreshInstanceRoundTrip)
{
    ZVVellAudioProcessor source;
    const auto block = saveState (source);

    ZVVellAudioProcessor target;
    target.setParameterFromRawValue ("grit", 0.1f); // must come back to the saved value
    loadState (target, block);

    for (std::size_t i = 0; i < params::numParameters; ++i)
        EXPECT_FLOAT_EQ (target.rawParameter ((params::Index) i), params::table[i].defaultValue) << params::table[i].id;

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (target.learnedBands[(std::size_t) i].load(), 0.0f);

    EXPECT_EQ (target.learnedDynamicRange.load(), 0.0f);
    EXPECT_EQ (target.learnedNoiseFloor.load(), -90.0f);
    EXPECT_FALSE (target.learnedProfileReady.load());
    EXPECT_EQ (target.vellifyBlendBeforeBypass, 0.8f);
    // Stricter than the checks above: property order, number formatting and the children must all
    // come out the same after a load, not just the values.
    EXPECT_EQ (saveState (target), block);
}

// A project saved with every parameter moved, a learned profile, VELLIFY off with a remembered
// blend, an interface preference and a snapshot comes back whole, and saves to the same bytes:
// host project, standalone session and preset file hold one format.
TEST (SavedState, ChangedStateRoundTrip)
{
    ZVVellAudioProcessor source;
    scrambleParameters (source);
    setLearnedProfile (source, { 0.11f, 0.22f, 0.33f, 0.44f, 0.55f }, 17.5f, -63.25f, true);
    // Set apart from the blend parameter and away from the initial 0.8, so a load that skipped it
    // would show.
    source.vellifyBlendBeforeBypass = 0.6f;
    // Written straight into the tree, with no undo manager. isVellifyEnabled on the target must
    // later answer from the loaded property.
    source.parameters.state.setProperty ("vellifyEnabled", false, nullptr);
    source.parameters.state.setProperty ("uiLanguage", "pt-BR", nullptr);
    source.captureCognitiveSnapshot (2);
    const auto block = saveState (source);

    ZVVellAudioProcessor target;
    loadState (target, block);

    EXPECT_EQ (rawParameters (target), rawParameters (source));
    EXPECT_EQ (fingerprintOf (target), fingerprintOf (source));
    EXPECT_FALSE (target.isVellifyEnabled());
    // Exact equality, not a tolerance: the decimal text in the block has to lead back to the very
    // same float.
    EXPECT_EQ (target.vellifyBlendBeforeBypass, 0.6f);
    EXPECT_TRUE (target.learnedProfileReady.load());
    EXPECT_EQ (target.learnedNoiseFloor.load(), -63.25f);
    EXPECT_EQ (target.parameters.state.getProperty ("uiLanguage").toString(), juce::String ("pt-BR"));
    // Capturing slot 2 also made it the active one, and that choice travels in the block with the
    // snapshot itself.
    EXPECT_EQ (target.getActiveCognitiveSnapshot(), 2);
    EXPECT_EQ (saveState (target), block);
}

// A full state (every snapshot slot captured) is far inside the limit on elements a block may hold.
TEST (SavedState, AllTenSnapshotsRoundTrip)
{
    ZVVellAudioProcessor source;

    for (int slot = 0; slot < 10; ++slot)
    {
        // Gives the slots different contents, from 0.0 in slot 0 to 0.45 in slot 9, so mixed-up
        // slots would change the saved bytes compared at the end.
        source.setParameterFromRawValue ("grit", 0.05f * float (slot));
        source.captureCognitiveSnapshot (slot);
    }

    ZVVellAudioProcessor target;
    loadState (target, saveState (source));
    EXPECT_EQ (snapshotsOf (target).getNumChildren(), 10);
    EXPECT_EQ (saveState (target), saveState (source));
}

// A block that fails any check leaves every part of the state as it was.
TEST (SavedState, RejectedBlocksChangeNothing)
{
    ZVVellAudioProcessor processor;
    scrambleParameters (processor);
    setLearnedProfile (processor, { 0.9f, 0.8f, 0.7f, 0.6f, 0.5f }, 30.0f, -40.0f, true);
    processor.vellifyBlendBeforeBypass = 0.6f;
    processor.captureCognitiveSnapshot (1);

    ZVVellAudioProcessor other;
    const auto valid = saveState (other); // a block that would change everything
    const auto validXml = xmlTextOf (valid);
    // The text after the declaration, from the space before the root onwards. The cases below put
    // a DOCTYPE between the two, where XML allows one, so its position is not what gets the block
    // refused.
    const auto body = validXml.fromFirstOccurrenceOf ("?>", false, false);

    // Returns a copy of the valid block with only bytes 4 to 7 replaced, so the count is the
    // single fault. 0xfffffff0 stands for -16 when taken as a signed 32-bit number.
    const auto withHeader = [&valid] (juce::uint32 count)
    {
        auto block = valid;
        const auto le = juce::ByteOrder::swapIfBigEndian (count);
        block.copyFrom (&le, 4, 4);
        return block;
    };

    juce::MemoryBlock wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[3] = '?';

    const juce::String declaration = R"(<?xml version="1.0" encoding="UTF-8"?> )";
    const unsigned char badUtf8[] = { 0xff, 0xfe, 0xc3 };
    auto invalidUtf8 = valid;
    // Offset 60 is 52 bytes into the text, past the declaration and the root's name. The bytes
    // 0xff and 0xfe never occur in UTF-8, and 0xc3 needs a continuation byte after it. Size and
    // count stay right, so the encoding is the only fault.
    invalidUtf8.copyFrom (badUtf8, 60, sizeof (badUtf8));

    // The truncated block keeps its original count. A count larger than the bytes present is not a
    // fault in itself, so it is the cut-off XML that must be refused. The harmless entity would
    // expand to an ordinary 0.3, which shows that a DOCTYPE is refused whatever it declares.
    const struct
    {
        const char* what;
        juce::MemoryBlock block;
    } cases[] = {
        { "empty", juce::MemoryBlock() },
        { "exactly 8 bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "count 0", withHeader (0) },
        { "negative count", withHeader (0xfffffff0u) },
        { "not XML", blockFromXmlText ("this is not a state") },
        { "truncated XML", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
        { "another plug-in's root tag", blockFromXmlText (declaration + "<OTHERPLUGIN a=\"1\"/>") },
        { "ZVVELL as a nested element only", blockFromXmlText (declaration + "<X><ZVVELL/></X>") },
        { "self-referencing DTD entity",
          blockFromXmlText (declaration + "<!DOCTYPE ZVVELL [<!ENTITY a \"&a;&a;\">]> <ZVVELL x=\"&a;\"/>") },
        { "harmless DTD entity",
          blockFromXmlText (declaration + "<!DOCTYPE ZVVELL [<!ENTITY v \"0.3\">]>" + body.replace ("value=\"0.8\"", "value=\"&v;\"")) },
        { "lower-case doctype", blockFromXmlText (declaration + "<!doctype ZVVELL>" + body) },
        { "not UTF-8", invalidUtf8 },
        { "elements nested 100000 deep",
          blockFromXmlText (declaration + "<ZVVELL>" + juce::String::repeatedString ("<a>", 100000)
                            + juce::String::repeatedString ("</a>", 100000) + "</ZVVELL>") },
    };

    // Taken once, after the last change to the processor. All cases share that processor, so if
    // one case alters it, the later ones fail as well; look at the first failure.
    const auto before = fingerprintOf (processor);

    for (const auto& c : cases)
    {
        loadState (processor, c.block);
        EXPECT_EQ (fingerprintOf (processor), before) << c.what;
    }

    // Calls the processor directly to pair a null pointer with a size above zero. The pointer has
    // to be checked before the header is read, as the size alone looks long enough.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (fingerprintOf (processor), before) << "null data";

    // The valid block itself does load (the cases above fail for their fault alone).
    loadState (processor, valid);
    // The processor holds moved values and the block holds those of a fresh one, so a load that
    // works must alter the fingerprint.
    EXPECT_FALSE (fingerprintOf (processor) == before);
}

// What a loaded block's values become: clamped, defaulted when absent, and a value that is not a
// finite number counts as absent. Before each load the processor holds values away from both the
// defaults and the block's, so "kept", "defaulted" and "clamped" are told apart.
TEST (SavedState, LoadedValuesAreClampedOrDefaulted)
{
    using Edit = std::function<void (juce::XmlElement&)>;
    using Read = std::function<float (ZVVellAudioProcessor&)>;

    // The returned edit runs long after this call has ended, so it captures copies of the
    // pointers. They must point to string literals or other text that outlives the table of cases.
    const auto setRoot = [] (const char* name, const char* value) -> Edit
    { return [=] (juce::XmlElement& root) { root.setAttribute (name, value); }; };
    const auto removeRoot = [] (const char* name) -> Edit
    { return [=] (juce::XmlElement& root) { root.removeAttribute (name); }; };
    // The result of paramChild is used without a null check, so the id must be one that the saved
    // block contains.
    const auto setParam = [] (const char* id, const char* value) -> Edit
    { return [=] (juce::XmlElement& root) { paramChild (root, id)->setAttribute ("value", value); }; };
    // The true makes the root delete the removed element; without it the element would leak.
    const auto removeParam = [] (const char* id) -> Edit
    { return [=] (juce::XmlElement& root) { root.removeChildElement (paramChild (root, id), true); }; };
    // Leaves the PARAM child and its id in place, a different path from a missing child, though
    // both must end at the default.
    const auto removeParamValue = [] (const char* id) -> Edit
    { return [=] (juce::XmlElement& root) { paramChild (root, id)->removeAttribute ("value"); }; };

    const auto band = [] (int i) -> Read { return [=] (ZVVellAudioProcessor& p) { return p.learnedBands[(std::size_t) i].load(); }; };
    const Read dynamicRange = [] (ZVVellAudioProcessor& p) { return p.learnedDynamicRange.load(); };
    const Read noiseFloor = [] (ZVVellAudioProcessor& p) { return p.learnedNoiseFloor.load(); };
    // Turned into 1 or 0 so that the flag fits the same float column as the other expectations.
    const Read ready = [] (ZVVellAudioProcessor& p) { return p.learnedProfileReady.load() ? 1.0f : 0.0f; };
    const Read remembered = [] (ZVVellAudioProcessor& p) { return p.vellifyBlendBeforeBypass.load(); };
    // Reads the value in the parameter's own units, not scaled to 0..1, which is why 1800 and -62
    // can be expected below.
    const auto param = [] (params::Index i) -> Read { return [=] (ZVVellAudioProcessor& p) { return p.rawParameter (i); }; };

    // Three outcomes are told apart. A finite value out of range is clamped: -200 becomes -120.
    // Values that are nan, infinite or beyond float range, such as 1e39 (a float ends near
    // 3.4e38), give the default. Text that is no number reads as 0, so "abc" gives a noise floor
    // of 0, not the default -90. A remembered blend has a lower limit of 0.05, so "0" becomes
    // 0.05.
    const struct
    {
        const char* what;
        Edit edit;
        Read read;
        float expected;
    } cases[] = {
        { "learned band above 1", setRoot ("learnedBand2", "3.5"), band (2), 1.0f },
        { "learned band below 0", setRoot ("learnedBand0", "-1"), band (0), 0.0f },
        { "learned band absent", removeRoot ("learnedBand4"), band (4), 0.0f },
        { "learned band nan", setRoot ("learnedBand1", "nan"), band (1), 0.0f },
        { "noise floor below -120", setRoot ("learnedNoiseFloor", "-200"), noiseFloor, -120.0f },
        { "noise floor above 0", setRoot ("learnedNoiseFloor", "5"), noiseFloor, 0.0f },
        { "noise floor absent", removeRoot ("learnedNoiseFloor"), noiseFloor, -90.0f },
        { "noise floor inf", setRoot ("learnedNoiseFloor", "inf"), noiseFloor, -90.0f },
        { "noise floor not a number", setRoot ("learnedNoiseFloor", "abc"), noiseFloor, 0.0f },
        { "dynamic range above 48", setRoot ("learnedDynamicRange", "60"), dynamicRange, 48.0f },
        { "dynamic range beyond float", setRoot ("learnedDynamicRange", "1e39"), dynamicRange, 0.0f },
        { "dynamic range -inf", setRoot ("learnedDynamicRange", "-inf"), dynamicRange, 0.0f },
        { "profile ready absent", removeRoot ("learnedProfileReady"), ready, 0.0f },
        { "profile ready as text", setRoot ("learnedProfileReady", "true"), ready, 1.0f },
        { "profile ready nan", setRoot ("learnedProfileReady", "nan"), ready, 0.0f },
        { "remembered blend 0", setRoot ("vellifyBlendBeforeBypass", "0"), remembered, 0.05f },
        { "remembered blend above 1", setRoot ("vellifyBlendBeforeBypass", "2"), remembered, 1.0f },
        { "remembered blend absent", removeRoot ("vellifyBlendBeforeBypass"), remembered, 0.8f },
        { "remembered blend -inf", setRoot ("vellifyBlendBeforeBypass", "-inf"), remembered, 0.8f },
        { "blend PARAM missing", removeParam ("blend"), param (params::blend), 0.8f },
        { "blend PARAM without value", removeParamValue ("blend"), param (params::blend), 0.8f },
        { "blend below its range", setParam ("blend", "-5"), param (params::blend), 0.0f },
        { "engine index beyond the list", setParam ("engine", "7"), param (params::engine), 4.0f },
        { "space nan", setParam ("space", "nan"), param (params::space), 0.2f },
        { "gate inf", setParam ("gate", "inf"), param (params::gate), -62.0f },
        { "cutoff beyond float", setParam ("cutoff", "1e39"), param (params::cutoff), 1800.0f },
        { "spaceOn -nan", setParam ("spaceOn", "-nan"), param (params::spaceOn), 1.0f },
    };

    // The block's values differ from the defaults and from what the receiving processor holds. For
    // the noise floor the block has -60, the processor -50 and the default is -90, so a wrong
    // result tells which path was taken.
    ZVVellAudioProcessor source;
    setLearnedProfile (source, { 0.2f, 0.2f, 0.2f, 0.2f, 0.2f }, 10.0f, -60.0f, true);
    source.vellifyBlendBeforeBypass = 0.4f;
    source.setParameterFromRawValue ("cutoff", 2500.0f);
    source.setParameterFromRawValue ("space", 0.6f);
    const auto valid = saveState (source);

    for (const auto& c : cases)
    {
        // A new processor for each case, so no case starts from what an earlier load left.
        ZVVellAudioProcessor processor;
        scrambleParameters (processor, 0.71f);
        setLearnedProfile (processor, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, 20.0f, -50.0f, true);
        processor.vellifyBlendBeforeBypass = 0.6f;

        // Parsed anew each time because the edit changes the tree in place; the shared valid block
        // stays untouched.
        auto xml = xmlOf (valid);
        // A failure here returns from the whole test, so the remaining cases are not run.
        ASSERT_NE (xml, nullptr);
        c.edit (*xml);
        loadState (processor, blockFromXml (*xml));

        EXPECT_FLOAT_EQ (c.read (processor), c.expected) << c.what;

        // The single expected value covers only the edited field; this also catches an edit that
        // disturbs another one.
        juce::String problem;
        EXPECT_TRUE (everythingFiniteAndInRange (processor, problem)) << c.what << ": " << problem;
    }
}

// Without any PARAM child every parameter takes its default, not the value it held.
TEST (SavedState, BlockWithoutParametersLoadsDefaults)
{
    ZVVellAudioProcessor processor;
    scrambleParameters (processor);

    loadState (processor, blockFromXmlText (R"(<?xml version="1.0" encoding="UTF-8"?> <ZVVELL/>)"));

    for (std::size_t i = 0; i < params::numParameters; ++i)
        EXPECT_FLOAT_EQ (processor.rawParameter ((params::Index) i), params::table[i].defaultValue) << params::table[i].id;

    // The live tree gets a child for each parameter even though the block brought none, so the
    // next save is complete.
    EXPECT_EQ (processor.parameters.state.getNumChildren(), (int) params::numParameters);
}

TEST (SavedState, LoadReplacesSnapshots)
{
    ZVVellAudioProcessor source;
    source.setParameterFromRawValue ("grit", 0.13f);
    source.captureCognitiveSnapshot (3);
    const auto withSlot3 = saveState (source);
    // The temporary processor lives until the end of this statement, long enough for the save, and
    // the block doesn't depend on it afterwards.
    const auto withoutSnapshots = saveState (*std::make_unique<ZVVellAudioProcessor>());

    ZVVellAudioProcessor target;
    // Slots 1 and 2 are not in the block to be loaded. A load that merged snapshots would leave
    // three children instead of one.
    target.captureCognitiveSnapshot (1);
    target.captureCognitiveSnapshot (2);

    loadState (target, withSlot3);
    const auto snapshots = snapshotsOf (target);
    // Fatal, so the child at index 0 is known to exist when its slot is read.
    ASSERT_EQ (snapshots.getNumChildren(), 1);
    EXPECT_EQ (snapshots.getChild (0).getProperty ("slot").toString(), juce::String ("3"));

    // Slot 1 no longer holds the target's own capture: it recalls its factory scene.
    target.recallCognitiveSnapshot (1);
    // A leftover capture would bring back the values the target had when it was new, not this
    // scene.
    EXPECT_EQ (target.rawParameter (params::engine), 3.0f);
    EXPECT_EQ (target.rawParameter (params::texture), 0.58f);

    // A block without snapshots must remove the container itself, not leave an empty one behind.
    loadState (target, withoutSnapshots);
    EXPECT_FALSE (target.parameters.state.getChildWithName ("CognitiveSnapshots").isValid());
}

// Two children for one parameter: the last sets it, and the stale first is not saved again.
TEST (SavedState, DuplicateParameterChildrenKeepTheLast)
{
    // The last value, 0.4, lies between the other two, so a rule that kept the first, the smallest
    // or the largest value would fail.
    const auto block = blockFromXmlText (R"(<?xml version="1.0" encoding="UTF-8"?> <ZVVELL>)"
                                         R"(<PARAM id="grit" value="0.2"/><PARAM id="blend" value="0.5"/>)"
                                         R"(<PARAM id="grit" value="0.6"/><PARAM id="grit" value="0.4"/></ZVVELL>)");
    ZVVellAudioProcessor processor;
    loadState (processor, block);

    EXPECT_FLOAT_EQ (processor.rawParameter (params::grit), 0.4f);
    EXPECT_FLOAT_EQ (processor.rawParameter (params::blend), 0.5f);

    const auto saved = xmlOf (saveState (processor));
    ASSERT_NE (saved, nullptr);
    // The extra grit children are gone and the parameters the block left out have been added.
    EXPECT_EQ (saved->getNumChildElements(), (int) params::numParameters);

    int gritChildren = 0;

    // Goes through every child, since a lookup by id would stop at the first match and hide a
    // duplicate.
    for (auto* child : saved->getChildIterator())
        if (child->getStringAttribute ("id") == "grit")
        {
            ++gritChildren;
            EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), 0.4f);
        }

    EXPECT_EQ (gritChildren, 1);
}

// Recall reads the first snapshot container and in it the first "Snapshot" for each slot; a load
// keeps exactly those, in their order, and drops the rest for good.
TEST (SavedState, LoadKeepsOneSnapshotPerSlot)
{
    juce::String snapshots;

    // Written from slot 9 down to 0, so a load that sorted by slot number would be noticed. A grit
    // of 0.3 marks what must stay, and 0.7 marks what must go.
    for (int slot = 9; slot >= 0; --slot)
        snapshots << "<Snapshot slot=\"" << slot << "\" grit=\"0.3\"/>";

    // These repeat slot 2, use slots outside 0 to 9 or no number at all, and add an element that
    // is not a Snapshot.
    snapshots << R"(<Snapshot slot="2" grit="0.7"/><Snapshot slot="12" grit="0.7"/><Snapshot slot="x" grit="0.7"/>)"
              << R"(<Snapshot slot="-1" grit="0.7"/><Other slot="3"/>)";

    // The second container holds a valid slot 4, but it must be dropped whole, not merged into the
    // first.
    const auto block = blockFromXmlText (R"(<?xml version="1.0" encoding="UTF-8"?> <ZVVELL><CognitiveSnapshots>)" + snapshots
                                         + R"(</CognitiveSnapshots><CognitiveSnapshots><Snapshot slot="4" grit="0.7"/></CognitiveSnapshots></ZVVELL>)");
    ZVVellAudioProcessor processor;
    loadState (processor, block);

    const auto kept = snapshotsOf (processor);
    ASSERT_TRUE (kept.isValid());
    // Ten snapshots plus the Other element: only Snapshot children are filtered, so Other stays
    // although its slot 3 is already taken.
    ASSERT_EQ (kept.getNumChildren(), 11);

    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (kept.getChild (i).getType().toString(), "Snapshot");
        // Child 0 is slot 9 and child 9 is slot 0. Slot 2 is child 7 and must still have 0.3, not
        // the 0.7 of its later duplicate.
        EXPECT_EQ (kept.getChild (i).getProperty ("slot").toString(), juce::String (9 - i));
        EXPECT_EQ (kept.getChild (i).getProperty ("grit").toString(), "0.3");
    }

    EXPECT_EQ (kept.getChild (10).getType().toString(), "Other");

    // Counted by hand because getChildWithName returns the first match and would not reveal a
    // second container.
    int containers = 0;

    for (const auto child : processor.parameters.state)
        containers += child.hasType ("CognitiveSnapshots") ? 1 : 0;

    EXPECT_EQ (containers, 1);

    // What recall uses is what stayed; saving and loading again keeps the same tree.
    processor.recallCognitiveSnapshot (2);
    EXPECT_FLOAT_EQ (processor.rawParameter (params::grit), 0.3f);

    // Filtering a tree that is already filtered must remove nothing more, so the count is 11
    // again.
    loadState (processor, saveState (processor));
    EXPECT_EQ (snapshotsOf (processor).getNumChildren(), 11);
}
} // namespace
