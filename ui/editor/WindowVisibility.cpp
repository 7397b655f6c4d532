#include "ui/editor/WindowVisibility.h"

#include "ui/editor/XErrorGuard.h"

#include <atomic>

#if JUCE_LINUX || JUCE_BSD
 #include <cstdlib>
 #include <dlfcn.h>
 #include <xcb/xcb.h>
#endif

namespace zvvell::editor
{
namespace
{
// Paints of every watched component in this process, for the test log.
std::atomic<std::uint64_t> paintsInProcess { 0 };
std::atomic<std::uint64_t> ticksInProcess { 0 };

#if JUCE_LINUX || JUCE_BSD
// XCB hands each reply (and each error) over in a block of its own for the caller to free.
struct FreeReply
{
    void operator() (void* block) const noexcept { std::free (block); }
};

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// The plug-in's own connection to the X server, one for every watcher in this copy of the
// plug-in (an X server takes a few hundred clients in all): opened on the first question, closed
// with the last watcher. It speaks XCB, where a failed request's error comes back with its reply
// and never passes through Xlib's process-wide error handler, so the host never sees it. libxcb
// is looked up in the process, which has it loaded under Xlib for JUCE; the plug-in needs no link
// to it, and JUCE's own connection and its lock stay untouched. Message thread only.
class SharedXConnection
{
public:
    static std::shared_ptr<SharedXConnection> get()
    {
        static std::weak_ptr<SharedXConnection> current;

        auto shared = current.lock();
        if (shared == nullptr)
        {
            shared = std::make_shared<SharedXConnection>();
            current = shared;
        }

        return shared;
    }

    ~SharedXConnection()
    {
        if (connection != nullptr)
            xcb.disconnect (connection);

        if (library != nullptr)
            dlclose (library);
    }

    // Whether the connection is there to ask on; the first call opens it.
    bool open()
    {
        if (connection != nullptr)
            return true;

        if (triedToOpen)
            return false;

        triedToOpen = true;

        // The handle keeps libxcb loaded for as long as this connection uses it.
        library = dlopen ("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
        if (library == nullptr || ! xcb.lookUp (library))
            return false;

        int screen = 0;
        auto* opened = xcb.connect (nullptr, &screen);
        if (xcb.hasError (opened) != 0)
        {
            xcb.disconnect (opened);
            return false;
        }

        auto screens = xcb.roots (xcb.getSetup (opened));
        for (int i = 0; i < screen && screens.rem > 0; ++i)
            xcb.nextScreen (&screens);

        if (screens.rem <= 0 || screens.data == nullptr)
        {
            xcb.disconnect (opened);
            return false;
        }

        root = screens.data->root;
        connection = opened;
        return true;
    }

    // Waits for a request's reply; a failed request gives none (its error is freed here).
    template <typename Reply, typename Cookie>
    Reply* call (Reply* (*reply) (xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie)
    {
        xcb_generic_error_t* error = nullptr;
        auto* answer = reply (connection, cookie, &error);
        std::free (error);
        dropEvents();
        return answer;
    }

    // The server sends every client some events it never asked for (a MappingNotify on each change
    // of the keyboard map), and XCB queues whatever arrived while it waited for a reply. Nobody
    // reads events here: after each question, whatever has arrived is read and dropped, so none
    // pile up in this process or in the server's buffer for this client.
    void dropEvents()
    {
        while (auto* event = xcb.pollForEvent (connection))
            std::free (event);
    }

    // The functions of libxcb this needs, all looked up before anything else is done with it.
    struct Functions
    {
        decltype (&xcb_connect) connect = nullptr;
        decltype (&xcb_connection_has_error) hasError = nullptr;
        decltype (&xcb_disconnect) disconnect = nullptr;
        decltype (&xcb_get_setup) getSetup = nullptr;
        decltype (&xcb_setup_roots_iterator) roots = nullptr;
        decltype (&xcb_screen_next) nextScreen = nullptr;
        decltype (&xcb_get_window_attributes) getAttributes = nullptr;
        decltype (&xcb_get_window_attributes_reply) getAttributesReply = nullptr;
        decltype (&xcb_query_pointer) queryPointer = nullptr;
        decltype (&xcb_query_pointer_reply) queryPointerReply = nullptr;
        decltype (&xcb_query_tree) queryTree = nullptr;
        decltype (&xcb_query_tree_reply) queryTreeReply = nullptr;
        decltype (&xcb_poll_for_event) pollForEvent = nullptr;

        bool lookUp (void* lib)
        {
            const auto find = [lib] (auto& function, const char* name)
            {
                function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (lib, name));
                return function != nullptr;
            };

            return find (connect, "xcb_connect") && find (hasError, "xcb_connection_has_error")
                && find (disconnect, "xcb_disconnect") && find (getSetup, "xcb_get_setup")
                && find (roots, "xcb_setup_roots_iterator") && find (nextScreen, "xcb_screen_next")
                && find (getAttributes, "xcb_get_window_attributes")
                && find (getAttributesReply, "xcb_get_window_attributes_reply")
                && find (queryPointer, "xcb_query_pointer") && find (queryPointerReply, "xcb_query_pointer_reply")
                && find (queryTree, "xcb_query_tree") && find (queryTreeReply, "xcb_query_tree_reply")
                && find (pollForEvent, "xcb_poll_for_event");
        }
    };

    Functions xcb;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;

private:
    void* library = nullptr;
    bool triedToOpen = false;
};
#endif
} // namespace

// One watcher's questions to the X server, asked on the connection every watcher shares.
class WindowVisibility::XConnection
{
public:
    // The X map state of a window, or -1 when it cannot be asked.
    int mapState (void* nativeWindow)
    {
#if JUCE_LINUX || JUCE_BSD
        if (nativeWindow == nullptr || ! x->open())
            return -1;

        const auto window = (xcb_window_t) (juce::pointer_sized_uint) nativeWindow;
        const ReplyPtr<xcb_get_window_attributes_reply_t> attributes (
            x->call (x->xcb.getAttributesReply, x->xcb.getAttributes (x->connection, window)));

        return attributes != nullptr ? (int) attributes->map_state : -1;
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
    // gone between two questions makes the request fail: no answer, and the walk gives up.
    bool isTopMostUnderPointer (void* nativeWindow)
    {
#if JUCE_LINUX || JUCE_BSD
        if (nativeWindow == nullptr || ! x->open())
            return true;

        const ReplyPtr<xcb_query_pointer_reply_t> pointer (
            x->call (x->xcb.queryPointerReply, x->xcb.queryPointer (x->connection, x->root)));
        if (pointer == nullptr || pointer->same_screen == 0 || pointer->child == XCB_WINDOW_NONE)
            return true;

        // The top-level window found last time answers without walking the tree again when it is
        // the one under the pointer; otherwise the window may have moved to another frame, so the
        // walk decides.
        const auto window = (xcb_window_t) (juce::pointer_sized_uint) nativeWindow;
        if (window == knownWindow && knownTopLevel != XCB_WINDOW_NONE && knownTopLevel == pointer->child)
            return true;

        const auto topLevel = topLevelAncestor (window);
        knownWindow = window;
        knownTopLevel = topLevel;
        return topLevel == XCB_WINDOW_NONE || topLevel == pointer->child;
#else
        juce::ignoreUnused (nativeWindow);
        return true;
#endif
    }

    static constexpr int viewable =
#if JUCE_LINUX || JUCE_BSD
        XCB_MAP_STATE_VIEWABLE;
#else
        2;
#endif

private:
#if JUCE_LINUX || JUCE_BSD
    // The ancestor of window whose parent is the root, or none when the tree cannot be read.
    xcb_window_t topLevelAncestor (xcb_window_t window)
    {
        for (int depth = 0; depth < 64; ++depth)
        {
            const ReplyPtr<xcb_query_tree_reply_t> tree (x->call (x->xcb.queryTreeReply, x->xcb.queryTree (x->connection, window)));

            if (tree == nullptr || tree->parent == XCB_WINDOW_NONE)
                return XCB_WINDOW_NONE;

            if (tree->parent == x->root)
                return window;

            window = tree->parent;
        }

        return XCB_WINDOW_NONE;
    }

    std::shared_ptr<SharedXConnection> x = SharedXConnection::get();
    xcb_window_t knownWindow = XCB_WINDOW_NONE, knownTopLevel = XCB_WINDOW_NONE;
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
    // From the editor's first moment, no X error on the plug-in's X connection reaches the host.
    installXErrorGuard();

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
        paintLog.appendText (juce::String (total) + " " + juce::String (ticksInProcess) + "\n", false, false, "\n");

    return true;
}

void WindowVisibility::noteTick() noexcept
{
    ++ticksInProcess;
}

void WindowVisibility::handleAsyncUpdate()
{
    if (held && isViewable() && onShownAgain != nullptr)
        onShownAgain();
}
} // namespace zvvell::editor
