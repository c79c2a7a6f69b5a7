#pragma once

#include "platform/folder_opener.h"

namespace erp {

// FolderOpener through the system's own file manager: Explorer on Windows,
// the desktop's folder handler elsewhere.
class DesktopFolderOpener : public FolderOpener {
public:
    void openFolder(const QString &path) override;
};

} // namespace erp
