#pragma once

#include "support/event_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

namespace erp::test {

// A print queue of our own: a private CUPS scheduler on a socket in a
// temporary folder, with one PDF printer whose default paper is `paper`, set
// as the default queue of this process (CUPS_SERVER). Every job it is sent
// stays in its spool folder, where `spooledJobs` finds it. The system's own
// scheduler and queues are never touched. Needs cupsd, lpadmin and the
// cups-pdf driver file, and root, which the scheduler drops to "lp" for its
// helpers; `unavailable` says what is missing.
class PrivateCupsQueue {
public:
    explicit PrivateCupsQueue(const QString &paper = QStringLiteral("A4"))
    {
        m_missing = missingPart();
        if (!m_missing.isEmpty())
            return;
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/erp-cups-XXXXXX"));
        const QDir root(m_dir->path());
        for (const char *folder : {"spool", "cache", "state", "tmp", "log"})
            root.mkpath(QString::fromLatin1(folder));
        // The scheduler's helpers run as "lp" and reach the folder.
        QFile::setPermissions(root.path(), QFile::permissions(root.path()) | QFileDevice::ExeOther |
                                               QFileDevice::ReadOther | QFileDevice::ExeGroup | QFileDevice::ReadGroup);
        m_socket = root.filePath(QStringLiteral("cups.sock"));
        write(root.filePath(QStringLiteral("cupsd.conf")),
              QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\nPreserveJobFiles Yes\n"
                             "MaxJobs 0\nDefaultAuthType None\n<Policy default>\n<Limit All>\nOrder allow,deny\n"
                             "Allow all\n</Limit>\n</Policy>\n")
                  .arg(m_socket));
        write(root.filePath(QStringLiteral("cups-files.conf")),
              QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                             "TempDir %1/tmp\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                             "PageLog %1/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                             "FileDevice Yes\nSystemGroup root\nUser lp\nGroup lp\n")
                  .arg(root.path()));
        m_previousServer = qgetenv("CUPS_SERVER");
        m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
        qputenv("CUPS_SERVER", m_socket.toLocal8Bit());

        m_scheduler.setProcessChannelMode(QProcess::MergedChannels);
        m_scheduler.start(m_cupsd,
                          {QStringLiteral("-f"), QStringLiteral("-c"), root.filePath(QStringLiteral("cupsd.conf")),
                           QStringLiteral("-s"), root.filePath(QStringLiteral("cups-files.conf"))});
        if (!m_scheduler.waitForStarted() ||
            !eventually([this] { return run(m_lpstat, {QStringLiteral("-r")}).contains("is running"); })) {
            m_missing = QStringLiteral("the private CUPS scheduler did not start: ") +
                        QString::fromLocal8Bit(m_scheduler.readAll());
            return;
        }
        run(m_lpadmin,
            {QStringLiteral("-p"), kQueue, QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("file:/dev/null"),
             QStringLiteral("-P"), m_ppd, QStringLiteral("-o"), QStringLiteral("PageSize=") + paper});
        run(m_lpadmin, {QStringLiteral("-d"), kQueue});
        if (!run(m_lpstat, {QStringLiteral("-d")}).contains(kQueue.toLatin1()))
            m_missing = QStringLiteral("the private CUPS queue could not be made");
    }

    ~PrivateCupsQueue()
    {
        if (m_scheduler.state() != QProcess::NotRunning) {
            m_scheduler.terminate();
            if (!m_scheduler.waitForFinished(kGenerousWaitMs))
                m_scheduler.kill();
            m_scheduler.waitForFinished(kGenerousWaitMs);
        }
        if (m_dir) {
            if (m_hadServer)
                qputenv("CUPS_SERVER", m_previousServer);
            else
                qunsetenv("CUPS_SERVER");
        }
    }
    PrivateCupsQueue(const PrivateCupsQueue &) = delete;
    PrivateCupsQueue &operator=(const PrivateCupsQueue &) = delete;

    // Empty when the queue is there; else what it lacks.
    QString unavailable() const { return m_missing; }
    static inline const QString kQueue = QStringLiteral("Shop-A4-Printer");

    // The documents of the jobs the queue was sent, oldest first.
    QStringList spooledJobs() const
    {
        QStringList paths;
        const QDir spool(m_dir->path() + QStringLiteral("/spool"));
        for (const QFileInfo &file : spool.entryInfoList({QStringLiteral("d*")}, QDir::Files, QDir::Name))
            paths.append(file.absoluteFilePath());
        return paths;
    }

private:
    QString missingPart()
    {
        if (::geteuid() != 0)
            return QStringLiteral("a private CUPS scheduler needs root");
        const QStringList sbin{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")};
        m_cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), sbin);
        m_lpadmin = QStandardPaths::findExecutable(QStringLiteral("lpadmin"), sbin);
        m_lpstat = QStandardPaths::findExecutable(QStringLiteral("lpstat"), sbin);
        m_ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
        if (m_cupsd.isEmpty() || m_lpadmin.isEmpty() || m_lpstat.isEmpty() || !QFileInfo::exists(m_ppd))
            return QStringLiteral("cups and printer-driver-cups-pdf are not installed");
        return {};
    }
    static void write(const QString &path, const QString &text)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
    }
    static QByteArray run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        process.waitForFinished(kGenerousWaitMs);
        return process.readAll();
    }

    QString m_missing;
    QString m_cupsd;
    QString m_lpadmin;
    QString m_lpstat;
    QString m_ppd;
    QString m_socket;
    QByteArray m_previousServer;
    bool m_hadServer = false;
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_scheduler;
};

} // namespace erp::test
