#pragma once

// The help panel's text label. Its text keeps the help lines exactly as they are joined (a line
// feed and a carriage return between two lines); it shows them as plain lines, wrapped within
// the label, in a pixel size a person reads without effort. The label is as tall as its text
// needs at its width: the panel scrolls it when it does not fit.

#include <QLabel>

// The help panel's first nine lines, joined by a line feed and a carriage return (in that order).
inline constexpr const char* HelpLineSeparator = "\n\r";
extern const char* const HelpLines[9];

// The nine lines, then what the later commands, the tooltips, moving and the keys do, joined
// the same way, as the panel shows them.
QString HelpPanelText();

class THelpLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The pixel size the text is shown in.
    static constexpr int PixelSize = 12;

    // The text as shown: the carriage returns of the separators are layout, not characters.
    QString DisplayText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int Width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QFont ShownFont() const;
};
