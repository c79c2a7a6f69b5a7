/*
 * Copies what Qt reports about the monitors at the moment of the call into plain Display values,
 * so callers hold no QScreen pointer that could dangle once a monitor is unplugged.
 */
#include "platform/gui_screen_info.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace erp {

namespace {

ScreenInfo::Display displayOf(const QScreen *screen)
{
    ScreenInfo::Display display;
    // Without a screen the defaults stand: empty name, empty rectangles and scale 1.0.
    if (!screen)
        return display;
    display.name = screen->name();
    display.geometry = screen->geometry();
    display.availableGeometry = screen->availableGeometry();
    display.scaleFactor = screen->devicePixelRatio();
    return display;
}

} // namespace

ScreenInfo::Display GuiScreenInfo::primaryDisplay() const
{
    return displayOf(QGuiApplication::primaryScreen());
}

QList<ScreenInfo::Display> GuiScreenInfo::allDisplays() const
{
    QList<Display> displays;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        displays.append(displayOf(screen));
    return displays;
}

QPoint GuiScreenInfo::cursorPosition() const
{
    return QCursor::pos();
}

} // namespace erp
