// Drives a dialog's service list refresh against a systemd that holds its
// answer: presses the button, types into the box while the list is read,
// then lets the answer go and waits for it. Checks that the window took
// the typing meanwhile and that the list came with the typed text kept.
// GUI thread.
#pragma once

class HeldServiceList;
class QComboBox;
class QToolButton;

void refreshWhileHeld(HeldServiceList& systemd, QToolButton* refresh, QComboBox* box);
