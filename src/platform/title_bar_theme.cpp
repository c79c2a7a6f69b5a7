/*
 * Sorts a window colour into Dark or Light by its HSL lightness: 127 is Dark, 128 is Light.
 */
#include "platform/title_bar_theme.h"

#include <QColor>

namespace erp {

TitleBarTheme::Scheme TitleBarTheme::schemeOfWindowColor(const QColor &windowColor)
{
    return windowColor.lightness() < 128 ? Scheme::Dark : Scheme::Light;
}

} // namespace erp
