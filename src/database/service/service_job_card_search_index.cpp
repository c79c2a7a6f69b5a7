#include "database/service/service_job_card_search_index.h"

#include <QStringList>

namespace erp {

namespace {

const char *const kColumns[] = {"job_card_number", "customer_name", "mobile_number", "product_or_project",
                                "serial_number",   "complaint",     "job_type"};

// A trigram can only narrow needles of three characters or more.
constexpr qsizetype kTrigram = 3;

QString columnList()
{
    QStringList names;
    for (const char *column : kColumns)
        names.append(QString::fromLatin1(column));
    names.append(QStringLiteral("wide"));
    return names.join(QStringLiteral(", "));
}

// The values of one row as the index stores them; `wide` is set when any
// text holds a character outside printable ASCII (or is a blob), where
// QString's lower-casing and the tokenizer's may differ.
QString valuesOf(const QString &row)
{
    QStringList values;
    QStringList joined;
    QStringList blobs;
    for (const char *column : kColumns) {
        const QString value = QStringLiteral("%1.%2").arg(row, QLatin1String(column));
        values.append(value);
        joined.append(QStringLiteral("ifnull(%1, '')").arg(value));
        blobs.append(QStringLiteral("typeof(%1) = 'blob'").arg(value));
    }
    values.append(QStringLiteral("CASE WHEN (%1) GLOB '*[^ -~]*' OR %2 THEN 'wide' ELSE '' END")
                      .arg(joined.join(QStringLiteral(" || ")), blobs.join(QStringLiteral(" OR "))));
    return values.join(QStringLiteral(", "));
}

bool tableExists(const SqlReader &db, const QString &name)
{
    return !db.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"), {name}).isEmpty();
}

} // namespace

const char *const ServiceJobCardSearchIndex::kTable = "service_job_card_search";

bool ServiceJobCardSearchIndex::exists(const SqlReader &db)
{
    return tableExists(db, QString::fromLatin1(kTable));
}

void ServiceJobCardSearchIndex::ensureSchema(SqlExecutor &db)
{
    const QString table = QString::fromLatin1(kTable);
    if (!tableExists(db, QStringLiteral("service_job_cards")))
        return;
    const QString columns = columnList();
    const bool created = !tableExists(db, table);
    if (created) {
        db.execute(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, tokenize = 'trigram')").arg(table, columns));
        db.execute(QStringLiteral("INSERT INTO %1(rowid, %2) SELECT id, %3 FROM service_job_cards AS card")
                       .arg(table, columns, valuesOf(QStringLiteral("card"))));
    }
    // The insert clears the id first: INSERT OR REPLACE removes the old row
    // without firing the delete trigger.
    const QString fill = QStringLiteral("DELETE FROM %1 WHERE rowid = new.id; "
                                        "INSERT INTO %1(rowid, %2) VALUES (new.id, %3); ")
                             .arg(table, columns, valuesOf(QStringLiteral("new")));
    QStringList watched;
    for (const char *column : kColumns)
        watched.append(QString::fromLatin1(column));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_after_insert AFTER INSERT ON service_job_cards "
                              "BEGIN %2END")
                   .arg(table, fill));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_after_update AFTER UPDATE OF id, %2 "
                              "ON service_job_cards BEGIN DELETE FROM %1 WHERE rowid = old.id; %3END")
                   .arg(table, watched.join(QStringLiteral(", ")), fill));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_after_delete AFTER DELETE ON service_job_cards "
                              "BEGIN DELETE FROM %1 WHERE rowid = old.id; END")
                   .arg(table));
}

std::optional<QString> ServiceJobCardSearchIndex::matchFor(const QString &needle)
{
    if (needle.size() < kTrigram)
        return std::nullopt;
    for (const QChar c : needle) {
        // Printable ASCII without the space: a space may join two texts.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return std::nullopt;
    }
    QString phrase = needle;
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + phrase + QStringLiteral("\" OR wide : \"wide\"");
}

} // namespace erp
