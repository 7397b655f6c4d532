/* Another party in a host's process, in a shared library of its own that the X error scenarios
 * load and release (a toolkit module, another plug-in): it puts an Xlib error handler in front of
 * whatever it finds, hands every error on to that, and puts back what it found before it is
 * released. Plain C, so that nothing in it keeps the library mapped once released. */
#include <X11/Xlib.h>

static XErrorHandler found = NULL;
static int seen = 0;

static int handler (Display* display, XErrorEvent* error)
{
    ++seen;
    return found != NULL ? found (display, error) : 0;
}

void zvvellPartyChainIn (void)
{
    found = XSetErrorHandler (handler);
}

void zvvellPartyPutBack (void)
{
    XSetErrorHandler (found);
}

int zvvellPartySeen (void)
{
    return seen;
}
