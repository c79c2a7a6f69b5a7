/*
 * Passes valid, absolute links to the desktop and answers false for others.
 */
#include "platform/desktop_url_launcher.h"

#include <QDesktopServices>

namespace erp {

bool DesktopUrlLauncher::openUrl(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace erp
