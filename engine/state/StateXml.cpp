#include "engine/state/StateXml.h"

#include <expat.h>

#include <memory>
#include <vector>

namespace zvvell::state
{
namespace
{
// Builds the element tree from expat's callbacks. Character data, comments, processing
// instructions and CDATA sections have no handler: a state tree holds no text.
struct ElementBuilder
{
    explicit ElementBuilder (XML_Parser p) : parser (p) {}

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    void start (const XML_Char* name, const XML_Char** attributes)
    {
        if (refused)
            return;

        if (rootClosed || ++elements > maximumElements)
            return refuse();

        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));

        for (auto** a = attributes; *a != nullptr; a += 2)
        {
            if (++attributeCount > maximumAttributes)
                return refuse();

            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (a[0])), juce::String::fromUTF8 (a[1]));
        }

        auto* raw = element.get();

        if (open.empty())
            root = std::move (element);
        else
            open.back()->addChildElement (element.release());

        open.push_back (raw);
    }

    void end()
    {
        // expat may still report the end of an element after a stop.
        if (refused || open.empty())
            return;

        open.pop_back();

        // Only the root element is read: stop here, whatever follows it.
        if (open.empty())
        {
            rootClosed = true;
            XML_StopParser (parser, XML_FALSE);
        }
    }

    XML_Parser parser;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<juce::XmlElement*> open;
    int elements = 0;
    int attributeCount = 0;
    bool refused = false;
    bool rootClosed = false;
};

void XMLCALL onStartElement (void* builder, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<ElementBuilder*> (builder)->start (name, attributes);
}

void XMLCALL onEndElement (void* builder, const XML_Char*)
{
    static_cast<ElementBuilder*> (builder)->end();
}

// A document type could declare entities (expanded without bound by some parsers) or default
// attributes; the system never writes one, so any is refused.
void XMLCALL onDocumentType (void* builder, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<ElementBuilder*> (builder)->refuse();
}

struct ParserDeleter
{
    void operator() (XML_Parser p) const { XML_ParserFree (p); }
};
} // namespace

juce::ValueTree treeFromXmlText (const juce::String& xmlText)
{
    // The text up to its first zero character, as UTF-8.
    const char* text = xmlText.toRawUTF8();
    auto length = xmlText.getNumBytesAsUTF8();

    // White space before the XML declaration is allowed, as JUCE's reader allows it.
    while (length > 0 && (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n'))
    {
        ++text;
        --length;
    }

    if (length == 0 || length > static_cast<size_t> (maximumXmlBytes))
        return {};

    // The encoding given here overrides any declared one: a block is always UTF-8.
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
        return {};

    ElementBuilder builder (parser.get());
    XML_SetUserData (parser.get(), &builder);
    XML_SetElementHandler (parser.get(), onStartElement, onEndElement);
    XML_SetStartDoctypeDeclHandler (parser.get(), onDocumentType);

    const auto status = XML_Parse (parser.get(), text, static_cast<int> (length), XML_TRUE);

    // The parser either finished a document or was stopped by the end of the root element.
    const bool complete = status == XML_STATUS_OK || XML_GetErrorCode (parser.get()) == XML_ERROR_ABORTED;

    if (! complete || builder.refused || ! builder.rootClosed || builder.root == nullptr)
        return {};

    return juce::ValueTree::fromXml (*builder.root);
}
} // namespace zvvell::state
