/*
 * Keeps the user's manual links as an immutable value and moves it to and from a small JSON file.
 * Loading turns a missing or malformed file into an empty value, while saving and clearing throw
 * StateError on failure. A change is made by deriving a new value from a loaded one and then
 * calling save() on the result; until then the file still has the old links. Links are plain lists
 * searched in order, which preserves the order of entries.
 */
#include "data/api/import/local_server_sync_overrides.h"

#include "utils/erp_error.h"
#include "utils/json_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <filesystem>
#include <limits>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <nlohmann/json.hpp>
#include <unistd.h>
#endif

namespace erp {

using json = nlohmann::ordered_json;

namespace {

const QString kFileName = QStringLiteral("brivane_local_server_sync_overrides.json");

// A whole decimal number above 0, or none.
std::optional<qint64> positiveWhole(const QString &text)
{
    // Text with trailing letters, a fraction or an overflow clears ok, so "12a" and "1.5" give
    // none, as do "0" and "-4".
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value > 0 ? std::optional<qint64>(value) : std::nullopt;
}

// Accepts an id stored as an integer, a float or decimal text. Booleans, null, arrays and objects
// fall through to none.
std::optional<qint64> positiveServerId(const json &value)
{
    if (value.is_number_integer()) {
        // An unsigned value above the signed maximum becomes 0 here, which the next test rejects;
        // converting it directly could give a wrong id.
        const qint64 id =
            value.is_number_unsigned() && value.get<quint64>() > quint64(std::numeric_limits<qint64>::max())
                ? 0
                : value.get<qint64>();
        return id > 0 ? std::optional<qint64>(id) : std::nullopt;
    }
    if (value.is_number_float()) {
        // Truncating a value outside the 64-bit range is undefined; such a
        // value is dropped like any other unusable entry.
        const double number = std::trunc(value.get<double>());
        // The value is already truncated, so 12.9 is kept as 12 while 0.9 has become 0 and is
        // dropped.
        if (!std::isfinite(number) || number < 1 || number >= 9223372036854775808.0) {
            return std::nullopt;
        }
        return static_cast<qint64>(number);
    }
    if (value.is_string()) {
        return positiveWhole(QString::fromStdString(value.get<std::string>()));
    }
    return std::nullopt;
}

json encodeLinks(const LocalServerSyncOverrides::Links &links)
{
    json object = json::object();
    for (const auto &[localId, serverId] : links) {
        // JSON object keys must be strings, so the local id is written as decimal text, the form
        // _decodeIds parses back.
        object[std::to_string(localId)] = serverId;
    }
    return object;
}

void flushToDisk(QFile &file)
{
    // flush() only hands Qt's buffer to the operating system; the commit or fsync below asks the
    // system to put it on the disk. The order matters, since syncing first would miss the bytes
    // still buffered.
    if (!file.flush()) {
        throw StateError(QStringLiteral("Manual links could not be written: ") + file.errorString());
    }
#ifdef Q_OS_WIN
    const int done = ::_commit(file.handle());
#else
    const int done = ::fsync(file.handle());
#endif
    if (done != 0) {
        throw StateError(QStringLiteral("Manual links could not be flushed to disk."));
    }
}

} // namespace

LocalServerSyncOverrides::LocalServerSyncOverrides(Links customers, Links products)
    : m_customers(std::move(customers)), m_products(std::move(products))
{}

QString LocalServerSyncOverrides::_file()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir::toNativeSeparators(QDir(base).filePath(kFileName));
}

LocalServerSyncOverrides::Links LocalServerSyncOverrides::_decodeIds(const json &value)
{
    Links links;
    if (!value.is_object()) {
        return links;
    }
    for (const auto &[key, server] : value.items()) {
        const auto localId = positiveWhole(QString::fromStdString(key));
        const auto serverId = positiveServerId(server);
        if (localId && serverId) {
            // Going through with() keeps one entry per local id: keys "7" and "07" both mean 7, so
            // the later server id wins but stays at the first one's position.
            links = with(std::move(links), *localId, *serverId);
        }
    }
    return links;
}

LocalServerSyncOverrides LocalServerSyncOverrides::load()
{
    QFile file(_file());
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    try {
        // Broken text throws a json::exception, caught below, so a damaged file reads as no links
        // instead of stopping the import.
        const json value = json::parse(bytes.constBegin(), bytes.constEnd());
        if (!value.is_object()) {
            return {};
        }
        const auto customers = value.find("customers");
        const auto products = value.find("products");
        return LocalServerSyncOverrides(customers == value.end() ? Links() : _decodeIds(*customers),
                                        products == value.end() ? Links() : _decodeIds(*products));
    } catch (const json::exception &) {
        return {};
    }
}

QByteArray LocalServerSyncOverrides::encode() const
{
    json object = json::object();
    // The member names "customers" and "products" must stay the same as the ones load() looks up.
    object["version"] = 1;
    object["customers"] = encodeLinks(m_customers);
    object["products"] = encodeLinks(m_products);
    return JsonWriter::write(object);
}

void LocalServerSyncOverrides::save() const
{
    const QString path = _file();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw StateError(QStringLiteral("Manual links folder could not be created: ") + folder);
    }
    // The temporary file sits beside the target, so the rename stays within one folder and needs
    // no copying between volumes.
    const QString temporary = path + QStringLiteral(".tmp");
    {
        // The inner block closes the file before the rename; Windows may refuse to rename a file
        // that is still open.
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw StateError(QStringLiteral("Manual links could not be written: ") + file.errorString());
        }
        const QByteArray bytes = encode();
        if (file.write(bytes) != bytes.size()) {
            throw StateError(QStringLiteral("Manual links could not be written: ") + file.errorString());
        }
        flushToDisk(file);
    }
    // One rename that replaces the file: readers see the old or the new file.
    std::error_code error;
    // The paths are passed as UTF-16 so that folder names outside ASCII survive on Windows. The
    // error_code form reports a failed rename through error, which becomes a StateError below.
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), error);
    if (error) {
        throw StateError(QStringLiteral("Manual links could not be replaced: ") +
                         QString::fromStdString(error.message()));
    }
}

void LocalServerSyncOverrides::clearAll()
{
    QFile file(_file());
    // A file that does not exist already counts as cleared; only a failed removal throws.
    if (file.exists() && !file.remove()) {
        throw StateError(QStringLiteral("Manual links could not be deleted: ") + file.errorString());
    }
}

LocalServerSyncOverrides LocalServerSyncOverrides::withCustomerLink(qint64 localId, qint64 serverId) const
{
    return LocalServerSyncOverrides(with(m_customers, localId, serverId), m_products);
}

LocalServerSyncOverrides LocalServerSyncOverrides::withProductLink(qint64 localId, qint64 serverId) const
{
    return LocalServerSyncOverrides(m_customers, with(m_products, localId, serverId));
}

std::optional<qint64> LocalServerSyncOverrides::find(const Links &links, qint64 localId)
{
    for (const auto &[local, server] : links) {
        if (local == localId) {
            return server;
        }
    }
    return std::nullopt;
}

LocalServerSyncOverrides::Links LocalServerSyncOverrides::with(Links links, qint64 localId, qint64 serverId)
{
    // links is the function's own copy, so the caller's list stays as it was. Relinking an id
    // changes its server id in place: [(5, 11), (6, 12)] with 5 linked to 20 becomes [(5, 20), (6,
    // 12)].
    for (auto &link : links) {
        if (link.first == localId) {
            link.second = serverId;
            return links;
        }
    }
    links.append({localId, serverId});
    return links;
}

} // namespace erp
