// The one conversion of the program's UTF-8 texts to Qt's strings, for the
// windows and the views. No state; any thread.
#pragma once

#include <QString>

#include <string>

inline QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}
