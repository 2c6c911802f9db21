// The tool's own texts by their numbers (it reads no language file); 27 is
// the question before unsaved changes are lost.
#pragma once

namespace PWStrings {

// Maps a text number to its English text; any number not listed, 18 among them, gives an empty
// string.
inline const char* text(int id)
{
    switch (id) {
    case 1: return "Project";
    case 2: return "Load project";
    case 3: return "Copy monitors and save project";
    case 4: return "Save project";
    case 5: return "Copy monitors";
    case 6: return "Copy actions";
    case 7: return "Edit structure";
    case 8: return "Select base device:";
    case 9: return "Select monitors to copy:";
    case 10: return "Select devices where to copy monitors:";
    case 11: return "Select base monitor:";
    case 12: return "Select actions to copy:";
    case 13: return "Select monitors where to copy actions:";
    case 14: return "Copy actions and save project";
    case 15: return "Save project as...";
    case 16: return "OK";
    case 17: return "Cancel";
    case 19: return "Add group";
    case 20: return "Enter group name";
    case 21: return "Group name must be unique.";
    case 22: return "Do you want to remove selected nodes?";
    case 23: return "Remove nodes";
    case 24: return "Show monitors";
    case 25:
        // The structure tab's help text, built from adjacent literals that the compiler joins into
        // one string.
        return "Use context menu of the root node to add groups, context menu of other nodes to remove them, multiselection "
               "(with Shift or Ctrl or drag selection) to select nodes, and Drag-n-drop to move selected devices between "
               "groups or change their order (of nodes inside groups or groups inside the root group).";
    case 26: return "All";
    case 27: return "The project has changed. Do you want to save it?";
    default: return "";
    }
}

// The same name that main gives the application.
constexpr const char* kTitle = "Planwright";

} // namespace PWStrings
