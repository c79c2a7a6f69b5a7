#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QString>

// Points the per-user folders at a benchmark folder, so the program's own
// database path resolves inside it and never touches the user's real data.
inline QString useBenchFolder(int argc, char **argv)
{
    QString folder = QStringLiteral("bench-data");
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--")))
            ++i; // every option takes one value
        else
            folder = arg;
    }
    QDir().mkpath(folder);
    folder = QDir(folder).absolutePath();
    qputenv("HOME", folder.toUtf8());
    qputenv("XDG_DATA_HOME", (folder + QStringLiteral("/share")).toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Brivane"));
    QCoreApplication::setApplicationName(QStringLiteral("BRIVANE ZURI ERP"));
    return folder;
}
