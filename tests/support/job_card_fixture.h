/*
 * Builds job cards, their parts, labour lines, bills, service invoices and quotations in the test
 * database, and reads the resulting rows back. Cards made by saveCard and newCard go through the
 * document store, while the add methods insert rows straight into the tables with whatever states
 * the test gives them. invoicedCard joins both ways: it saves a card, gives it labour, completes
 * it, bills it and pays the bill. The builders that write share the inherited db and customer, so
 * both must be set before one is called.
 */
#pragma once

#include "database/sales/customer_document_store.h"
#include "database/sales/sales_store.h"
#include "database/service/service_invoice_store.h"
#include "database/service/service_job_card_workflow_store.h"
#include "models/service/service_invoice_header.h"
#include "support/customer_money_fixture.h"

namespace erp::test {

// The live database with builders for job cards, their parts and invoices.
class JobCardTest : public CustomerMoneyTest {
protected:
    // The advance is a QVariant, so a test can also hand in a null or a text. All dates are fixed,
    // so a card has the same values on whatever day the test runs.
    static QVariantMap cardValues(const QString &category = QStringLiteral("CCTV"), QVariant advance = 0.0,
                                  const QString &status = QStringLiteral("New / Received"))
    {
        return map({{"service_category", category},
                    {"job_type", QStringLiteral("Service / Repair")},
                    {"product_or_project", QStringLiteral("4 camera kit")},
                    {"complaint", QStringLiteral("No video")},
                    {"advance_amount", advance},
                    {"advance_payment_mode", QStringLiteral("UPI")},
                    {"created_at", QStringLiteral("2026-05-02T10:00:00.000")},
                    {"estimate_date", QStringLiteral("2026-05-02")},
                    {"delivery_date", QStringLiteral("2026-05-09")},
                    {"delivery_time", QStringLiteral("17:00")},
                    {"job_status", status}});
    }

    // Hands back the store's whole result, so a test can look at more than the new id. Values come
    // first here but last in the store's call, after the lines; keep that in mind when changing
    // either list.
    CustomerDocumentResult saveCard(const QVariantMap &values, std::optional<qint64> cardId = std::nullopt,
                                    const QList<QVariantMap> &lines = {},
                                    std::optional<qint64> quotationId = std::nullopt)
    {
        CustomerDocumentStore store(*db);
        return store.saveJobCard(std::nullopt, stored(customer), cardId, QStringLiteral("Head Office"), quotationId,
                                 lines, values);
    }
    // Takes the id from the document in the save's result without checking whether the save went
    // through: a document with no id gives 0, which a test would then use as a card id.
    qint64 newCard(const QVariantMap &values = cardValues())
    {
        return saveCard(values).document.value(QStringLiteral("id")).toLongLong();
    }

    // A job card row written directly, for the workflow checks.
    qint64 addCard(const QString &number, const QString &status,
                   const QString &invoiceStatus = QStringLiteral("Not Invoiced"),
                   const QString &invoiceNumber = QString())
    {
        // The status, invoice status and invoice number are stored as given, so a test can start
        // from any combination without walking a card through the workflow. The name and mobile
        // are literals and are not read from the customer's row.
        return insert(*db, QStringLiteral("service_job_cards"),
                      map({{"job_card_number", number},
                           {"customer_id", customer},
                           {"customer_name", QStringLiteral("Ravi Kumar")},
                           {"mobile_number", QStringLiteral("9876543210")},
                           {"service_category", QStringLiteral("CCTV")},
                           {"product_or_project", QStringLiteral("DVR")},
                           {"estimate_date", QStringLiteral("2026-05-02")},
                           {"delivery_date", QStringLiteral("2026-05-09")},
                           {"delivery_time", QStringLiteral("17:00")},
                           {"job_status", status},
                           {"invoice_status", invoiceStatus},
                           {"invoice_number", invoiceNumber}}));
    }
    // The bill is tied to its card by service_job_card_id alone, the column billNumberId searches
    // by. This method writes no bill items and no received or balance amount, and does not set the
    // card's own invoice status or number.
    qint64 addServiceBill(const QString &number, qint64 cardId, double grandTotal,
                          const QString &status = QStringLiteral("ACTIVE"))
    {
        return insert(*db, QStringLiteral("bills"),
                      map({{"bill_number", number},
                           {"bill_type", QStringLiteral("GST")},
                           {"customer_id", customer},
                           {"customer_name", QStringLiteral("Ravi Kumar")},
                           {"bill_date", QStringLiteral("2026-05-10")},
                           {"grand_total", grandTotal},
                           {"bill_status", status},
                           {"service_job_card_id", cardId}}));
    }
    // The reserved quantity is stored as passed, null included, and is not compared with the
    // quantity. The rate is always 100, so a quantity of 3 gives an amount of 300.
    qint64 addPartRow(qint64 cardId, qint64 productId, qint64 quantity, QVariant reserved,
                      const QString &name = QStringLiteral("Hard disk"))
    {
        return insert(*db, QStringLiteral("service_job_card_parts"),
                      map({{"job_card_id", cardId},
                           {"product_id", productId},
                           {"product_name", name},
                           {"quantity", quantity},
                           {"reserved_quantity", reserved},
                           {"rate", 100.0},
                           {"amount", 100.0 * static_cast<double>(quantity)}}));
    }
    // A labour line of the job card sheet: one repair at the amount, GST 18 %.
    qint64 addLabourRow(qint64 cardId, double amount)
    {
        // The total is the amount itself: for 500 both columns hold 500, and the 18 % stands
        // beside them without being added in.
        return insert(*db, QStringLiteral("service_job_card_labour"),
                      map({{"job_card_id", cardId},
                           {"description", QStringLiteral("Repair")},
                           {"quantity", 1},
                           {"amount", amount},
                           {"total", amount},
                           {"hsn_code", QStringLiteral("998719")},
                           {"gst_percentage", 18.0}}));
    }
    // The service invoice page's header for a card, part paid.
    static ServiceInvoiceHeader invoiceHeader(qint64 cardId, const QString &number, const QString &customerName,
                                              const QString &mobile, const QDateTime &date, const QString &mode)
    {
        // Nothing is written to the database here. The number is the job card's, not an invoice's,
        // and a field not set below keeps the default that ServiceInvoiceHeader gives it.
        ServiceInvoiceHeader header;
        header.jobCardId = cardId;
        header.jobCardNumber = number;
        header.customerName = customerName;
        header.customerMobile = mobile;
        header.invoiceDate = date;
        header.branch = QStringLiteral("Head Office");
        header.paymentStatus = QStringLiteral("Partially Paid");
        header.paymentMode = mode;
        return header;
    }
    qint64 historyRows(qint64 cardId) const
    {
        // COUNT(*) yields one row even when nothing matches, so a card without history gives 0.
        return db
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM service_job_card_status_history WHERE job_card_id = ?"),
                     {cardId})
            .toLongLong();
    }
    // Receipts are found by their reference text, not by a card id: for the number "7" it looks
    // for exactly "Job Card 7", so "Job Card 70" is not matched. Ordering by id keeps the rows in
    // a fixed order for tests that read them by position.
    Rows advanceReceipts(const QString &number) const
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE reference_number = ? ORDER BY id"),
                            {QStringLiteral("Job Card ") + number});
    }
    // A completed card turned into a service invoice, as the invoice page
    // saves it; `received` paid on the bill by receipt.
    QVariantMap invoicedCard(double received)
    {
        const auto created = saveCard(cardValues());
        const qint64 card = created.document.value(QStringLiteral("id")).toLongLong();
        // This one labour line of 1000 is the same sum as the bill's grand total and its only item
        // further down; change them together.
        insert(*db, QStringLiteral("service_job_card_labour"),
               map({{"job_card_id", card},
                    {"description", QStringLiteral("Repair")},
                    {"quantity", 1},
                    {"amount", 1000.0},
                    {"total", 1000.0}}));
        // The card gets its Completed status through the workflow store, before the invoice step
        // below converts it.
        ServiceJobCardWorkflowStore(*db).updateServiceJobCardStatus(card, QStringLiteral("Completed"));
        // The callback does its writing on the transaction it is handed: it draws the bill number,
        // inserts the bill and its item, and converts the card. The bill's id and number go back
        // to the store as a pair.
        ServiceInvoiceStore(*db).saveServiceInvoice(
            [&](Transaction &txn) {
                SalesStore sales(*db);
                const QString number = sales.generateBillNumber(QStringLiteral("GST"), txn);
                // The balance is what is left of 1000: 400 received leaves 600. Nothing caps the
                // amount, so more than 1000 would give a negative balance.
                const qint64 billId = sales.insertBill(map({{"bill_number", number},
                                                            {"bill_type", QStringLiteral("GST")},
                                                            {"customer_id", customer},
                                                            {"customer_name", QStringLiteral("Ravi Kumar")},
                                                            {"bill_date", QStringLiteral("2026-05-10")},
                                                            {"grand_total", 1000.0},
                                                            {"received_amount", received},
                                                            {"balance_amount", 1000.0 - received},
                                                            {"service_job_card_id", card}}),
                                                       txn);
                // The item needs the id that insertBill answered, so the bill has to be written
                // first.
                sales.insertBillItem(map({{"bill_id", billId},
                                          {"product_name", QStringLiteral("Repair")},
                                          {"quantity", 1},
                                          {"rate", 1000.0},
                                          {"total", 1000.0}}),
                                     txn);
                // Conversion gets the same number the bill was stored under, which keeps card and
                // bill in step.
                ServiceInvoiceStore::convertServiceJobCardToInvoice(txn, card, number);
                return std::make_pair(billId, number);
            },
            false, customer);
        // The receipt is added after the invoice call has returned, as the bill's id is looked up
        // again through the card. With nothing received, no receipt is written.
        if (received > 0)
            addReceipt(billNumberId(card), customer, received);
        // Reads the card afresh, since the map from the first save predates its completion and
        // conversion.
        return cardRow(card);
    }
    Row cardRow(qint64 id) const
    {
        // value(0) gives an empty row for an unknown id, where indexing the empty result would be
        // out of range.
        return db->rawQuery(QStringLiteral("SELECT * FROM service_job_cards WHERE id = ?"), {id}).value(0);
    }
    // Answers the bill's row id, not its number. The query has no ORDER BY and ignores the bill
    // status, so it suits a card with a single bill.
    qint64 billNumberId(qint64 card) const
    {
        return db->scalar(QStringLiteral("SELECT id FROM bills WHERE service_job_card_id = ?"), {card}).toLongLong();
    }
    // Reference, type and status are stored as given, so a quotation can start out as already
    // converted.
    qint64 addQuotation(const char *number, const QString &reference, const char *type, const char *status)
    {
        const qint64 id = insert(*db, QStringLiteral("quotations"),
                                 map({{"quotation_number", QString::fromUtf8(number)},
                                      {"quotation_date", QStringLiteral("2026-05-01")},
                                      {"conversion_reference", reference},
                                      {"conversion_type", QString::fromUtf8(type)},
                                      {"status", QString::fromUtf8(status)}}));
        // One line of 2 at 1800, thus worth 3600; no total is stored on either row.
        insert(
            *db, QStringLiteral("quotation_items"),
            map({{"quotation_id", id}, {"product_name", QStringLiteral("Camera")}, {"quantity", 2}, {"rate", 1800.0}}));
        return id;
    }
};

} // namespace erp::test
