#pragma once

#include <QCursor>
#include <QWidget>

// Shows the hourglass over Widget for as long as it lives, also when the work fails.
class TWaitCursor {
public:
    explicit TWaitCursor(QWidget* Widget)
        : FWidget(Widget), FHad(Widget->testAttribute(Qt::WA_SetCursor)), FOld(Widget->cursor()) {
        FWidget->setCursor(Qt::WaitCursor);
    }
    ~TWaitCursor() {
        if (FHad)
            FWidget->setCursor(FOld);
        else
            FWidget->unsetCursor();
    }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    QWidget* FWidget;
    bool FHad;
    QCursor FOld;
};
