#include "platform/single_instance_names.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QRegularExpression>
#else
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace erp {

namespace {

const QLatin1String kInstanceName("BRIVANE_ZURI_Client_ERP");

} // namespace

#ifdef Q_OS_WIN

QString SingleInstanceNames::lockKey()
{
    return QStringLiteral("Local\\") + kInstanceName;
}

QString SingleInstanceNames::serverName()
{
    // Pipe names are machine-wide; the user name keeps users apart, and the
    // server admits only its own user.
    QString user = qEnvironmentVariable("USERNAME");
    user.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return kInstanceName + QLatin1Char('-') + user;
}

QString SingleInstanceNames::privateFolder()
{
    return QString();
}

bool SingleInstanceNames::isPrivateFolder(const QString &)
{
    return false;
}

#else

QString SingleInstanceNames::lockKey()
{
    const QString folder = privateFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kInstanceName + QStringLiteral(".lock");
}

QString SingleInstanceNames::serverName()
{
    const QString folder = privateFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kInstanceName + QStringLiteral(".sock");
}

QString SingleInstanceNames::privateFolder()
{
    // Qt checks and, where it can, repairs XDG_RUNTIME_DIR (or makes its own
    // runtime-<user> folder); the check below decides whether we trust it.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return runtime;

    // The temporary folder is shared by all users: make a folder of our own
    // there and use it only if it really is ours and closed to others.
    const QString fallback =
        QDir::tempPath() + QStringLiteral("/brivane-erp-") + QString::number(static_cast<qulonglong>(::geteuid()));
    if (::mkdir(QFile::encodeName(fallback).constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return isPrivateFolder(fallback) ? fallback : QString();
}

bool SingleInstanceNames::isPrivateFolder(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

#endif

} // namespace erp
