#pragma once

#include "bench_common.h"

#include "database/database_helper.h"
#include "database/sqlite/database.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

// A private copy of the generated data set for a benchmark that writes: the
// per-user folders point at the copy, so the program opens it and the data
// set in the bench folder stays as generated. The copy goes with this object.
class BenchDataCopy {
public:
    // False, with the reason on stderr, when there is no data set or the
    // copy is not where the program looks for its file.
    bool make(int argc, char **argv, const char *name)
    {
        const QString dataFolder = useBenchFolder(argc, argv);
        const QString source = erp::DatabaseHelper::databaseFilePath();
        if (!QFileInfo::exists(source)) {
            std::fprintf(stderr, "No data set; run generate_dataset first.\n");
            return false;
        }
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/bench-") +
                                                   QString::fromUtf8(name) + QStringLiteral("-XXXXXX"));
        m_target = m_folder->path() + source.mid(dataFolder.size());
        QDir().mkpath(QFileInfo(m_target).absolutePath());
        erp::Database::open(source, erp::Database::OpenMode::ReadOnly)->backupTo(m_target);
        qputenv("HOME", m_folder->path().toUtf8());
        qputenv("XDG_DATA_HOME", (m_folder->path() + QStringLiteral("/share")).toUtf8());
        if (erp::DatabaseHelper::databaseFilePath() != m_target) {
            std::fprintf(stderr, "The copy is not where the program looks for its file.\n");
            return false;
        }
        return true;
    }

    const QString &target() const { return m_target; }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_target;
};
