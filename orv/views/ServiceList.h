// Fills the service pickers of the monitor and action dialogs with the
// services of a machine, one "<name> [<display name>]" item each. GUI
// thread; asking systemd may take a moment.
#pragma once

#include <string>

class QComboBox;
class QListWidget;

// Empties the box's items (typed text stays) and adds the machine's
// services; a machine that cannot be asked leaves it empty.
void listServices(const std::string& machine, QComboBox* box);
void listServices(const std::string& machine, QListWidget* list);
