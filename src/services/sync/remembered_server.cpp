/*
 * Keeps, for each local user, a JSON entry in the secure store with the credential that identifies
 * this installation to a server. Enrolling writes a new entry and registers it, or, when the
 * endpoint has changed, checks the old credential there and moves the entry. Revoking removes the
 * entry and then tells the server, using the copy read before. The device id comes from a file and
 * is the same for all users of one folder, while the secret is drawn anew at each enrolment.
 * Continuations work on copies, as they may run after the call has returned.
 */
#include "services/sync/remembered_server.h"

#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_device_session.h"
#include "data/api/ostrel_future.h"
#include "database/sync/offline_sync_store.h"
#include "services/session/secure_store.h"
#include "services/sync/sync_files.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"
#include "utils/secure_random.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <exception>
#include <variant>

namespace erp {

namespace {

using json = nlohmann::ordered_json;

const QString kIdentityReview = QStringLiteral("Changed server address requires identity review");

QString text(const json &entry, const char *key)
{
    // An absent key and a value of another type both give an empty string, so callers need no
    // check of their own.
    const auto found = entry.find(key);
    return found != entry.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

qint64 integer(const json &entry, const char *key)
{
    // Gives 0 for an absent or non-integer value; enroll() then compares that 0 with the restored
    // user's id.
    const auto found = entry.find(key);
    return found != entry.end() && found->is_number_integer() ? found->get<qint64>() : 0;
}

json credentialOf(const json &entry)
{
    const auto found = entry.find("credential");
    return found != entry.end() && found->is_object() ? *found : json::object();
}

QString readInstallationId(const QString &path)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-f0-9]{48}$"));
    // Only an absent file is created. One that exists with other content is left as it is and
    // refused below, so a damaged id is not silently replaced by a new identity.
    if (!QFile::exists(path))
        SyncFiles::writeAtomically(path, OfflineSyncStore::newDeviceId().toLatin1());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw GeneralError(QStringLiteral("Unable to read ") + path + QStringLiteral(": ") + file.errorString());
    // Far more than an id; a larger file is not one.
    const QString id = QString::fromUtf8(file.read(4096)).trimmed();
    // Surrounding white space was trimmed, so a trailing newline passes; upper-case digits or a
    // length other than 48 do not.
    if (!pattern.match(id).hasMatch())
        throw StateError(QStringLiteral("Device identity needs review"));
    return id;
}

} // namespace

RememberedServer::RememberedServer(std::shared_ptr<SecureStore> secureStore, QString folder)
    : m_secureStore(std::move(secureStore)), m_folder(std::move(folder))
{}

SecureStore &RememberedServer::store() const
{
    if (!m_secureStore)
        throw SecureStore::Unavailable(QStringLiteral("No secure store is available on this computer."));
    return *m_secureStore;
}

QString RememberedServer::key(qint64 localUserId)
{
    return QString::fromLatin1(kKeyPrefix) + QString::number(localUserId);
}

std::optional<json> RememberedServer::read(qint64 localUserId) const
{
    // No entry is a normal answer (nullopt), while an entry that cannot be understood throws, so
    // callers can tell "not enrolled" from "damaged".
    const std::optional<QString> stored = store().read(key(localUserId));
    if (!stored)
        return std::nullopt;
    json entry;
    try {
        entry = json::parse(stored->toStdString());
    } catch (const json::parse_error &) {
        throw FormatError(QStringLiteral("The remembered server device entry is not JSON."));
    }
    // Valid JSON such as [] or 12 gets past the parser, but the key look-ups need an object.
    if (!entry.is_object())
        throw FormatError(QStringLiteral("The remembered server device entry is not a JSON object."));
    return entry;
}

void RememberedServer::forget(qint64 localUserId) const
{
    store().remove(key(localUserId));
}

void RememberedServer::writeEntry(qint64 localUserId, const json &entry) const
{
    store().write(key(localUserId), JsonWriter::text(entry));
}

QFuture<void> RememberedServer::enroll(qint64 localUserId, const OstrelServerConfig &config,
                                       const OstrelServerSession &session) const
{
    return OstrelFuture::guard<void>([&]() -> QFuture<void> {
        const std::optional<json> stored = read(localUserId);
        const QString endpoint = config.endpointText();
        // The continuations capture this copy instead of the object itself, which may be gone by
        // the time the server answers.
        const RememberedServer self = *this;
        if (stored && text(*stored, "endpoint") != endpoint) {
            // The server moved: the same credential must still belong to the
            // same server user there, and to the one who just signed in.
            const json before = *stored;
            const qint64 signedInUser = session.user.id;
            return OstrelDeviceSession(OstrelApiClient())
                .restoreDevice(config, credentialOf(before))
                .then([self, localUserId, before, endpoint, signedInUser](OstrelServerSession restored) {
                    const qint64 storedUser = integer(before, "server_user");
                    // Three ids must agree: with 7 stored and 7 restored but 9 signed in, this
                    // throws and the stored entry stays unchanged.
                    if (storedUser != restored.user.id || restored.user.id != signedInUser)
                        throw StateError(kIdentityReview);
                    // Starts from the old entry, so the credential and server user carry over;
                    // only the address changes, and previous_endpoint keeps just the latest former
                    // one.
                    json moved = before;
                    moved["previous_endpoint"] = text(before, "endpoint").toStdString();
                    moved["endpoint"] = endpoint.toStdString();
                    self.writeEntry(localUserId, moved);
                });
        }
        // Reached without an entry or with one for this same endpoint; the latter is replaced and
        // registered again with a new secret.
        json credential = json::object();
        credential["device_id"] = installationId().toStdString();
        credential["secret"] = SecureRandom::hex(32).toStdString();
        json entry = json::object();
        entry["endpoint"] = endpoint.toStdString();
        entry["server_user"] = session.user.id;
        entry["credential"] = credential;
        // Written before the server is asked: if the store refuses, this throws and no device is
        // registered whose secret was not kept.
        writeEntry(localUserId, entry);
        // The continuation takes the future, not its result, because only that form also runs when
        // the registration failed.
        return OstrelDeviceSession(OstrelApiClient())
            .enrollDevice(config, credential, session)
            .then([self, localUserId](QFuture<void> registered) {
                try {
                    // Already finished here, so this does not block; it is called to rethrow the
                    // stored failure.
                    registered.waitForFinished();
                } catch (...) {
                    // A device the server never confirmed is not remembered.
                    try {
                        self.forget(localUserId);
                    } catch (...) {
                    }
                    // The inner handler has ended, so this rethrows the registration's failure,
                    // not one from forget().
                    throw;
                }
            });
    });
}

QFuture<void> RememberedServer::revoke(qint64 localUserId) const
{
    return OstrelFuture::guard<void>([&]() -> QFuture<void> {
        // Read before forget(), which removes the entry holding the address and credential needed
        // for the exchange; if the exchange fails, the entry stays removed.
        const std::optional<json> stored = read(localUserId);
        forget(localUserId);
        if (!stored) {
            QPromise<void> done;
            done.start();
            done.finish();
            return done.future();
        }
        const OstrelServerConfig config = OstrelServerConfig::parse(text(*stored, "endpoint"), true);
        return OstrelDeviceSession(OstrelApiClient())
            .deviceExchange(config, QStringLiteral("revoke"), credentialOf(*stored))
            .then([](json) {});
    });
}

QString RememberedServer::installationId() const
{
    return installationId(m_folder.isEmpty() ? SyncFiles::applicationSupportFolder() : m_folder);
}

QString RememberedServer::installationId(const QString &folder)
{
    // The first outcome for each path holds until the program ends, failures included: after a
    // refused id, correcting the file has no effect before a restart. Later successful calls do
    // not touch the disk.
    static QHash<QString, std::variant<QString, std::exception_ptr>> firstReads;
    const QString path = QDir(folder).filePath(QString::fromLatin1(kInstallationFile));
    auto found = firstReads.find(path);
    if (found == firstReads.end()) {
        std::variant<QString, std::exception_ptr> result;
        try {
            result = readInstallationId(path);
        } catch (...) {
            result = std::current_exception();
        }
        found = firstReads.insert(path, result);
    }
    if (const auto *failure = std::get_if<std::exception_ptr>(&*found))
        std::rethrow_exception(*failure);
    return std::get<QString>(*found);
}

} // namespace erp
