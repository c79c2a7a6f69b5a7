#pragma once

#include <QString>

namespace erp {

class ManagedStaffAccess;
class SessionContext;

// The installation's choice between working locally only ("local") and
// syncing with the company server ("cloud"), kept in
// "brivane_client_connection_mode.json" in the application-support folder.
class DataConnectionMode {
public:
    static inline const char *const kFileName = "brivane_client_connection_mode.json";

    explicit DataConnectionMode(QString path) : m_path(std::move(path)) {}

    // Bound to the file in the application-support folder (asked for now).
    static DataConnectionMode forInstallation();

    // True for "cloud". No file: `defaultCloud`. Any content but the two
    // exact forms throws StateError with the review sentence; text that is
    // not JSON throws FormatError.
    bool read(bool defaultCloud) const;
    // Replaces the whole file; write failures reach the caller.
    void write(bool cloud) const;

    // Whether the signed-in user may change the mode: the user holds
    // "data_management" and the staff lease is absent or not under the
    // company's device control.
    static bool canConfigure(const SessionContext &session, const ManagedStaffAccess &staffAccess);
    // The same, with the session's own staff access service (none: no lease).
    static bool canConfigure(const SessionContext &session);

    const QString &path() const { return m_path; }

private:
    QString m_path;
};

} // namespace erp
