/*
 * Lays out one action record as an HTML row, an XML fragment or a text line by filling in its
 * %FIELD% placeholders.
 */
#include "logs/LCActionRecord.h"

std::string LCActionRecord::toHtml()
{
    // The first string ends with the result cell open and the second string closes it, the same
    // split the XML form uses.
    return formatMarkup("<td>%TIME_STAMP%</td><td>%ACTION_NAME% @ %MONITOR_NAME%</td><td>", "</td>");
}

std::string LCActionRecord::toXml()
{
    return formatMarkup("\t\t<time>%TIME_STAMP%</time>\n"
                        "\t\t<action>%ACTION_NAME%</action>\n"
                        "\t\t<monitor>%MONITOR_NAME%</monitor>\n"
                        "\t\t<result>",
                        "</result>");
}

std::string LCActionRecord::toText()
{
    return formatLine("[%TIME_STAMP%] %ACTION_NAME% @ %MONITOR_NAME% : %RESULT%");
}
