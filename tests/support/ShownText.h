#pragma once

// A widget's text as the user reads it: a text that Qt takes for markup (any tooltip, a label or
// message box in Qt::AutoText whose text looks like some) is rendered, so a tag in it does not
// come back as written; plain text comes back as it is.

#include <QString>
#include <QTextDocument>
#include <string>

namespace mosswick::test {

inline std::string AsDrawn(const QString& Text, Qt::TextFormat Format = Qt::AutoText) {
    if (Format == Qt::PlainText || (Format == Qt::AutoText && !Qt::mightBeRichText(Text)))
        return Text.toStdString();
    QTextDocument drawn;
    drawn.setHtml(Text);
    return drawn.toPlainText().toStdString();
}

} // namespace mosswick::test
