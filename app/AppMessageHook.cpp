#include "app/AppMessageHook.h"

#include "app/ErrorDisplay.h"
#include "app/MainWindow.h"
#include "treeview/MSTreeView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

QEvent::Type TSysCommandEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

TAppMessageHook::TAppMessageHook(TMainWindow& Form) : FForm(Form) {
    qApp->installEventFilter(this);
}

TAppMessageHook::~TAppMessageHook() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TAppMessageHook::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == TSysCommandEvent::EventType()) {
        const TMsg msg{WM_SYSCOMMAND, static_cast<TSysCommandEvent*>(Event)->Command()};
        bool handled = false;
        RunHandler([&] { FForm.AppMessage(msg, handled); });
        return handled;
    }
    if (Event->type() == QEvent::KeyRelease) {
        // A key event passes up from the focused widget through its parents; the window takes
        // it once, where it starts.
        auto* widget = qobject_cast<QWidget*>(Watched);
        auto* key = static_cast<QKeyEvent*>(Event);
        QWidget* start = QApplication::focusWidget() ? QApplication::focusWidget() : &FForm;
        if (!widget || widget != start || widget->window() != &FForm || key->isAutoRepeat())
            return false;
        int code = key->key();
        RunHandler([&] { FForm.KeyReleased(code, ShiftOf(key->modifiers())); });
        return code == 0; // a handler that clears the key keeps it from the control
    }
    return false;
}
