#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace erp {

// Icons drawn from the Material Icons font (Debian package
// fonts-material-design-icons-iconfont) by their icon name ("home",
// "receipt_long"), so every machine shows the same icons without a desktop
// icon theme. The font and its name table are loaded once, on first use.
// Without the font every icon is empty and nothing fails.
class MaterialIcons {
public:
    // The installed font file and the name table shipped beside it.
    static QString fontPath();
    static QString codepointsPath();

    static bool isAvailable();
    // The font's family name; empty when the font is missing.
    static QString family();
    // The glyph of an icon name; 0 when the name is unknown or the font missing.
    static char32_t codepoint(const QString &name);

    // The icon at `size` logical pixels square in `color`; a null pixmap for
    // an unknown name or without the font.
    static QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio = 1.0);
    // An icon that draws the glyph at whatever size it is asked for; an empty
    // icon for an unknown name or without the font.
    static QIcon icon(const QString &name, const QColor &color);

    // A label showing the icon at `size`; `fallbackText` instead without the font.
    static QLabel *label(const QString &name, const QColor &color, int size, const QString &fallbackText,
                         QWidget *parent);
    // Gives the button the icon; `fallbackText` as its text instead without the font.
    static void setButtonIcon(QAbstractButton *button, const QString &name, const QColor &color,
                              const QString &fallbackText);
};

} // namespace erp
