/*
 * Locates a small text file and returns the identity in it, or none if any step fails. An empty
 * folder stands for "no location": defaultFolder may give it, filePath passes it on as an empty
 * path, and read then stops.
 */
#include "services/service/installation_identity.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace erp {

InstallationIdentity::InstallationIdentity(QString folder) : m_folder(std::move(folder)) {}

QString InstallationIdentity::defaultFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without this, an empty base would make QDir mean the current directory.
    if (base.isEmpty())
        return {};
    return QDir(base).filePath(QStringLiteral("brivane_zuri_erp_client_identity"));
}

QString InstallationIdentity::filePath() const
{
    if (m_folder.isEmpty())
        return {};
    return QDir(m_folder).filePath(QStringLiteral("installation_id.txt"));
}

std::optional<QString> InstallationIdentity::read() const
{
    const QString path = filePath();
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The identity is a few dozen characters; anything far larger is not one.
    const QString text = QString::fromUtf8(file.read(4096)).trimmed();
    if (!looksLikeInstallationId(text))
        return std::nullopt;
    return text;
}

bool InstallationIdentity::looksLikeInstallationId(const QString &text)
{
    // The anchors demand the whole text, 32 characters: 8 for the prefix, 4, then four times 5.
    static const QRegularExpression pattern(QStringLiteral("^BRIVANE-[A-Z0-9]{4}(?:-[A-Z0-9]{4}){4}$"));
    return pattern.match(text).hasMatch();
}

} // namespace erp
