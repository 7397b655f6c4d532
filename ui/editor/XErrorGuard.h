#pragma once

namespace zvvell::editor
{
// Keeps X errors on the plug-in's X connection from reaching the host.
//
// Inside a plug-in JUCE 7 installs no X error handler, so an error on JUCE's connection (a window
// the window manager destroyed while JUCE walked the editor's window parents after a configure
// event: BadWindow on XQueryTree; a host that destroyed its window before removing the plug-in's
// view from it) would go to the process's handler, which is the host's: a GTK host such as Ardour
// ends the whole program on it, and Xlib's default handler ends the process on the first one.
//
// The process-wide handler is left alone: the host, its toolkit and other plug-ins set, trap and
// put it back as they please. Instead the plug-in uses a hook of its own connection: Xlib hands
// every error that arrives on a connection to that connection's wire-to-error procedure
// (XESetWireToError) before any handler, and one that answers False keeps the error from every
// handler. Ours answers False for every error code on JUCE's connection (this copy's of the
// plug-in), after calling the procedure that was there before for that code (an extension's),
// which may still want to see it. Errors on the host's connections and on any other never pass
// through it. The plug-in's other X requests go through XCB (WindowVisibility), whose errors never
// reach Xlib at all.
//
// Call it once JUCE's X connection is open (the plug-in's creation: in the VST3 module JUCE's
// message thread opens it just before) and whenever an editor is made, in case JUCE closed its
// connection and opened a new one since. Installing again on the same connection changes nothing.
// Does nothing without a connection, and nothing in the standalone program, where JUCE's own
// process-wide handler already drops every error and the process is the plug-in's own.
//
// Any thread. The connection is changed only on JUCE's message thread (or with its lock held),
// the one thread that reads it: called from another (a host making the plug-in on a thread of its
// own while JUCE's message thread runs), it posts the install to the message thread. Nothing of
// Xlib's is kept past the install, and what was found on a connection is forgotten as it closes.
void installXErrorGuard();
} // namespace zvvell::editor
