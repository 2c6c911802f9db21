// The program's application object. Like the form library the program was
// written for, it shows an exception that escapes an event handler in a box
// (or, unattended, writes it to the maintain log) and keeps running, instead
// of letting it tear through the event loop. GUI thread.
#pragma once

#include <QApplication>

#include <string>

class OrvApplication final : public QApplication
{
    Q_OBJECT
public:
    OrvApplication(int& argc, char** argv, bool unattended);

    bool notify(QObject* receiver, QEvent* event) override;

    // The exception box: the message in a box with the product's title, or
    // a maintain-log line when nobody is there to read it.
    void showException(const std::string& message) const;

    // Unattended, Qt's own debug, information and warning lines (an
    // offscreen window's size hints, a tray that is not there) go to the
    // maintain log once it is open instead of standard error, which the
    // service's journal keeps for what its administrator must read. Any
    // thread; before the application object is made.
    static void keepQtNoiseOutOfTheJournal();
    // The remarks Qt made before the maintain log opened go into it now;
    // where it could not be opened they are dropped, never sent to the
    // journal. Once the main window has opened the log.
    static void writeHeldQtNoise();

    // A start that ends because another orv runs the program folder: the
    // line on standard error, and where a desktop is at hand (not
    // unattended, not drawing offscreen), the same words in a box, since a
    // start from a menu or launcher has no terminal. `showBox` overrides
    // the desktop test (tests).
    void tellStartRefused(const std::string& text, int showBox = -1) const;

private:
    const bool unattended_;
};
