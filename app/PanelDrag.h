#pragma once

// Moving a floating panel of the main window by its caption strip, as if the strip were a
// title bar: the panel follows the pointer, staying inside the window, until the button is
// released. The strips report their button presses through Watch, with the point in the
// strip's own coordinates, so that their mouse-down handlers decide whether a move starts.

#include "treeview/MSTreeView.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <vector>

class QMouseEvent;
class QWidget;

using TStripMouseDown = std::function<void(TMouseButton Button, TShiftState Shift, int X, int Y)>;

// The shift state of a mouse event: modifier keys and the buttons held.
TShiftState ShiftStateOf(const QMouseEvent& Event);

class TPanelDrag : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TPanelDrag() override;

    // Reports every button press on Strip to OnMouseDown.
    void Watch(QWidget* Strip, TStripMouseDown OnMouseDown);

    // Moves Panel with the pointer from the last press reported by Watch until the left button
    // is released.
    void Begin(QWidget* Panel);
    bool Active() const { return FPanel != nullptr; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Follow(const QPoint& GlobalPos);
    void End();

    struct TWatched {
        QPointer<QWidget> Strip;
        TStripMouseDown OnMouseDown;
    };
    std::vector<TWatched> FStrips;
    QPoint FPressGlobal;
    QPointer<QWidget> FPanel;
    QPoint FPanelStart;
    bool FFiltering = false;
};
