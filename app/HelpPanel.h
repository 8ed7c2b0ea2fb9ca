#pragma once

// The help panel's text label. Its text keeps the help lines exactly as they are joined (a line
// feed and a carriage return between two lines); it shows them as plain lines, wrapped within
// the label, in the largest font up to the label's own that lets every line fit the label.

#include <QLabel>

class THelpLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The text as shown: the carriage returns of the separators are layout, not characters.
    QString DisplayText() const;
    // The pixel size the text is shown in.
    int FittingPixelSize() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
};
