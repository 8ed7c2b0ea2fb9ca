#pragma once

// A dark palette as dark desktop themes set it: only the main roles, the rest derived.

#include <QPalette>

namespace mosswick::test {

inline QPalette DarkPalette() {
    QPalette dark(QColor(49, 54, 59), QColor(35, 38, 41));
    for (const QPalette::ColorRole text :
         {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        dark.setColor(text, QColor(239, 240, 241));
    dark.setColor(QPalette::Base, QColor(35, 38, 41));
    dark.setColor(QPalette::Highlight, QColor(61, 174, 233));
    dark.setColor(QPalette::HighlightedText, QColor(252, 252, 252));
    return dark;
}

} // namespace mosswick::test
