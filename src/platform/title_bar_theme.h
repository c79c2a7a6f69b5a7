#pragma once

class QColor;
class QWindow;

namespace erp {

// Keeps the main window's title bar in step with the desktop's light or dark
// setting.
class TitleBarTheme {
public:
    enum class Scheme { Unknown, Light, Dark };

    // Windows: the "AppsUseLightTheme" value of the user's personalisation
    // settings (Unknown when it cannot be read). Elsewhere: the desktop
    // palette, whose window colour follows the desktop theme.
    static Scheme desktopScheme();

    // Dark for a dark window colour, Light otherwise.
    static Scheme schemeOfWindowColor(const QColor &windowColor);

    // Windows: switches the title bar between dark and light; an Unknown
    // scheme leaves it as it is. Elsewhere the window manager draws the title
    // bar from the desktop theme itself, so there is nothing to do.
    static void apply(QWindow *window);
};

} // namespace erp
