// What the editor's tick pays to ask whether its window can be seen: JUCE's isShowing, then one
// question to the X server on a connection of its own. Beside it, for scale, the pointer query
// the hover step already makes every tick. Needs an X display (run under Xvfb).
#include "ui/editor/WindowVisibility.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

namespace
{
// A console program keeps Xlib's default error handler, which ends the process at the first X
// error (JUCE sets window-manager properties that a display without a window manager has no atoms
// for); a host carries on, and so does this.
void carryOnAfterXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

struct WindowOnDisplay
{
    WindowOnDisplay()
    {
        carryOnAfterXErrors();
        component.setBounds (0, 0, 320, 200);
        component.setVisible (true);
        component.addToDesktop (0);
    }

    ~WindowOnDisplay() { component.removeFromDesktop(); }

    juce::Component component;
};

bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

void BM_WindowViewableQuery (benchmark::State& state)
{
    if (! haveDisplay())
    {
        state.SkipWithError ("no display");
        return;
    }

    WindowOnDisplay window;
    zvvell::editor::WindowVisibility visibility (window.component);
    benchmark::DoNotOptimize (visibility.isViewable());

    for (auto _ : state)
        benchmark::DoNotOptimize (visibility.isViewable());
}
BENCHMARK (BM_WindowViewableQuery)->Unit (benchmark::kMicrosecond);

void BM_PointerQueryForScale (benchmark::State& state)
{
    if (! haveDisplay())
    {
        state.SkipWithError ("no display");
        return;
    }

    WindowOnDisplay window;

    for (auto _ : state)
        benchmark::DoNotOptimize (juce::Desktop::getMousePosition());
}
BENCHMARK (BM_PointerQueryForScale)->Unit (benchmark::kMicrosecond);
} // namespace
