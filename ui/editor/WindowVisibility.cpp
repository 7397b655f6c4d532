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

    // Whether nativeWindow's top-level window (its ancestor whose parent is the root: the window
    // manager's frame, or the window itself with no manager) is the root's child under the pointer,
    // that is, whether no other top-level window lies over it there. True when it cannot be asked
    // (no X connection, no window, the pointer on another screen). A compositing manager's overlay
    // takes no input, so the server does not report it as the window under the pointer. A window
    // gone between two questions makes the request fail (its error is dropped, see XErrorGuard).
    bool isTopMostUnderPointer (void* nativeWindow)
    {
#if JUCE_LINUX || JUCE_BSD
        if (nativeWindow == nullptr || ! open())
            return true;

        const auto root = defaultRoot (display);

        Window rootReturn = 0, childReturn = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned int mask = 0;
        if (queryPointer (display, root, &rootReturn, &childReturn, &rootX, &rootY, &winX, &winY, &mask) == 0
            || childReturn == 0)
            return true;

        // The top-level window found last time answers without walking the tree again when it is
        // the one under the pointer; otherwise the window may have moved to another frame, so the
        // walk decides.
        const auto window = (Window) (juce::pointer_sized_uint) nativeWindow;
        if (window == knownWindow && knownTopLevel != 0 && knownTopLevel == childReturn)
            return true;

        const auto topLevel = topLevelAncestor (window, root);
        knownWindow = window;
        knownTopLevel = topLevel;
        return topLevel == 0 || topLevel == childReturn;
#else
        juce::ignoreUnused (nativeWindow);
        return true;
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

        queryPointer = reinterpret_cast<decltype (queryPointer)> (dlsym (x11, "XQueryPointer"));
        queryTree = reinterpret_cast<decltype (queryTree)> (dlsym (x11, "XQueryTree"));
        freeData = reinterpret_cast<decltype (freeData)> (dlsym (x11, "XFree"));
        defaultRoot = reinterpret_cast<decltype (defaultRoot)> (dlsym (x11, "XDefaultRootWindow"));

        if (openDisplay == nullptr || closeDisplay == nullptr || getAttributes == nullptr || queryPointer == nullptr
            || queryTree == nullptr || freeData == nullptr || defaultRoot == nullptr)
            return false;

        display = openDisplay (nullptr);
        XErrorGuard::ignoreErrorsOn (display);
        return display != nullptr;
    }

    // The ancestor of window whose parent is root, or 0 when the tree cannot be read.
    Window topLevelAncestor (Window window, Window root)
    {
        for (int depth = 0; depth < 64; ++depth)
        {
            Window rootReturn = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            const auto status = queryTree (display, window, &rootReturn, &parent, &children, &count);

            if (children != nullptr)
                freeData (children);

            if (status == 0 || parent == 0)
                return 0;

            if (parent == root)
                return window;

            window = parent;
        }

        return 0;
    }

    Display* display = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    int (*getAttributes) (Display*, Window, XWindowAttributes*) = nullptr;
    Bool (*queryPointer) (Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned int*) = nullptr;
    Status (*queryTree) (Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    int (*freeData) (void*) = nullptr;
    Window (*defaultRoot) (Display*) = nullptr;
    Window knownWindow = 0, knownTopLevel = 0;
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

bool WindowVisibility::isTopMostUnderPointer() const
{
    auto* peer = component.getPeer();
    return peer == nullptr || x->isTopMostUnderPointer (peer->getNativeHandle());
}

bool WindowVisibility::isViewable() const
{
    auto* peer = component.getPeer();
    const int state = peer != nullptr ? x->mapState (peer->getNativeHandle()) : -1;

    if (state < 0)
        return component.isShowing();

    // What isShowing() asks besides the visible flags, whether the window is minimised, costs a
    // round trip of its own; the map state has already answered it: a minimised window is unmapped.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    return state == XConnection::viewable;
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
