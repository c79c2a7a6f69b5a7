/*
 * Takes the scheme from the Qt palette's window colour and leaves the title bar untouched.
 */
#include "platform/title_bar_theme.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <QGuiApplication>
#include <QPalette>

namespace erp {

TitleBarTheme::Scheme TitleBarTheme::desktopScheme()
{
    // The palette needs a QGuiApplication; with none, or only a QCoreApplication, the scheme is
    // Unknown.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return Scheme::Unknown;
    return schemeOfWindowColor(QGuiApplication::palette().color(QPalette::Window));
}

void TitleBarTheme::apply(QWindow *window)
{
    Q_UNUSED(window);
}

} // namespace erp

#endif // Q_OS_WIN
