// orvservice has no desktop to show a message box on: its messages are
// lines on standard error, which systemd keeps in the journal. Any thread.
#pragma once

#include <string>

// "orvservice: <text>" as one line.
void ReportMessage(const std::string& text);
