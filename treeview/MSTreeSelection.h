#pragma once

// The multi-selection of the tree control: the ordered list of selected nodes beside the
// caret, the flags that say how the last caret move was caused, and the rules that decide
// how the list follows a caret move. Plain code over the nodes, driven by the control and
// testable without a window.

#include "treeview/MSTreeNode.h"

#include <unordered_set>
#include <vector>

class TMSTreeSelection {
public:
    // What the last press or key said about the next caret move.
    bool ClickToggle = false; // left press with exactly Ctrl + left button
    bool ClickRange = false;  // left press with exactly Shift + left button
    bool KeyRange = false;    // key press with exactly Shift
    bool NodeDeleting = false;
    bool DragStarted = false; // a drag began since the last left press
    bool AutomaticDrag = false;

    bool MultiSelect() const { return FMultiSelect; }
    // Switching off keeps the entries; only the count reads 0 while off.
    void SetMultiSelect(bool Value) { FMultiSelect = Value; }

    // The entry at Index, nil past the end.
    TMSTreeNode* Selections(int Index) const;
    int SelectionCount() const { return FMultiSelect ? static_cast<int>(FList.size()) : 0; }
    void AddToSelection(TMSTreeNode* Node);
    void RemoveFromSelection(TMSTreeNode* Node);
    void ClearSelection();
    bool InSelection(const TMSTreeNode* Node) const;
    // A node that is going away leaves the list, MultiSelect or not.
    void Forget(const TMSTreeNode* Node);

    // The caret has moved from Old to New (either may be nil): shape the list and the
    // highlights by the rules. Does nothing while MultiSelect is off.
    void CaretMoved(TMSTreeNode* New, TMSTreeNode* Old);

    // The selected bit (highlight) and the focused bit (focus mark) of one row; the node's
    // control is told to repaint it. Nothing for nil.
    static void SetSelectedState(TMSTreeNode* Node, bool Value);
    static void SetFocusedState(TMSTreeNode* Node, bool Value);

private:
    void Range(TMSTreeNode* New, TMSTreeNode* Old);

    bool FMultiSelect = false;
    std::vector<TMSTreeNode*> FList;
    // Membership, so that long ranges stay linear.
    std::unordered_set<const TMSTreeNode*> FMembers;
};
