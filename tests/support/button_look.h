#pragma once

#include "support/event_wait.h"
#include "widgets/theme_palette.h"

#include <QColor>
#include <QImage>
#include <QPushButton>

#include <cstdlib>
#include <string>

namespace erp::test {

// How a button reads on screen, from its own drawing: its left edge (the
// outline) and what lies just inside its top edge (the fill).
struct ButtonLook {
    QColor edge;
    QColor fill;

    // Read once the button is laid out; one that never settles fails the
    // test and reads as no colour at all.
    static ButtonLook of(QPushButton *button)
    {
        if (!settledForReading(button, "ButtonLook::of"))
            return {};
        const QImage image = button->grab().toImage();
        const int middle = image.height() / 2;
        // The edge: the first pixel from the left, along the middle, that is
        // not the page behind; the fill: just under the top edge, above text.
        QColor edge = image.pixelColor(0, middle);
        for (int x = 0; x < 4 && x < image.width(); ++x) {
            edge = image.pixelColor(x, middle);
            if (!near(edge, ThemePalette::color(ThemeColor::Background)) &&
                !near(edge, ThemePalette::color(ThemeColor::Surface)))
                break;
        }
        return {edge, image.pixelColor(image.width() / 2, 3)};
    }

    static bool near(const QColor &a, const QColor &b)
    {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
    }

    // Outlined in the primary colour on the card's surface.
    bool outlined() const
    {
        return near(edge, ThemePalette::color(ThemeColor::Primary)) &&
               near(fill, ThemePalette::color(ThemeColor::Surface));
    }

    // Filled with `colour`, edge and all.
    bool filled(ThemeColor colour) const
    {
        return near(edge, ThemePalette::color(colour)) && near(fill, ThemePalette::color(colour));
    }

    std::string describe() const { return "edge " + edge.name().toStdString() + ", fill " + fill.name().toStdString(); }
};

} // namespace erp::test
