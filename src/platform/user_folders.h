#pragma once

#include <QString>

namespace erp {

// The user's own folders that documents are saved into. On Windows the
// Downloads folder is the one under USERPROFILE; elsewhere the system's
// download location. Tests point either at a folder of their own.
class UserFolders {
public:
    // Empty when the system names none.
    static QString downloads();
    static QString documents();

    // A folder used in place of the system's; an empty text restores it.
    static void setDownloadsFolder(const QString &folder);
    static void setDocumentsFolder(const QString &folder);
};

} // namespace erp
