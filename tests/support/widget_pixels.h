#pragma once

#include "support/event_wait.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QWidget>

#include <cmath>

namespace erp::test {

// What a widget looks like on screen, read from its own rendering once its
// layout has settled; a widget that never settles fails the test and reads
// as an empty picture.
class WidgetPixels {
public:
    // The colour that covers most of the widget (a button's fill).
    static QColor dominant(QWidget *widget)
    {
        const QImage image = settledPicture(widget, "WidgetPixels::dominant");
        if (image.isNull())
            return {};
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y) & 0xffffff];
        QRgb best = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                best = it.key();
            }
        }
        return QColor::fromRgb(best);
    }

    // Pixels of the widget within `tolerance` of `color` on every channel.
    static int countNear(QWidget *widget, const QColor &color, int tolerance = 24)
    {
        const QImage image = settledPicture(widget, "WidgetPixels::countNear");
        int found = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.red() - color.red()) <= tolerance &&
                    std::abs(pixel.green() - color.green()) <= tolerance &&
                    std::abs(pixel.blue() - color.blue()) <= tolerance)
                    ++found;
            }
        }
        return found;
    }

    // The WCAG contrast ratio of two colours (1 to 21).
    static double contrast(const QColor &a, const QColor &b)
    {
        const double la = luminance(a);
        const double lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }

private:
    static QImage settledPicture(QWidget *widget, const char *reader)
    {
        return settledForReading(widget, reader) ? widget->grab().toImage() : QImage();
    }

    static double luminance(const QColor &color)
    {
        const auto channel = [](int value) {
            const double c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
    }
};

} // namespace erp::test
