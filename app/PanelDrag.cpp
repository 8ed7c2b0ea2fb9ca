/*
 * One event filter serves two states. With no panel held, it hands a press on a watched strip to
 * that strip's handler, which may call Begin. With a panel held, it turns pointer moves into panel
 * positions until the left button's release calls End. Begin takes its starting point from the
 * press the filter has just noted, so it belongs inside such a handler.
 */
#include "app/PanelDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

TShiftState ShiftStateOf(const QMouseEvent& Event) {
    const TShiftState shift = ShiftOf(Event.modifiers(), Event.buttons());
    return Event.type() == QEvent::MouseButtonDblClick ? shift | ssDouble : shift;
}

TPanelDrag::~TPanelDrag() {
    End();
}

void TPanelDrag::Watch(QWidget* Strip, TStripMouseDown OnMouseDown) {
    FStrips.push_back({Strip, std::move(OnMouseDown)});
    Strip->installEventFilter(this);
}

void TPanelDrag::Begin(QWidget* Panel) {
    End();
    if (!Panel)
        return;
    FPanel = Panel;
    FPanelStart = Panel->pos();
    // The press went to the strip, which holds the pointer until the release; moves and the
    // release are watched application-wide so that a fast pointer cannot slip away.
    qApp->installEventFilter(this);
    FFiltering = true;
}

void TPanelDrag::End() {
    FPanel = nullptr;
    // The destructor also comes through here, possibly when the application object is already
    // gone.
    if (FFiltering && qApp)
        qApp->removeEventFilter(this);
    FFiltering = false;
}

void TPanelDrag::Follow(const QPoint& GlobalPos) {
    if (!FPanel)
        return;
    // Measured from the start of the move, so clamping adds no drift: a panel at 16, pressed at
    // 500 with the pointer now at 530, goes to 46.
    QPoint target = FPanelStart + (GlobalPos - FPressGlobal);
    if (const QWidget* area = FPanel->parentWidget()) {
        // The inner max keeps the upper bound from falling below 0, which std::clamp does not
        // allow; a panel wider than its parent stays at 0.
        target.setX(std::clamp(target.x(), 0, std::max(0, area->width() - FPanel->width())));
        target.setY(std::clamp(target.y(), 0, std::max(0, area->height() - FPanel->height())));
    }
    FPanel->move(target);
}

bool TPanelDrag::eventFilter(QObject* Watched, QEvent* Event) {
    const QEvent::Type type = Event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(Event);
    if (FPanel) {
        // Seen once per widget the event passes; the global position is the same each time.
        if (type == QEvent::MouseMove)
            Follow(mouse->globalPosition().toPoint());
        else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            Follow(mouse->globalPosition().toPoint());
            End();
        }
        return false;
    }
    if (type != QEvent::MouseButtonPress)
        return false;
    for (const TWatched& watched : FStrips) {
        if (watched.Strip != Watched || !watched.OnMouseDown)
            continue;
        // Noted before the handler runs, because Begin does not record the press itself.
        FPressGlobal = mouse->globalPosition().toPoint();
        TMouseButton button = mbLeft;
        if (mouse->button() == Qt::RightButton)
            button = mbRight;
        else if (mouse->button() == Qt::MiddleButton)
            button = mbMiddle;
        const QPoint local = mouse->position().toPoint();
        watched.OnMouseDown(button, ShiftStateOf(*mouse), local.x(), local.y());
        return false;
    }
    return false;
}
