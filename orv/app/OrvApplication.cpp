#include "app/OrvApplication.h"

#include "common/LCError.h"
#include "common/LCMaintainLog.h"
#include "common/ProductName.h"

#include <QMessageBox>

#include <cstdio>
#include <exception>

namespace {

void unattendedMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    const QByteArray line = text.toLocal8Bit();
    const bool noise = type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg;
    if (noise && LCMaintainLog::instance()->isOpen()) {
        ACE_DEBUG((LM_NOTICE, ACE_TEXT("%T  Qt: %C\n"), line.constData()));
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
}

void OrvApplication::keepQtNoiseOutOfTheJournal()
{
    qInstallMessageHandler(unattendedMessage);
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
        QMessageBox::warning(nullptr, kProductName, shown);
    }
}

void OrvApplication::showException(const std::string& message) const
{
    ACE_ERROR((LM_ERROR, ACE_TEXT("%T  Exception: %C\n"), message.c_str()));
    if (!unattended_)
        QMessageBox::critical(nullptr, kProductName, QString::fromStdString(message));
}
