// libFuzzer entry points for the state fuzzer (built only in the fuzz build, see tests/CMakeLists.txt).
// With ZVVELL_WRITE_STATE_SEEDS set to a folder, it writes the processor's own states there as
// seeds and exits.
#include "fuzz/StateFuzzCheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Lives until the process ends: JUCE's objects are not torn down at exit, which libFuzzer
    // reaches from anywhere.
    new juce::ScopedJuceInitialiser_GUI();

    if (const char* seeds = std::getenv ("ZVVELL_WRITE_STATE_SEEDS"))
    {
        const juce::File folder (juce::String::fromUTF8 (seeds));
        const auto states = zvvell::fuzz::processorStates();
        bool written = folder.createDirectory().wasOk();

        for (std::size_t i = 0; i < states.size(); ++i)
            written = written && folder.getChildFile ("state-" + juce::String ((int) i)).replaceWithData (states[i].getData(), states[i].getSize());

        std::_Exit (written ? 0 : 1);
    }

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto problem = zvvell::fuzz::checkStateInput (data, size);

    if (problem.isNotEmpty())
    {
        std::fprintf (stderr, "state fuzzer: %s\n", problem.toRawUTF8());
        std::abort();
    }

    return 0;
}
