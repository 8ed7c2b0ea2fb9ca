/*
 * Each test starts with a new view that is shown, active and focused, with four plain images,
 * multi-select and automatic dragging. Tests add rows, aim the mouse at rectangles the control
 * reports for its nodes, and compare selection and highlighting as comma-separated texts. The
 * event log stays empty until a test calls LogEvents, whose handlers write to Log and take their
 * answers from AllowChange and AllowExpand.
 */
#pragma once

// A shown tree control on the offscreen platform, driven by Qt Test's simulated mouse and
// keys, with a log of the events it fires.

#include "tests/support/PumpUntil.h"
#include "treeview/MSTreeView.h"

#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The control with its drag loop replaceable: the offscreen platform runs no drag of its own,
// so a test plays the pointer's way over the control as drag events.
class TScriptedTreeView : public TMSTreeView {
public:
    // When set, it replaces the drag loop and its result is what the control takes as the outcome
    // of the drop; when empty, the base class runs the drag.
    std::function<Qt::DropAction(QDrag*)> DragScript;

protected:
    Qt::DropAction ExecDrag(QDrag* Drag) override {
        return DragScript ? DragScript(Drag) : TMSTreeView::ExecDrag(Drag);
    }
};

class TreeViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        View = std::make_unique<TScriptedTreeView>();
        View->resize(320, 400);
        Images = new TImageList(View.get());
        // One plain colour per image, so a test can tell by a pixel which image a row shows.
        for (const Qt::GlobalColor color : {Qt::gray, Qt::green, Qt::red, Qt::yellow})
            Images->Add(Solid(color));
        View->SetImages(Images);
        View->SetMultiSelect(true);
        View->SetDragMode(dmAutomatic);
        View->SetIndent(19);
        View->show();
        View->activateWindow();
        // Activation comes through the event loop, so it is waited for. A failed assertion returns
        // from SetUp before the focus is set.
        ASSERT_TRUE(mosswick::test::PumpUntil([this] { return View->isActiveWindow(); }));
        View->setFocus();
    }

    // Members die in reverse order, so View would outlive Log. Resetting it here keeps Log alive
    // for any event fired while the control is destroyed.
    void TearDown() override { View.reset(); }

    static QPixmap Solid(Qt::GlobalColor Color) {
        QPixmap pixmap(16, 16);
        // A new QPixmap has undefined contents until it is filled.
        pixmap.fill(Color);
        return pixmap;
    }

    TMSTreeNodes& Items() { return View->Items(); }
    QWidget* Port() { return View->viewport(); }

    // Top-level nodes with the given texts.
    std::vector<TMSTreeNode*> AddRows(const std::vector<std::string>& Texts) {
        std::vector<TMSTreeNode*> nodes;
        for (const std::string& text : Texts)
            nodes.push_back(Items().Add(nullptr, text));
        return nodes;
    }

    // The middle of a node's label.
    QPoint At(TMSTreeNode* Node) {
        // The rectangle is that of the label alone, so the point misses the button and the images.
        // Halves are cut: edges 40 and 81 give 60.
        const TRect r = Node->DisplayRect(true);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }

    QPoint ButtonOf(TMSTreeNode* Node) {
        const TRect r = View->ExpandButtonRect(Node);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }

    void Click(TMSTreeNode* Node, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        // Mouse events go to the viewport, whose coordinates At and ButtonOf use; Key sends its
        // events to the view itself, which has the focus.
        QTest::mouseClick(Port(), Qt::LeftButton, Modifiers, At(Node));
    }

    void Key(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QTest::keyClick(View.get(), Key, Modifiers);
    }

    // Nodes a and b give "a,b", a null entry gives "nil", and no nodes give an empty string.
    static std::string Texts(const std::vector<TMSTreeNode*>& Nodes) {
        std::string out;
        for (const TMSTreeNode* node : Nodes)
            out += (out.empty() ? "" : ",") + (node ? node->Text() : std::string("nil"));
        return out;
    }

    // The selection list, in its order.
    std::string List() {
        std::vector<TMSTreeNode*> nodes;
        for (int i = 0; i < View->SelectionCount(); ++i)
            nodes.push_back(View->Selections(i));
        return Texts(nodes);
    }

    // The rows drawn highlighted, in document order.
    std::string Highlighted() {
        std::vector<TMSTreeNode*> nodes;
        // The walk covers the whole tree, so a selected node inside a shut folder is listed too.
        for (TMSTreeNode* node = Items().GetFirstNode(); node; node = node->GetNext())
            if (node->Selected())
                nodes.push_back(node);
        return Texts(nodes);
    }

    static std::string Name(const TMSTreeNode* Node) { return Node ? Node->Text() : "nil"; }

    // Every event the control fires, in order, as "event node".
    void LogEvents() {
        View->OnChanging = [this](void*, TMSTreeNode* n, bool& allow) {
            Log.push_back("changing " + Name(n));
            // Written on each call, so a test can switch the answer between two actions.
            allow = AllowChange;
        };
        View->OnChange = [this](void*, TMSTreeNode* n) {
            // The selection is read while the event runs, so the log shows what a handler would
            // find in it at that moment.
            Log.push_back("change " + Name(n) + " [" + List() + "]");
        };
        View->OnExpanding = [this](void*, TMSTreeNode* n, bool& allow) {
            Log.push_back("expanding " + Name(n));
            allow = AllowExpand;
        };
        View->OnExpanded = [this](void*, TMSTreeNode* n) {
            // The suffix is the node's state as the handler sees it, not what the event's name
            // promises.
            Log.push_back("expanded " + Name(n) + (n->Expanded() ? " open" : " shut"));
        };
        // The permission is left untouched: this log has no switch to refuse a collapse.
        View->OnCollapsing = [this](void*, TMSTreeNode* n, bool&) {
            Log.push_back("collapsing " + Name(n));
        };
        View->OnCollapsed = [this](void*, TMSTreeNode* n) {
            Log.push_back("collapsed " + Name(n));
        };
        View->OnMouseDown = [this](void*, TMouseButton b, TShiftState, int, int) {
            // Any button other than the left one is logged as "right".
            Log.push_back(std::string("down ") + (b == mbLeft ? "left" : "right"));
        };
        View->OnMouseUp = [this](void*, TMouseButton b, TShiftState, int, int) {
            Log.push_back(std::string("up ") + (b == mbLeft ? "left" : "right"));
        };
        View->OnClick = [this](void*) { Log.push_back("click"); };
        View->OnDblClick = [this](void*) { Log.push_back("dblclick"); };
    }

    std::unique_ptr<TScriptedTreeView> View;
    TImageList* Images = nullptr;
    std::vector<std::string> Log;
    bool AllowChange = true;
    bool AllowExpand = true;
};
