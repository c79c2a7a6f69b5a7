#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace erp {

// The monitors the desktop spans, in device-independent pixels (96 DPI
// units; the scale factor turns them into physical pixels).
class ScreenInfo {
public:
    struct Display {
        QString name;
        QRect geometry;
        // The part that panels and task bars leave free.
        QRect availableGeometry;
        qreal scaleFactor = 1.0;
    };

    virtual ~ScreenInfo() = default;

    // The primary monitor; an empty Display when there is none.
    virtual Display primaryDisplay() const = 0;
    virtual QList<Display> allDisplays() const = 0;
    virtual QPoint cursorPosition() const = 0;

protected:
    ScreenInfo() = default;
    ScreenInfo(const ScreenInfo &) = default;
    ScreenInfo &operator=(const ScreenInfo &) = default;
};

} // namespace erp
