/*
 * Writes one prefixed line to standard error and flushes it at once.
 */
#include "orvservice/ReportMessage.h"

#include "platform/ServiceUnit.h"

#include <cstdio>

void ReportMessage(const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", platform::kServiceProgramName, text.c_str());
    std::fflush(stderr);
}
