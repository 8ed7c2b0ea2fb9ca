#include "treeview/MSTreeSelection.h"

#include <algorithm>

TMSTreeNode* TMSTreeSelection::Selections(int Index) const {
    // Entries stay readable while MultiSelect is off, as they were when it was switched off.
    if (Index < 0 || Index >= static_cast<int>(FList.size()))
        return nullptr;
    return FList[static_cast<std::size_t>(Index)];
}

void TMSTreeSelection::AddToSelection(TMSTreeNode* Node) {
    if (!Node || !FMultiSelect || FMembers.count(Node) != 0)
        return;
    FList.push_back(Node);
    FMembers.insert(Node);
    SetSelectedState(Node, true);
}

void TMSTreeSelection::RemoveFromSelection(TMSTreeNode* Node) {
    if (!Node || !FMultiSelect)
        return;
    if (FMembers.erase(Node) != 0)
        FList.erase(std::find(FList.begin(), FList.end(), Node));
    SetSelectedState(Node, false);
}

void TMSTreeSelection::ClearSelection() {
    if (!FMultiSelect)
        return;
    for (TMSTreeNode* node : FList)
        SetSelectedState(node, false);
    FList.clear();
    FMembers.clear();
}

bool TMSTreeSelection::InSelection(const TMSTreeNode* Node) const {
    return FMultiSelect && Node && FMembers.count(Node) != 0;
}

void TMSTreeSelection::Forget(const TMSTreeNode* Node) {
    if (FMembers.erase(Node) != 0)
        FList.erase(std::find(FList.begin(), FList.end(), Node));
}

void TMSTreeSelection::CaretMoved(TMSTreeNode* New, TMSTreeNode* Old) {
    if (!FMultiSelect)
        return;
    if (!New) {
        ClearSelection();
    } else if (NodeDeleting) {
        // The caret left a node that is going away: the new caret row shows only the focus
        // mark, and the leaving node keeps its highlight until its deletion report.
        SetSelectedState(New, false);
        SetFocusedState(New, true);
        SetSelectedState(Old, true);
    } else if (ClickRange || KeyRange) {
        Range(New, Old);
    } else if (ClickToggle) {
        // The caret's leaving cleared Old's highlight; a listed node keeps it.
        if (InSelection(Old))
            SetSelectedState(Old, true);
        if (InSelection(New))
            RemoveFromSelection(New);
        else
            AddToSelection(New);
    } else if (AutomaticDrag && DragStarted && InSelection(New)) {
        // A drag began on a selected node: the whole selection goes along.
        SetSelectedState(Old, true);
    } else {
        ClearSelection();
        AddToSelection(New);
    }
}

void TMSTreeSelection::Range(TMSTreeNode* New, TMSTreeNode* Old) {
    if (!Old) {
        ClearSelection();
        AddToSelection(New);
        return;
    }
    // Walk from the new caret towards the old one; the order keys tell the direction without
    // computing positions. The walk extends the selection and never takes anything out.
    const bool upwards = Old->OrderKey() < New->OrderKey();
    for (TMSTreeNode* node = New; node && node != Old;
         node = upwards ? node->GetPrevVisible() : node->GetNextVisible())
        AddToSelection(node);
    SetSelectedState(Old, true);
}

void TMSTreeSelection::SetSelectedState(TMSTreeNode* Node, bool Value) {
    if (!Node || Node->Selected() == Value)
        return;
    TMSTreeShape::SetSelectedBit(Node, Value);
    if (Node->ItemId() != 0)
        Node->TreeView().ItemChanged(Node);
}

void TMSTreeSelection::SetFocusedState(TMSTreeNode* Node, bool Value) {
    if (!Node || Node->Focused() == Value)
        return;
    TMSTreeShape::SetFocusedBit(Node, Value);
    if (Node->ItemId() != 0)
        Node->TreeView().ItemChanged(Node);
}
