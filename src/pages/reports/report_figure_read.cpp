#include "pages/reports/report_figure_read.h"

#include "database/reports/report_store.h"
#include "database/sqlite/database.h"

#include <QMutex>
#include <QMutexLocker>

namespace erp {

namespace {

QMutex &indexBuild()
{
    static QMutex mutex;
    return mutex;
}

void buildMissingIndexes(Database &connection, const QString &path)
{
    if (!ReportStore::indexesMissing(connection))
        return;
    const QMutexLocker lock(&indexBuild());
    std::unique_ptr<Database> writer = Database::open(path, Database::OpenMode::ReadWrite);
    if (ReportStore::indexesMissing(*writer))
        ReportStore::ensureIndexes(*writer);
}

} // namespace

ReportFigureRead::ReportFigureRead(Database &database, QObject *parent)
    : BackgroundRead(database, buildMissingIndexes, parent)
{}

} // namespace erp

#include "moc_report_figure_read.cpp"
