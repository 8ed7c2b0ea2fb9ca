#pragma once

// The help panel's text label. Its text keeps the help lines exactly as they are joined (a line
// feed and a carriage return between two lines); it shows them as plain lines, wrapped within
// the label, in the largest font up to the label's own that lets every line fit the label.

#include <QLabel>

// The help panel's nine lines, joined by a line feed and a carriage return (in that order).
inline constexpr const char* HelpLineSeparator = "\n\r";
extern const char* const HelpLines[9];

// The nine lines, joined, as the panel shows them.
QString HelpPanelText();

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
