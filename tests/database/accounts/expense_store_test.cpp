/*
 * Checks the store that merges three sources into one expense list: its own table, the counter's
 * table and the expense entries of site funds. Rows from the other two get negative ids that
 * encode source and row, and saving or cancelling with such an id is led back to the source.
 * Counter rows are changed in their own table, site-fund entries are refused, and ordinary ids go
 * to the expenses table. The fixture builds the two foreign sources by hand with known ids, so
 * each test can work out the list ids it expects.
 */
#include "database/accounts/expense_store.h"
#include "database/staff/staff_site_fund_store.h"
#include "database/staff/staff_store.h"
#include "support/sales_fixture.h"

using namespace erp;
using namespace erp::test;

namespace {

class ExpenseStoreTest : public SalesDatabaseTest {
protected:
    // A valid expense whose padded description and blank payment mode are deliberate inputs: the
    // store is expected to trim the first and to turn the second into "Cash".
    static QVariantMap expense(double amount, const QString &date = QStringLiteral("2026-04-05"))
    {
        return map({{"expense_date", date},
                    {"branch", QStringLiteral("Head Office")},
                    {"category", QStringLiteral("Rent")},
                    {"description", QStringLiteral(" April rent ")},
                    {"amount", amount},
                    {"payment_mode", QStringLiteral("   ")}});
    }
    // Ids run from 1 to rows and amounts are ten times the id. Branch, category and description
    // stay NULL, so the list must cope with counter rows that lack them.
    void createEsavaiExpenses(int rows)
    {
        // The columns the expense list reads, in place of the module's table.
        execute(*db, QStringLiteral("DROP TABLE esavai_expenses"));
        execute(*db, QStringLiteral("CREATE TABLE esavai_expenses (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "expense_date TEXT, branch TEXT, category TEXT, description TEXT, amount REAL, "
                                    "payment_mode TEXT, reference_number TEXT, remarks TEXT, expense_status TEXT)"));
        for (int i = 1; i <= rows; ++i)
            insert(*db, QStringLiteral("esavai_expenses"),
                   map({{"id", i},
                        {"expense_date", QStringLiteral("2026-04-02")},
                        {"amount", 10.0 * i},
                        {"remarks", QStringLiteral("counter %1").arg(i)},
                        {"expense_status", QStringLiteral("ACTIVE")}}));
    }
    // Site fund 3 with expense entry 12, plus entries that never list.
    void createSiteFundEntries()
    {
        // The funds below refer to a staff member, so one has to exist before they are inserted.
        const qint64 member = StaffStore(*db).saveStaffMember(map({{"staff_name", QStringLiteral("Arun")},
                                                                   {"role", QStringLiteral("Tech")},
                                                                   {"branch", QStringLiteral("Branch B")},
                                                                   {"join_date", QStringLiteral("2026-01-01")}}));
        // Used only for the deletion at the end. Funds and entries are inserted directly so that
        // their ids are fixed.
        StaffSiteFundStore funds(*db);
        for (int i = 1; i <= 3; ++i)
            insert(*db, QStringLiteral("staff_site_funds"),
                   map({{"id", i},
                        {"staff_id", member},
                        {"branch", QStringLiteral("Branch B")},
                        {"issue_date", QStringLiteral("2026-04-01")},
                        {"amount", 1000.0}}));
        // Of the three funds, the first has no entries, the second is cancelled and the third
        // holds the one entry that should list. Fund 3 and entry 12 have different numbers, so a
        // mix-up of fund id and entry id would be noticed.
        execute(*db, QStringLiteral("UPDATE staff_site_funds SET fund_status = 'CANCELLED' WHERE id = 2"));
        const auto entry = [&](qint64 id, qint64 fund, const QString &type, const QString &status) {
            insert(*db, QStringLiteral("staff_site_fund_expenses"),
                   map({{"id", id},
                        {"site_fund_id", fund},
                        {"expense_date", QStringLiteral("2026-04-03")},
                        {"amount", 50.0},
                        {"entry_type", type},
                        {"entry_status", status}}));
        };
        entry(10, 2, QStringLiteral("EXPENSE"), QStringLiteral("ACTIVE"));  // cancelled fund
        entry(11, 3, QStringLiteral("PURCHASE"), QStringLiteral("ACTIVE")); // a purchase payment
        entry(12, 3, QStringLiteral("EXPENSE"), QStringLiteral("ACTIVE"));
        entry(13, 3, QStringLiteral("EXPENSE"), QStringLiteral("ACTIVE"));
        // Entry 13 starts out just like entry 12 and is removed through the store, so whatever
        // that deletion leaves behind must not appear in the list.
        funds.deleteStaffSiteFundExpense(13);
    }
};

TEST_F(ExpenseStoreTest, CombinedListCarriesPseudoIds)
{
    ExpenseStore store(*db);
    // Saved with the earlier date first, so the order of the two below cannot come from the order
    // of insertion.
    const qint64 older = store.saveExpense(expense(100, QStringLiteral("2026-04-01")));
    const qint64 newer = store.saveExpense(expense(200));
    createSiteFundEntries();
    // Without the E-Sevai table: own expenses and site-fund entries only.
    Rows rows = store.getExpenses();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].value(QStringLiteral("id")).toLongLong(), newer);
    EXPECT_EQ(rows[1].value(QStringLiteral("id")).toLongLong(), older);
    EXPECT_EQ(rows[0].value(QStringLiteral("payment_mode")).toString(), QStringLiteral("Cash"));
    EXPECT_EQ(rows[0].value(QStringLiteral("description")).toString(), QStringLiteral("April rent"));
    const QVariantMap site = rows[2];
    // A site-fund entry's list id is its own id plus 2000000000, negated: entry 12 becomes
    // -2000000012. The offset keeps it clear of counter rows, which use 1000000000, and the sign
    // keeps both clear of ordinary ids.
    EXPECT_EQ(site.value(QStringLiteral("id")).toLongLong(), -(12 + 2000000000LL));
    // The reference names the fund, while source_id holds the entry.
    EXPECT_EQ(site.value(QStringLiteral("reference_number")).toString(), QStringLiteral("SITE-3"));
    EXPECT_EQ(site.value(QStringLiteral("source_module")).toString(), QStringLiteral("Site Fund"));
    EXPECT_EQ(site.value(QStringLiteral("source_id")).toLongLong(), 12);
    EXPECT_EQ(site.value(QStringLiteral("branch")).toString(), QStringLiteral("Branch B"));
    EXPECT_EQ(site.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("Site Fund"));

    createEsavaiExpenses(7);
    rows = store.getExpenses();
    // Two own expenses, seven counter rows and one site-fund entry.
    ASSERT_EQ(rows.size(), 10);
    const QVariantMap esavai = rows[8];
    EXPECT_EQ(esavai.value(QStringLiteral("id")).toLongLong(), -(7 + 1000000000LL));
    EXPECT_EQ(esavai.value(QStringLiteral("source_module")).toString(), QStringLiteral("E-Sevai"));
    EXPECT_EQ(esavai.value(QStringLiteral("source_id")).toLongLong(), 7);
    // The counter table calls this column remarks; the list gives it out as notes.
    EXPECT_EQ(esavai.value(QStringLiteral("notes")).toString(), QStringLiteral("counter 7"));

    // Pages walk the same list.
    Rows paged;
    // Offsets 0, 3, 6 and 9 give pages of 3, 3, 3 and 1 rows. The first page already runs from the
    // own expenses into another source.
    for (qint64 offset = 0; offset < 12; offset += 3)
        paged += store.getExpensesPage(3, offset);
    EXPECT_EQ(paged, rows);

    const QString siteRefusal = QStringLiteral("Correct this expense in Staff Site Fund before settlement.");
    // The values are valid, so the refusal comes from the id alone.
    EXPECT_EQ(failureOf([&] { store.saveExpense(expense(5), -(12 + 2000000000LL)); }), siteRefusal);
    EXPECT_EQ(failureOf([&] { store.cancelExpense(-(12 + 2000000000LL)); }), siteRefusal);
}

TEST_F(ExpenseStoreTest, EsavaiExpensesAreEditedInTheirOwnTable)
{
    createEsavaiExpenses(7);
    ExpenseStore store(*db);
    const qint64 listId = -(7 + 1000000000LL);
    EXPECT_EQ(failureOf([&] { store.saveExpense(expense(0), listId); }),
              QStringLiteral("Enter a valid expense amount."));
    // NaN compares false with every number, so a plain test for "zero or less" would let it
    // through.
    EXPECT_EQ(failureOf([&] { store.saveExpense(expense(qQNaN()), listId); }),
              QStringLiteral("Enter a valid expense amount."));
    // The nearest double to 2.675 lies slightly below it, so rounding its exact binary value to
    // two places would give 2.67. The 2.68 expected further down requires the half to be rounded
    // up as a person would read it.
    QVariantMap values = expense(2.675);
    values.insert(QStringLiteral("notes"), QStringLiteral("new note"));
    // With an id given, the result is the number of rows changed, not an id as for a new expense.
    EXPECT_EQ(store.saveExpense(values, listId), 1);
    const QVariantMap row = db->rawQuery(QStringLiteral("SELECT * FROM esavai_expenses WHERE id = 7")).first();
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("amount")).toDouble(), 2.68);
    EXPECT_EQ(row.value(QStringLiteral("remarks")).toString(), QStringLiteral("new note"));
    EXPECT_EQ(row.value(QStringLiteral("category")).toString(), QStringLiteral("Rent"));

    // Cancelling marks the row and keeps it, so its status can still be read afterwards.
    EXPECT_EQ(store.cancelExpense(listId), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT expense_status FROM esavai_expenses WHERE id = 7")).toString(),
              QStringLiteral("CANCELLED"));
    // A cancelled counter row is left alone and reported as 0 changed rows. The missing row 99
    // gives the same answer, whereas ordinary expenses raise an error in both situations.
    EXPECT_EQ(store.saveExpense(values, listId), 0);
    EXPECT_EQ(store.saveExpense(values, -(99 + 1000000000LL)), 0);
}

TEST_F(ExpenseStoreTest, OrdinaryExpensesCancelOnceAndStayCancelled)
{
    ExpenseStore store(*db);
    EXPECT_EQ(failureOf([&] { store.saveExpense(expense(0)); }),
              QStringLiteral("Expense amount must be greater than zero."));
    QVariantMap blank = expense(10);
    // A category of spaces alone counts as missing, so the required fields are judged after
    // trimming.
    blank.insert(QStringLiteral("category"), QStringLiteral(" "));
    EXPECT_EQ(failureOf([&] { store.saveExpense(blank); }),
              QStringLiteral("Expense Date, Branch, Category and Description are required."));
    EXPECT_EQ(failureOf([&] { store.saveExpense(expense(10), 999); }), QStringLiteral("Expense was not found."));
    // None of the refused saves, including the edit of an unknown id, may leave a row behind.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM expenses")).toInt(), 0);

    const qint64 id = store.saveExpense(expense(10));
    QVariantMap edit = expense(12);
    // A mode that is filled in must be kept; only a blank one falls back to "Cash".
    edit.insert(QStringLiteral("payment_mode"), QStringLiteral("UPI"));
    EXPECT_EQ(store.saveExpense(edit, id), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT payment_mode FROM expenses WHERE id = ?"), {id}).toString(),
              QStringLiteral("UPI"));
    EXPECT_EQ(store.cancelExpense(id), 1);
    // The second call finds nothing left to cancel and says so with 0 instead of an error.
    EXPECT_EQ(store.cancelExpense(id), 0);
    // A small negative id carries neither source offset, so it matches no row and is not taken for
    // a site-fund entry, which would raise the refusal.
    EXPECT_EQ(store.cancelExpense(-5), 0);
    // Uses the same values that were accepted before the cancellation, so only the status can
    // cause the refusal.
    EXPECT_EQ(failureOf([&] { store.saveExpense(edit, id); }), QStringLiteral("Cancelled expenses cannot be edited."));
}

} // namespace
