// A host with nothing of its own but the C and C++ runtimes: no JUCE, no Xlib. Command-line
// renderers, scripting hosts and scanners are such hosts, and run from a desktop they have DISPLAY
// set, so the plug-in's JUCE opens its X connection and loads Xlib for it. When the host releases
// the plug-in's last object, JUCE shuts its interface down and releases Xlib, which then leaves the
// process; the host goes on with work of its own (its allocations may take the address range Xlib
// had) and makes the plug-in again, which loads Xlib anew, maybe elsewhere.
//
//   zvvell_bare_vst3_host BUNDLE ROUNDS ALLOCATIONS
//
// Loads the bundle's module and, ROUNDS times, takes the factory, makes the plug-in's component,
// initialises and terminates it, releases it and the factory, then allocates ALLOCATIONS blocks of
// 256 KB and keeps them. Exits with 0 when every round went through, with 1 (saying why) when
// something a host relies on was missing, and dies with the signal if the plug-in crashes.
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Steinberg::IPluginFactory;
using Steinberg::PClassInfo;
using Steinberg::Vst::IComponent;

int fail (const std::string& why)
{
    std::fprintf (stderr, "bare host: %s\n", why.c_str());
    return 1;
}

// Whether Xlib is mapped into this process now.
bool xlibIsLoaded()
{
    std::ifstream maps ("/proc/self/maps");
    std::string line;

    while (std::getline (maps, line))
        if (line.find ("/libX11.so") != std::string::npos)
            return true;

    return false;
}

struct Releaser
{
    void operator() (Steinberg::FUnknown* object) const { object->release(); }
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
        return fail ("usage: zvvell_bare_vst3_host BUNDLE ROUNDS ALLOCATIONS");

    const std::string module = std::string (argv[1]) + "/Contents/x86_64-linux/ZV_VELL.so";
    const int rounds = std::atoi (argv[2]);
    const int allocationsBetweenRounds = std::atoi (argv[3]);
    constexpr std::size_t allocationSize = 256 * 1024;

    if (std::getenv ("DISPLAY") == nullptr)
        return fail ("DISPLAY is not set: run it under an X server, as a host run from a desktop is");

    if (xlibIsLoaded())
        return fail ("this host must not have Xlib of its own");

    void* library = dlopen (module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return fail (std::string ("cannot load the module: ") + dlerror());

    using ModuleEntry = bool (*) (void*);
    using ModuleExit = bool (*)();
    using GetPluginFactory = IPluginFactory* (*)();
    const auto moduleEntry = reinterpret_cast<ModuleEntry> (dlsym (library, "ModuleEntry"));
    const auto moduleExit = reinterpret_cast<ModuleExit> (dlsym (library, "ModuleExit"));
    const auto getPluginFactory = reinterpret_cast<GetPluginFactory> (dlsym (library, "GetPluginFactory"));

    if (moduleEntry == nullptr || moduleExit == nullptr || getPluginFactory == nullptr)
        return fail ("the module lacks ModuleEntry, ModuleExit or GetPluginFactory");

    if (! moduleEntry (library))
        return fail ("ModuleEntry failed");

    std::vector<std::unique_ptr<char[]>> hostsOwnWork;

    for (int round = 1; round <= rounds; ++round)
    {
        {
            const std::unique_ptr<IPluginFactory, Releaser> factory (getPluginFactory());
            if (factory == nullptr)
                return fail ("no factory");

            PClassInfo info {};
            bool found = false;

            for (Steinberg::int32 i = 0; i < factory->countClasses() && ! found; ++i)
                found = factory->getClassInfo (i, &info) == Steinberg::kResultOk
                     && std::strcmp (info.category, kVstAudioEffectClass) == 0;

            if (! found)
                return fail ("the factory has no audio effect class");

            void* made = nullptr;
            if (factory->createInstance (info.cid, Steinberg::Vst::IComponent_iid, &made) != Steinberg::kResultOk
                || made == nullptr)
                return fail ("round " + std::to_string (round) + ": the component could not be made");

            const std::unique_ptr<IComponent, Releaser> component (static_cast<IComponent*> (made));

            if (! xlibIsLoaded())
                return fail ("round " + std::to_string (round) + ": the plug-in has no X connection; is DISPLAY an X server?");

            if (component->initialize (nullptr) != Steinberg::kResultOk)
                return fail ("round " + std::to_string (round) + ": the component did not initialise");

            component->terminate();
        }

        // With its last object released the plug-in's JUCE lets Xlib go: this host holds none.
        if (xlibIsLoaded())
            return fail ("round " + std::to_string (round) + ": Xlib stays loaded after the plug-in's last release");

        for (int i = 0; i < allocationsBetweenRounds; ++i)
        {
            hostsOwnWork.emplace_back (new char[allocationSize]);
            std::memset (hostsOwnWork.back().get(), round, allocationSize);
        }

        std::printf ("round %d: made, initialised, released; %d allocations of 256 KB after\n", round,
                     allocationsBetweenRounds);
        std::fflush (stdout);
    }

    moduleExit();
    std::printf ("%d rounds went through\n", rounds);
    return 0;
}
