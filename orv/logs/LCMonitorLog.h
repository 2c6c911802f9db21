// The process-wide monitor log: one record per monitor result the window
// accepts, kept in memory up to option "log_limit" and written to the
// monitor-log file. Records come from the GUI thread; lock as LCBaseLog's.
#pragma once

#include "logs/LCBaseLog.h"
#include "logs/LCMonitorRecord.h"

class LCMonitorLog : public LCBaseLog<LCMonitorRecord>
{
public:
    static LCMonitorLog* instance();

    // Tests make their own over their options; the program uses instance().
    explicit LCMonitorLog(const LCOptions* options = nullptr) : LCBaseLog(options) {}

    // Element id whose records alone are written; 0 for all.
    void setMonitorFilter(int monitorId);
    int monitorFilter() const;

    // The export of one monitor's page: every record of that monitor in the
    // given style, the filter set only for the span of the write, all under
    // the lock.
    bool exportMonitor(int style, const std::string& fileName, int monitorId);

protected:
    void writeText(std::ostream& out, std::size_t n) override;
    void writeHtmlTableHead(std::ostream& out) override;
    void writeHtmlRows(std::ostream& out, std::size_t n) override;
    void writeXml(std::ostream& out, std::size_t n) override;
    // Not the filtered monitor, or a colour whose option "log_green",
    // "log_red" or "log_black" is off: left out.
    bool accept(LCMonitorRecord& record) override;

private:
    int filter_ = 0;  // guarded by the base's lock
};
