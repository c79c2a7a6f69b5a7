#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace erp {

// A release description, held as the JSON object it was read from (its key
// order is kept for the update folder's copy).
class AppRelease {
public:
    // The verified description bytes, checked for what the download needs:
    // "build" a whole number above installedBuild ("This update is not newer
    // than the installed version."), "version" a text, "windows" an object
    // with "url" a text, "bytes" a whole number from 1 to 2 GiB and "sha256"
    // a text ("The update description is incomplete."). Call it only on bytes
    // whose signature was checked.
    static AppRelease fromVerifiedBytes(const QByteArray &bytes, qint64 installedBuild);

    static constexpr qint64 kMaxPackageBytes = qint64(2) * 1024 * 1024 * 1024;

    QString version() const;
    qint64 build() const;
    // Empty when the description has none.
    QString notes() const;
    // A copy of the "windows" object.
    nlohmann::ordered_json artifact() const;
    QString packageUrl() const;
    qint64 packageBytes() const;
    QString packageSha256() const;

    // The update folder's "release.json": every key in order, "edition" set
    // to "Customer", and "file" named in the "windows" and "android" objects.
    // Fails ("The update description is incomplete.") when either is not an
    // object.
    QByteArray folderDescription() const;

    const nlohmann::ordered_json &object() const { return m_json; }

private:
    explicit AppRelease(nlohmann::ordered_json json) : m_json(std::move(json)) {}

    nlohmann::ordered_json m_json;
};

} // namespace erp
