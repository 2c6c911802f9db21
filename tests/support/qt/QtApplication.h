// Gives the window tests of one binary the QApplication that widgets need
// (offscreen under ctest).
#pragma once

#include <QApplication>

QApplication& testApplication();
