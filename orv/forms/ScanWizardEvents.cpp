/*
 * Wraps each scan report in an event of its kind, tagged with the sink's scan number, and posts it
 * to the receiver. Qt queues the event and owns it from then on, so the worker that reports
 * returns at once and never touches the event again.
 */
#include "forms/ScanWizardEvents.h"

#include <QCoreApplication>

ScanProgressEvent::ScanProgressEvent(std::string text, long value, int scan)
    : QEvent(static_cast<QEvent::Type>(LSScanSink::WM_SCAN_PROGRESS)), text(std::move(text)), value(value), scan(scan)
{
}

ScanResultEvent::ScanResultEvent(std::unique_ptr<LSIPResult> result, int scan)
    : QEvent(static_cast<QEvent::Type>(LSScanSink::WM_SCAN_RESULT)), result(std::move(result)), scan(scan)
{
}

void ScanWizardSink::scanProgress(const std::string& text, long value)
{
    QCoreApplication::postEvent(receiver_, new ScanProgressEvent(text, value, scan_));
}

void ScanWizardSink::scanResult(std::unique_ptr<LSIPResult> result)
{
    QCoreApplication::postEvent(receiver_, new ScanResultEvent(std::move(result), scan_));
}
