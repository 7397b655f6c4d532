#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Reads the XML text of a saved state block or preset file into a tree. The text is outside
// input, so it is read by expat, a parser made for hostile input, and not by JUCE's own XML
// parser; the tree it gives is the one JUCE's parser and `juce::ValueTree::fromXml` give for a
// well-formed document: the elements with their attributes in document order, no text.
namespace zvvell::state
{
// The system's own block is a few kilobytes with about fifty elements, three levels deep, and
// about fifty attributes on its largest element. A text beyond these limits is refused, which
// bounds the time and memory a load takes and the depth of the recursion that turns the
// elements into a tree.
inline constexpr int maximumXmlBytes = 1024 * 1024;
inline constexpr int maximumElements = 256;
inline constexpr int maximumAttributes = 4096;

// The saved state block around the text: the magic number and the text's byte count (8 bytes)
// before it, a zero byte after it. No block the system accepts is longer than this, so a file or a
// host block that is longer is refused before it is read or decoded.
inline constexpr int stateBlockHeaderBytes = 8;
inline constexpr int maximumStateBlockBytes = stateBlockHeaderBytes + maximumXmlBytes + 1;

// The tree of the document's root element, or an invalid tree when the text is not one
// well-formed UTF-8 XML document within the limits above, or declares a document type (the
// system never writes one). What follows the root element is not read.
juce::ValueTree treeFromXmlText (const juce::String& xmlText);
} // namespace zvvell::state
