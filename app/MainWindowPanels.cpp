// The two floating panels, the help panel and the address editor: shown at their place, moved
// by their caption strips, and parked out of sight again without the focus.
#include "app/HelpPanel.h"
#include "app/MainWindow.h"
#include "app/PanelDrag.h"
#include "favorites/UrlEditing.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

void TMainWindow::ShowPanel(QWidget* Panel) {
    Panel->move(ShownLeft, Panel->y());
    Panel->show();
    Panel->raise();
}

void TMainWindow::ParkPanel(QWidget* Panel) {
    const bool hadFocus = Panel->isAncestorOf(QApplication::focusWidget());
    Panel->move(ParkedLeft(), Panel->y());
    Panel->hide();
    for (QWidget* field : Panel->findChildren<QWidget*>())
        if (field->focusPolicy() != Qt::NoFocus)
            field->setFocusPolicy(Qt::NoFocus);
    if (hadFocus)
        Tree->setFocus(Qt::OtherFocusReason);
}

void TMainWindow::EscapePanels() {
    if (!UrlEditPanel->isHidden())
        CancelUrlEdit();
    else if (!HelpPanel->isHidden())
        CloseHelp();
}

int TMainWindow::ParkedLeft() const {
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    return (where ? where->geometry().width() : 0) + frameGeometry().width();
}

void TMainWindow::ShowHelp() {
    // Built anew each time, so it is always the same text, read from its top.
    HelpText->setText(HelpPanelText());
    HelpScroll->verticalScrollBar()->setValue(0);
    QPalette palette = HelpText->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    HelpText->setPalette(palette);
    ShowPanel(HelpPanel);
}

void TMainWindow::CloseHelp() {
    ParkPanel(HelpPanel);
}

void TMainWindow::HelpCaptionMouseDown(void* /*Sender*/, TMouseButton Button, TShiftState /*Shift*/,
                                       int /*X*/, int Y) {
    if (Button == mbLeft && Y <= HelpCaption->height())
        BeginPanelDrag(HelpPanel);
}

void TMainWindow::BeginPanelDrag(QWidget* Panel) {
    FPanelDrag->Begin(Panel);
}

void TMainWindow::EditAddress() {
    // Whatever the address bar holds, also an address the user typed there.
    UrlEditField->setText(AddressBar->text());
    ShowPanel(UrlEditPanel);
    // Typing goes to the field, replacing the address, never to the tree's type-ahead search
    // (which would move the selection and so close the panel).
    UrlEditField->setFocusPolicy(Qt::StrongFocus);
    UrlEditField->setFocus(Qt::OtherFocusReason);
    UrlEditField->selectAll();
}

void TMainWindow::AcceptUrlEdit() {
    // A failed write raises and ends the handler here: the panel stays open with the typed text
    // and the address bar keeps the old one.
    SaveEditedUrl(FStore->Scope(), Tree->Selected(), UrlEditField->text().toStdString());
    AddressBar->setText(UrlEditField->text());
    CancelUrlEdit();
}

void TMainWindow::CancelUrlEdit() {
    UrlEditField->clear();
    ParkPanel(UrlEditPanel);
}

void TMainWindow::UrlEditCaptionMouseDown(void* /*Sender*/, TMouseButton Button,
                                          TShiftState /*Shift*/, int /*X*/, int Y) {
    if (Button == mbLeft && Y <= UrlEditCaption->height())
        BeginPanelDrag(UrlEditPanel);
}
