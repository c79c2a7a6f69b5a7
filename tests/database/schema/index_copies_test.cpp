// Each index the program keeps is one of a kind: two indexes of the same
// columns would both be written on every change, checked at every open and
// copied by every backup, and only one ever read.
#include "database/database_helper.h"
#include "database/sqlite/database.h"
#include "database/sqlite/transaction.h"
#include "schema_test_support.h"

#include <QMap>
#include <QRegularExpression>

namespace erp::test {
namespace {

// Each index of the file by what it covers (its table, columns and WHERE,
// spelled alike), with the names of the indexes that cover it.
QMap<QString, QStringList> indexesByCover(const SqlReader &db)
{
    QMap<QString, QStringList> covers;
    static const QRegularExpression on(QStringLiteral("\\bON\\b"), QRegularExpression::CaseInsensitiveOption);
    for (const Row &row :
         db.rawQuery(QStringLiteral("SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL"))) {
        const QString sql = row.value(QStringLiteral("sql")).toString();
        const qsizetype at = sql.indexOf(on);
        if (at < 0)
            continue;
        QString cover = sql.mid(at).toLower().remove(QLatin1Char('"'));
        cover.remove(QRegularExpression(QStringLiteral("\\s+")));
        const bool unique = sql.left(at).contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive);
        covers[(unique ? QStringLiteral("unique ") : QString()) + cover].append(
            row.value(QStringLiteral("name")).toString());
    }
    return covers;
}

bool indexExists(const SqlReader &db, const char *name)
{
    return db.indexExists(QString::fromLatin1(name));
}

TEST(IndexCopiesTest, NoTwoIndexesOfTheProgramsFileCoverTheSameColumns)
{
    const QMap<QString, QStringList> covers = indexesByCover(DatabaseHelper::instance().database());
    ASSERT_FALSE(covers.isEmpty());
    for (auto it = covers.cbegin(); it != covers.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << ": " << it.value().join(u", ").toStdString();
    DatabaseHelper::instance().closeDatabase();
}

TEST(IndexCopiesTest, TheOpenDropsTheCopiesAnOlderLayoutMade)
{
    const struct {
        const char *copy;
        const char *kept;
        const char *columns;
    } copies[] = {
        {"idx_stock_history_report_reference", "idx_stock_history_reference", "stock_history(reference_id)"},
        {"idx_service_job_card_parts_card", "idx_service_job_card_parts_job", "service_job_card_parts(job_card_id)"},
        {"idx_service_job_card_labour_card", "idx_service_job_card_labour_job", "service_job_card_labour(job_card_id)"},
    };
    Database &before = DatabaseHelper::instance().database();
    before.transaction([&](Transaction &txn) {
        for (const auto &c : copies)
            txn.execute(QStringLiteral("CREATE INDEX %1 ON %2").arg(QLatin1String(c.copy), QLatin1String(c.columns)));
    });
    for (const auto &c : copies)
        ASSERT_TRUE(indexExists(before, c.copy)) << c.copy;
    DatabaseHelper::instance().closeDatabase();

    const Database &after = DatabaseHelper::instance().database();
    for (const auto &c : copies) {
        EXPECT_FALSE(indexExists(after, c.copy)) << c.copy;
        EXPECT_TRUE(indexExists(after, c.kept)) << c.kept;
    }
    DatabaseHelper::instance().closeDatabase();
}

} // namespace
} // namespace erp::test
