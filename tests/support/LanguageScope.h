#pragma once

#include "ui/text/Language.h"

namespace zvvell::testing
{
    /** Sets zvvell::locale::current for a scope and puts the previous value back. */
    struct LanguageScope
    {
        explicit LanguageScope (int language) : previous (zvvell::locale::current)
        {
            zvvell::locale::current = language;
        }

        ~LanguageScope()
        {
            zvvell::locale::current = previous;
        }

        const int previous;
    };
}
