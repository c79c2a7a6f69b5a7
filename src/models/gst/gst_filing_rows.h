#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace erp {

using GstRows = QList<QVariantMap>;

// The stored rows the filing assistant works on, typed: a period holds tens
// of thousands of bills and lines, and the rules read each field many times.
// Columns that are shown or put in messages keep their stored value; amounts
// are read once by the lenient number rule (unreadable is 0) and ids by the
// lenient id rule. Whether a row is cancelled and whether it is a GST
// invoice or purchase is worked out once, by `classify`, when it is read,
// and so are the normalised GSTIN and invoice number the checks compare.

// A bill as stored (GST or not, cancelled or not).
struct GstBill {
    qint64 id = 0;
    QVariant billNumber;
    QVariant billType;
    QVariant branch;
    QVariant customerName;
    QVariant customerGst;
    QVariant billDate;
    QVariant grandTotal;
    QVariant billStatus;
    // Where the file stores one: the state the goods go to.
    QVariant placeOfSupply;
    bool cancelled = false;
    bool gst = false;
    // The customer GSTIN as `GstFilingRules::normalizeGstin` gives it.
    QString gstin;

    // Sets `cancelled`, `gst` and the normalised texts from the stored values.
    void classify();
    // Sets only the normalised texts.
    void normalize();
    // From a row keyed by column name; a missing column is a missing value.
    static GstBill fromRow(const QVariantMap &row);
};

// A purchase bill as stored.
struct GstPurchase {
    qint64 id = 0;
    QVariant purchaseNumber;
    QVariant purchaseDate;
    QVariant branch;
    QVariant supplierName;
    QVariant supplierGstin;
    QVariant supplierInvoiceNumber;
    QVariant billType;
    QVariant gstTotal;
    QVariant grandTotal;
    QVariant billStatus;
    bool cancelled = false;
    bool gst = false;
    // The supplier GSTIN and invoice number as `GstFilingRules` normalises
    // them.
    QString gstin;
    QString invoiceNumber;

    void classify();
    static GstPurchase fromRow(const QVariantMap &row);
};

// A bill or purchase line: `parentId` is its bill_id or purchase_bill_id;
// the product's name as text unless it is missing (a period's read leaves
// it out where `GstFilingRules::mayNameLine` says no message can show it),
// the HSN/SAC code as trimmed text ("" when missing).
struct GstLine {
    qint64 parentId = 0;
    QString productName;
    bool hasProductName = false;
    QString hsn;
    // The unit its quantity is counted in, trimmed ("" when missing).
    QString unit;
    double quantity = 0;
    double taxable = 0;
    double rate = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double total = 0;
    // How many stored lines this one stands for: the kept figures sum a
    // bill's lines of one HSN/SAC and rate that no check can name into one
    // (a line a check may name is kept alone).
    int lines = 1;

    double tax() const { return cgst + sgst + igst; }
    // `name` is none for a missing name; `hsnText` is the code as text.
    void setTexts(std::optional<QString> name, const QString &hsnText);

    static GstLine fromBillItem(const QVariantMap &row);
    static GstLine fromPurchaseItem(const QVariantMap &row);
};

} // namespace erp

// Fields of relocatable types only: lists of them grow by moving memory.
Q_DECLARE_TYPEINFO(erp::GstBill, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(erp::GstPurchase, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(erp::GstLine, Q_RELOCATABLE_TYPE);

namespace erp {

using GstBills = QList<GstBill>;
using GstPurchases = QList<GstPurchase>;
using GstLines = QList<GstLine>;

// A posted return note against a GST invoice (a sale return) or a GST
// purchase (a purchase return): a credit note of the period it is dated in.
// The party's name and GSTIN and the supplier's invoice number are the
// original bill's; each line holds the returned share of its source line
// (amounts as returned, above 0) with the source line's rate and HSN/SAC.
struct GstReturnNote {
    qint64 id = 0;
    QVariant returnDate;
    QVariant branch;
    // The original bill's number.
    QVariant sourceNumber;
    // The note's own credit or debit note number.
    QVariant noteNumber;
    QVariant partyName;
    QVariant partyGstin;
    QVariant supplierInvoiceNumber;
    // A purchase return's reference: the supplier's credit note number.
    QVariant supplierNoteNumber;
    // The original bill's stored place of supply, where the file has one.
    QVariant placeOfSupply;
    GstLines lines;
};

} // namespace erp

Q_DECLARE_TYPEINFO(erp::GstReturnNote, Q_RELOCATABLE_TYPE);

namespace erp {

using GstReturnNotes = QList<GstReturnNote>;

// Lists of row maps as typed rows, in the same order.
struct GstTypedRows {
    static GstBills bills(const GstRows &rows);
    static GstPurchases purchases(const GstRows &rows);
    static GstLines billItems(const GstRows &rows);
    static GstLines purchaseItems(const GstRows &rows);
};

} // namespace erp
