#pragma once

#include <QString>

namespace erp {

// Shows a folder in the desktop's file manager (the backup folders).
class FolderOpener {
public:
    virtual ~FolderOpener() = default;

    // Starts the file manager on the folder without waiting for it. Throws
    // PlatformFailure with the reason when it could not be started.
    virtual void openFolder(const QString &path) = 0;

protected:
    FolderOpener() = default;
    FolderOpener(const FolderOpener &) = default;
    FolderOpener &operator=(const FolderOpener &) = default;
};

} // namespace erp
