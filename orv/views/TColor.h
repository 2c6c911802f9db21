// Colours arrive as 0x00BBGGRR numbers (the form options, connectors and
// project files keep them so); Qt wants them the other way round.
#pragma once

#include <QColor>

inline QColor fromTColor(int c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
