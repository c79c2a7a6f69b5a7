#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_server_session.h"

#include <QFuture>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>

namespace erp {

class SecureStore;

// Keeps a local user connected to the company server without the server
// password: after one interactive sign-in this installation is enrolled as a
// remembered device with a random secret, kept only in the secure store
// ("brivane_client_server_device_v1_" + local user id). Also owns the
// installation's 48-hex device id ("brivane_client_offline_installation.txt"),
// to which leases, remembered credentials and the outbox are bound.
class RememberedServer {
public:
    static inline const char *const kKeyPrefix = "brivane_client_server_device_v1_";
    static inline const char *const kInstallationFile = "brivane_client_offline_installation.txt";

    // `folder` holds the installation id file; empty: the application-support
    // folder.
    explicit RememberedServer(std::shared_ptr<SecureStore> secureStore, QString folder = QString());

    static QString key(qint64 localUserId);

    // The stored enrolment, or none. An entry that is not a JSON object
    // throws FormatError.
    std::optional<nlohmann::ordered_json> read(qint64 localUserId) const;
    void forget(qint64 localUserId) const;
    // Remembers this device for the local user after an interactive sign-in
    // (see the .cpp for the moved-address case). Fails with the server's or
    // the store's error, or StateError "Changed server address requires
    // identity review".
    QFuture<void> enroll(qint64 localUserId, const OstrelServerConfig &config,
                         const OstrelServerSession &session) const;
    // Forgets the entry, then withdraws its credential at the server.
    QFuture<void> revoke(qint64 localUserId) const;

    // This installation's device id. The file is created with a fresh id when
    // missing; anything but 48 lower-case hex digits throws StateError
    // "Device identity needs review". The first read's result, a failure
    // included, is kept for the process (per file).
    QString installationId() const;
    static QString installationId(const QString &folder);

private:
    SecureStore &store() const;
    void writeEntry(qint64 localUserId, const nlohmann::ordered_json &entry) const;

    std::shared_ptr<SecureStore> m_secureStore;
    QString m_folder;
};

} // namespace erp
