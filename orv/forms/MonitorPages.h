// The kind pages of the monitor property dialog, built by family: the
// network kinds (MonitorPagesNetwork.cpp), the Windows kinds
// (MonitorPagesWindows.cpp) and the file kinds (MonitorPagesFile.cpp). Each
// builder fills the pages of its kinds with captioned rows and gives their
// parameter rows; the dialog owns the pages and reaches the controls by
// their object names. GUI thread.
#pragma once

#include "forms/DialogRows.h"
#include "monitoring/LEParamRules.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QObject;
class QSpinBox;
class QToolButton;
class QWidget;

namespace MonitorPages {

// What the pages ask of the dialog.
struct Hooks
{
    // The page of a kind-list row, given its object name.
    std::function<QWidget*(int row, const char* name)> page;
    std::function<void()> refreshServices;
    std::function<void()> refreshEventSources;
    std::function<void()> refreshShares;
    // Asks for a file (or, with `folder`, a folder) on this computer and
    // puts the chosen path into `box`.
    std::function<void(QComboBox* box, bool folder)> browseLocal;
    std::function<void(const std::string& caption)> insertPattern;
    // True while a preparation fills the controls.
    std::function<bool()> loading;
};

// Parameter rows by kind-list row.
using KindRows = std::vector<ParamRows>;

void buildNetwork(const Hooks& hooks, KindRows& rows);
void buildWindows(const Hooks& hooks, KindRows& rows);
void buildFile(const Hooks& hooks, KindRows& rows);

// ---- Shared by the families

// A page's bold title line.
void title(QWidget* page, const char* name, const char* text);
// The "Monitor goes:" line: the up and down items ("ti" prefix "Up" and
// "Down"), then `parts` (the condition); its row is "status", "up" or "down".
ParamRow statusLine(QWidget* page, const char* prefix, std::initializer_list<QWidget*> parts);
// The comparison lists ">=", "<=", "=", "<>", not on a row yet.
QComboBox* comparisonList(QWidget* page, const char* name);
// Their stored words; nothing written without a row.
ParamRow comparisonParam(const char* key, QComboBox* box);
// A list not on a row yet.
QComboBox* listOf(QWidget* page, const char* name, std::initializer_list<const char*> items, bool editable = false);
// A check box, a spin box (0 to `maximum`), not on a row yet.
QCheckBox* checkOf(QWidget* page, const char* name, const char* text);
QSpinBox* spinOf(QWidget* page, const char* name, int maximum, int step = 1);
// A spin box over the range a check reads (a NumberSpin: OK refuses what
// it holds out of range), not on a row yet.
QSpinBox* numberOf(QWidget* page, const char* name, LEParamRules::Range range, int step = 1);
// A value that only stands while its check box is ticked; `empty` is
// written (and loads as cleared) otherwise.
ParamRow optionalParam(const char* key, QCheckBox* box, QObject* control, const char* empty);
// A tool button not on a row yet, clicks calling `click`.
QToolButton* toolOf(QWidget* page, const char* name, const char* text, const std::function<void()>& click);

// The TCP port text Apply writes from the port list; empty for none.
std::string tcpPortOf(const QComboBox* box);
// Shows a stored port: its row, or the stored text in the list's box.
void selectTcpPort(QComboBox* box, const std::string& stored);

} // namespace MonitorPages
