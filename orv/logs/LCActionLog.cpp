/*
 * Fills in the text, HTML and XML output hooks of the shared log base for action records. Each
 * hook writes the records from index firstOfNewest(n) through the last one, oldest first.
 */
#include "logs/LCActionLog.h"

#include <ostream>

LCActionLog* LCActionLog::instance()
{
    static LCActionLog log;
    return &log;
}

void LCActionLog::writeText(std::ostream& out, std::size_t n)
{
    for (std::size_t i = firstOfNewest(n); i < records_.size(); ++i)
        out << records_[i].toText() << '\n';
}

void LCActionLog::writeHtmlTableHead(std::ostream& out)
{
    out << "<table class=\"table\" border=0 width=90% align=center>\n"
        << "<tr>\n"
        << "<th width=15%>Timestamp</th>\n"
        << "<th width=25%>Action</th>\n"
        << "<th>Result</th>\n"
        << "</tr>\n";
}

void LCActionLog::writeHtmlRows(std::ostream& out, std::size_t n)
{
    // Rows alternate in style: the first is a plain row, the second gets class odd_row, and so on.
    bool odd = false;
    for (std::size_t i = firstOfNewest(n); i < records_.size(); ++i) {
        out << (odd ? "<tr class=\"odd_row\">" : "<tr>") << records_[i].toHtml() << "</tr>\n";
        odd = !odd;
    }
}

void LCActionLog::writeXml(std::ostream& out, std::size_t n)
{
    // The base's writeXmlRecords skips any record that accept() refuses and wraps each remaining
    // one in a record element.
    writeXmlRecords(out, n);
}
