/*
 * Renders one monitor result as an HTML row body, as an XML body, or as a text line from an
 * options template.
 */
#include "logs/LCMonitorRecord.h"

#include "common/LCOptions.h"

std::string LCMonitorRecord::toHtml()
{
    // The first template ends by opening the result cell, and the second text closes it.
    return formatMarkup("<td>%TIME_STAMP%</td><td>%MONITOR_NAME% @ %DEVICE_NAME% [%IP_ADDRESS%:%PORT%]</td><td>",
                        "</td>");
}

std::string LCMonitorRecord::toXml()
{
    return formatMarkup("\t\t<time>%TIME_STAMP%</time>\n"
                        "\t\t<monitor>%MONITOR_NAME%</monitor>\n"
                        "\t\t<device>%DEVICE_NAME% [%IP_ADDRESS%:%PORT%]</device>\n"
                        "\t\t<result>",
                        "</result>");
}

std::string LCMonitorRecord::toText()
{
    // Reads the process-wide options. The logs call the overload below with their own.
    return toText(*LCOptions::instance());
}

std::string LCMonitorRecord::toText(const LCOptions& options)
{
    return formatLine(options.getString("log_monitor_format"));
}
