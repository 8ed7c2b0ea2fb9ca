#pragma once

// The application-wide message hook of the main window. Two things pass through it: the
// commands of the window menu, which are posted to the window as TSysCommandEvent, the way a
// system menu posts its commands, and reach TMainWindow::AppMessage; and the keys released anywhere
// in the window, which the window sees before its controls do (TMainWindow::KeyReleased).

#include <QEvent>
#include <QObject>

class TMainWindow;

class TSysCommandEvent : public QEvent {
public:
    static QEvent::Type EventType();
    explicit TSysCommandEvent(int Command) : QEvent(EventType()), FCommand(Command) {}
    int Command() const { return FCommand; }

private:
    int FCommand;
};

class TAppMessageHook : public QObject {
    Q_OBJECT
public:
    // Watches every event of the application for Form until destroyed.
    explicit TAppMessageHook(TMainWindow& Form);
    ~TAppMessageHook() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TMainWindow& FForm;
};
