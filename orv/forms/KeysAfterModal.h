// When a modal window of the program closes (a message box, a dialog, by
// whatever route it was shown), the keys go back to the window beneath it:
// the window that had them when it opened, else the dialog still open, else
// the window that opened it, else the main window. Not every window manager
// hands them to a closed window's owner (one that focuses the window under
// the pointer leaves them nowhere until the next click), so the program
// asks for it itself. One watcher for the application. GUI thread.
#pragma once

class QWidget;

namespace KeysAfterModal {

// Starts the watching (once; later calls do nothing). Each program calls it
// at its start.
void watch();

// Gives the keys to the window beneath the modal window closed last, if the
// program had them when it closed. For the help window, whose showing again
// in its new place after a dialog closes may take them.
void returnKeys();

} // namespace KeysAfterModal
