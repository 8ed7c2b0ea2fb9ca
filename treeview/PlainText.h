#pragma once

// Text from outside the program (a server's phrase, an address, a file or folder name, anything
// read from a data file) reaches a widget only through these functions, which show it as the
// characters it is. Qt takes any text that merely looks like markup for markup in a tooltip, and
// in a label or a message box left in their default mode: a reason phrase such as
// "404 <img src=/some/local/picture.png>" would draw that picture. Handing such text to a
// widget any other way is a fault; a grep for "Plain" finds every place that does it right.
//
// They live with the tree control, the lowest part of the program that shows widgets, so that
// the tree's own tooltips (a name too long for its row) take the same road as the window's.

#include <QString>

class QLabel;
class QMessageBox;
class QPoint;
class QRect;
class QWidget;

// Text as a tooltip shows it exactly, line breaks kept; empty for empty text (no tooltip).
QString PlainToolTip(const QString& Text);
// Widget's tooltip becomes Text, shown exactly.
void SetPlainToolTip(QWidget* Widget, const QString& Text);
// Shows Text exactly in a tooltip at Pos, over Widget, for as long as the pointer stays in Rect.
void ShowPlainToolTip(const QPoint& Pos, const QString& Text, QWidget* Widget, const QRect& Rect);
// Label shows Text exactly.
void SetPlainText(QLabel* Label, const QString& Text);
// Box shows Text exactly.
void SetPlainText(QMessageBox& Box, const QString& Text);
