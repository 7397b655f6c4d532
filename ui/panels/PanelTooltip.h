#pragma once

#include "ui/text/Language.h"

// A panel's own explanatory tooltip, given in both languages and built in the language current at
// the call.
namespace zvvell::panels
{
struct TooltipLines
{
    const char* title;
    const char* what;
    const char* sound;
    const char* use;
};

// English through the English builder (ASCII), Portuguese (UTF-8 literals) through the Portuguese one.
inline juce::String explainInCurrentLanguage (const TooltipLines& english, const TooltipLines& portuguese)
{
    using zvvell::locale::utf8;

    if (zvvell::locale::current == zvvell::locale::Portuguese)
        return zvvell::tooltips::explain (utf8 (portuguese.title), utf8 (portuguese.what), utf8 (portuguese.sound),
                                          utf8 (portuguese.use));

    return zvvell::tooltips::english::explain (english.title, english.what, english.sound, english.use);
}
} // namespace zvvell::panels
