#include "ui/editor/WindowVisibility.h"

#include "ui/editor/XErrorGuard.h"

#include <atomic>

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
 #include <dlfcn.h>
#endif

namespace zvvell::editor
{
namespace
{
// Paints of every watched component in this process, for the test log.
std::atomic<std::uint64_t> paintsInProcess { 0 };
} // namespace

// A connection of its own to the X server, opened on the first question and closed with the
// component's watcher. Xlib is looked up in the library JUCE has already loaded, so the plug-in
// needs no link to it; JUCE's own connection and its lock stay untouched.
class WindowVisibility::XConnection
{
public:
    // The X map state of a window, or -1 when it cannot be asked.
    int mapState (void* nativeWindow)
    {
#if JUCE_LINUX || JUCE_BSD
        if (nativeWindow == nullptr || ! open())
            return -1;

        XWindowAttributes attributes {};
        if (getAttributes (display, (Window) (juce::pointer_sized_uint) nativeWindow, &attributes) == 0)
            return -1;

        return attributes.map_state;
#else
        juce::ignoreUnused (nativeWindow);
        return -1;
#endif
    }

    static constexpr int viewable =
#if JUCE_LINUX || JUCE_BSD
        IsViewable;
#else
        2;
#endif

    ~XConnection()
    {
#if JUCE_LINUX || JUCE_BSD
        if (display != nullptr && closeDisplay != nullptr)
        {
            XErrorGuard::stopIgnoring (display);
            closeDisplay (display);
        }
#endif
    }

private:
    // From the editor's first moment, no X error on the plug-in's connections reaches the host.
    XErrorGuard errorGuard;

#if JUCE_LINUX || JUCE_BSD
    bool open()
    {
        if (display != nullptr)
            return true;

        if (triedToOpen)
            return false;

        triedToOpen = true;

        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (x11 == nullptr)
            return false;

        auto openDisplay = reinterpret_cast<Display* (*) (const char*)> (dlsym (x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<int (*) (Display*)> (dlsym (x11, "XCloseDisplay"));
        getAttributes = reinterpret_cast<int (*) (Display*, Window, XWindowAttributes*)> (dlsym (x11, "XGetWindowAttributes"));
        // The library stays loaded: JUCE holds it for as long as the process shows windows.
        dlclose (x11);

        if (openDisplay == nullptr || closeDisplay == nullptr || getAttributes == nullptr)
            return false;

        display = openDisplay (nullptr);
        XErrorGuard::ignoreErrorsOn (display);
        return display != nullptr;
    }

    Display* display = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    int (*getAttributes) (Display*, Window, XWindowAttributes*) = nullptr;
    bool triedToOpen = false;
#endif
};

// JUCE asks a component's cached image whether a repaint may go on to the parent and hands it the
// component's paints. This one keeps no image: it only lets both through or holds them.
class WindowVisibility::Gate : public juce::CachedComponentImage
{
public:
    Gate (juce::Component& c, WindowVisibility& v) : component (c), visibility (v) {}

    void paint (juce::Graphics& g) override
    {
        if (visibility.paintNow())
            component.paintEntireComponent (g, false);
    }

    bool invalidateAll() override { return ! visibility.held; }
    bool invalidate (const juce::Rectangle<int>&) override { return ! visibility.held; }
    void releaseResources() override {}

private:
    juce::Component& component;
    WindowVisibility& visibility;
};

WindowVisibility::WindowVisibility (juce::Component& watched)
    : component (watched), x (std::make_unique<XConnection>())
{
    const auto logPath = juce::SystemStats::getEnvironmentVariable ("ZVVELL_PAINT_LOG", {});
    if (juce::File::isAbsolutePath (logPath))
        paintLog = juce::File (logPath);

    component.setCachedComponentImage (new Gate (component, *this));
}

WindowVisibility::~WindowVisibility()
{
    cancelPendingUpdate();
    component.setCachedComponentImage (nullptr);
}

bool WindowVisibility::isViewable() const
{
    if (! component.isShowing())
        return false;

    auto* peer = component.getPeer();
    const int state = peer != nullptr ? x->mapState (peer->getNativeHandle()) : -1;
    return state < 0 || state == XConnection::viewable;
}

void WindowVisibility::holdPaints (bool hold)
{
    if (hold == held)
        return;

    held = hold;

    if (! held)
        component.repaint();
}

// Decides, for one paint the window asks for, whether the component draws.
bool WindowVisibility::paintNow()
{
    if (held)
    {
        // A window that cannot be seen paints nothing; the X server asks for the whole area again
        // once it can.
        if (! isViewable())
            return false;

        // Shown again before the owner noticed: draw what there is now, and let the owner catch
        // up right after this paint.
        triggerAsyncUpdate();
    }

    ++paints;
    const auto total = ++paintsInProcess;

    if (paintLog != juce::File())
        paintLog.appendText (juce::String (total) + "\n", false, false, "\n");

    return true;
}

void WindowVisibility::handleAsyncUpdate()
{
    if (held && isViewable() && onShownAgain != nullptr)
        onShownAgain();
}
} // namespace zvvell::editor
