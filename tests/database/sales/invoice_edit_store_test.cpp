/*
 * Tests the edits a user can make to a stored invoice: its advance, its date, and the adding,
 * changing and removing of lines. The shared pattern is to build a bill straight in the database,
 * call one store method, then read back the bill, receipts, stock, job card and audit rows.
 * Refusals are compared by their exact sentence, and in most cases a text snapshot taken just
 * before the call must equal one taken after it. Row-building helpers write rows without going
 * through the store, so each test has to make the bill total, lines and receipts fit the rule it
 * checks. Announcements are checked through a recorder shared by the stores of a test, which loops
 * clear before the call under test.
 */
#include "database/sales/invoice_edit_store.h"
#include "services/session/customer_ledger_sync.h"
#include "support/customer_money_fixture.h"
#include "utils/all_branches.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>

using namespace erp;
using namespace erp::test;

namespace {

// Adds line, job card and audit helpers to the customer money fixture. GoogleTest makes a new
// fixture object for each test, so bill numbers such as GST-1 are used again from test to test.
class InvoiceEditStoreTest : public CustomerMoneyTest {
protected:
    // The defaults describe a user who may edit: all branches and the invoice permission. Access
    // tests change one argument or field at a time, so a refusal can be traced to that one
    // difference.
    static Actor invoiceUser(const QString &scope = AllBranches::kName,
                             const QSet<QString> &permissions = {QStringLiteral("invoice")})
    {
        Actor actor;
        actor.userId = 1;
        actor.username = QStringLiteral("admin");
        actor.role = QStringLiteral("MD");
        actor.branchScope = scope;
        actor.permissions = permissions;
        return actor;
    }
    // Builds a new store on each call, over the same database and announcer, so nothing held
    // inside one store carries over to the next edit in a test.
    InvoiceEditStore store(const Actor &actor = invoiceUser()) { return InvoiceEditStore(*db, actor, &announcer); }

    // Inserts a line without touching the bill, so the caller has to pick a bill total that suits
    // the test. An empty QVariant as product id leaves the column null, which makes a line without
    // a product. The total is quantity times rate, for example 2 x 118 = 236, and an empty name is
    // stored as "Item".
    qint64 addLine(qint64 billId, QVariant productId, qint64 quantity, double rate, const QString &name = {},
                   double gst = 18.0)
    {
        return insert(*db, QStringLiteral("bill_items"),
                      map({{"bill_id", billId},
                           {"product_id", productId},
                           {"product_name", name.isEmpty() ? QStringLiteral("Item") : name},
                           {"quantity", quantity},
                           {"rate", rate},
                           {"hsn_code", QStringLiteral("8525")},
                           {"gst_percentage", gst},
                           {"total", double(quantity) * rate}}));
    }
    // The card is tied to the bill only by the invoice number text, so the argument must equal the
    // bill's number. The card number counts the existing rows, which keeps it distinct as long as
    // no card is deleted.
    qint64 addJobCard(const QString &invoiceNumber)
    {
        return insert(*db, QStringLiteral("service_job_cards"),
                      map({{"job_card_number", QStringLiteral("JC-%1").arg(count("service_job_cards") + 1)},
                           {"service_category", QStringLiteral("Computer")},
                           {"customer_id", customer},
                           {"customer_name", QStringLiteral("Ravi Kumar")},
                           {"mobile_number", QStringLiteral("9876543210")},
                           {"product_or_project", QStringLiteral("Laptop")},
                           {"estimate_date", QStringLiteral("2026-05-01")},
                           {"delivery_date", QStringLiteral("2026-05-03")},
                           {"delivery_time", QStringLiteral("10:00")},
                           {"invoice_number", invoiceNumber}}));
    }
    // Uses a fixed rate of 100, so a quantity of 3 gives an amount of 300. The part takes nothing
    // out of stock; tests that check stock count only what the store moves.
    qint64 addPart(qint64 jobCard, qint64 productId, qint64 quantity)
    {
        return insert(*db, QStringLiteral("service_job_card_parts"),
                      map({{"job_card_id", jobCard},
                           {"product_id", productId},
                           {"product_name", QStringLiteral("Part")},
                           {"quantity", quantity},
                           {"rate", 100.0},
                           {"amount", 100.0 * double(quantity)}}));
    }
    // Oldest first, so last() is the newest audit row. The query needs the table to exist and
    // last() needs a row, so call it after an edit that was saved.
    Rows history() const { return db->rawQuery(QStringLiteral("SELECT * FROM invoice_edit_history ORDER BY id")); }
    // Counts a missing table as 0, so a test can ask before any edit has been saved without the
    // query failing.
    qint64 historyCount() const
    {
        return db->tableExists(QStringLiteral("invoice_edit_history")) ? count("invoice_edit_history") : 0;
    }
    // Every row an edit may touch, to show that a refusal changed nothing.
    QString editSnapshot() const
    {
        // Starts from the fixture's money snapshot and adds the tables that line and job card
        // edits write to. A new table written by an edit has to be covered here or in
        // moneySnapshot, otherwise the refusal tests would not notice a stray write to it.
        QString text = moneySnapshot();
        for (const char *table : {"bill_items", "service_job_card_parts", "service_job_card_labour"}) {
            // Ordering by id keeps the text the same between two calls when no row has changed.
            // The table name is put in as text because SQL cannot bind an identifier as a
            // parameter.
            for (const Row &row :
                 db->rawQuery(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QString::fromUtf8(table)))) {
                // Column names go into the text with their values, so a value that moves from one
                // column to another shows as a difference.
                for (auto it = row.cbegin(); it != row.cend(); ++it)
                    text += QLatin1Char('|') + it.key() + QLatin1Char('=') + it.value().toString();
                text += QLatin1Char('\n');
            }
        }
        // Only the number of audit rows is added, which is enough to show that a refused edit
        // logged nothing.
        return text + QString::number(historyCount());
    }
    // Text that does not parse gives an empty object, so a later value() lookup yields an
    // undefined value and the comparison fails instead of crashing.
    static QJsonObject json(const QVariant &text) { return QJsonDocument::fromJson(text.toString().toUtf8()).object(); }
    // Returns the top-level keys, comma separated, in the order they are written. QJsonObject
    // hands its keys back sorted, so each key is searched for in the raw bytes and the list is
    // sorted by position.
    static QString keys(const QVariant &text)
    {
        // The text itself, so the order of the keys shows.
        QStringList names;
        const QByteArray bytes = text.toString().toUtf8();
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        QList<std::pair<qsizetype, QString>> positions;
        // Looks for the name in quotes followed directly by a colon, so the JSON must be compact.
        // The first hit counts: if a nested object has a key of the same name, the top-level one
        // must come before it, as it does when "receipt" is written last.
        for (const QString &name : object.keys())
            positions.append({bytes.indexOf(QByteArray("\"") + name.toUtf8() + "\":"), name});
        std::sort(positions.begin(), positions.end());
        for (const auto &position : positions)
            names.append(position.second);
        return names.join(QLatin1Char(','));
    }
};

// Walks the amount limits against a bill of 1000 that starts with no receipt, and checks the bill,
// the new receipt and the announcement for each accepted amount.
TEST_F(InvoiceEditStoreTest, AdvanceLimitsAndPaymentStatus)
{
    // An empty failure means the edit must succeed; status is read only in that case.
    struct Case {
        const char *name;
        double amount;
        QString failure;
        QString status;
    };
    // The tolerance is 0.01 on both sides of 1000: 1000.01 is accepted and 1000.02 refused, while
    // 999.99 already counts as paid. NaN has its own case because every ordered comparison with it
    // is false, so a bare "less than zero" test would let it through.
    const QList<Case> cases = {
        {"0.01 above the total", 1000.01, {}, QStringLiteral("PAID")},
        {"more above the total", 1000.02, QStringLiteral("Received amount cannot exceed the invoice total."), {}},
        {"total less 0.01 is paid", 999.99, {}, QStringLiteral("PAID")},
        {"less is partial", 400.0, {}, QStringLiteral("PARTIAL")},
        {"negative", -1.0, QStringLiteral("Enter a valid received amount and payment mode."), {}},
        {"not a number", std::nan(""), QStringLiteral("Enter a valid received amount and payment mode."), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own bill, and the row count makes the number unique because bills
        // from earlier cases stay in the table.
        const qint64 bill = addBill(QStringLiteral("GST-%1").arg(count("bills") + 1), customer, 1000.0);
        addLine(bill, QVariant(), 1, 1000.0);
        // The recorder lives as long as the test, so without this an id from an earlier case would
        // count towards this one.
        announcer.ids.clear();
        // failureOf gives "<no failure>" when nothing is thrown, so one comparison covers both
        // accepted and refused cases. The spaces around UPI and R1 are there to show that both are
        // stored trimmed.
        EXPECT_EQ(
            failureOf([&] { store().editAdvance(bill, c.amount, QStringLiteral(" UPI "), QStringLiteral(" R1 ")); }),
            c.failure.isEmpty() ? QStringLiteral("<no failure>") : c.failure);
        const Row stored = rowOf("bills", bill);
        if (c.failure.isEmpty()) {
            EXPECT_EQ(stored.value(QStringLiteral("payment_status")).toString(), c.status);
            EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("advance_paid")).toDouble(), c.amount);
            // An overpayment of 0.01 leaves a balance of 0, not -0.01. For 999.99 the expected
            // value is the plain double difference, slightly under 0.01; a balance rounded to two
            // decimals would fall outside what EXPECT_DOUBLE_EQ accepts.
            EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("balance_amount")).toDouble(),
                             std::max(0.0, 1000.0 - c.amount));
            EXPECT_EQ(stored.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("UPI"));
            EXPECT_EQ(stored.value(QStringLiteral("payment_date")).toString(), QStringLiteral("2026-05-02"));
            const Rows receipts =
                db->rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE bill_id = ?"), {bill});
            // Has to be an ASSERT, since first() on an empty list is not allowed.
            ASSERT_EQ(receipts.size(), 1);
            const Row &receipt = receipts.first();
            EXPECT_TRUE(receipt.value(QStringLiteral("receipt_number")).toString().startsWith(QStringLiteral("REC-")));
            EXPECT_EQ(receipt.value(QStringLiteral("financial_year")).toString(), QStringLiteral("2026-27"));
            EXPECT_EQ(receipt.value(QStringLiteral("reference_number")).toString(), QStringLiteral("R1"));
            EXPECT_EQ(receipt.value(QStringLiteral("notes")).toString(),
                      QStringLiteral("Initial advance entered with login password"));
            // Comparing the whole list also shows that the customer was announced once and not
            // twice.
            EXPECT_EQ(announcer.ids, QList<qint64>{customer});
        } else {
            EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("advance_paid")).toDouble(), 0.0);
            EXPECT_TRUE(announcer.ids.isEmpty());
        }
    }
}

// Lowering an advance from 400 to 0 must rewrite the existing receipt to 0 and keep its row, while
// the bill goes back to a balance of 1000 with no payment date.
TEST_F(InvoiceEditStoreTest, AdvanceOfZeroKeepsTheOneReceiptAndMakesTheBillDue)
{
    const qint64 bill = addBill(QStringLiteral("GST-1"), customer, 1000.0, 400.0);
    addLine(bill, QVariant(), 1, 1000.0);
    const qint64 receipt = addReceipt(bill, customer, 400.0);
    store().editAdvance(bill, 0.0, QStringLiteral("Cash"), QString());
    EXPECT_DOUBLE_EQ(real("customer_payments", receipt, "amount"), 0.0);
    EXPECT_EQ(value("customer_payments", receipt, "notes").toString(),
              QStringLiteral("Initial advance edited with login password"));
    EXPECT_EQ(value("bills", bill, "payment_status").toString(), QStringLiteral("DUE"));
    EXPECT_TRUE(value("bills", bill, "payment_date").isNull());
    EXPECT_DOUBLE_EQ(real("bills", bill, "balance_amount"), 1000.0);

    const Row audit = history().last();
    EXPECT_EQ(audit.value(QStringLiteral("action")).toString(), QStringLiteral("ADVANCE_EDIT"));
    // The key order of the audit text is part of what is checked, so reordering the fields in the
    // store fails here even if the values are right.
    EXPECT_EQ(keys(audit.value(QStringLiteral("old_details"))),
              QStringLiteral("advance_paid,received_amount,payment_mode,receipt"));
    EXPECT_EQ(keys(audit.value(QStringLiteral("new_details"))),
              QStringLiteral("advance_paid,payment_mode,reference_number"));
    // The audit must hold the receipt as it was before the edit: 400, although the row now reads
    // 0.
    EXPECT_DOUBLE_EQ(json(audit.value(QStringLiteral("old_details")))
                         .value(QStringLiteral("receipt"))
                         .toObject()
                         .value(QStringLiteral("amount"))
                         .toDouble(),
                     400.0);

    // Without a receipt, 0 writes none.
    const qint64 other = addBill(QStringLiteral("GST-2"), customer, 500.0);
    addLine(other, QVariant(), 1, 500.0);
    store().editAdvance(other, 0.0, QStringLiteral("Cash"), QString());
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE bill_id = ?"), {other}).toLongLong(),
        0);
    // QJsonValue::isNull is false for a missing key, so "receipt" must be written with an explicit
    // null when the bill had none.
    EXPECT_TRUE(json(history().last().value(QStringLiteral("old_details"))).value(QStringLiteral("receipt")).isNull());
}

// Each case builds a bill whose advance may not be edited, then checks the sentence, the stored
// rows and the announcer.
TEST_F(InvoiceEditStoreTest, AdvanceRefusalsLeaveEverythingAsItWas)
{
    // The bill is a function and not an id, so its rows are created inside the loop, just before
    // the snapshot of that case.
    struct Case {
        const char *name;
        std::function<qint64()> bill;
        QString failure;
    };
    // Makes a bill of 1000 with 200 received on one receipt. The notes and the reference are the
    // parts a case varies.
    const auto billWithReceipt = [this](const QString &notes, const QString &reference = {}) {
        const qint64 bill = addBill(QStringLiteral("GST-%1").arg(count("bills") + 1), customer, 1000.0, 200.0);
        addLine(bill, QVariant(), 1, 1000.0);
        addReceipt(bill, customer, 200.0, QStringLiteral("2026-05-03"), notes, reference);
        return bill;
    };
    // Two separate marks lead to this sentence: the notes text, matched in any letter case, and a
    // reference that speaks of an advance being adjusted to an invoice.
    const QString usesAdvance = QStringLiteral(
        "This invoice uses Customer Advance. Adjust it from Customer Payment instead of editing the initial advance.");
    const QList<Case> cases = {
        {"customer advance applied, any case",
         [&] { return billWithReceipt(QStringLiteral("CUSTOMER Advance APPLIED")); }, usesAdvance},
        {"advance adjusted to", [&] { return billWithReceipt(QString(), QStringLiteral("Advance adjusted to GST-9")); },
         usesAdvance},
        {"two receipts",
         [&] {
             const qint64 bill = billWithReceipt(QString());
             addReceipt(bill, customer, 100.0);
             return bill;
         },
         QStringLiteral("This invoice has multiple receipts. Its initial advance cannot be changed here.")},
        {"no customer",
         [&] {
             const qint64 bill = addBill(QStringLiteral("GST-%1").arg(count("bills") + 1), QVariant(), 1000.0);
             addLine(bill, QVariant(), 1, 1000.0);
             return bill;
         },
         QStringLiteral("This invoice has no linked customer for an advance receipt.")},
        {"a date that does not read",
         [&] {
             const qint64 bill = addBill(QStringLiteral("GST-%1").arg(count("bills") + 1), customer, 1000.0);
             // The unreadable date is written after the bill is made, so the rest of the bill
             // stays valid and the date is the only reason to refuse.
             update(*db, QStringLiteral("bills"), map({{"bill_date", QStringLiteral("someday")}}),
                    QStringLiteral("id = ?"), {bill});
             return bill;
         },
         QStringLiteral("The invoice date is not a valid date. Correct the invoice date before changing its initial "
                        "advance.")},
        {"older payment rows",
         [&] {
             // IF NOT EXISTS lets the case run whether or not the schema already has this table.
             // The row below belongs to a bill with a single receipt, so the multiple-receipt rule
             // is not what refuses it.
             execute(*db,
                     QStringLiteral("CREATE TABLE IF NOT EXISTS payment_history (id INTEGER PRIMARY KEY, "
                                    "bill_id INTEGER, payment_amount REAL, payment_date TEXT, payment_mode TEXT)"));
             const qint64 bill = billWithReceipt(QString());
             insert(*db, QStringLiteral("payment_history"), map({{"bill_id", bill}, {"payment_amount", 50.0}}));
             return bill;
         },
         QStringLiteral("This invoice has later payments. Edit those payment records before changing its initial "
                        "advance.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The bill must exist before the recorder is cleared and the snapshot taken, or its own
        // rows would show up as a change.
        const qint64 bill = c.bill();
        announcer.ids.clear();
        const QString before = editSnapshot();
        // 300 is well within the total of 1000 and the mode is valid, so the amount checks cannot
        // be the cause of the refusal.
        EXPECT_EQ(failureOf([&] { store().editAdvance(bill, 300.0, QStringLiteral("Cash"), QString()); }), c.failure);
        EXPECT_EQ(editSnapshot(), before);
        EXPECT_TRUE(announcer.ids.isEmpty());
    }
}

// Checks both ends of the accepted range, 1 January 2020 to 31 December 2100, and the financial
// year derived from each.
TEST_F(InvoiceEditStoreTest, DateEditKeepsTheYearRangeAndWritesMidnight)
{
    const qint64 bill = addBill(QStringLiteral("GST-1"), customer, 1000.0);
    addLine(bill, QVariant(), 1, 1000.0);
    // Out of range is refused before the database is read: an unknown bill
    // gets the date sentence, not "not found".
    for (const QDate &date : {QDate(2019, 12, 31), QDate(2101, 1, 1), QDate()})
        EXPECT_EQ(failureOf([&] { store().editDate(999999, date); }), QStringLiteral("Select a valid invoice date."));
    struct Case {
        QDate date;
        QString stored;
        QString year;
    };
    // The financial year starts in April, so 1 January 2020 belongs to 2019-20. The second part is
    // the last two digits of the next year, which turns 2100 into 2100-01.
    for (const Case &c :
         {Case{QDate(2020, 1, 1), QStringLiteral("2020-01-01T00:00:00.000"), QStringLiteral("2019-20")},
          Case{QDate(2100, 12, 31), QStringLiteral("2100-12-31T00:00:00.000"), QStringLiteral("2100-01")}}) {
        store().editDate(bill, c.date);
        EXPECT_EQ(value("bills", bill, "bill_date").toString(), c.stored);
        EXPECT_EQ(value("bills", bill, "financial_year").toString(), c.year);
    }
    // Exactly two rows: the three refused dates above left no audit. The second row's old details
    // must equal what the first edit stored.
    const Rows audits = history();
    ASSERT_EQ(audits.size(), 2);
    EXPECT_EQ(audits[1].value(QStringLiteral("action")).toString(), QStringLiteral("DATE_EDIT"));
    // Compared as raw text, which fixes the key order and the compact form as well as the values.
    EXPECT_EQ(audits[1].value(QStringLiteral("old_details")).toString(),
              QStringLiteral("{\"bill_date\":\"2020-01-01T00:00:00.000\",\"financial_year\":\"2019-20\"}"));
    EXPECT_EQ(audits[1].value(QStringLiteral("new_details")).toString(),
              QStringLiteral("{\"bill_date\":\"2100-12-31T00:00:00.000\",\"financial_year\":\"2100-01\"}"));
}

// Follows one bill through a refused add, a product add and a labour add, then through invalid
// input that must leave the audit count alone.
TEST_F(InvoiceEditStoreTest, AddedProductIssuesStockAndLabourIsAServiceLine)
{
    const qint64 product = addProduct(QStringLiteral("Camera"), 3);
    const qint64 bill = addBill(QStringLiteral("GST-1"), customer, 236.0);
    addLine(bill, QVariant(), 2, 118.0, QStringLiteral("Fitting"));

    // Asking for 5 with 3 in stock is refused as a whole; the 3 available are not issued.
    EXPECT_EQ(failureOf([&] {
                  store().addItem(bill, QStringLiteral("Camera"), QStringLiteral("8525"), 5, 118.0, 18.0, product);
              }),
              QStringLiteral("Insufficient stock. Available: 3; extra required: 5."));
    EXPECT_EQ(historyCount(), 0);

    // Adding 2 leaves 3 - 2 = 1 in stock. The padded name must be stored trimmed, which the check
    // on lines[1] confirms.
    store().addItem(bill, QStringLiteral(" Camera "), QStringLiteral("8525"), 2, 118.0, 18.0, product);
    EXPECT_EQ(stockOf(product), 1);
    // Newest movement first. value(0) gives an empty row when there is none, so the checks below
    // fail without an out-of-range access.
    const Row movement =
        db->rawQuery(QStringLiteral("SELECT * FROM stock_history WHERE product_id = ? ORDER BY id DESC"), {product})
            .value(0);
    EXPECT_EQ(movement.value(QStringLiteral("quantity_change")).toLongLong(), -2);
    EXPECT_EQ(movement.value(QStringLiteral("entry_type")).toString(), QStringLiteral("SALE"));
    EXPECT_EQ(movement.value(QStringLiteral("reference_type")).toString(), QStringLiteral("BILL"));
    EXPECT_EQ(movement.value(QStringLiteral("notes")).toString(),
              QStringLiteral("Invoice product quantity edited with password"));
    // 236 + 2 x 118 = 472: the rate already includes the tax. At 18% the taxable part is 472 /
    // 1.18 = 400, the tax is 72, and CGST is half of it, 36.
    EXPECT_DOUBLE_EQ(real("bills", bill, "grand_total"), 472.0);
    EXPECT_DOUBLE_EQ(real("bills", bill, "cgst"), 36.0);

    // No product id is passed here, and that is what makes the line a Service with a null
    // product_id.
    store().addItem(bill, QStringLiteral("Labour"), QStringLiteral("9987"), 1, 100.0, 18.0);
    const Rows lines = db->rawQuery(QStringLiteral("SELECT * FROM bill_items WHERE bill_id = ? ORDER BY id"), {bill});
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1].value(QStringLiteral("item_type")).toString(), QStringLiteral("Product"));
    EXPECT_EQ(lines[1].value(QStringLiteral("product_name")).toString(), QStringLiteral("Camera"));
    EXPECT_EQ(lines[2].value(QStringLiteral("item_type")).toString(), QStringLiteral("Service"));
    EXPECT_TRUE(lines[2].value(QStringLiteral("product_id")).isNull());
    const Row audit = history().last();
    EXPECT_EQ(audit.value(QStringLiteral("action")).toString(), QStringLiteral("ITEM_ADD"));
    EXPECT_EQ(audit.value(QStringLiteral("old_details")).toString(), QStringLiteral("{}"));
    // The new details must carry the id of the inserted line, so the audit can be matched to its
    // row.
    EXPECT_EQ(json(audit.value(QStringLiteral("new_details"))).value(QStringLiteral("id")).toInteger(),
              lines[2].value(QStringLiteral("id")).toLongLong());
    EXPECT_EQ(historyCount(), 2);

    // From here on each call breaks one input rule: an unknown product, no HSN on a GST bill, a
    // blank name and a negative rate. The count at the end shows that none of them was logged.
    EXPECT_EQ(
        failureOf([&] { store().addItem(bill, QStringLiteral("Ghost"), QStringLiteral("8525"), 1, 10.0, 18.0, 9999); }),
        QStringLiteral("Select an existing product."));
    EXPECT_EQ(failureOf([&] { store().addItem(bill, QStringLiteral("No HSN"), QString(), 1, 10.0, 18.0); }),
              QStringLiteral("Enter HSN/SAC for every GST invoice item."));
    EXPECT_EQ(failureOf([&] { store().addItem(bill, QStringLiteral(" "), QStringLiteral("1"), 1, 10.0, 18.0); }),
              QStringLiteral("Enter a valid product or labour line."));
    EXPECT_EQ(failureOf([&] {
                  store().editItem(bill, lines[0].value(QStringLiteral("id")).toLongLong(), QStringLiteral("X"),
                                   QStringLiteral("1"), 1, -1.0, 18.0);
              }),
              QStringLiteral("Enter a valid item, quantity, rate and GST percentage."));
    EXPECT_EQ(historyCount(), 2);
}

// Once serials of a product are sold on a bill, that product's quantity there is fixed. Name, HSN,
// rate and GST can still be edited.
TEST_F(InvoiceEditStoreTest, SoldSerialsFreezeTheQuantityOfTheirProduct)
{
    const qint64 product = addProduct(QStringLiteral("Phone"), 10);
    const qint64 bill = addBill(QStringLiteral("GST-1"), customer, 200.0);
    const qint64 line = addLine(bill, product, 2, 100.0);
    addLine(bill, QVariant(), 1, 50.0);
    const qint64 serial = addSerial(product, QStringLiteral("SN-1"), QString(), QStringLiteral("SOLD"));
    // The serial is tied to this bill through sale_bill_id; the refusal concerns serials sold on
    // the bill being edited.
    update(*db, QStringLiteral("product_serials"), map({{"sale_bill_id", bill}}), QStringLiteral("id = ?"), {serial});
    const QString sold = QStringLiteral("This item has sold serial numbers. Its quantity cannot be edited.");

    const QString before = editSnapshot();
    // Both ways of raising the quantity are tried, changing the line from 2 to 3 and adding a
    // second line for the same product. Stock is 10, so a shortage cannot be the reason.
    EXPECT_EQ(failureOf([&] {
                  store().editItem(bill, line, QStringLiteral("Phone"), QStringLiteral("8525"), 3, 100.0, 18.0);
              }),
              sold);
    EXPECT_EQ(failureOf([&] {
                  store().addItem(bill, QStringLiteral("Phone"), QStringLiteral("8525"), 1, 100.0, 18.0, product);
              }),
              sold);
    EXPECT_EQ(editSnapshot(), before);

    // The same quantity touches no stock and no serial check.
    store().editItem(bill, line, QStringLiteral("Phone X"), QStringLiteral("8517"), 2, 90.0, 12.0);
    EXPECT_EQ(stockOf(product), 10);
    EXPECT_EQ(value("bill_items", line, "product_name").toString(), QStringLiteral("Phone X"));
    EXPECT_DOUBLE_EQ(real("bill_items", line, "total"), 180.0);
    EXPECT_DOUBLE_EQ(real("bill_items", line, "gst_percentage"), 12.0);
    const Row audit = history().last();
    EXPECT_EQ(audit.value(QStringLiteral("action")).toString(), QStringLiteral("ITEM_EDIT"));
    // "Item" is the default name from addLine. The new details take the edited name but keep the
    // old total of 2 x 100 = 200, while the row itself now holds 2 x 90 = 180.
    const QJsonObject oldLine = json(audit.value(QStringLiteral("old_details")));
    const QJsonObject newLine = json(audit.value(QStringLiteral("new_details")));
    EXPECT_EQ(oldLine.value(QStringLiteral("product_name")).toString(), QStringLiteral("Item"));
    EXPECT_EQ(newLine.value(QStringLiteral("product_name")).toString(), QStringLiteral("Phone X"));
    // The computed amounts stay as read before the edit.
    EXPECT_DOUBLE_EQ(newLine.value(QStringLiteral("total")).toDouble(), 200.0);
}

// A bill whose number is on a job card is a service invoice. Changing a product line's quantity
// must find exactly one matching part on the card, and the change is then made on both.
TEST_F(InvoiceEditStoreTest, ServiceInvoiceKeepsItsJobCardInStep)
{
    const qint64 product = addProduct(QStringLiteral("SSD"), 10);
    const qint64 bill = addBill(QStringLiteral("GST-1"), customer, 300.0);
    const qint64 partLine = addLine(bill, product, 1, 100.0);
    const qint64 labourLine = addLine(bill, QVariant(), 1, 200.0, QStringLiteral("Unlisted labour"));
    const qint64 jobCard = addJobCard(QStringLiteral("GST-1"));
    // Two identical parts make it impossible to tell which one the invoice line stands for, so
    // both the quantity change and the removal below must be refused.
    addPart(jobCard, product, 1);
    addPart(jobCard, product, 1);

    EXPECT_EQ(failureOf([&] {
                  store().editItem(bill, partLine, QStringLiteral("SSD"), QStringLiteral("8471"), 2, 100.0, 18.0);
              }),
              QStringLiteral("Service quantity does not match one Job Card part. Edit the invoice rate or details; "
                             "quantity needs a matching Job Card part."));
    EXPECT_EQ(failureOf([&] { store().removeItem(bill, partLine); }),
              QStringLiteral("The linked Job Card part is ambiguous. Edit the Job Card before removing this invoice "
                             "line."));

    // Labour that matches no job-card row goes without complaint.
    store().removeItem(bill, labourLine);
    EXPECT_EQ(count("bill_items"), 1);
    EXPECT_EQ(history().last().value(QStringLiteral("action")).toString(), QStringLiteral("ITEM_REMOVE"));
    EXPECT_EQ(history().last().value(QStringLiteral("new_details")).toString(), QStringLiteral("{}"));
    // A service invoice's subtotal is the gross.
    EXPECT_DOUBLE_EQ(real("bills", bill, "subtotal"), 100.0);

    // With one matching part the quantity moves on the job card and in stock.
    execute(*db, QStringLiteral(
                     "DELETE FROM service_job_card_parts WHERE id = (SELECT MAX(id) FROM service_job_card_parts)"));
    // Going from 1 to 3 takes 2 more from stock, 10 - 2 = 8, and the part's amount becomes 3 x 120
    // = 360.
    store().editItem(bill, partLine, QStringLiteral("SSD 1TB"), QStringLiteral("8471"), 3, 120.0, 18.0);
    const Row part = db->rawQuery(QStringLiteral("SELECT * FROM service_job_card_parts")).value(0);
    EXPECT_EQ(part.value(QStringLiteral("quantity")).toLongLong(), 3);
    EXPECT_EQ(part.value(QStringLiteral("product_name")).toString(), QStringLiteral("SSD 1TB"));
    EXPECT_DOUBLE_EQ(part.value(QStringLiteral("amount")).toDouble(), 360.0);
    EXPECT_EQ(stockOf(product), 8);
    // The movement refers to the job card and not to the bill, unlike the SALE movement of an
    // ordinary invoice.
    const Row movement = db->rawQuery(QStringLiteral("SELECT * FROM stock_history ORDER BY id DESC")).value(0);
    EXPECT_EQ(movement.value(QStringLiteral("entry_type")).toString(), QStringLiteral("SERVICE"));
    EXPECT_EQ(movement.value(QStringLiteral("reference_type")).toString(), QStringLiteral("SERVICE_JOB_CARD"));
    EXPECT_EQ(movement.value(QStringLiteral("reference_id")).toLongLong(), jobCard);
}

// Removing a line is limited in two ways: a bill keeps at least one line, and its new total may
// not fall below the money received.
TEST_F(InvoiceEditStoreTest, RemovalKeepsOneLineAndTheMoneyReceived)
{
    const qint64 single = addBill(QStringLiteral("GST-1"), customer, 100.0);
    addLine(single, QVariant(), 1, 100.0);
    // An unknown line id gets the same sentence, so the number of lines is judged before the line
    // is looked up.
    for (const qint64 lineId : {qint64(424242), qint64(1)})
        EXPECT_EQ(failureOf([&] { store().removeItem(single, lineId); }),
                  QStringLiteral("An invoice must keep at least one product or labour line."));

    // Receipts of 500 against 300 recorded on the bill: 500 counts.
    struct Case {
        double kept;
        QString failure;
    };
    // Removing the extra 100 leaves a total equal to kept. With 500 received and a tolerance of
    // 0.01, 499.99 passes and 499.98 does not. Had the 300 on the bill been used, both would pass.
    for (const Case &c :
         {Case{499.98, QStringLiteral("New invoice total cannot be below the amount already received.")},
          Case{499.99, QString()}}) {
        SCOPED_TRACE(c.kept);
        const qint64 bill = addBill(QStringLiteral("BILL-%1").arg(count("bills") + 1), customer, c.kept + 100.0, 300.0);
        update(*db, QStringLiteral("bills"), map({{"bill_type", QStringLiteral("BILL")}}), QStringLiteral("id = ?"),
               {bill});
        addLine(bill, QVariant(), 1, c.kept);
        const qint64 extra = addLine(bill, QVariant(), 1, 100.0);
        addReceipt(bill, customer, 250.0);
        addReceipt(bill, customer, 250.0);
        // Taken after the receipts are added, so only the removal can make a difference.
        const QString before = editSnapshot();
        const qint64 audits = historyCount();
        EXPECT_EQ(failureOf([&] { store().removeItem(bill, extra); }),
                  c.failure.isEmpty() ? QStringLiteral("<no failure>") : c.failure);
        if (c.failure.isEmpty()) {
            EXPECT_EQ(value("bills", bill, "payment_status").toString(), QStringLiteral("PAID"));
            EXPECT_DOUBLE_EQ(real("bills", bill, "balance_amount"), 0.0);
            EXPECT_DOUBLE_EQ(real("bills", bill, "grand_total"), 499.99);
            EXPECT_EQ(historyCount(), audits + 1);
        } else {
            EXPECT_EQ(editSnapshot(), before);
        }
    }
}

// A product that is an alias holds no stock of its own: movements go to its owner, while the line
// keeps the alias id it was given.
TEST_F(InvoiceEditStoreTest, AliasProductMovesItsOwnersStock)
{
    const qint64 canonical = addProduct(QStringLiteral("Router"), 10);
    const qint64 alias = addProduct(QStringLiteral("Router (old)"), 0);
    makeAlias(alias, canonical);
    const qint64 bill = addBill(QStringLiteral("GST-1"), customer, 100.0);
    const qint64 line = addLine(bill, alias, 1, 100.0);
    // The alias has 0 in stock, so this add can only succeed by drawing on the owner: 10 - 2 = 8.
    // The edit below raises the line from 1 to 4 and takes 3 more, leaving 5.
    store().addItem(bill, QStringLiteral("Router"), QStringLiteral("8517"), 2, 100.0, 18.0, alias);
    store().editItem(bill, line, QStringLiteral("Router"), QStringLiteral("8517"), 4, 100.0, 18.0);
    EXPECT_EQ(stockOf(canonical), 5);
    EXPECT_EQ(stockOf(alias), 0);
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT COUNT(*) FROM stock_history WHERE product_id = ?"), {canonical}).toLongLong(),
        2);
}

// Runs all five edits against each kind of bill or user that must be refused, and expects the same
// sentence from every edit.
TEST_F(InvoiceEditStoreTest, BillsThatMayNotChangeAreRefusedWithNothingWritten)
{
    // Two lines, so that removeItem is not refused by the rule that a bill keeps at least one.
    const auto bill = [this](const QString &status = QStringLiteral("ACTIVE")) {
        const qint64 id = addBill(QStringLiteral("GST-%1").arg(count("bills") + 1), customer, 200.0, 0.0, status);
        addLine(id, QVariant(), 1, 100.0);
        addLine(id, QVariant(), 1, 100.0);
        return id;
    };
    // Makes a bill with a sale return of 100 paise, all of it reducing what is due, so the
    // reduction, credit and refund add up to the total. The bill id in the request key keeps the
    // key different for each bill.
    const auto returned = [&] {
        const qint64 id = bill();
        const qint64 note = insert(*db, QStringLiteral("document_returns"),
                                   map({{"request_key", QStringLiteral("note-key-%1-000000").arg(id)},
                                        {"request_body", QStringLiteral("[]")},
                                        {"kind", QStringLiteral("sale")},
                                        {"source_id", id},
                                        {"source_number", QStringLiteral("GST-1")},
                                        {"party_id", customer},
                                        {"branch", QStringLiteral("Head Office")},
                                        {"return_date", QStringLiteral("2026-05-05T10:00:00.000")},
                                        {"financial_year", QStringLiteral("2026-27")},
                                        {"reason", QStringLiteral("Damaged")},
                                        {"actor_id", 1},
                                        {"settlement", QStringLiteral("credit")},
                                        {"payment_mode", QStringLiteral("Cash")},
                                        {"reference", QString(QStringLiteral(""))},
                                        {"total_paise", 100},
                                        {"due_reduction_paise", 100},
                                        {"credit_paise", 0},
                                        {"refund_paise", 0},
                                        {"state", QStringLiteral("posting")}}));
        rawUpdate(*db, QStringLiteral("UPDATE document_returns SET state = 'posted' WHERE id = ?"), {note});
        return id;
    };
    // Uses two bills: the return is on the source, and 50 paise of it is allocated to the target.
    // Only the target is returned, so its refusal comes from the credit and not from a return of
    // its own.
    const auto credited = [&] {
        const qint64 source = returned();
        const qint64 target = bill();
        insert(*db, QStringLiteral("return_credit_allocations"),
               map({{"request_key", QStringLiteral("credit-key-%1-0000").arg(target)},
                    {"request_body", QStringLiteral("[]")},
                    {"return_id",
                     db->scalar(QStringLiteral("SELECT id FROM document_returns WHERE source_id = ?"), {source})},
                    {"kind", QStringLiteral("sale")},
                    {"target_id", target},
                    {"party_id", customer},
                    {"branch", QStringLiteral("Head Office")},
                    {"amount_paise", 50},
                    {"allocation_date", QStringLiteral("2026-05-06")},
                    {"actor_id", 1}}));
        return target;
    };
    struct Case {
        const char *name;
        std::function<qint64()> bill;
        Actor actor;
        QString failure;
    };
    const QString accessChanged = InvoiceEditStore::kAccessChanged;
    // The padded, lower-case status shows that it is compared without regard to spaces or case.
    // Cases with an ordinary bill differ only in the actor, and those with the usual actor differ
    // only in the bill.
    const QList<Case> cases = {
        {"cancelled", [&] { return bill(QStringLiteral(" cancelled ")); }, invoiceUser(),
         QStringLiteral("Cancelled invoices cannot be edited.")},
        {"missing", [] { return qint64(987654); }, invoiceUser(), QStringLiteral("Invoice was not found.")},
        {"posted return", returned, invoiceUser(),
         QStringLiteral("This bill has a posted return. Its original items and amounts must remain unchanged.")},
        {"return credit", credited, invoiceUser(),
         QStringLiteral("This bill uses return credit. Review its allocation before changing or cancelling it.")},
        {"signed out", [&] { return bill(); }, Actor(), accessChanged},
        {"without invoice", [&] { return bill(); }, invoiceUser(AllBranches::kName, {QStringLiteral("customer")}),
         accessChanged},
        {"other branch", [&] { return bill(); }, invoiceUser(QStringLiteral("Madurai")), accessChanged},
        {"blank scope", [&] { return bill(); }, invoiceUser(QString()), accessChanged},
        {"staff access withdrawn", [&] { return bill(); },
         [&] {
             Actor actor = invoiceUser();
             actor.accessAllowed = false;
             return actor;
         }(),
         accessChanged},
    };
    const qint64 product = addProduct(QStringLiteral("Cable"), 5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = c.bill();
        // For the missing bill MIN gives null, which reads as line id 0; the refusal is still
        // expected to be about the bill.
        const qint64 line =
            db->scalar(QStringLiteral("SELECT MIN(id) FROM bill_items WHERE bill_id = ?"), {id}).toLongLong();
        announcer.ids.clear();
        const QString before = editSnapshot();
        // The inputs are valid in themselves: 10 is below the total of 200, the date is in range,
        // 1 of 5 cables is free and the edited quantity is unchanged. What refuses them is the
        // bill or the user. The lambdas hold references, so they must run within this pass of the
        // loop.
        const QList<std::function<void(InvoiceEditStore &)>> edits = {
            [&](InvoiceEditStore &s) { s.editAdvance(id, 10.0, QStringLiteral("Cash"), QString()); },
            [&](InvoiceEditStore &s) { s.editDate(id, QDate(2026, 6, 1)); },
            [&](InvoiceEditStore &s) {
                s.addItem(id, QStringLiteral("Cable"), QStringLiteral("8544"), 1, 10.0, 18.0, product);
            },
            [&](InvoiceEditStore &s) {
                s.editItem(id, line, QStringLiteral("Item"), QStringLiteral("8525"), 1, 90.0, 18.0);
            },
            [&](InvoiceEditStore &s) { s.removeItem(id, line); },
        };
        for (const auto &edit : edits) {
            InvoiceEditStore editor(*db, c.actor, &announcer);
            EXPECT_EQ(failureOf([&] { edit(editor); }), c.failure);
        }
        // One comparison after all five edits is enough, since a write by any of them would still
        // show here.
        EXPECT_EQ(editSnapshot(), before);
        EXPECT_TRUE(announcer.ids.isEmpty());
    }

    // A user scoped to the bill's own branch may edit it.
    const qint64 own = bill();
    InvoiceEditStore(*db, invoiceUser(QStringLiteral("Head Office")), &announcer).editDate(own, QDate(2026, 6, 1));
    EXPECT_EQ(history().last().value(QStringLiteral("bill_id")).toLongLong(), own);
}

// Announcing happens after the edit is saved, so a failing listener must neither undo the edit nor
// raise an error to the caller.
TEST_F(InvoiceEditStoreTest, AListenerThatThrowsDoesNotFailASavedEdit)
{
    const qint64 bill = addBill(QStringLiteral("GST-1"), customer, 1000.0);
    addLine(bill, QVariant(), 1, 1000.0);
    CustomerLedgerSync ledger;
    QList<qint64> heard;
    // Registered before the recording listener on purpose: the customer id in heard shows that
    // later listeners are still called after one has thrown.
    ledger.listen([](const CustomerLedgerChange &) { throw std::runtime_error("listener failed"); });
    ledger.listen([&](const CustomerLedgerChange &change) { heard.append(change.customerId); });
    EXPECT_NO_THROW(InvoiceEditStore(*db, invoiceUser(), &ledger).editDate(bill, QDate(2026, 7, 1)));
    EXPECT_EQ(historyCount(), 1);
    EXPECT_EQ(heard, QList<qint64>{customer});
}

} // namespace
