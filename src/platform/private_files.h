#pragma once

#include <QString>

namespace erp {

// Keeps what the program writes readable by the user alone: the books and
// the password hashes must not be open to other local accounts. Folders are
// 0700 and files 0600; on Windows the per-user folders already are private
// and these do nothing.
class PrivateFiles {
public:
    // Sets the process umask to 077, so that everything created from here on
    // starts private. Called once at start.
    static void restrictNewFiles();
    // Creates the folder and any missing parents; every folder created here is
    // made 0700. False when the folder does not exist afterwards.
    static bool makeFolder(const QString &path);
    // Makes an existing folder 0700; false when that fails.
    static bool restrictFolder(const QString &path);
    // Makes an existing file 0600; false when that fails.
    static bool restrictFile(const QString &path);
};

} // namespace erp
