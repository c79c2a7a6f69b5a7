#pragma once

#include <QUrl>

namespace erp {

// Opens links (click-to-chat, telephone, web pages) in the program the user
// has chosen for them.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    // Whether the link could be handed to a program.
    virtual bool openUrl(const QUrl &url) = 0;

protected:
    UrlLauncher() = default;
    UrlLauncher(const UrlLauncher &) = default;
    UrlLauncher &operator=(const UrlLauncher &) = default;
};

} // namespace erp
