/*
 * Takes an update from its description to a folder ready for installing. check fetches the
 * description, verifies its signature and only then parses it into an AppRelease, the type that
 * download, updateFolder and prepareFolder work from. prepareFolder adds the description and the
 * PowerShell scripts to a folder, and scriptArguments builds the command line that starts one of
 * them there. Problems found here are raised as UpdateFailure, inside the future in the case of
 * check.
 */
#include "services/update/app_update_service.h"

#include "data/api/ostrel_future.h"
#include "platform/private_files.h"
#include "services/update/release_signature.h"
#include "services/update/update_failure.h"

#include <QFile>
#include <QStandardPaths>

namespace erp {

const QString AppUpdateService::kNotConfigured =
    QStringLiteral("Online updates are not configured yet. Use your matching offline update package.");
const QString AppUpdateService::kInsecureAddress = QStringLiteral("Updates require a secure HTTPS address.");
const QString AppUpdateService::kSignatureInvalid =
    QStringLiteral("Update description signature is invalid. Installation blocked.");

namespace {

// Each name serves both as the resource name and as the file name in the update folder.
// scriptArguments repeats the second one, so the two must change together.
const QStringList kScripts = {QStringLiteral("Update_ERP.ps1"), QStringLiteral("Wait_And_Update.ps1")};

// Replaces the file's content. The explicit flush brings a late write error, such as a full disk,
// to light here, because the destructor would close the file without reporting it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw UpdateFailure(QStringLiteral("The update folder could not be prepared."));
}

} // namespace

// Without a source, check fails with kNotConfigured.
AppUpdateService::AppUpdateService() : AppUpdateService(nullptr, ReleaseSignature::builtInPublicKey()) {}

AppUpdateService::AppUpdateService(std::shared_ptr<ReleaseSource> source, QByteArray publicKeyPem,
                                   qint64 installedBuild)
    : m_source(std::move(source)), m_publicKey(std::move(publicKeyPem)), m_installedBuild(installedBuild)
{}

QFuture<AppRelease> AppUpdateService::check() const
{
    // Delivered as a failed future, so the caller handles this case the same way as a failed
    // fetch.
    if (!m_source)
        return OstrelFuture::failedWith<AppRelease>(UpdateFailure(kNotConfigured));
    return OstrelFuture::guard<AppRelease>([&] {
        // The key and build number are copied into the continuation, which therefore does not
        // depend on this object when the answer arrives. An exception thrown inside it ends up in
        // the returned future.
        return m_source->fetch().then([key = m_publicKey, build = m_installedBuild](const ReleaseDocument &document) {
            // Nothing of the description is read before its signature holds.
            if (!ReleaseSignature::verify(key, document.description, document.signature))
                throw UpdateFailure(kSignatureInvalid);
            return AppRelease::fromVerifiedBytes(document.description, build);
        });
    });
}

QFuture<QString> AppUpdateService::download(const AppRelease &release, const QString &folder,
                                            std::function<void(double)> onProgress) const
{
    return PackageDownload::start(release, folder, std::move(onProgress), m_limits);
}

// Accepts only an absolute HTTPS address with a host, without user details or a fragment, and
// throws for the rest. Strict mode rejects malformed text instead of repairing it. The raw text is
// searched for "#" as well, so the result does not rest on the parsed form alone.
QUrl AppUpdateService::secureUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const bool secure = url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
                        url.userInfo().isEmpty() && !url.authority().contains(QLatin1Char('@')) && !url.hasFragment() &&
                        !text.contains(QLatin1Char('#'));
    if (!secure)
        throw UpdateFailure(kInsecureAddress);
    return url;
}

// Build 42 gives a path ending in "/verified_updates/42", so each build has its own folder. The
// path is only computed; prepareFolder creates it.
QString AppUpdateService::updateFolder(const AppRelease &release)
{
    // Named by the verified whole number: no path text comes from the description.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/verified_updates/") +
           QString::number(release.build());
}

void AppUpdateService::prepareFolder(const AppRelease &release, const QString &folder)
{
    if (!PrivateFiles::makeFolder(folder))
        throw UpdateFailure(QStringLiteral("The update folder could not be prepared."));
    // folderDescription runs before the file is opened, so a description without an "android"
    // object fails here without leaving a release.json behind or changing an old one.
    writeFile(folder + QStringLiteral("/release.json"), release.folderDescription());
    for (const QString &script : kScripts) {
        QFile asset(QStringLiteral(":/assets/updates/") + script);
        // Text mode turns CRLF line ends into LF while reading, and writeFile writes the bytes
        // unchanged, so the scripts arrive with LF ends.
        if (!asset.open(QIODevice::ReadOnly | QIODevice::Text))
            throw UpdateFailure(QStringLiteral("The update script ") + script + QStringLiteral(" is missing."));
        writeFile(folder + QLatin1Char('/') + script, asset.readAll());
    }
}

// PowerShell takes what follows -File as the script and the script's own parameters. Its own
// switches must therefore stay in front, while -ParentPid and -AppDirectory must come after the
// script path to reach Wait_And_Update.ps1.
QStringList AppUpdateService::scriptArguments(const QString &folder, qint64 processId, const QString &programFolder)
{
    return {QStringLiteral("-NoProfile"),
            QStringLiteral("-ExecutionPolicy"),
            QStringLiteral("Bypass"),
            QStringLiteral("-File"),
            folder + QStringLiteral("/Wait_And_Update.ps1"),
            QStringLiteral("-ParentPid"),
            QString::number(processId),
            QStringLiteral("-AppDirectory"),
            programFolder};
}

} // namespace erp
