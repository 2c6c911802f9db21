// The scan's reports on their way to the discovery wizard: posted events
// whose types are the message numbers 1035 and 1036 and which own their
// values, so a report still queued when the wizard goes is freed with it.
// Each carries the number of the scan that sent it; the wizard drops
// reports of a scan it has already left. Made on the workers (and on the
// GUI thread for "Start" and "Stop"), delivered and deleted on the GUI
// thread.
#pragma once

#include "discovery/LSScanSink.h"

#include <QEvent>

#include <memory>
#include <string>

class QObject;

class ScanProgressEvent final : public QEvent
{
public:
    ScanProgressEvent(std::string text, long value, int scan);
    const std::string text;
    const long value;
    const int scan;
};

class ScanResultEvent final : public QEvent
{
public:
    ScanResultEvent(std::unique_ptr<LSIPResult> result, int scan);
    std::unique_ptr<LSIPResult> result;
    const int scan;
};

// The sink of one scan: posts to the wizard. The wizard deletes the scan's
// pool (which waits for its workers) before itself, so the receiver
// outlives every post.
class ScanWizardSink final : public LSScanSink
{
public:
    ScanWizardSink(QObject* receiver, int scan) : receiver_(receiver), scan_(scan) {}
    void scanProgress(const std::string& text, long value) override;
    void scanResult(std::unique_ptr<LSIPResult> result) override;

private:
    QObject* const receiver_;
    const int scan_;
};
