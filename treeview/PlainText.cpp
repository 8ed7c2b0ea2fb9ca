#include "treeview/PlainText.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QToolTip>

QString PlainToolTip(const QString& Text) {
    // A tooltip has no plain-text mode: the text goes as markup of our own making, in which
    // every "<", ">" and "&" of the text is written out as itself.
    return Text.isEmpty() ? QString() : Qt::convertFromPlainText(Text);
}

void SetPlainToolTip(QWidget* Widget, const QString& Text) {
    Widget->setToolTip(PlainToolTip(Text));
}

void ShowPlainToolTip(const QPoint& Pos, const QString& Text, QWidget* Widget, const QRect& Rect) {
    QToolTip::showText(Pos, PlainToolTip(Text), Widget, Rect);
}

void SetPlainText(QLabel* Label, const QString& Text) {
    Label->setTextFormat(Qt::PlainText);
    Label->setText(Text);
}

void SetPlainText(QMessageBox& Box, const QString& Text) {
    Box.setTextFormat(Qt::PlainText);
    Box.setText(Text);
}
