/*
 * Checks how job cards are numbered, saved and edited, how they reserve stock, and how a
 * customer's advance is kept as receipts and later moved onto a bill. Cards are saved through the
 * fixture's saveCard, or through CustomerDocumentStore directly where another customer has to be
 * given, and the tables are then read back with SQL so that the stored rows are tested as well as
 * the returned document. States such as an invoiced card or a stray second receipt are written
 * straight into the tables first. Several tests save the same card again and again, so their later
 * expectations depend on the earlier steps and the order must stay.
 */
#include "database/numbers/document_numbers.h"
#include "support/job_card_fixture.h"

#include "database/sqlite/database.h"
#include "utils/row_value.h"

#include <limits>

namespace erp {
namespace {

using test::JobCardTest;
using test::map;

TEST_F(JobCardTest, NumbersFollowThePrefixAndTheHighestSequence)
{
    // Each case names a card category, the numbers already stored and the number that must come
    // next.
    struct Case {
        const char *category;
        QStringList existing;
        const char *expected;
    };
    // A category with its own prefix counts only numbers under that prefix, and the others count
    // plain JC numbers: with JC005 and JC-CCTV700 stored, Plumbing gets JC006, not JC701. An entry
    // whose tail is not wholly digits is passed over, so JC-CCTV alone still leads to 001 and
    // JC-MOB3X does not disturb 012 + 1 = 013. The step from 099 to 100 shows that the highest
    // number is taken as a number and padded to three digits.
    const Case cases[] = {
        {"CCTV", {}, "JC-CCTV001"},
        {"Plumbing", {}, "JC001"},
        {"CCTV", {QStringLiteral("JC-CCTV099")}, "JC-CCTV100"},
        {"CCTV", {QStringLiteral("JC-CCTV")}, "JC-CCTV001"},
        {"Plumbing", {QStringLiteral("JC005"), QStringLiteral("JC-CCTV700")}, "JC006"},
        {"Mobile", {QStringLiteral("JC-MOB012"), QStringLiteral("JC-MOB3X")}, "JC-MOB013"},
    };
    for (const Case &c : cases) {
        // Cards left by the previous case would raise the highest sequence, so the table is
        // emptied before each one.
        test::execute(*db, QStringLiteral("DELETE FROM service_job_cards"));
        for (const QString &number : c.existing)
            addCard(number, QStringLiteral("New / Received"));
        // The number is drawn inside a transaction because next works on a Transaction, but no
        // card is stored with it here.
        const QString number = db->transaction([&](Transaction &txn) {
            return DocumentNumbers::next(txn, DocumentSeries::jobCard, QString::fromUtf8(c.category));
        });
        EXPECT_EQ(number, QString::fromUtf8(c.expected)) << c.category;
    }
}

// Plumbing and Electrical both fall back to the bare JC prefix. If each category counted only its
// own cards, the second save would also arrive at JC001; counting by prefix gives JC002.
TEST_F(JobCardTest, TwoUnlistedCategoriesShareOneSequenceWithoutColliding)
{
    const auto first = saveCard(cardValues(QStringLiteral("Plumbing")));
    const auto second = saveCard(cardValues(QStringLiteral("Electrical")));
    EXPECT_EQ(first.document.value(QStringLiteral("job_card_number")).toString(), QStringLiteral("JC001"));
    EXPECT_EQ(second.document.value(QStringLiteral("job_card_number")).toString(), QStringLiteral("JC002"));
}

TEST_F(JobCardTest, NewCardFromQuotationReservesWhatStockAllows)
{
    // Stock of 3 against a wanted 5 gives a partial reservation, and stock of 0 against a wanted 2
    // gives none. Both must still end up as parts on the card.
    const qint64 short3 = addProduct(QStringLiteral("Camera"), 3);
    const qint64 empty = addProduct(QStringLiteral("Cable"), 0);
    // Five lines go in and three are kept: two products become parts and the Labour line becomes a
    // labour row. The line with a blank name and the one with neither a product id nor a Labour
    // type are skipped and reported back, not refused, so the card itself is still saved.
    const QList<QVariantMap> lines{
        map({{"product_name", QStringLiteral("Camera")}, {"quantity", 5}, {"rate", 1000.0}, {"product_id", short3}}),
        map({{"product_name", QStringLiteral("Cable")}, {"quantity", 2}, {"rate", 50.0}, {"product_id", empty}}),
        map({{"product_name", QStringLiteral("Fitting")},
             {"quantity", 1},
             {"rate", 300.0},
             {"item_type", QStringLiteral("Labour")}}),
        map({{"product_name", QStringLiteral("  ")}, {"quantity", 1}, {"rate", 10.0}}),
        map({{"product_name", QStringLiteral("Mystery")}, {"quantity", 1}, {"rate", 10.0}}),
    };
    const CustomerDocumentResult result = saveCard(cardValues(), std::nullopt, lines);
    const qint64 cardId = result.document.value(QStringLiteral("id")).toLongLong();

    const Rows parts = db->rawQuery(QStringLiteral("SELECT product_name, quantity, reserved_quantity FROM "
                                                   "service_job_card_parts WHERE job_card_id = ? ORDER BY id"),
                                    {cardId});
    ASSERT_EQ(parts.size(), 2);
    // Camera reserves min(5, 3) = 3, which takes its stock to 0. Cable reserves nothing and its
    // stock stays at 0 and does not go negative.
    EXPECT_EQ(parts[0].value(QStringLiteral("reserved_quantity")).toLongLong(), 3);
    EXPECT_EQ(parts[1].value(QStringLiteral("reserved_quantity")).toLongLong(), 0);
    EXPECT_EQ(stockOf(short3), 0);
    EXPECT_EQ(stockOf(empty), 0);
    const Rows history = db->rawQuery(QStringLiteral("SELECT product_id, quantity_change, notes FROM stock_history "
                                                     "WHERE reference_type = 'SERVICE_JOB_CARD'"));
    // Only Camera moved any stock, so there is one history row of -3. A reservation of zero leaves
    // no row for Cable.
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].value(QStringLiteral("quantity_change")).toLongLong(), -3);
    EXPECT_EQ(history[0].value(QStringLiteral("notes")).toString(),
              QStringLiteral("Partially reserved from quotation; stock shortage pending"));
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT description FROM service_job_card_labour WHERE job_card_id = ?"), {cardId})
            .toString(),
        QStringLiteral("Fitting"));
    ASSERT_EQ(result.skippedLines.size(), 2);
    // Skipped lines come back in the order they were given, so index 1 is Mystery and index 0 is
    // the blank name.
    EXPECT_EQ(result.skippedLines[1].value(QStringLiteral("product_name")).toString(), QStringLiteral("Mystery"));
    EXPECT_EQ(result.skippedLines[1].value(QStringLiteral("reason")).toString(),
              QStringLiteral("The line names no product."));
}

// Stock is taken once, when the card is created. The second save passes the same lines and the
// same quotation again, as an edit of the existing card, and must leave both the parts and the
// stock as they are.
TEST_F(JobCardTest, QuotationBecomesServiceAndReSaveDoesNotReserveAgain)
{
    const qint64 camera = addProduct(QStringLiteral("Camera"), 4);
    const qint64 quotation = test::insert(*db, QStringLiteral("quotations"),
                                          map({{"quotation_number", QStringLiteral("QUO-00001")},
                                               {"customer_name", QStringLiteral("Ravi Kumar")},
                                               {"quotation_date", QStringLiteral("2026-05-01")},
                                               {"status", QStringLiteral("Pending")}}));
    const QList<QVariantMap> lines{
        map({{"product_name", QStringLiteral("Camera")}, {"quantity", 2}, {"rate", 1000.0}, {"product_id", camera}})};
    const auto created = saveCard(cardValues(), std::nullopt, lines, quotation);
    const qint64 cardId = created.document.value(QStringLiteral("id")).toLongLong();
    const Row quote = rowOf("quotations", quotation);
    // Saving the card also marks the quotation as converted and stores the new card's number on
    // it, which is the link from the quotation back to its card.
    EXPECT_EQ(quote.value(QStringLiteral("status")).toString(), QStringLiteral("Service"));
    EXPECT_EQ(quote.value(QStringLiteral("conversion_reference")).toString(), QStringLiteral("JC-CCTV001"));

    saveCard(cardValues(QStringLiteral("CCTV"), 0.0, QStringLiteral("Work in Process")), cardId, lines, quotation);
    // 4 in stock less the 2 reserved at creation leaves 2. A second reservation would bring this
    // to 0, and a repeated copy of the lines would make two part rows.
    EXPECT_EQ(stockOf(camera), 2);
    EXPECT_EQ(count("service_job_card_parts"), 1);
}

// A status history row is written when a card is created and when its status changes, so saving
// unchanged values adds none. Once a card is invoiced, the status sent with an edit no longer
// counts.
TEST_F(JobCardTest, SavedCardKeepsInvoicedStatusAndHistoryOnlyOnChange)
{
    const qint64 cardId = newCard();
    EXPECT_EQ(historyRows(cardId), 1);
    saveCard(cardValues(), cardId);
    EXPECT_EQ(historyRows(cardId), 1);

    struct Case {
        const char *saved;
        const char *expected;
    };
    // The invoiced state is written directly to the table, and each pass sets it anew before
    // saving. The save then asks for Work in Process, yet the stored Invoiced or Delivered must
    // survive along with the invoice number.
    for (const Case c : {Case{"Invoiced", "Invoiced"}, Case{"Delivered", "Delivered"}}) {
        test::rawUpdate(*db,
                        QStringLiteral("UPDATE service_job_cards SET job_status = ?, invoice_status = 'Invoiced', "
                                       "invoice_number = 'GST-00009' WHERE id = ?"),
                        {QString::fromUtf8(c.saved), cardId});
        const auto saved = saveCard(cardValues(QStringLiteral("CCTV"), 0.0, QStringLiteral("Work in Process")), cardId);
        EXPECT_EQ(saved.document.value(QStringLiteral("job_status")).toString(), QString::fromUtf8(c.expected));
        EXPECT_EQ(rowOf("service_job_cards", cardId).value(QStringLiteral("invoice_number")).toString(),
                  QStringLiteral("GST-00009"));
    }
}

// Each refusal is recognised by its exact message, and the card count at the end shows that none
// of the attempts left a new card behind.
TEST_F(JobCardTest, RefusalsWriteNothing)
{
    const qint64 cardId = newCard();
    const qint64 before = count("service_job_cards");
    // An unknown key fails the whole save and is named in the message. It is neither dropped
    // silently nor passed on as a column.
    QVariantMap unknown = cardValues();
    unknown.insert(QStringLiteral("secret_column"), 1);
    EXPECT_EQ(test::failureOf([&] { saveCard(unknown); }),
              QStringLiteral("Job Card has no field named \"secret_column\"."));
    EXPECT_EQ(test::failureOf([&] { saveCard(cardValues(QStringLiteral("CCTV"), -1.0)); }),
              QStringLiteral("Job Card advance must be a non-negative amount."));
    // The leading space and the lower case are deliberate: the status is still recognised as a
    // cancellation, which an ordinary save may not perform.
    EXPECT_EQ(test::failureOf([&] { saveCard(cardValues(QStringLiteral("CCTV"), 0.0, QStringLiteral(" cancelled"))); }),
              QStringLiteral("Use Cancel Service with login password confirmation."));
    EXPECT_EQ(test::failureOf([&] { saveCard(cardValues(), 9999); }), QStringLiteral("Job Card no longer exists."));
    const qint64 other = addCustomer(QStringLiteral("Meena"), QStringLiteral("9123456780"));
    // This goes to the store directly so that the id of an existing card can be combined with a
    // different stored customer.
    EXPECT_EQ(test::failureOf([&] {
                  CustomerDocumentStore(*db).saveJobCard(std::nullopt, stored(other), cardId, QString(), std::nullopt,
                                                         {}, cardValues());
              }),
              QStringLiteral("The customer on a saved Job Card cannot be changed."));
    EXPECT_EQ(count("service_job_cards"), before);
}

// An advance must be a finite number of zero or more. The check has to come before the customer is
// stored as well, because saving a card for a newcomer writes to both tables.
TEST_F(JobCardTest, AnAdvanceThatIsNoAmountIsRefusedBeforeAnythingIsWritten)
{
    const qint64 saved = newCard(cardValues(QStringLiteral("CCTV"), 250.0));
    // Turns the money snapshot and the full contents of three tables into one text, so that any
    // added, removed or changed row shows up in a single comparison. Ordering by id keeps the text
    // stable between two calls.
    const auto everything = [this] {
        QString text = moneySnapshot();
        for (const char *table : {"service_job_cards", "service_job_card_status_history", "customers"}) {
            for (const Row &row :
                 db->rawQuery(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QString::fromUtf8(table)))) {
                for (auto it = row.cbegin(); it != row.cend(); ++it)
                    text += it.key() + QLatin1Char('=') + it.value().toString() + QLatin1Char('|');
                text += QLatin1Char('\n');
            }
        }
        return text;
    };
    const Customer newcomer(QStringLiteral("Meena Stores"), QStringLiteral("91234 56780"), QString(), QString(),
                            QString());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Each value fails in its own way. A comparison with NaN is false, so a plain test for less
    // than zero lets it through, and positive infinity passes that test too. Negative infinity and
    // -0.5 are the values such a test does catch.
    const QVariant advances[] = {nan, infinity, -infinity, -0.5};
    for (const QVariant &advance : advances) {
        SCOPED_TRACE(advance.toString().toStdString());
        // Taken again for each value, so a difference is reported against the advance that caused
        // it.
        const QString before = everything();
        // A new card for a new customer, and the saved card edited.
        EXPECT_EQ(test::failureOf([&] {
                      CustomerDocumentStore(*db).saveJobCard(std::nullopt, newcomer, std::nullopt,
                                                             QStringLiteral("Head Office"), std::nullopt, {},
                                                             cardValues(QStringLiteral("CCTV"), advance));
                  }),
                  QStringLiteral("Job Card advance must be a non-negative amount."));
        EXPECT_EQ(test::failureOf([&] { saveCard(cardValues(QStringLiteral("CCTV"), advance), saved); }),
                  QStringLiteral("Job Card advance must be a non-negative amount."));
        EXPECT_EQ(everything(), before);
    }
}

// A card has at most one advance receipt, which is created, changed and removed by saving the
// card. It is found by the card number in its reference, so the number is read from the created
// document first.
TEST_F(JobCardTest, AdvanceReceiptFollowsTheCard)
{
    const auto created = saveCard(cardValues(QStringLiteral("CCTV"), 500.0));
    const qint64 cardId = created.document.value(QStringLiteral("id")).toLongLong();
    const QString number = created.document.value(QStringLiteral("job_card_number")).toString();
    Rows receipts = advanceReceipts(number);
    ASSERT_EQ(receipts.size(), 1);
    const QString firstNumber = receipts[0].value(QStringLiteral("receipt_number")).toString();
    EXPECT_EQ(receipts[0].value(QStringLiteral("payment_date")).toString(), QStringLiteral("2026-05-02T10:00:00.000"));
    // The payment date of 2 May 2026 falls in the year that starts in April, hence 2026-27.
    EXPECT_EQ(receipts[0].value(QStringLiteral("financial_year")).toString(), QStringLiteral("2026-27"));

    // A stray second receipt is folded into the first on the next save.
    test::insert(*db, QStringLiteral("customer_payments"),
                 map({{"receipt_number", QStringLiteral("REC-09999")},
                      {"customer_id", customer},
                      {"amount", 50.0},
                      {"payment_date", QStringLiteral("2026-05-03")},
                      {"reference_number", QStringLiteral("Job Card ") + number},
                      {"notes", QStringLiteral("Service Job Card Advance")}}));
    // The receipt takes the card's new advance of 800 as it stands. The stray 50 is not added to
    // it, and the 300 above the earlier 500 does not become a receipt of its own.
    QVariantMap values = cardValues(QStringLiteral("CCTV"), 800.0);
    values.insert(QStringLiteral("advance_payment_reference"), QStringLiteral(" UTR77 "));
    saveCard(values, cardId);
    receipts = advanceReceipts(number);
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_DOUBLE_EQ(receipts[0].value(QStringLiteral("amount")).toDouble(), 800.0);
    // The number and date of the first receipt survive the edit. Only the amount and the notes
    // follow the new values, and the payment reference is trimmed before it is added to the notes.
    EXPECT_EQ(receipts[0].value(QStringLiteral("receipt_number")).toString(), firstNumber);
    EXPECT_EQ(receipts[0].value(QStringLiteral("payment_date")).toString(), QStringLiteral("2026-05-02T10:00:00.000"));
    EXPECT_EQ(receipts[0].value(QStringLiteral("notes")).toString(),
              QStringLiteral("Service Job Card Advance \u2022 Ref: UTR77"));

    // An advance of zero removes the receipt instead of leaving one with no amount.
    saveCard(cardValues(QStringLiteral("CCTV"), 0.0), cardId);
    EXPECT_TRUE(advanceReceipts(number).isEmpty());
}

// Receipts are used up by date until the bill is covered, and the last one is split if it holds
// more than is still needed.
TEST_F(JobCardTest, AdvanceAppliedOldestFirstSplitsOnce)
{
    const qint64 bill = addServiceBill(QStringLiteral("GST-00001"), 0, 600.0);
    // Two receipts of 400 and 300 stand for the card's advance, numbered REC-00004 and REC-00003
    // because the last digit is the amount divided by 100. The numbers thus run against the dates,
    // so taking receipts by number would give a different result.
    for (const auto &[amount, date] : {std::pair{400.0, "2026-05-01"}, std::pair{300.0, "2026-05-02"}}) {
        test::insert(*db, QStringLiteral("customer_payments"),
                     map({{"receipt_number", QStringLiteral("REC-0000") + QString::number(amount / 100.0)},
                          {"customer_id", customer},
                          {"amount", amount},
                          {"payment_date", QString::fromUtf8(date)},
                          {"reference_number", QStringLiteral("Job Card JC-CCTV001")},
                          {"notes", QStringLiteral("Service Job Card Advance")}}));
    }
    // 700 is offered but the bill is only 600, so 600 is applied: all of the first 400, then 200
    // of the second receipt. The spaces around the card number must not prevent the match.
    const double applied = db->transaction([&](Transaction &txn) {
        return CustomerDocumentStore::applyJobCardAdvanceToBill(txn, bill, customer, QStringLiteral(" JC-CCTV001 "),
                                                                700.0);
    });
    EXPECT_DOUBLE_EQ(applied, 600.0);
    const Rows onBill = db->rawQuery(
        QStringLiteral("SELECT amount, notes FROM customer_payments WHERE bill_id = ? ORDER BY id"), {bill});
    ASSERT_EQ(onBill.size(), 2);
    EXPECT_DOUBLE_EQ(onBill[0].value(QStringLiteral("amount")).toDouble(), 400.0);
    EXPECT_EQ(onBill[0].value(QStringLiteral("notes")).toString(),
              QStringLiteral("Service Job Card Advance | Applied to Invoice GST-00001."));
    EXPECT_DOUBLE_EQ(onBill[1].value(QStringLiteral("amount")).toDouble(), 200.0);
    // The remaining 300 - 200 = 100 stays as one receipt without a bill, so no money is lost: 400
    // + 200 + 100 = 700.
    EXPECT_DOUBLE_EQ(
        db->scalar(QStringLiteral("SELECT amount FROM customer_payments WHERE bill_id IS NULL")).toDouble(), 100.0);
    const Row billRow = rowOf("bills", bill);
    EXPECT_EQ(billRow.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PAID"));
    EXPECT_DOUBLE_EQ(billRow.value(QStringLiteral("received_amount")).toDouble(), 600.0);

    // A cancelled bill is refused with an error, while an amount too small to count is not an
    // error and simply applies 0.
    const qint64 cancelled = addServiceBill(QStringLiteral("GST-00002"), 0, 100.0, QStringLiteral("CANCELLED"));
    EXPECT_EQ(test::failureOf([&] {
                  db->transaction([&](Transaction &txn) {
                      CustomerDocumentStore::applyJobCardAdvanceToBill(txn, cancelled, customer, QStringLiteral("JC-X"),
                                                                       5.0);
                  });
              }),
              QStringLiteral("Cancelled invoices cannot use Job Card Advance."));
    EXPECT_DOUBLE_EQ(db->transaction([&](Transaction &txn) {
        return CustomerDocumentStore::applyJobCardAdvanceToBill(txn, bill, customer, QStringLiteral("JC-CCTV001"),
                                                                0.005);
    }),
                     0.0);
}

// The repair creates missing receipts for cards that carry an advance, and does so a single time
// per database.
TEST_F(JobCardTest, LegacyAdvanceRepairRunsOnce)
{
    // With this table emptied, the repair counts as not yet done and can run here.
    test::execute(*db, QStringLiteral("DELETE FROM brivane_data_repairs"));
    const qint64 card = addCard(QStringLiteral("JC-CCTV001"), QStringLiteral("Work in Process"));
    const qint64 noDate = addCard(QStringLiteral("JC-CCTV002"), QStringLiteral("Work in Process"));
    // Both cards get an advance of 250 without a receipt. One has a readable creation date and the
    // other the word "soon", which gives the receipt no date, so only the first card is repaired.
    for (const qint64 id : {card, noDate})
        test::rawUpdate(
            *db, QStringLiteral("UPDATE service_job_cards SET advance_amount = 250, created_at = ? WHERE id = ?"),
            {id == card ? QStringLiteral("2026-05-01T09:00:00") : QStringLiteral("soon"), id});
    EXPECT_EQ(CustomerDocumentStore::repairLegacyJobAdvances(*db), 1);
    EXPECT_EQ(advanceReceipts(QStringLiteral("JC-CCTV001")).size(), 1);
    EXPECT_TRUE(advanceReceipts(QStringLiteral("JC-CCTV002")).isEmpty());
    // Removing the receipts brings back the state the repair looks for. The second call still
    // returns 0, so it goes by the record of its first run and not by what is missing.
    test::execute(*db, QStringLiteral("DELETE FROM customer_payments"));
    EXPECT_EQ(CustomerDocumentStore::repairLegacyJobAdvances(*db), 0);
    EXPECT_EQ(count("customer_payments"), 0);
}

} // namespace
} // namespace erp
