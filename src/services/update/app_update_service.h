#pragma once

#include "services/update/app_release.h"
#include "services/update/package_download.h"
#include "services/update/release_source.h"
#include "utils/app_version.h"

#include <QFuture>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace erp {

// The update check and the verified download. A description is believed
// only with a valid Ed25519 signature over its exact bytes under the
// program's public key; only then is any field read, and the package it
// names is accepted only with its exact size and SHA-256.
class AppUpdateService {
public:
    static const QString kNotConfigured;
    static const QString kInsecureAddress;
    static const QString kSignatureInvalid;

    // The program as built: no release source, the built-in public key, this
    // program's build number.
    AppUpdateService();
    AppUpdateService(std::shared_ptr<ReleaseSource> source, QByteArray publicKeyPem,
                     qint64 installedBuild = AppVersion::kBuild);

    // The newest release description from the source, verified and checked.
    QFuture<AppRelease> check() const;

    // Downloads and verifies the release's Windows package into the folder;
    // the path of "Windows_Update.exe".
    QFuture<QString> download(const AppRelease &release, const QString &folder,
                              std::function<void(double)> onProgress) const;

    // The address, refused unless it is https with a host and without user
    // information or fragment ("Updates require a secure HTTPS address.").
    static QUrl secureUrl(const QString &text);

    // The per-user application-support folder + "/verified_updates/<build>".
    static QString updateFolder(const AppRelease &release);
    // Writes "release.json" and copies both update scripts into the folder.
    static void prepareFolder(const AppRelease &release, const QString &folder);
    // The script host's arguments for the folder's "Wait_And_Update.ps1".
    static QStringList scriptArguments(const QString &folder, qint64 processId, const QString &programFolder);

    void setLimits(const PackageDownloadLimits &limits) { m_limits = limits; }

private:
    std::shared_ptr<ReleaseSource> m_source;
    QByteArray m_publicKey;
    qint64 m_installedBuild = 0;
    PackageDownloadLimits m_limits;
};

} // namespace erp
