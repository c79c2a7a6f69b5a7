/*
 * Checks a database file before the program relies on it, and writes the manifest beside a backup.
 * Both checks open the file read-only and test its application id, schema version and required
 * tables, throwing at the first failure. The full one adds SQLite's integrity check and returns
 * row counts, which writeBackupManifest can copy into its JSON; the cheap one compares the file's
 * length with its page count, allowing for pages that are still in the write-ahead log.
 */
#include "database/database_helper.h"

#include "database/sqlite/wal_log_pages.h"
#include "platform/durable_files.h"
#include "platform/private_files.h"
#include "utils/erp_error.h"
#include "utils/timestamp.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

// Steps 1 to 3 of the check: the file exists, is large enough, and opens on a
// separate read-only connection, which closes on every path when it leaves scope.
std::unique_ptr<Database> openForCheck(const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile())
        throw StateError(QStringLiteral("Backup file was not found."));
    if (info.size() < 1024)
        throw StateError(QStringLiteral("Backup file is empty or too small to be a valid ERP database."));
    return Database::open(file, Database::OpenMode::ReadOnly);
}

void checkApplicationId(const Database &db)
{
    if (db.scalar(QStringLiteral("PRAGMA application_id")).toLongLong() != DatabaseHelper::kApplicationId) {
        throw StateError(QStringLiteral("This database belongs to a different ERP distribution. DEV, legacy "
                                        "Production, and other-edition databases are intentionally blocked to "
                                        "prevent data mixing."));
    }
}

int checkSchemaVersion(const Database &db)
{
    const int version = db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    // SQLite reports 0 for a user_version that was never set, so the first schema number that
    // passes is 1.
    if (version < 1)
        throw StateError(QStringLiteral("Backup database schema version is missing."));
    if (version > DatabaseHelper::kSchemaVersion) {
        throw StateError(QStringLiteral("This backup uses database schema v%1, but this ERP supports up to v%2.")
                             .arg(version)
                             .arg(DatabaseHelper::kSchemaVersion));
    }
    return version;
}

QSet<QString> checkRequiredTables(const Database &db)
{
    QSet<QString> tables;
    for (const Row &row : db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        const QString name = row.value(QStringLiteral("name")).toString();
        if (!name.isEmpty())
            tables.insert(name);
    }
    // The set compares names with case, so a table called "Bills" would not satisfy "bills".
    for (const char *required : {"customers", "products", "bills"}) {
        if (!tables.contains(QString::fromLatin1(required)))
            throw StateError(QStringLiteral("Backup is missing required ERP table: %1.").arg(QLatin1String(required)));
    }
    return tables;
}

} // namespace

nlohmann::ordered_json DatabaseHelper::validateBackupFile(const QString &file)
{
    std::unique_ptr<Database> db = openForCheck(file);
    const qint64 size = QFileInfo(file).size();
    checkApplicationId(*db);

    // A sound file yields the single value "ok"; otherwise the value read becomes part of the
    // message. An invalid result gives an empty report, which fails the comparison too.
    const QVariant integrity = db->scalar(QStringLiteral("PRAGMA integrity_check"));
    const QString report = integrity.isValid() ? integrity.toString().toLower() : QString();
    if (report != QLatin1String("ok"))
        throw StateError(QStringLiteral("SQLite integrity check failed: ") + report);

    const int version = checkSchemaVersion(*db);
    const QSet<QString> tables = checkRequiredTables(*db);

    // A table the backup lacks counts as 0 instead of failing the query, which matters for those
    // outside checkRequiredTables, such as crm_leads. A table name cannot be bound as a parameter,
    // so it is quoted into the text.
    auto count = [&](const char *table) -> qint64 {
        const QString name = QString::fromLatin1(table);
        if (!tables.contains(name))
            return 0;
        return db->scalar(QStringLiteral("SELECT COUNT(*) AS count FROM %1").arg(SqlReader::quoteIdentifier(name)))
            .toLongLong();
    };

    nlohmann::ordered_json summary;
    summary["valid"] = true;
    summary["schema_version"] = version;
    summary["backup_format_version"] = 1;
    summary["file_size"] = size;
    summary["customers"] = count("customers");
    summary["products"] = count("products");
    summary["bills"] = count("bills");
    summary["job_cards"] = count("service_job_cards");
    summary["crm_leads"] = count("crm_leads");
    summary["users"] = count("app_users");
    db->close();
    return summary;
}

void DatabaseHelper::validateCheaply(const QString &file)
{
    std::unique_ptr<Database> db = openForCheck(file);
    checkApplicationId(*db);
    checkSchemaVersion(*db);
    checkRequiredTables(*db);
    // A file cut short (or grown) keeps its header; its pages then no longer fill it.
    const qint64 pageSize = db->scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    const qint64 pages = db->scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    db->close();
    const qint64 size = QFileInfo(file).size();
    // With 4096-byte pages and a page count of 10, the file must be 40960 bytes long to pass
    // without consulting the log.
    if (size == pages * pageSize)
        return;
    // The page count includes pages still only in the log (a checkpoint not
    // yet run, or one that found the disk full): the file may lack those,
    // and hold pages past a commit that made it smaller.
    const std::optional<WalLogPages> log = WalLogPages::of(file + QStringLiteral("-wal"));
    // With the same 10 pages, a file of 32768 bytes holds pages 1 to 8, so the log must supply 9
    // to 10. The division rounds down, so a partly written page 9 must come from the log as well.
    // The log must also agree on page size and committed page count, or it describes another
    // state.
    if (log && log->pageSize == pageSize && log->committedPages == pages && log->holdsAll(size / pageSize + 1, pages))
        return;
    throw StateError(
        QStringLiteral("The database file is incomplete: it holds %1 bytes of %2.").arg(size).arg(pages * pageSize));
}

void DatabaseHelper::writeBackupManifest(const QString &backupFile, const nlohmann::ordered_json &summary)
{
    nlohmann::ordered_json manifest;
    manifest["app"] = "BRIVANE ZURI ERP";
    manifest["edition"] = "Ostrel Server";
    manifest["backup_format_version"] = 1;
    manifest["created_at"] = Timestamp::now().toStdString();
    manifest["database_file"] = QFileInfo(backupFile).fileName().toStdString();
    // The summary is copied last, so its value replaces one already set under the same key, as
    // with backup_format_version.
    for (auto it = summary.begin(); it != summary.end(); ++it)
        manifest[it.key()] = it.value();

    const std::string text = manifest.dump(2);
    QFile out(backupFile + QStringLiteral(".meta.json"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw GeneralError(QStringLiteral("Unable to write ") + out.fileName() + QStringLiteral(": ") +
                           out.errorString());
    // Done while the file is still empty, before the summary's contents go in.
    PrivateFiles::restrictFile(out.fileName());
    const QByteArray bytes = QByteArray::fromStdString(text);
    if (out.write(bytes) != bytes.size() || !out.flush())
        throw GeneralError(QStringLiteral("Unable to write ") + out.fileName() + QStringLiteral(": ") +
                           out.errorString());
    out.close();
    // flush() hands the bytes to the operating system, which may still hold them in memory; the
    // sync comes before the method returns normally.
    if (!DurableFiles::syncFile(out.fileName()))
        throw GeneralError(QStringLiteral("Unable to write ") + out.fileName() + QStringLiteral(" to the disk."));
}

} // namespace erp
