#include "engine/state/StateProperties.h"
#include "engine/state/StateXml.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace
{
using namespace zvvell::test;
namespace state = zvvell::state;

const juce::String declaration = R"(<?xml version="1.0" encoding="UTF-8"?> )";

juce::MemoryBlock rawBlock (const std::string& bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

// A block framed by hand: "VC2!", the count, then the bytes as they stand (no zero byte added).
juce::MemoryBlock framed (juce::uint32 count, const std::string& bytes)
{
    std::string block ("VC2!");
    const auto le = juce::ByteOrder::swapIfBigEndian (count);
    block.append (reinterpret_cast<const char*> (&le), 4);
    return rawBlock (block + bytes);
}

// Two trees are the same when their types, their properties (names in order, values and whether
// each is text) and their children are.
::testing::AssertionResult sameTree (const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a.isValid() != b.isValid() || a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties()
        || a.getNumChildren() != b.getNumChildren())
        return ::testing::AssertionFailure() << "differs at " << a.getType().toString() << " / " << b.getType().toString();

    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName (i);
        const auto& va = a.getProperty (name);
        const auto& vb = b.getProperty (b.getPropertyName (i));

        if (name != b.getPropertyName (i) || va.isString() != vb.isString() || va.toString() != vb.toString()
            || va.isBinaryData() != vb.isBinaryData())
            return ::testing::AssertionFailure() << "property " << name.toString() << ": " << va.toString() << " / " << vb.toString();
    }

    for (int i = 0; i < a.getNumChildren(); ++i)
        if (auto r = sameTree (a.getChild (i), b.getChild (i)); ! r)
            return r;

    return ::testing::AssertionSuccess();
}

// The inputs that hung JUCE's XML reading or made it read past the end of the text: each is
// refused and changes nothing. Under AddressSanitizer a read outside the text fails the test;
// the hang is caught by the CTest time limit of SavedStateBoundedTime.
TEST (SavedStateParsing, FaultInputsAreRefused)
{
    using namespace std::string_literals;

    const struct
    {
        const char* what;
        juce::MemoryBlock block;
    } cases[] = {
        { "instruction then text", framed (8, "<a><?\?>x") },
        { "instruction then text, root ZVVELL", blockFromXmlText ("<ZVVELL><?\?>x") },
        { "hex reference at the end", framed (6, "<a>&#x") },
        { "hex reference at the end, root ZVVELL", framed (11, "<ZVVELL>&#x") },
        { "hex reference before a zero byte in an attribute", framed (11, "<L g=\"&#x\0\xff"s) },
        { "the same in the root ZVVELL", framed (16, "<ZVVELL g=\"&#x\0\xff"s) },
        { "decimal reference at the end", framed (13, "<ZVVELL g=\"&#") },
        { "reference before a zero byte, counted past it", framed (40, "<ZVVELL>&#x\0<PARAM id=\"blend\" value=\"0.1\"/></ZVVELL>"s) },
    };

    ZVVellAudioProcessor processor;
    scrambleParameters (processor);
    setLearnedProfile (processor, { 0.9f, 0.8f, 0.7f, 0.6f, 0.5f }, 30.0f, -40.0f, true);
    const auto before = fingerprintOf (processor);

    for (const auto& c : cases)
    {
        loadState (processor, c.block);
        EXPECT_EQ (fingerprintOf (processor), before) << c.what;
    }
}

// A processing instruction followed by text inside the root is well-formed: the block loads, and
// neither the instruction nor the text becomes part of the state.
TEST (SavedStateParsing, InstructionAndTextInsideTheRootAreSkipped)
{
    ZVVellAudioProcessor processor;
    loadState (processor, blockFromXmlText (declaration + R"(<ZVVELL learnedNoiseFloor="-30"><?note x?>text<PARAM id="blend" value="0.25"/></ZVVELL>)"));

    EXPECT_EQ (processor.learnedNoiseFloor.load(), -30.0f);
    EXPECT_EQ (processor.rawParameter (zvvell::params::blend), 0.25f);
    EXPECT_EQ (processor.parameters.state.getNumChildren(), (int) zvvell::params::numParameters);
}

// For well-formed text the tree is the one JUCE's own reading gives, property for property: the
// system's own blocks and the freedoms a hand-edited preset file may take.
TEST (SavedStateParsing, TreeMatchesJuceReadingOfWellFormedText)
{
    ZVVellAudioProcessor full;
    scrambleParameters (full, 0.83f, 2, 0.0f);
    setLearnedProfile (full, { 0.3f, 0.6f, 0.1f, 0.9f, 0.4f }, 22.0f, -71.0f, true);

    for (int slot = 0; slot < 10; ++slot)
        full.captureCognitiveSnapshot (slot);

    const auto fullText = xmlTextOf (saveState (full));
    const auto freshText = xmlTextOf (saveState (*std::make_unique<ZVVellAudioProcessor>()));

    const juce::String texts[] = {
        fullText,
        freshText,
        full.parameters.state.toXmlString(), // indented over several lines
        "\n  " + freshText,
        freshText.fromFirstOccurrenceOf ("?>", false, false),
        freshText + " trailing words <after/> the root",
        declaration + "<!-- a comment --><ZVVELL a='single quoted' b=\"&amp;&lt;&gt;&quot;&apos;\">"
                      "<!-- inside --><PARAM id=\"blend\" value=\"0.5\"/><![CDATA[ <not/> ]]></ZVVELL>",
        declaration + juce::String::fromUTF8 ("<ZVVELL uiLanguage=\"&#112;&#x74;-BR\" name=\"&#233;&#x1F600;\xc3\xa9\" tab=\"a&#9;b&#10;c&#13;\"/>"),
        declaration + "<ZVVELL base64:blob=\"AQIDBA==\" x:y=\"colon\" _u.v-w=\"1\"/>",
        R"(<?xml version="1.0" encoding="ISO-8859-1" standalone="yes"?><ZVVELL a="1"></ZVVELL>)",
        declaration + "<ZVVELL><A><B><C d=\"1\"/></B></A><A/></ZVVELL>",
    };

    for (const auto& text : texts)
    {
        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr) << text;
        EXPECT_TRUE (sameTree (state::treeFromXmlText (text), juce::ValueTree::fromXml (*xml))) << text;
    }
}

// What is not one well-formed document within the limits gives no tree.
TEST (SavedStateParsing, RefusesWhatIsNotOneWellFormedDocumentWithinTheLimits)
{
    const auto nested = [] (int depth)
    { return "<ZVVELL>" + juce::String::repeatedString ("<a>", depth - 1) + juce::String::repeatedString ("</a>", depth - 1) + "</ZVVELL>"; };

    juce::String manyAttributes = "<ZVVELL";

    for (int i = 0; i <= state::maximumAttributes; ++i)
        manyAttributes << " a" << i << "=\"\"";

    const juce::String texts[] = {
        "",
        "   ",
        "<ZVVELL>",
        "<ZVVELL></OTHER>",
        "<ZVVELL a=\"1\" a=\"2\"/>",
        "<ZVVELL a=\"&nbsp;\"/>",
        "<ZVVELL a=\"&AMP;\"/>",
        "<ZVVELL a=\"<\"/>",
        "<ZVVELL a=1/>",
        "<ZVVELL a=\"&#1;\"/>",
        "<ZVVELL a=\"&#x110000;\"/>",
        "<!DOCTYPE ZVVELL><ZVVELL/>",
        "<!DOCTYPE ZVVELL [<!ATTLIST ZVVELL learnedProfileReady CDATA \"true\">]><ZVVELL/>",
        "<!doctype ZVVELL><ZVVELL/>",
        declaration + "<?xml version=\"1.0\"?><ZVVELL/>",
        nested (state::maximumElements + 1),
        manyAttributes + "/>",
        "<ZVVELL a=\"" + juce::String::repeatedString ("x", state::maximumXmlBytes) + "\"/>",
    };

    for (const auto& text : texts)
        EXPECT_FALSE (state::treeFromXmlText (text).isValid()) << text.substring (0, 120);

    EXPECT_TRUE (state::treeFromXmlText (nested (state::maximumElements)).isValid());
}

// A number is read as JUCE reads ordinary text, including every number the system writes.
TEST (StateNumbers, OrdinaryTextReadsAsJuceReadsIt)
{
    const auto same = [] (double a, double b) { return std::memcmp (&a, &b, sizeof (double)) == 0; };

    const char* const texts[] = {
        "0", "0.5", "  0.25", "\t-3", "+7", "1e3", "1E-3", "2.5e+2", "1.0e-06", "-90.0", "0.800000011920929",
        "123456789012345678", "0.1234567890123456", "1e308", "-1e-307", "1e", "1e+", ".5", "5.", ".", "-", "+",
        "abc", "", "0x10", "12abc", "1.2.3", "nan", "-nan", "NaN", "inf", "-inf", "Infinity", "1e39", "-1e39",
    };

    for (const auto* text : texts)
    {
        const auto expected = juce::String (text).getDoubleValue();
        const auto actual = state::readNumber (text);
        EXPECT_TRUE (same (actual, expected) || (std::isnan (actual) && std::isnan (expected))) << text << ": " << actual << " / " << expected;
    }

    ZVVellAudioProcessor full;
    scrambleParameters (full, 0.37f, 1, 1.0f);
    setLearnedProfile (full, { 0.31f, 0.67f, 0.13f, 0.97f, 0.41f }, 22.5f, -71.25f, true);
    full.captureCognitiveSnapshot (4);
    const auto xml = xmlOf (saveState (full));
    ASSERT_NE (xml, nullptr);
    int numbers = 0;

    const std::function<void (const juce::XmlElement&)> visit = [&] (const juce::XmlElement& e)
    {
        for (int i = 0; i < e.getNumAttributes(); ++i)
        {
            const auto text = e.getAttributeValue (i);

            if (text.containsOnly ("0123456789.-e"))
            {
                ++numbers;
                EXPECT_TRUE (same (state::readNumber (text), text.getDoubleValue())) << text;
            }
        }

        for (auto* child : e.getChildIterator())
            visit (*child);
    };

    visit (*xml);
    EXPECT_GT (numbers, 80);
}

// Beyond double range a number is infinite (too large) or zero (too small), however long its
// exponent; JUCE's own reading wraps the exponent around.
TEST (StateNumbers, OutOfRangeIsInfiniteOrZero)
{
    const auto inf = std::numeric_limits<double>::infinity();
    const std::string ones = "1" + std::string (400, '0');
    const std::string tiny = "0." + std::string (400, '0') + "1";

    const struct
    {
        std::string text;
        double expected;
    } cases[] = {
        { "1e4294967297", inf },
        { "0.5e4294967296", inf },
        { "-0.5e4294967296", -inf },
        { "1e99999999999999999999999", inf },
        { "1e400", inf },
        { " +2e400", inf },
        { ones, inf },
        { "-" + ones + ".5e-50", -inf },
        { "1e-4294967297", 0.0 },
        { "1e-400", 0.0 },
        { tiny, 0.0 },
        { tiny + "e-100", 0.0 },
        { tiny + "e800", inf },
        { ones + "e-800", 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (state::readNumber (juce::String (c.text)), c.expected) << c.text.substr (0, 40);
}

// In a block, a value beyond float range counts as missing whatever its exponent, and a value
// too small for a double reads as zero, also where the parameter tree reads it.
TEST (StateNumbers, HugeExponentsInABlock)
{
    ZVVellAudioProcessor processor;
    scrambleParameters (processor, 0.71f);
    setLearnedProfile (processor, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, 20.0f, -50.0f, true);
    processor.setStateProperty ("vellifyEnabled", false);

    loadState (processor, blockFromXmlText (declaration
                                            + R"(<ZVVELL learnedNoiseFloor="1e4294967297" learnedBand0="0.5e4294967296" )"
                                              R"(learnedDynamicRange="1e-4294967297" learnedProfileReady="1e4294967297" vellifyEnabled="-1e4294967297">)"
                                              R"(<PARAM id="blend" value="1e4294967297"/><PARAM id="gate" value="-0.5e4294967296"/>)"
                                              R"(<PARAM id="cutoff" value="1e-4294967297"/><PARAM id="output" value="0.3e0000000000000001"/></ZVVELL>)"));

    EXPECT_EQ (processor.learnedNoiseFloor.load(), -90.0f);
    EXPECT_EQ (processor.learnedBands[0].load(), 0.0f);
    EXPECT_EQ (processor.learnedDynamicRange.load(), 0.0f);
    EXPECT_FALSE (processor.learnedProfileReady.load());
    EXPECT_TRUE (processor.isVellifyEnabled());

    const auto clamped = [] (zvvell::params::Index i, float v) { return juce::jlimit (zvvell::params::table[i].start, zvvell::params::table[i].end, v); };
    EXPECT_FLOAT_EQ (processor.rawParameter (zvvell::params::blend), 0.8f);
    EXPECT_FLOAT_EQ (processor.rawParameter (zvvell::params::gate), zvvell::params::table[zvvell::params::gate].defaultValue);
    EXPECT_FLOAT_EQ (processor.rawParameter (zvvell::params::cutoff), clamped (zvvell::params::cutoff, 0.0f));
    EXPECT_FLOAT_EQ (processor.rawParameter (zvvell::params::output), clamped (zvvell::params::output, 3.0f));

    juce::String problem;
    EXPECT_TRUE (everythingFiniteAndInRange (processor, problem)) << problem;
}

// Loading takes bounded time whatever the block holds. These tests run as their own CTest test
// with a short time limit, so a hang fails it.
TEST (SavedStateBoundedTime, InstructionThenTextReturns)
{
    ZVVellAudioProcessor processor;
    const auto before = fingerprintOf (processor);
    loadState (processor, framed (8, "<a><?\?>x"));
    loadState (processor, blockFromXmlText ("<ZVVELL><a><?x?>text<?y?>" + juce::String::repeatedString ("<?z?>x", 10000)));
    EXPECT_EQ (fingerprintOf (processor), before);
}

// The largest block that loads: the longest text, with the most elements and attributes. One
// byte more is refused.
TEST (SavedStateBoundedTime, LargestAcceptedBlockLoads)
{
    const auto text = [] (int extra)
    {
        juce::String body;
        const int perElement = state::maximumAttributes / state::maximumElements;

        for (int e = 1; e < state::maximumElements; ++e)
        {
            body << "<X";

            for (int a = 0; a < perElement; ++a)
                body << " a" << a << "=\"" << e << "\"";

            body << "/>";
        }

        juce::String root = "<ZVVELL learnedNoiseFloor=\"-33\"";

        for (int a = 2; a < perElement; ++a) // with learnedNoiseFloor and pad, perElement attributes
            root << " a" << a << "=\"\"";

        const auto fixed = declaration.length() + root.length() + juce::String (" pad=\"\">").length() + body.length()
                           + juce::String ("</ZVVELL>").length();
        return declaration + root + " pad=\"" + juce::String::repeatedString ("p", state::maximumXmlBytes - fixed + extra) + "\">"
               + body + "</ZVVELL>";
    };

    ASSERT_EQ (text (0).getNumBytesAsUTF8(), (size_t) state::maximumXmlBytes);

    ZVVellAudioProcessor processor;
    loadState (processor, blockFromXmlText (text (0)));
    EXPECT_EQ (processor.learnedNoiseFloor.load(), -33.0f);
    EXPECT_EQ (processor.parameters.state.getNumChildren(), state::maximumElements - 1 + (int) zvvell::params::numParameters);

    ZVVellAudioProcessor other;
    loadState (other, blockFromXmlText (text (1)));
    EXPECT_EQ (other.learnedNoiseFloor.load(), -90.0f);
    EXPECT_EQ (other.parameters.state.getNumChildren(), (int) zvvell::params::numParameters);
}
// A block's count is checked against the text limit before anything is decoded: a block that
// claims more text than any state holds is refused, even when the bytes present would read.
TEST (StateBlockLimits, ACountAboveTheTextLimitIsRefusedBeforeDecoding)
{
    ZVVellAudioProcessor source;
    scrambleParameters (source, 0.42f);
    const auto text = xmlTextOf (saveState (source));
    const std::string bytes (text.toRawUTF8());

    const struct
    {
        juce::uint32 count;
        bool accepted;
    } cases[] = {
        { (juce::uint32) bytes.size(), true },
        { (juce::uint32) state::maximumXmlBytes, true }, // more than present: the bytes present are read
        { (juce::uint32) state::maximumXmlBytes + 1, false },
        { 0x7fffffffu, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.count);
        ZVVellAudioProcessor processor;
        const auto before = fingerprintOf (processor);
        const auto block = framed (c.count, bytes + std::string (1, '\0'));

        EXPECT_EQ (processor.loadStateBlock (block.getData(), (int) block.getSize()), c.accepted);
        EXPECT_EQ (fingerprintOf (processor) == before, ! c.accepted);
    }

    EXPECT_EQ (state::maximumStateBlockBytes, 8 + state::maximumXmlBytes + 1);
}

} // namespace
