/*
 * Keeps monitor-result records and writes the newest of them as text, HTML rows or XML, leaving
 * out any record that accept() rejects. The monitor filter is read and written under the base's
 * lock. exportMonitor holds that lock for the whole write, so the filter it sets applies only to
 * that one file. HTML rows take a row class from the record's colour.
 */
#include "logs/LCMonitorLog.h"

#include "common/LCOptions.h"

#include <ostream>

LCMonitorLog* LCMonitorLog::instance()
{
    // A function-local static is built once, on the first call, and every caller gets the same
    // object.
    static LCMonitorLog log;
    return &log;
}

void LCMonitorLog::setMonitorFilter(int monitorId)
{
    auto guard = lock();
    filter_ = monitorId;
}

int LCMonitorLog::monitorFilter() const
{
    auto guard = lock();
    return filter_;
}

bool LCMonitorLog::exportMonitor(int style, const std::string& fileName, int monitorId)
{
    auto guard = lock();
    // The filter is set and cleared under one guard, so only this write sees monitorId. Afterwards
    // it is 0, not any filter set before.
    filter_ = monitorId;
    const bool written = writeFile(style, fileName, records_.size());
    filter_ = 0;
    return written;
}

void LCMonitorLog::writeText(std::ostream& out, std::size_t n)
{
    for (std::size_t i = firstOfNewest(n); i < records_.size(); ++i) {
        LCMonitorRecord& record = records_[i];
        if (accept(record))
            out << record.toText(options()) << '\n';
    }
}

void LCMonitorLog::writeHtmlTableHead(std::ostream& out)
{
    out << "<table class=\"table\" border=0 width=90% align=center>\n"
        << "<tr>\n"
        << "<th width=13%>Timestamp</th>\n"
        << "<th width=35%>Monitor</th>\n"
        << "<th width>Result</th>\n"
        << "</tr>\n";
}

void LCMonitorLog::writeHtmlRows(std::ostream& out, std::size_t n)
{
    for (std::size_t i = firstOfNewest(n); i < records_.size(); ++i) {
        LCMonitorRecord& record = records_[i];
        if (!accept(record))
            continue;
        // These are the same colour codes as accept(): 1, 2 and 3 pick a row class, and any other
        // value gets a plain row.
        switch (record.intField("MONITOR_COLOR")) {
        case 1:
            out << "<tr class=\"green_row\">";
            break;
        case 2:
            out << "<tr class=\"red_row\">";
            break;
        case 3:
            out << "<tr class=\"black_row\">";
            break;
        default:
            out << "<tr>";
            break;
        }
        out << record.toHtml() << "</tr>\n";
    }
}

void LCMonitorLog::writeXml(std::ostream& out, std::size_t n)
{
    writeXmlRecords(out, n);
}

bool LCMonitorLog::accept(LCMonitorRecord& record)
{
    // Example: with filter 7, a record whose ID is 5 is left out whatever its colour. With filter
    // 0, every ID goes on to the colour check.
    if (filter_ != 0 && record.intField("ID") != filter_)
        return false;
    switch (record.intField("MONITOR_COLOR")) {
    case 1:
        return options().getBool("log_green");
    case 2:
        return options().getBool("log_red");
    case 3:
        return options().getBool("log_black");
    default:
        return true;
    }
}
