/*
 * Keeps money movements from many source tables in one derived table, with cash and digital sums
 * per branch and day beside it. Triggers on the source tables mark written records as pending;
 * settle() takes the old rows of marked records out of the totals, derives them again and adds the
 * new ones. rebuild() derives everything afresh when rows were written unmarked, nothing was built
 * yet or the local time zone changed. ensureSchema() makes the tables and triggers and ends in one
 * of the two. Totals are adjusted rather than recounted in settling, so movements and totals must
 * change together in one transaction.
 */
#include "database/accounts/money_ledger.h"

#include "database/accounts/account_sort_key.h"
#include "database/sqlite/database.h"
#include "models/company/company_identity.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTimeZone>

#include <utility>

namespace erp {

const QString MoneyLedger::kMovements = QStringLiteral("money_movements");
const QString MoneyLedger::kDayTotals = QStringLiteral("money_day_totals");

namespace {

using Unit = MoneyMovementRules::Unit;

const QString kPending = QStringLiteral("money_ledger_pending");
// Name and value pairs: whether the ledger was built, the zone its dates were keyed in and the
// developer branch.
const QString kState = QStringLiteral("money_ledger_state");
const QString kCompanyBranches = QStringLiteral("company_branches");

// The tables each kind of row is read from, with the columns its rule reads:
// a kind is derived only when all are there (a new file makes some tables on
// first use; a file of an old layout may lack a column until it is added).
using Needs = QList<std::pair<QString, QStringList>>;

Needs unitNeeds(Unit unit)
{
    const auto columns = [](const char *names) { return QString::fromLatin1(names).split(QLatin1Char(' ')); };
    const QString payments = QStringLiteral("customer_payments");
    const char *paymentColumns = "receipt_number reference_number payment_date branch amount payment_mode";
    const char *expenseColumns = "expense_date category description payment_mode branch amount expense_status";
    const char *counterColumns = "bill_date bill_number payment_mode branch received_amount bill_status customer_id";
    switch (unit) {
    case MoneyMovementRules::CustomerReceipts:
        return {{payments, columns(paymentColumns)}};
    case MoneyMovementRules::BillMoney:
        return {{QStringLiteral("bills"), columns("advance_paid received_amount bill_status payment_date bill_date "
                                                  "branch bill_number payment_mode")},
                {payments, columns("bill_id amount")}};
    case MoneyMovementRules::SupplierPayments:
        return {{QStringLiteral("supplier_payments"), columns(paymentColumns)}};
    case MoneyMovementRules::Expenses:
        return {{QStringLiteral("expenses"), columns(expenseColumns)}};
    case MoneyMovementRules::CounterExpenses:
        return {{QStringLiteral("esavai_expenses"), columns(expenseColumns)}};
    case MoneyMovementRules::SiteFundExpenses:
        return {{QStringLiteral("staff_site_fund_expenses"),
                 columns("entry_type entry_status site_fund_id expense_date category description amount")},
                {QStringLiteral("staff_site_funds"), columns("fund_status branch")}};
    case MoneyMovementRules::CounterReceipts:
        return {{QStringLiteral("esavai_bills"), columns(counterColumns)}};
    case MoneyMovementRules::CounterCashUse:
        // Asks for cash_use on top of the receipt columns, so a file without that column still
        // derives the counter receipts.
        return {{QStringLiteral("esavai_bills"), columns(counterColumns) << QStringLiteral("cash_use")}};
    case MoneyMovementRules::DeveloperSales:
        return {{QStringLiteral("developer_sales"),
                 columns("sale_date sale_number product_name payment_mode received_amount sale_status amount")},
                {payments, columns("bill_id amount")}};
    case MoneyMovementRules::Advances:
        return {{QStringLiteral("staff_advances"),
                 columns("advance_date staff_name payment_mode branch amount advance_status")}};
    case MoneyMovementRules::Payrolls:
        return {{QStringLiteral("staff_payrolls"),
                 columns("paid_date staff_name salary_month payment_mode branch net_salary payroll_status")}};
    case MoneyMovementRules::FundsIssued:
        return {{QStringLiteral("staff_site_funds"),
                 columns("issue_date staff_name site_name payment_mode branch amount fund_status")}};
    case MoneyMovementRules::FundsReturned:
        return {{QStringLiteral("staff_site_funds"),
                 columns("return_date staff_name return_payment_mode branch returned_amount fund_status")}};
    case MoneyMovementRules::Loans:
        return {{QStringLiteral("loans"), {}}, {QStringLiteral("loan_payments"), {}}};
    case MoneyMovementRules::JournalBank:
    case MoneyMovementRules::JournalCash:
        return {{QStringLiteral("account_journal"),
                 columns("entry_date kind cash_cents bank_cents reason entered_by branch")}};
    case MoneyMovementRules::CustomerRefunds:
    case MoneyMovementRules::SupplierRefunds:
        return {{QStringLiteral("document_returns"), columns("state kind refund_paise return_date")}};
    // With no needs listed, sourcesPresent() answers true, so such a kind is derived whatever
    // tables the file has.
    default:
        // Bill history looks for its table itself.
        return {};
    }
}

bool sourcesPresent(const SqlReader &reader, Unit unit)
{
    for (const auto &[table, needed] : unitNeeds(unit)) {
        if (!reader.tableExists(table))
            return false;
        if (needed.isEmpty())
            continue;
        const QSet<QString> &present = reader.columnSet(table);
        for (const QString &column : needed) {
            if (!present.contains(column))
                return false;
        }
    }
    return true;
}

QString triggerName(const QString &table, const char *event)
{
    // For bills and del this gives money_ledger_bills_del. watchedTables() and ensureTriggers()
    // find triggers by this name, so a new pattern would leave the old triggers in place and add a
    // second set beside them.
    return QStringLiteral("money_ledger_%1_%2").arg(table, QLatin1String(event));
}

// The marks one written row leaves: the row itself and, for a receipt or a
// history row, the bill whose received money it explains.
QString marks(const QString &table, const char *row)
{
    const QString which = QLatin1String(row);
    // Never a conflict: the writing statement's own conflict rule (an
    // INSERT OR ABORT) would override one given here.
    const QString mark = QStringLiteral("INSERT INTO money_ledger_pending (tbl, id) SELECT '%1', m FROM (SELECT %2 AS "
                                        "m) WHERE m IS NOT NULL AND NOT EXISTS (SELECT 1 FROM money_ledger_pending "
                                        "WHERE tbl = '%1' AND id = m);");
    QString body = mark.arg(table, which + QStringLiteral(".rowid"));
    // A receipt with rowid 12 and bill_id 5 marks (customer_payments, 12) and (bills, 5). A NULL
    // bill_id leaves no second mark, because the statement filters out NULL ids. The cast brings a
    // bill_id held as text to the integer that the pending id uses.
    if (table == QStringLiteral("customer_payments") || table == QStringLiteral("payment_history"))
        body += QLatin1Char(' ') +
                mark.arg(QStringLiteral("bills"), QStringLiteral("CAST(%1.bill_id AS INTEGER)").arg(which));
    return body;
}

bool triggerExists(const SqlReader &reader, const QString &name)
{
    return reader
               .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {name})
               .toLongLong() != 0;
}

// How many source tables are there, and how many of them have their triggers.
std::pair<qint64, qint64> watchedTables(const SqlReader &reader)
{
    QStringList tables;
    QStringList triggers;
    QVariantList args;
    for (const QString &table : MoneyLedger::sourceTables()) {
        tables << QStringLiteral("?");
        args << table;
    }
    for (const QString &table : MoneyLedger::sourceTables()) {
        triggers << QStringLiteral("?");
        // The delete trigger stands for the set of three: ensureTriggers() makes it last, so where
        // it exists the other two were made before it.
        args << triggerName(table, "del");
    }
    const Row counts =
        reader
            .rawQuery(QStringLiteral("SELECT (SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                     "(%1)) AS tables, (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND "
                                     "name IN (%2)) AS triggers")
                          .arg(tables.join(QLatin1Char(',')), triggers.join(QLatin1Char(','))),
                      args)
            .value(0);
    return {counts.value(QStringLiteral("tables")).toLongLong(), counts.value(QStringLiteral("triggers")).toLongLong()};
}

// The columns the rows of `table` are derived from: an update of any other
// (a sync flag, a bill's status text) changes no money. Every column for the
// tables read whole or by other stores' rules.
QStringList moneyColumns(const QString &table)
{
    // Tables absent here, such as payment_history or loans, get an empty list, and their update
    // trigger then fires on any column. A column newly read by a derive rule for a listed table
    // must be added here too, or edits to it alone would leave no mark and the ledger would keep
    // the old figures.
    static const QHash<QString, QStringList> columns = {
        {QStringLiteral("customer_payments"),
         {QStringLiteral("id"), QStringLiteral("receipt_number"), QStringLiteral("reference_number"),
          QStringLiteral("payment_date"), QStringLiteral("branch"), QStringLiteral("amount"),
          QStringLiteral("payment_mode"), QStringLiteral("bill_id")}},
        {QStringLiteral("supplier_payments"),
         {QStringLiteral("id"), QStringLiteral("receipt_number"), QStringLiteral("reference_number"),
          QStringLiteral("payment_date"), QStringLiteral("branch"), QStringLiteral("amount"),
          QStringLiteral("payment_mode")}},
        {QStringLiteral("bills"),
         {QStringLiteral("id"), QStringLiteral("advance_paid"), QStringLiteral("received_amount"),
          QStringLiteral("bill_status"), QStringLiteral("payment_date"), QStringLiteral("bill_date"),
          QStringLiteral("branch"), QStringLiteral("bill_number"), QStringLiteral("payment_mode"),
          QStringLiteral("customer_id"), QStringLiteral("financial_year")}},
        {QStringLiteral("expenses"),
         {QStringLiteral("id"), QStringLiteral("expense_date"), QStringLiteral("category"),
          QStringLiteral("description"), QStringLiteral("payment_mode"), QStringLiteral("branch"),
          QStringLiteral("amount"), QStringLiteral("expense_status")}},
        {QStringLiteral("esavai_expenses"),
         {QStringLiteral("id"), QStringLiteral("expense_date"), QStringLiteral("category"),
          QStringLiteral("description"), QStringLiteral("payment_mode"), QStringLiteral("branch"),
          QStringLiteral("amount"), QStringLiteral("expense_status")}},
        {QStringLiteral("esavai_bills"),
         {QStringLiteral("id"), QStringLiteral("bill_date"), QStringLiteral("bill_number"),
          QStringLiteral("payment_mode"), QStringLiteral("branch"), QStringLiteral("received_amount"),
          QStringLiteral("bill_status"), QStringLiteral("customer_id"), QStringLiteral("cash_use")}},
        {QStringLiteral("developer_sales"),
         {QStringLiteral("id"), QStringLiteral("sale_date"), QStringLiteral("sale_number"),
          QStringLiteral("product_name"), QStringLiteral("payment_mode"), QStringLiteral("received_amount"),
          QStringLiteral("sale_status")}},
        {QStringLiteral("staff_advances"),
         {QStringLiteral("id"), QStringLiteral("advance_date"), QStringLiteral("staff_name"),
          QStringLiteral("payment_mode"), QStringLiteral("branch"), QStringLiteral("amount"),
          QStringLiteral("advance_status")}},
        {QStringLiteral("staff_payrolls"),
         {QStringLiteral("id"), QStringLiteral("paid_date"), QStringLiteral("staff_name"),
          QStringLiteral("salary_month"), QStringLiteral("payment_mode"), QStringLiteral("branch"),
          QStringLiteral("net_salary"), QStringLiteral("payroll_status")}},
        {QStringLiteral("account_journal"),
         {QStringLiteral("id"), QStringLiteral("entry_date"), QStringLiteral("kind"), QStringLiteral("cash_cents"),
          QStringLiteral("bank_cents"), QStringLiteral("reason"), QStringLiteral("entered_by"),
          QStringLiteral("branch")}},
        {kCompanyBranches,
         {QStringLiteral("branch_name"), QStringLiteral("is_active"), QStringLiteral("is_head_office")}},
    };
    return columns.value(table);
}

// " OF a, b" of the money columns `table` has; nothing for a table whose
// every column counts.
QString updatedColumns(const SqlReader &reader, const QString &table)
{
    const QStringList wanted = moneyColumns(table);
    if (wanted.isEmpty())
        return {};
    return reader.updateOfColumns(table, wanted);
}

// Makes the missing triggers; true when a table that had none holds rows,
// written unmarked.
bool ensureTriggers(SqlExecutor &db)
{
    bool unmarkedRows = false;
    for (const QString &table : MoneyLedger::sourceTables()) {
        // A table with its delete trigger is taken as done. One missing from the file is passed
        // over and gets its triggers on a later call, once it exists.
        if (!db.tableExists(table) || triggerExists(db, triggerName(table, "del")))
            continue;
        const QString quotedTable = SqlReader::quoteIdentifier(table);
        // Asked before the triggers are made: rows already there were written with no mark, so
        // settling could not find them. Once one table answers true, the others are no longer
        // queried.
        unmarkedRows = unmarkedRows ||
                       db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(quotedTable)).toLongLong() != 0;
        const QString quoted = SqlReader::quoteIdentifier(table);
        // IF NOT EXISTS lets a set that was only partly made be completed.
        db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON %2 BEGIN %3 END")
                       .arg(triggerName(table, "ins"), quoted, marks(table, "NEW")));
        // Both sides are marked because an update can move a receipt between bills: changing
        // bill_id from 4 to 9 marks bill 4 through OLD and bill 9 through NEW, and the money of
        // both must be derived again.
        db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE%5 ON %2 BEGIN %3 %4 END")
                       .arg(triggerName(table, "upd"), quoted, marks(table, "OLD"), marks(table, "NEW"),
                            updatedColumns(db, table)));
        db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON %2 BEGIN %3 END")
                       .arg(triggerName(table, "del"), quoted, marks(table, "OLD")));
    }
    return unmarkedRows;
}

bool complete(const SqlReader &reader)
{
    if (!reader.tableExists(kState) || !reader.tableExists(MoneyLedger::kMovements) ||
        !reader.tableExists(MoneyLedger::kDayTotals) || !reader.tableExists(kPending))
        return false;
    // rebuild() writes this row after the movements and totals are in place, so tables that exist
    // but were never filled do not count as complete.
    if (reader.scalar(QStringLiteral("SELECT COUNT(*) FROM money_ledger_state WHERE name = 'built'")).toLongLong() == 0)
        return false;
    const auto [tables, triggers] = watchedTables(reader);
    // Equal counts mean that the source tables found have their triggers. A newly made table
    // gives, say, 15 tables against 14 triggers and sends the caller on to ensureSchema().
    return tables == triggers;
}

} // namespace

MoneyLedger::MoneyLedger(SqlExecutor &db) : m_db(db) {}

const QStringList &MoneyLedger::sourceTables()
{
    // Listing a table here gives it triggers. company_branches holds no movements itself; it is
    // watched because its rows decide the branch used for developer sales.
    static const QStringList list = {
        QStringLiteral("customer_payments"),
        QStringLiteral("bills"),
        QStringLiteral("payment_history"),
        QStringLiteral("supplier_payments"),
        QStringLiteral("document_returns"),
        QStringLiteral("expenses"),
        QStringLiteral("esavai_expenses"),
        QStringLiteral("staff_site_fund_expenses"),
        QStringLiteral("staff_site_funds"),
        QStringLiteral("esavai_bills"),
        QStringLiteral("developer_sales"),
        QStringLiteral("staff_advances"),
        QStringLiteral("staff_payrolls"),
        QStringLiteral("loans"),
        QStringLiteral("loan_payments"),
        QStringLiteral("account_journal"),
        kCompanyBranches,
    };
    return list;
}

QString MoneyLedger::dayBranchKey()
{
    // A NULL branch needs a key of its own, since the totals' key columns are NOT NULL. In SQLite
    // the empty blob is unequal to empty text, so movements with no branch and those with a blank
    // one keep separate totals.
    return QStringLiteral("CASE WHEN branch IS NULL THEN x'' ELSE branch END");
}

QString MoneyLedger::dayKey()
{
    // The sort key 2024-03-05T10:15:00.000 gives 2024-03-05. A movement without a readable date
    // has a NULL sort key and is summed under the empty day.
    return QStringLiteral("COALESCE(substr(sort, 1, 10), '')");
}

bool MoneyLedger::derives(Unit unit) const
{
    return sourcesPresent(m_db, unit);
}

void MoneyLedger::ensureSchema(SqlExecutor &db)
{
    if (complete(db))
        return;
    // AUTOINCREMENT matters: settle() tells fresh rows by an id above the highest one seen at its
    // start. Without it SQLite could give a deleted top id to a new row, and that row would be
    // left out of the totals.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS money_movements (id INTEGER PRIMARY KEY AUTOINCREMENT, ") +
               MoneyMovementRules::tableColumns() + QStringLiteral(")"));
    // branch has no declared type, so text and the empty blob of dayBranchKey() are stored
    // unchanged. The primary key is also the conflict target through which addDayTotals() adds to
    // an existing day.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS money_day_totals (branch NOT NULL, day TEXT NOT NULL, "
                              "cash_in INTEGER NOT NULL DEFAULT 0, cash_out INTEGER NOT NULL DEFAULT 0, digital_in "
                              "INTEGER NOT NULL DEFAULT 0, digital_out INTEGER NOT NULL DEFAULT 0, PRIMARY KEY "
                              "(branch, day)) WITHOUT ROWID"));
    // The key allows one mark per record, however often it is written between two settlings.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS money_ledger_pending (tbl TEXT NOT NULL, id INTEGER NOT "
                              "NULL, PRIMARY KEY (tbl, id)) WITHOUT ROWID"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS money_ledger_state (name TEXT PRIMARY KEY, value)"));
    // Comes after the pending table is made, because the triggers write into it.
    const bool unmarked = ensureTriggers(db);
    // Marks cannot account for rows written before the triggers existed, so those call for a
    // rebuild; otherwise the ledger stands and only its marks are worked off.
    if (unmarked ||
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM money_ledger_state WHERE name = 'built'")).toLongLong() == 0)
        MoneyLedger(db).rebuild();
    else
        MoneyLedger(db).settle();
}

void MoneyLedger::ensure(Database &database)
{
    if (complete(database))
        return;
    database.transaction([](Transaction &txn) { ensureSchema(txn); });
}

bool MoneyLedger::needsSettling(const SqlReader &reader)
{
    // Without the kept tables there is nothing to settle; making them is left to ensure().
    if (!reader.tableExists(kPending) || !reader.tableExists(kState))
        return false;
    // One read answers both questions. A state without a zone reads as empty text, which differs
    // from zoneKey() and so asks for settling.
    const Row state =
        reader
            .rawQuery(QStringLiteral("SELECT EXISTS (SELECT 1 FROM money_ledger_pending) AS pending, (SELECT value "
                                     "FROM money_ledger_state WHERE name = 'zone') AS zone"))
            .value(0);
    return state.value(QStringLiteral("pending")).toLongLong() != 0 ||
           state.value(QStringLiteral("zone")).toString() != zoneKey();
}

bool MoneyLedger::keyedInAnotherZone(const SqlReader &reader)
{
    return reader.tableExists(kState) &&
           reader.scalar(QStringLiteral("SELECT value FROM money_ledger_state WHERE name = 'zone'")).toString() !=
               zoneKey();
}

QString MoneyLedger::zoneKey()
{
    // The zone's name as set, and its offsets at a winter and a summer moment
    // of a few years: a change of either keys dates differently.
    QStringList parts{QString::fromLocal8Bit(qgetenv("TZ"))};
    // Noon UTC on 15 January and 15 July of four years gives eight offsets in seconds: at
    // UTC+05:30 without clock changes each is 19800. Zones that agree at these moments and in the
    // TZ text count as the same.
    for (const int year : {2000, 2010, 2020, 2026}) {
        for (const int month : {1, 7}) {
            parts << QString::number(
                QDateTime(QDate(year, month, 15), QTime(12, 0), Qt::UTC).toLocalTime().offsetFromUtc());
        }
    }
    return parts.join(QLatin1Char(' '));
}

QString MoneyLedger::developerBranch(const SqlReader &reader)
{
    // A file without the state table answers an empty branch instead of failing the query.
    if (!reader.tableExists(kState))
        return {};
    return reader.scalar(QStringLiteral("SELECT value FROM money_ledger_state WHERE name = 'developer_branch'"))
        .toString();
}

QString MoneyLedger::companyDeveloperBranch() const
{
    Rows branches;
    if (m_db.tableExists(kCompanyBranches)) {
        // Head offices sort first, then names without regard to case, so the default is chosen
        // from a list in a settled order. Without the table CompanyIdentity gets an empty list.
        branches = m_db.rawQuery(QStringLiteral("SELECT * FROM company_branches WHERE is_active = 1 ORDER BY "
                                                "is_head_office DESC, branch_name COLLATE NOCASE ASC"));
    }
    return CompanyIdentity({}, branches).defaultBranch();
}

void MoneyLedger::keepDeveloperBranch(const QString &branch)
{
    m_db.execute(
        QStringLiteral("INSERT OR REPLACE INTO money_ledger_state (name, value) VALUES ('developer_branch', ?)"),
        {branch});
}

void MoneyLedger::addDayTotals(const QString &where, const QVariantList &args, int sign)
{
    // Adds the sums of the chosen movements to their day rows, making a day row that is not there
    // yet; sign -1 takes them out. For a cash movement with in_paise 25000, -1 lowers cash_in by
    // 25000 and 1 raises it again. %1 holds two expressions, branch and day, which GROUP BY 1, 2
    // refers to. The sums come from the movement rows themselves, so those rows must exist when
    // this runs.
    m_db.execute(QStringLiteral("INSERT INTO money_day_totals (branch, day, cash_in, cash_out, digital_in, "
                                "digital_out) SELECT %1, %2 * SUM(CASE WHEN cash THEN in_paise ELSE 0 END), %2 * "
                                "SUM(CASE WHEN cash THEN out_paise ELSE 0 END), %2 * SUM(CASE WHEN cash THEN 0 ELSE "
                                "in_paise END), %2 * SUM(CASE WHEN cash THEN 0 ELSE out_paise END) FROM "
                                "money_movements WHERE %3 GROUP BY 1, 2 ON CONFLICT (branch, day) DO UPDATE SET "
                                "cash_in = cash_in + excluded.cash_in, cash_out = cash_out + excluded.cash_out, "
                                "digital_in = digital_in + excluded.digital_in, digital_out = digital_out + "
                                "excluded.digital_out")
                     .arg(dayBranchKey() + QStringLiteral(", ") + dayKey(), QString::number(sign), where),
                 args);
}

void MoneyLedger::deriveUnit(Unit unit, bool marked, const QString &branch, bool withRows)
{
    // When a source table or column is missing the kind is left as it is, with its rows and
    // totals.
    if (!derives(unit))
        return;
    const QString table = MoneyMovementRules::rowTable(unit);
    // Only a kind named by its record's id can be replaced record by record; for others the whole
    // kind is replaced.
    const bool byRow = marked && !table.isEmpty();
    const QString where = byRow ? QStringLiteral("unit = ? AND src IN (SELECT id FROM money_ledger_pending WHERE "
                                                 "tbl = ?)")
                                : QStringLiteral("unit = ?");
    const QVariantList args =
        byRow ? QVariantList{static_cast<int>(unit), table} : QVariantList{static_cast<int>(unit)};
    if (withRows) {
        // Subtracted first, since the sums are read from the rows that the next statement deletes.
        addDayTotals(where, args, -1);
        m_db.execute(QStringLiteral("DELETE FROM money_movements WHERE ") + where, args);
    }
    // The new rows are not added to the totals here; the caller does that once after deriving,
    // choosing them by id.
    MoneyMovementRules::derive(m_db, kMovements, unit, byRow, branch);
}

namespace {

// The (table, kind) pairs of the kinds whose rows are named by a record's
// id, as a VALUES list for the opening read of settle().
QString rowUnits()
{
    static const QString values = [] {
        QStringList pairs;
        for (int index = 0; index < MoneyMovementRules::UnitCount; ++index) {
            const QString table = MoneyMovementRules::rowTable(static_cast<Unit>(index));
            if (!table.isEmpty())
                pairs << QStringLiteral("('%1', %2)").arg(table).arg(index);
        }
        return pairs.join(QStringLiteral(", "));
    }();
    return values;
}

} // namespace

MoneyLedger::Opening MoneyLedger::readOpening(bool pendingKept) const
{
    Opening opening;
    // Asked apart: as a column of the read below it costs the same statement
    // (SQLite runs the pragma inside it), prepared afresh each time.
    opening.schema = m_db.scalar(QStringLiteral("PRAGMA schema_version")).toLongLong();
    // Without the pending table the read below would fail, so only the schema version is filled
    // in.
    if (!pendingKept)
        return opening;
    // SQLite refuses a statement that names a missing table, even in a part it would not evaluate,
    // so the text itself is chosen by this answer.
    const bool history = m_db.tableExists(QStringLiteral("payment_history"));
    // One row per marked table (one with no table when none is), each with
    // the ledger's state and whether the marked records of each kind have
    // rows already: only theirs are taken out of the totals and deleted
    // before they are derived again (a record just written has none).
    const Rows rows = m_db.rawQuery(
        QStringLiteral(
            "WITH units (tbl, unit) AS (VALUES %1), marked AS (SELECT tbl, MIN(id) < 0 AS developer FROM "
            "money_ledger_pending GROUP BY tbl) SELECT (SELECT value FROM money_ledger_state WHERE name = 'zone') AS "
            "zone, (SELECT value FROM money_ledger_state WHERE name = 'developer_branch') AS branch, (SELECT "
            "COALESCE(MAX(id), 0) FROM money_movements) AS last, %2 AS history, m.tbl AS tbl, m.developer AS "
            "developer, (SELECT "
            "group_concat(u.unit) FROM units u WHERE u.tbl = m.tbl AND EXISTS (SELECT 1 FROM money_movements mm "
            "WHERE mm.unit = u.unit AND mm.src IN (SELECT id FROM money_ledger_pending p WHERE p.tbl = m.tbl))) AS "
            "with_rows FROM (SELECT 1) LEFT JOIN marked m")
            .arg(rowUnits(),
                 history ? QStringLiteral("EXISTS (SELECT 1 FROM payment_history WHERE bill_id IN (SELECT id FROM "
                                          "money_ledger_pending WHERE tbl = 'bills'))")
                         : QStringLiteral("0")));
    // The left join from a one-row select yields a row even when nothing is marked, so there is a
    // first one to take. The state columns are the same on each row and are read from this one
    // alone.
    const Row &first = rows.first();
    opening.zone = first.value(QStringLiteral("zone")).toString();
    opening.branch = first.value(QStringLiteral("branch")).toString();
    opening.lastId = first.value(QStringLiteral("last")).toLongLong();
    opening.history = first.value(QStringLiteral("history")).toLongLong() != 0;
    for (const Row &row : rows) {
        const QVariant table = row.value(QStringLiteral("tbl"));
        if (table.isNull())
            continue;
        opening.marked << table.toString();
        // True when a marked bill has a negative id (MIN(id) < 0), which settle() takes as a
        // reason to derive developer sales again.
        if (opening.marked.last() == QLatin1String("bills"))
            opening.developerBills = row.value(QStringLiteral("developer")).toLongLong() != 0;
        // with_rows is text such as "3,7": the kinds of this table whose marked records already
        // have movements. When there are none it is NULL and splits into nothing.
        for (const QString &unit : row.value(QStringLiteral("with_rows")).toString().split(u',', Qt::SkipEmptyParts))
            opening.withRows.insert(unit.toInt());
    }
    return opening;
}

void MoneyLedger::settle()
{
    // A money table made since the triggers were (a store's first use, an
    // import) gets its own, and its rows are taken in: checked once per
    // change of the file's schema on this connection.
    if (!m_db.tableExists(kState))
        return; // A file without the kept money (made by ensureSchema, not here).
    // Kept per thread and connection id; -1 stands for a connection not checked yet, so its first
    // settling does the check.
    static thread_local QHash<quint64, qint64> checkedSchema;
    // What settling starts from: the schema version, then the state and the
    // marks in one read.
    Opening opening = readOpening(m_db.tableExists(kPending));
    if (checkedSchema.value(m_db.connectionId(), -1) != opening.schema) {
        // Noted first: a file whose watched tables cannot all get triggers
        // (one replaced by a view) stays incomplete, and the settling that
        // ensureSchema ends with must not ask again.
        checkedSchema.insert(m_db.connectionId(), opening.schema);
        // ensureSchema() ends in settle() or rebuild(), so the marks may be gone when it returns.
        if (!complete(m_db))
            ensureSchema(m_db);
        for (const KeptFigures &kept : keptAlso()) {
            if (kept.ensure)
                kept.ensure(m_db);
        }
        // Making tables and triggers changes the schema version, so the new value is noted; with
        // the old one the next call would check again.
        checkedSchema.insert(m_db.connectionId(), m_db.scalar(QStringLiteral("PRAGMA schema_version")).toLongLong());
        // Settled or rebuilt meanwhile, perhaps: read again.
        opening = readOpening(m_db.tableExists(kPending));
    }
    if (m_db.tableExists(kPending) && opening.zone != zoneKey()) {
        // Every date was keyed in another local zone: all are keyed again,
        // the other kept figures with them.
        rebuild();
        // rebuild() has cleared the marks and rebuilt the other kept figures, so nothing is left
        // to settle.
        return;
    }
    // Even when the ledger has no marks: a write may change only what the
    // other kept figures read (a bill's stock cost). None of them writes a
    // money record, so the marks read above stand.
    for (const KeptFigures &kept : keptAlso())
        kept.settle(m_db);
    if (!m_db.tableExists(kPending) || opening.marked.isEmpty())
        return;
    MoneyMovementRules::install(m_db);
    AccountSortKey::forgetSteadyDays();
    const QStringList &marked = opening.marked;
    const auto has = [&](const char *table) { return marked.contains(QLatin1String(table)); };
    QString branch = opening.branch;
    // Done before any kind is derived, as the branch is handed to the derivation. The default can
    // move when a branch is added, made inactive or made head office.
    if (has("company_branches")) {
        keepDeveloperBranch(companyDeveloperBranch());
        branch = developerBranch(m_db);
    }
    // Developer sales depend on their own records, on the company's branches and on marked bills
    // with negative ids, so a mark on one of these makes the kind due.
    const bool developer = has("developer_sales") || has("company_branches") || opening.developerBills;
    // Bill history is due when one of its own rows is marked, or when a marked bill has history
    // rows.
    const bool history =
        m_db.tableExists(QStringLiteral("payment_history")) && (has("payment_history") || opening.history);
    for (int index = 0; index < MoneyMovementRules::UnitCount; ++index) {
        const Unit unit = static_cast<Unit>(index);
        const QString table = MoneyMovementRules::rowTable(unit);
        bool due = false;
        if (!table.isEmpty()) {
            // Deriving by row picks records through this table's marks, so without marks the kind
            // has nothing to do.
            due = marked.contains(table);
        } else {
            switch (unit) {
            case MoneyMovementRules::CustomerRefunds:
            case MoneyMovementRules::SupplierRefunds:
                due = has("document_returns");
                break;
            case MoneyMovementRules::BillHistory:
                due = history;
                break;
            case MoneyMovementRules::DeveloperSales:
                due = developer;
                break;
            case MoneyMovementRules::SiteFundExpenses:
            case MoneyMovementRules::FundsIssued:
            case MoneyMovementRules::FundsReturned:
                // A site-fund expense takes its branch from the fund, so a mark on either table
                // makes the three fund kinds due.
                due = has("staff_site_funds") || has("staff_site_fund_expenses");
                break;
            case MoneyMovementRules::Loans:
                due = has("loans") || has("loan_payments");
                break;
            default:
                break;
            }
        }
        // A kind not named by its record's id is derived whole, so its rows
        // always go first.
        if (due)
            deriveUnit(unit, true, branch, table.isEmpty() || opening.withRows.contains(index));
    }
    // If the opening read found 120 as the last id, the rows derived above have ids from 121 on
    // and are the only ones added. Rows that were not replaced keep lower ids and are already in
    // the totals.
    addDayTotals(QStringLiteral("id > ?"), {opening.lastId}, 1);
    // Cleared last, because the deletes and derivations by row select their records through these
    // marks.
    m_db.execute(QStringLiteral("DELETE FROM money_ledger_pending"));
}

void MoneyLedger::rebuild()
{
    MoneyMovementRules::install(m_db);
    AccountSortKey::forgetSteadyDays();
    // The branch is chosen afresh from the company's branches, which replaces one set through
    // useDeveloperBranch().
    keepDeveloperBranch(companyDeveloperBranch());
    // Indexes are made after the rows: far faster than kept up row by row.
    for (const char *index : {"money_movements_sort", "money_movements_branch", "money_movements_source"})
        m_db.execute(QStringLiteral("DROP INDEX IF EXISTS ") + QLatin1String(index));
    m_db.execute(QStringLiteral("DELETE FROM money_movements"));
    m_db.execute(QStringLiteral("DELETE FROM money_day_totals"));
    const QString branch = developerBranch(m_db);
    for (int index = 0; index < MoneyMovementRules::UnitCount; ++index) {
        const Unit unit = static_cast<Unit>(index);
        if (derives(unit))
            MoneyMovementRules::derive(m_db, kMovements, unit, false, branch);
    }
    // Keys start with the day, so one index serves periods and order.
    m_db.execute(QStringLiteral("CREATE INDEX money_movements_sort ON money_movements(sort, unit, src)"));
    m_db.execute(QStringLiteral("CREATE INDEX money_movements_branch ON money_movements(branch, sort, unit, src)"));
    // Serves the lookups by unit and src with which deriveUnit() and readOpening() find the
    // movements of a record.
    m_db.execute(QStringLiteral("CREATE INDEX money_movements_source ON money_movements(unit, src)"));
    // The totals were emptied above and each branch and day forms a single group, so a plain
    // insert meets no conflict.
    m_db.execute(QStringLiteral("INSERT INTO money_day_totals (branch, day, cash_in, cash_out, digital_in, "
                                "digital_out) SELECT %1, SUM(CASE WHEN cash THEN in_paise ELSE 0 END), SUM(CASE WHEN "
                                "cash THEN out_paise ELSE 0 END), SUM(CASE WHEN cash THEN 0 ELSE in_paise END), "
                                "SUM(CASE WHEN cash THEN 0 ELSE out_paise END) FROM money_movements GROUP BY 1, 2")
                     .arg(dayBranchKey() + QStringLiteral(", ") + dayKey()));
    m_db.execute(QStringLiteral("DELETE FROM money_ledger_pending"));
    // From here on ensureSchema() can settle marks instead of building the ledger again.
    m_db.execute(QStringLiteral("INSERT OR REPLACE INTO money_ledger_state (name, value) VALUES ('built', 1)"));
    m_db.execute(QStringLiteral("INSERT OR REPLACE INTO money_ledger_state (name, value) VALUES ('zone', ?)"),
                 {zoneKey()});
    for (const KeptFigures &kept : keptAlso())
        kept.rebuild(m_db);
}

void MoneyLedger::useDeveloperBranch(const QString &branch)
{
    if (developerBranch(m_db) == branch)
        return;
    MoneyMovementRules::install(m_db);
    keepDeveloperBranch(branch);
    // Taken before deriving, so that the rows written next can be told by a higher id.
    const qint64 lastId = m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM money_movements")).toLongLong();
    // Replaces the whole kind rather than marked records, because the new branch also concerns
    // sales that were not written since. Pending marks stay for settle().
    deriveUnit(MoneyMovementRules::DeveloperSales, false, developerBranch(m_db));
    addDayTotals(QStringLiteral("id > ?"), {lastId}, 1);
}

} // namespace erp
