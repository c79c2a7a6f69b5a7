/*
 * Gives the running application one shared name for its desktop entry and its themed icon, with a
 * built-in picture as fallback.
 */
#include "platform/desktop_identity.h"

#include <QGuiApplication>
#include <QIcon>

namespace erp {

QString DesktopIdentity::name()
{
    return QStringLiteral("brivane-zuri-erp");
}

void DesktopIdentity::apply()
{
    QGuiApplication::setDesktopFileName(name());
    QGuiApplication::setWindowIcon(QIcon::fromTheme(name(), QIcon(QStringLiteral(":/desktop/brivane-zuri-erp.png"))));
}

} // namespace erp
