#pragma once

// The controls of a main window, found as a user finds them: a button or a menu entry by its
// caption, any other control by its name for screen readers. The window keeps its widgets to
// itself; a test that finds them this way also checks that the user can. A control that is not
// there throws, which fails the test (or ends the benchmark) with its name.

#include "treeview/MSTreeView.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QString>
#include <stdexcept>
#include <string>

namespace mosswick::test {

namespace detail {

template <class T> T* Found(T* Control, const std::string& What) {
    if (!Control)
        throw std::logic_error("the window has no " + What);
    return Control;
}

inline QAction* EntryIn(const QMenu& Menu, const QString& Caption) {
    for (QAction* action : Menu.actions()) {
        if (action->text() == Caption)
            return action;
        if (const QMenu* sub = action->menu())
            if (QAction* found = EntryIn(*sub, Caption))
                return found;
    }
    return nullptr;
}

} // namespace detail

inline TMSTreeView* TreeOf(const QWidget& Window) {
    return detail::Found(Window.findChild<TMSTreeView*>(), "tree");
}

// The control whose name for screen readers is Name.
template <class TControl = QWidget> TControl* NamedIn(const QWidget& Window, const QString& Name) {
    for (TControl* control : Window.findChildren<TControl*>())
        if (control->accessibleName() == Name)
            return control;
    return detail::Found<TControl>(nullptr, "control named " + Name.toStdString());
}

inline QLineEdit* AddressBarOf(const QWidget& Window) {
    return NamedIn<QLineEdit>(Window, "Address");
}

// The status bar's panel that screen readers describe as Role ("Address under the pointer",
// "Status").
inline QLabel* StatusPanelOf(const QWidget& Window, const QString& Role) {
    for (QLabel* panel : Window.findChildren<QLabel*>())
        if (panel->accessibleDescription() == Role)
            return panel;
    return detail::Found<QLabel>(nullptr, "status panel " + Role.toStdString());
}

// The whole text of that panel, as screen readers hear it (the panel may show less); empty when
// it has none, and the panel is named by its role.
inline QString StatusTextOf(const QWidget& Window, const QString& Role) {
    QAccessibleInterface* panel =
        QAccessible::queryAccessibleInterface(StatusPanelOf(Window, Role));
    const QString name = panel ? panel->text(QAccessible::Name) : QString();
    return name == Role ? QString() : name;
}

inline QAbstractButton* ButtonOf(const QWidget& Window, const QString& Caption) {
    for (QAbstractButton* button : Window.findChildren<QAbstractButton*>())
        if (button->text() == Caption)
            return button;
    return detail::Found<QAbstractButton>(nullptr, "button " + Caption.toStdString());
}

inline QMenu* ContextMenuOf(const QWidget& Window) {
    return detail::Found(TreeOf(Window)->PopupMenu(), "context menu");
}

// The entry of the tree's context menu, also in one of its submenus, with Caption.
inline QAction* EntryOf(const QWidget& Window, const QString& Caption) {
    return detail::Found(detail::EntryIn(*ContextMenuOf(Window), Caption),
                         "menu entry " + Caption.toStdString());
}

// The window menu: the window's own menu that begins with "&Restore".
inline QMenu* WindowMenuOf(const QWidget& Window) {
    for (QMenu* menu : Window.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        if (!menu->actions().isEmpty() && menu->actions().front()->text() == "&Restore")
            return menu;
    return detail::Found<QMenu>(nullptr, "window menu");
}

// The scroll area that shows Control, as the user sees it scroll; it must have one.
inline QAbstractScrollArea* ScrollAreaAround(const QWidget* Control) {
    for (QWidget* up = Control->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up))
            return area;
    return detail::Found<QAbstractScrollArea>(nullptr, "scroll area around a control");
}

// Where a floating panel of the window waits out of sight: the screen width plus the window
// width.
inline int ParkedLeftOf(const QWidget& Window) {
    const QScreen* where = Window.screen() ? Window.screen() : QGuiApplication::primaryScreen();
    return (where ? where->geometry().width() : 0) + Window.frameGeometry().width();
}

} // namespace mosswick::test
