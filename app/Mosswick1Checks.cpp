// The two check commands, the stop command, and what the workers report: the window routes
// them to its CheckDispatcher, which owns every piece of state the check runs share. The
// window's part is to hand it the tree, CheckResults and the few things only the window can
// do: read a shortcut, name an item's path, show a message, show the busy marks, repaint.
#include "app/ErrorDisplay.h"
#include "app/Mosswick1.h"

#include <QAction>
#include <vector>

void TForm1::CreateCheckDispatcher() {
    TCheckHooks hooks;
    // The window's own reading: nothing is read while the tree has no selected node.
    hooks.ReadUrl = [this](TMSTreeNode* Node) { return ReadURL(Node); };
    hooks.ItemPath = [this](TMSTreeNode* Node) { return NodePath(Node, Node->Text()); };
    hooks.ShowMessage = [](const std::string& Text) { ::ShowMessage(Text); };
    hooks.MarksChanged = [this] {
        if (!CheckDispatcher)
            return;
        const bool checkLink = CheckDispatcher->CheckLinkMarked();
        const bool checkAll = CheckDispatcher->CheckAllMarked();
        Pop1_Checklink->setChecked(checkLink);
        Pop1_Checkall->setChecked(checkAll);
        // The stop entry follows the marks as they change, not only when the selection does:
        // a run started from the menu must be stoppable from the same menu.
        Pop1_Stopcheck->setEnabled(checkLink || checkAll);
    };
    hooks.Repaint = [this] { TreeView1->viewport()->update(); };
    CheckDispatcher =
        std::make_unique<TCheckDispatcher>(TreeView1->Items(), *CheckResults, std::move(hooks));
}

void TForm1::Pop1_ChecklinkClick() {
    if (!CheckDispatcher || !CheckResults)
        return;
    std::vector<TMSTreeNode*> selections;
    selections.reserve(static_cast<std::size_t>(TreeView1->SelectionCount()));
    for (int index = 0; index < TreeView1->SelectionCount(); ++index)
        selections.push_back(TreeView1->Selections(index));
    CheckDispatcher->CheckSelected(selections);
}

void TForm1::Button2Click() {
    if (!CheckDispatcher || !CheckResults)
        return;
    // Runs with the check-all mark already set, so a reload lists every folder in full.
    CheckDispatcher->CheckAll([this] {
        CountItems("*.*", FavoritesPath);
        if (ItemCount > TreeView1->Items().Count())
            Button1Click();
    });
}

void TForm1::Pop1_StopcheckClick() {
    if (CheckDispatcher)
        CheckDispatcher->Stop();
}

void TForm1::DropLateReports() {
    if (CheckDispatcher)
        CheckDispatcher->Close();
}
