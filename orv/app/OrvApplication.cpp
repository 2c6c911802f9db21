#include "app/OrvApplication.h"
#include "forms/KeysAfterModal.h"
#include "forms/WholeTextBox.h"

#include "common/LCError.h"
#include "common/LCMaintainLog.h"
#include "common/ProductName.h"

#include <QMessageBox>

#include <cstdio>
#include <exception>
#include <mutex>
#include <vector>

namespace {

// Qt's remarks made before the maintain log opens (the platform plugin's,
// the runtime folder's), held until it does; at most this many.
constexpr std::size_t kHeldQtLines = 200;
std::mutex heldLock;
std::vector<QByteArray>& heldQtLines()
{
    static std::vector<QByteArray> lines;  // guarded by heldLock
    return lines;
}

void writeHeldQtLines()
{
    std::vector<QByteArray> lines;
    {
        std::lock_guard guard(heldLock);
        lines.swap(heldQtLines());
    }
    for (const QByteArray& line : lines)
        ACE_DEBUG((LM_NOTICE, ACE_TEXT("%T  Qt: %C\n"), line.constData()));
}

void unattendedMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    const QByteArray line = text.toLocal8Bit();
    const bool noise = type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg;
    if (noise) {
        if (LCMaintainLog::instance()->isOpen()) {
            writeHeldQtLines();
            ACE_DEBUG((LM_NOTICE, ACE_TEXT("%T  Qt: %C\n"), line.constData()));
        } else {
            // Not into the journal, whether the log opens later or never
            // (a folder it cannot be written in).
            std::lock_guard guard(heldLock);
            if (heldQtLines().size() < kHeldQtLines)
                heldQtLines().push_back(line);
        }
        return;
    }
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

} // namespace

OrvApplication::OrvApplication(int& argc, char** argv, bool unattended)
    : QApplication(argc, argv), unattended_(unattended)
{
    // No display name: the desktop would append it to every title, which
    // names the program already.
    setApplicationName(kProductName);
    // The loop ends when the main window closes for good, not when its last
    // visible window goes: hidden to the tray the program keeps running.
    setQuitOnLastWindowClosed(false);
    KeysAfterModal::watch();
}

void OrvApplication::keepQtNoiseOutOfTheJournal()
{
    qInstallMessageHandler(unattendedMessage);
}

void OrvApplication::writeHeldQtNoise()
{
    if (LCMaintainLog::instance()->isOpen()) {
        writeHeldQtLines();
        return;
    }
    std::lock_guard guard(heldLock);
    heldQtLines().clear();
}

bool OrvApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const LCError& e) {
        showException(e.message());
    } catch (const std::exception& e) {
        // Shown as the form library shows a foreign exception: with an empty
        // text; the log keeps what it said.
        ACE_ERROR((LM_ERROR, ACE_TEXT("%T  %C\n"), e.what()));
        showException(std::string());
    } catch (...) {
        showException(std::string());
    }
    return false;
}

void OrvApplication::tellStartRefused(const std::string& text, int showBox) const
{
    std::fprintf(stderr, "orv: %s\n", text.c_str());
    std::fflush(stderr);
    const QString platform = platformName();
    const bool desktop = !unattended_ && platform != "offscreen" && platform != "minimal";
    if (showBox == 1 || (showBox < 0 && desktop)) {
        QString shown = QString::fromStdString(text);
        if (!shown.isEmpty())
            shown[0] = shown[0].toUpper();
        WholeTextBox(QMessageBox::Warning, kProductName, shown, QMessageBox::Ok).exec();
    }
}

void OrvApplication::showException(const std::string& message) const
{
    ACE_ERROR((LM_ERROR, ACE_TEXT("%T  Exception: %C\n"), message.c_str()));
    if (!unattended_)
        WholeTextBox(QMessageBox::Critical, kProductName, QString::fromStdString(message), QMessageBox::Ok).exec();
}
