#pragma once

#include "platform/url_launcher.h"

namespace erp {

// UrlLauncher through the desktop's own handlers.
class DesktopUrlLauncher : public UrlLauncher {
public:
    // A link without a scheme (relative, or not a URL at all) is refused:
    // the desktop would guess what it means.
    bool openUrl(const QUrl &url) override;
};

} // namespace erp
