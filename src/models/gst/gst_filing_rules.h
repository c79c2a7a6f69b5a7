#pragma once

#include "models/gst/gst_filing_rows.h"
#include "models/gst/gst_shop_states.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace erp {

class GstLineGroups;

// The six sums of a list of bill or purchase lines, unrounded.
struct GstTaxTotals {
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double gst = 0;
    double total = 0;

    // Adds the next line; every sum is taken in line order.
    void add(const GstLine &line)
    {
        taxable += line.taxable;
        cgst += line.cgst;
        sgst += line.sgst;
        igst += line.igst;
        total += line.total;
        gst = cgst + sgst + igst;
    }
};

// A GST invoice of the sales register: the bill, "B2B" or "B2C", and its
// lines' sums.
// A credit note (a posted sale return) is an entry of its own: `returnId`
// set, the return's number, date and tax as the bill's, its totals below 0,
// and the class "Credit note".
struct GstSaleEntry {
    GstBill bill;
    QString supplyClass;
    GstTaxTotals totals;
    qint64 returnId = 0;
};

// A purchase of the ITC register: its lines' sums, the credit it may give
// and "Potential ITC", "Review GSTIN" or "No GST".
// A purchase return is an entry of its own as well, with `returnId` set,
// its totals below 0 and the credit it takes back.
struct GstPurchaseEntry {
    GstPurchase purchase;
    GstTaxTotals totals;
    double potentialItc = 0;
    QString itcStatus;
    qint64 returnId = 0;
};

} // namespace erp

Q_DECLARE_TYPEINFO(erp::GstSaleEntry, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(erp::GstPurchaseEntry, Q_RELOCATABLE_TYPE);

namespace erp {

using GstSalesRegister = QList<GstSaleEntry>;
using GstPurchaseRegister = QList<GstPurchaseEntry>;

// One HSN/SAC and rate group of sales lines.
struct GstHsnRow {
    QString hsnCode;
    double gstPercentage = 0;
    double quantity = 0;
    double taxableAmount = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double gstTotal = 0;
    double total = 0;
    // The unit the quantity is counted in ("" when the lines give none).
    QString unit;
};

struct GstIssue {
    QString severity;
    QString type;
    QString reference;
    QString message;
    bool operator==(const GstIssue &) const = default;
};

} // namespace erp

Q_DECLARE_TYPEINFO(erp::GstIssue, Q_RELOCATABLE_TYPE);

namespace erp {

// A purchase as the 2B reconciliation pairs it: its normalised GSTIN and
// invoice number, its lines' sums and its invoice value.
struct GstErpPurchase {
    GstPurchase purchase;
    QString gstin;
    QString invoiceNumber;
    GstTaxTotals totals;
    double invoiceValue = 0;
};

// One imported 2B row or one unmatched purchase, with what it was paired with.
struct GstReconciliation {
    QString status;
    QString message;
    QString key;
    std::optional<QVariantMap> imported;
    std::optional<GstErpPurchase> erp;
};

// The GST arithmetic and checks of the filing assistant: pure functions over
// loaded rows that never fail on bad data (a missing value is blank, an
// unreadable amount or id is 0) and never change their inputs. Each makes one
// pass over each list with hash maps, never a search per row. Row maps are
// read as typed rows first (gst_filing_rows.h); both forms give the same
// answers.
class GstFilingRules {
public:
    static inline const QString kError = QStringLiteral("ERROR");
    static inline const QString kWarning = QStringLiteral("WARNING");
    static inline const QString kInfo = QStringLiteral("INFO");
    static inline const QString kMatched = QStringLiteral("Matched");
    static inline const QString kMissingHsn = QStringLiteral("Missing HSN/SAC");

    static double number(const QVariant &value);
    static qint64 id(const QVariant &value);
    // Trimmed, upper-cased, every space removed (other white space stays).
    static QString normalizeGstin(const QVariant &value);
    // Trimmed, upper-cased, every run of white space removed.
    static QString normalizeInvoiceNumber(const QVariant &value);
    // The 15-character pattern; the check character is GstinCheck's.
    static bool isValidGstin(const QVariant &value);
    static bool isCancelled(const QVariantMap &row);
    static bool isGstInvoice(const QVariantMap &bill);
    // By its type when it has one, else by a GST total above 0.
    static bool isGstPurchase(const QVariantMap &purchase);
    // "B2B" whenever a customer GSTIN is given, valid or not.
    static QString salesClass(const QVariantMap &bill);
    // A bill type of "GST", trimmed, in any case.
    static bool isGstBillType(const QVariant &billType);
    static bool isGstPurchaseType(const QVariant &billType, const QVariant &gstTotal);
    static bool isCancelled(const GstBill &bill);
    static bool isCancelled(const GstPurchase &purchase);
    static bool isGstInvoice(const GstBill &bill);
    static bool isGstPurchase(const GstPurchase &purchase);
    static QString salesClass(const GstBill &bill);
    // Whether a purchase's GST is input credit the shop claims: an active
    // GST purchase whose lines carry GST (`linesGst`, their CGST + SGST +
    // IGST), from a supplier whose GSTIN has the valid form. The ITC
    // register and the cost of goods the reports count both ask this.
    static bool claimsInputCredit(const GstPurchase &purchase, double linesGst);

    static GstTaxTotals taxTotals(const GstRows &items);
    static GstTaxTotals taxTotals(const GstLines &items);
    // Grouped by trimmed HSN ("MISSING" when blank), rate to 2 decimals and
    // unit; sorted by code in character order, then rate, then unit.
    static QList<GstHsnRow> hsnSummary(const GstRows &items);
    static QList<GstHsnRow> hsnSummary(const GstLines &items);
    static QList<GstIssue> validationIssues(const GstRows &bills, const GstRows &billItems, const GstRows &purchases,
                                            const GstRows &purchaseItems);
    // The same over typed rows (a name of its own: `{}` would fit either);
    // the place of supply is checked against the state each branch sells from.
    static QList<GstIssue> typedValidationIssues(const GstBills &bills, const GstLines &billItems,
                                                 const GstPurchases &purchases, const GstLines &purchaseItems,
                                                 const GstShopStates &shopStates = {});
    // Imported rows first in file order, then the unmatched purchases with
    // GST.
    static QList<GstReconciliation> reconcile2B(const GstRows &importedRows, const GstRows &purchases,
                                                const GstRows &purchaseItems);
    static QList<GstReconciliation> reconcile2B(const GstRows &importedRows, const GstPurchases &purchases,
                                                const GstLines &purchaseItems);
    // The same with the lines already grouped by purchase, and the period's
    // purchase returns for the statement's credit notes
    // (`GstTwoBReconciliation`).
    static QList<GstReconciliation> reconcile2B(const GstRows &importedRows, const GstPurchases &purchases,
                                                const GstLineGroups &purchaseItems,
                                                const GstReturnNotes &purchaseReturns = {});

    // Whether a line's checks can give a message that names its product:
    // tax or a rate without an HSN/SAC code, or tax more than a rupee off
    // its rate. No other line's name is ever shown, so a read may leave it.
    static bool mayNameLine(const GstLine &line);
    // A line without GST: neither a rate nor tax above 0 (nil rated or
    // exempt supplies, apart from the taxable value).
    static bool isNilRated(const GstLine &line) { return line.rate <= 0 && line.tax() <= 0; }

    // The value as text ("" when missing), for references and keys.
    static QString text(const QVariant &value);
    // Two decimals, as in the messages.
    static QString fixed2(double value);
};

} // namespace erp
