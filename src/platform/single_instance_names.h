#pragma once

#include <QString>

namespace erp {

// Where the single-instance lock and the instance's local server live. Both
// are per user: another user's ERP on the same computer neither blocks nor
// answers ours.
class SingleInstanceNames {
public:
    // Windows: the session-local mutex "Local\BRIVANE_ZURI_Client_ERP".
    // Elsewhere: a lock file in privateFolder(); empty when there is none.
    static QString lockKey();
    // The name the running instance listens on for a second start (a socket
    // path in privateFolder(), or a per-user pipe name on Windows); empty
    // when there is no private folder.
    static QString serverName();
    // A folder that exists, belongs to this user and that no one else may
    // enter: the session's runtime folder, else one of our own in the
    // temporary folder. Empty when neither can be had safely.
    static QString privateFolder();
    // Whether path is a real folder (not a link) owned by this user and
    // closed to everyone else.
    static bool isPrivateFolder(const QString &path);
};

} // namespace erp
