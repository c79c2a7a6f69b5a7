#include "models/gst/gst_two_b_reconciliation.h"

#include "models/gst/gst_credit_notes.h"
#include "models/gst/gst_line_groups.h"
#include "models/gst/gst_two_b_import.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

using R = GstFilingRules;

// A rate read from the row's own tax is taken for a line's rate this close.
constexpr double kRateSlack = 0.5;

QString keyOf(const QString &gstin, const QString &number)
{
    return gstin + QLatin1Char('|') + number;
}

QString importKey(const QVariantMap &row)
{
    return keyOf(R::normalizeGstin(row.value(QStringLiteral("gstin"))),
                 R::normalizeInvoiceNumber(row.value(QStringLiteral("invoice_number"))));
}

double importedTax(const QVariantMap &row)
{
    return R::number(row.value(QStringLiteral("cgst"))) + R::number(row.value(QStringLiteral("sgst"))) +
           R::number(row.value(QStringLiteral("igst")));
}

// One purchase or purchase return as the rows are held against it.
struct Document {
    GstErpPurchase erp;
    QString key;
    // A purchase's lines are looked up in its groups only when a row of
    // several rates needs them; a return brings its own.
    const GstLineGroups *groups = nullptr;
    GstLines own;
    bool seen = false;
    // The rates of its lines a row was held against.
    QSet<QString> ratesTaken;

    GstLines lines() const { return groups ? groups->of(erp.purchase.id) : own; }
};

// The lines of one rate, summed.
struct RateGroup {
    QString rate;
    GstTaxTotals totals;
};

QList<RateGroup> rateGroups(const GstLines &lines)
{
    QList<RateGroup> groups;
    for (const GstLine &line : lines) {
        const QString rate = R::fixed2(line.rate);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const RateGroup &g) { return g.rate == rate; });
        if (group == groups.end()) {
            groups.append({rate, {}});
            group = groups.end() - 1;
        }
        group->totals.add(line);
    }
    return groups;
}

// The group a row of `rate` stands for: the same rate when the sheet named
// it, else the nearest within the slack; failing that, a group no row took
// yet of the row's taxable value (its tax is then what is off).
const RateGroup *groupFor(const QList<RateGroup> &groups, const QVariantMap &row, double rate,
                          const QSet<QString> &taken)
{
    const bool named = row.contains(QStringLiteral("rate")) && R::number(row.value(QStringLiteral("rate"))) > 0;
    const RateGroup *best = nullptr;
    double nearest = kRateSlack;
    for (const RateGroup &group : groups) {
        const double distance = std::fabs(group.rate.toDouble() - rate);
        if (named ? group.rate == R::fixed2(rate) : distance <= nearest) {
            best = &group;
            nearest = distance;
            if (named)
                break;
        }
    }
    if (best)
        return best;
    const double taxable = R::number(row.value(QStringLiteral("taxable_value")));
    for (const RateGroup &group : groups) {
        if (!taken.contains(group.rate) && std::fabs(group.totals.taxable - taxable) <= 1.0)
            return &group;
    }
    return nullptr;
}

// The three comparisons of a row with what the ERP holds; `at` names the
// rate when the row is one of several.
void compare(GstReconciliation &result, const GstTaxTotals &erp, double erpValue, const QVariantMap &row,
             const QString &document, const QString &at)
{
    const double taxableDiff = std::fabs(erp.taxable - R::number(row.value(QStringLiteral("taxable_value"))));
    const double valueDiff = std::fabs(erpValue - R::number(row.value(QStringLiteral("invoice_value"))));
    const double gstDiff = std::fabs(erp.gst - importedTax(row));
    if (gstDiff > 1.0) {
        result.status = QStringLiteral("GST mismatch");
        result.message =
            QStringLiteral("GST") + at + QStringLiteral(" differs by ") + R::fixed2(gstDiff) + QLatin1Char('.');
    } else if (taxableDiff > 1.0 || valueDiff > 1.0) {
        result.status = QStringLiteral("Amount mismatch");
        result.message = QStringLiteral("Taxable/invoice value") + at + QStringLiteral(" differs from the ") +
                         document + QLatin1Char('.');
    } else {
        result.status = R::kMatched;
        result.message = QStringLiteral("GSTIN, invoice number and values match.");
    }
}

GstErpPurchase returnAsErp(const GstReturnNote &note)
{
    const GstPurchaseEntry entry = GstCreditNotes::purchaseEntry(note);
    GstErpPurchase erp;
    erp.purchase = entry.purchase;
    erp.gstin = entry.purchase.gstin;
    erp.invoiceNumber = R::normalizeInvoiceNumber(note.supplierNoteNumber);
    erp.totals = GstCreditNotes::totals(note);
    erp.invoiceValue = erp.totals.total;
    return erp;
}

// Documents by key, a later one with the same key taking the earlier's place.
class DocumentIndex {
public:
    // A document without a GSTIN or a number is never paired.
    void add(Document document)
    {
        if (document.erp.gstin.isEmpty() || document.erp.invoiceNumber.isEmpty())
            return;
        const auto found = m_index.constFind(document.key);
        if (found != m_index.cend()) {
            m_documents[*found] = std::move(document);
        } else {
            m_index.insert(document.key, m_documents.size());
            m_documents.append(std::move(document));
        }
    }
    Document *find(const QString &key)
    {
        const auto found = m_index.constFind(key);
        return found == m_index.cend() ? nullptr : &m_documents[*found];
    }
    QList<Document> &documents() { return m_documents; }

private:
    QHash<QString, qsizetype> m_index;
    QList<Document> m_documents;
};

} // namespace

double GstTwoBReconciliation::rate(const QVariantMap &row)
{
    const double named = R::number(row.value(QStringLiteral("rate")));
    if (named > 0)
        return named;
    const double taxable = R::number(row.value(QStringLiteral("taxable_value")));
    if (taxable <= 0)
        return 0;
    return R::fixed2(importedTax(row) * 100.0 / taxable).toDouble();
}

bool GstTwoBReconciliation::isCreditNote(const QVariantMap &row)
{
    return row.value(QStringLiteral("note_type")).toString() == GstTwoBImport::kCreditNote;
}

namespace {

using Reconciliation = GstTwoBReconciliation;

// The purchases that are not cancelled, each with its lines' totals.
DocumentIndex billsOf(const GstPurchases &purchases, const GstLineGroups &purchaseItems)
{
    DocumentIndex bills;
    for (const GstPurchase &purchase : purchases) {
        if (R::isCancelled(purchase))
            continue;
        const GstTaxTotals totals = purchaseItems.totals(purchase.id);
        Document bill;
        bill.erp = {purchase, purchase.gstin, purchase.invoiceNumber, totals, R::number(purchase.grandTotal)};
        bill.key = keyOf(purchase.gstin, purchase.invoiceNumber);
        bill.groups = &purchaseItems;
        bills.add(std::move(bill));
    }
    return bills;
}

DocumentIndex returnsOf(const GstReturnNotes &purchaseReturns)
{
    DocumentIndex returns;
    for (const GstReturnNote &note : purchaseReturns) {
        Document given;
        given.erp = returnAsErp(note);
        given.key = keyOf(given.erp.gstin, given.erp.invoiceNumber);
        given.own = note.lines;
        returns.add(std::move(given));
    }
    return returns;
}

// The imported rows' keys and rates, and the rows of one invoice, and of
// one invoice and rate, counted; a credit note's number is apart from the
// invoices'.
class ImportedRows {
public:
    explicit ImportedRows(const GstRows &rows)
    {
        m_keys.reserve(rows.size());
        m_rates.reserve(rows.size());
        for (const QVariantMap &row : rows) {
            const QString key = importKey(row);
            m_keys.append(key);
            m_rates.append(Reconciliation::rate(row));
            if (key == QLatin1String("|"))
                continue;
            ++m_rowsOfInvoice[kindKey(row, key)];
            ++m_rowsOfRate[kindKey(row, key) + QLatin1Char('|') + R::fixed2(m_rates.last())];
        }
    }

    const QString &key(qsizetype i) const { return m_keys.at(i); }
    double rate(qsizetype i) const { return m_rates.at(i); }
    // Whether the statement holds the row's invoice more than once.
    bool severalRows(const QVariantMap &row, qsizetype i) const
    {
        return m_rowsOfInvoice.value(kindKey(row, m_keys.at(i))) >= 2;
    }
    // Whether it holds the row's invoice and rate more than once.
    bool rateTwice(const QVariantMap &row, qsizetype i) const
    {
        return m_rowsOfRate.value(kindKey(row, m_keys.at(i)) + QLatin1Char('|') + R::fixed2(m_rates.at(i))) >= 2;
    }

private:
    static QString kindKey(const QVariantMap &row, const QString &key)
    {
        return (Reconciliation::isCreditNote(row) ? QStringLiteral("C|") : QStringLiteral("I|")) + key;
    }

    QHash<QString, int> m_rowsOfInvoice;
    QHash<QString, int> m_rowsOfRate;
    QStringList m_keys;
    QList<double> m_rates;
};

// The imported row `i` against its purchase (or, for a credit note, its
// purchase return), which it marks as seen with the rate it was held
// against.
GstReconciliation reconcileRow(const ImportedRows &rows, const QVariantMap &row, qsizetype i, DocumentIndex &bills,
                               DocumentIndex &returns)
{
    const QString &key = rows.key(i);
    const bool credit = Reconciliation::isCreditNote(row);
    QVariantMap imported = row;
    imported.insert(QStringLiteral("gstin"), R::normalizeGstin(row.value(QStringLiteral("gstin"))));
    imported.insert(QStringLiteral("invoice_number"),
                    R::normalizeInvoiceNumber(row.value(QStringLiteral("invoice_number"))));
    Document *document = credit ? returns.find(key) : bills.find(key);
    GstReconciliation result{{}, {}, key, imported, std::nullopt};
    if (document) {
        document->seen = true;
        result.erp = document->erp;
    }
    const QString rateText = R::fixed2(rows.rate(i));
    const bool severalRows = rows.severalRows(row, i);
    if (rows.rateTwice(row, i)) {
        // Its rate is on the statement, if twice.
        if (document && severalRows) {
            const QList<RateGroup> groups = rateGroups(document->lines());
            if (const RateGroup *group = groupFor(groups, row, rows.rate(i), document->ratesTaken))
                document->ratesTaken.insert(group->rate);
        }
        result.status = QStringLiteral("Duplicate");
        result.message = QStringLiteral("The imported 2B file contains this GSTIN/invoice more than once.");
    } else if (!document) {
        result.status = QStringLiteral("Missing in ERP");
        result.message =
            credit ? QStringLiteral("Credit note is present in imported 2B data but no matching Purchase Return "
                                    "exists.")
                   : (row.value(QStringLiteral("note_type")).toString() == GstTwoBImport::kDebitNote
                          ? QStringLiteral("Debit note")
                          : QStringLiteral("Invoice")) +
                         QStringLiteral(" is present in imported 2B data but no matching Purchase Bill exists.");
    } else {
        const QString name = credit ? QStringLiteral("Purchase Return") : QStringLiteral("Purchase Bill");
        if (!severalRows) {
            compare(result, document->erp.totals, document->erp.invoiceValue, row, name, QString());
        } else if (const QList<RateGroup> groups = rateGroups(document->lines());
                   const RateGroup *group = groupFor(groups, row, rows.rate(i), document->ratesTaken)) {
            document->ratesTaken.insert(group->rate);
            compare(result, group->totals, document->erp.invoiceValue, row, name,
                    QStringLiteral(" at ") + group->rate + QLatin1Char('%'));
        } else {
            result.status = QStringLiteral("GST mismatch");
            result.message =
                QStringLiteral("The ") + name + QStringLiteral(" has no line at ") + rateText + QStringLiteral("%.");
        }
    }
    return result;
}

// The documents with GST that no row stood for, and the rates of their
// own, held line by line, that no row stood for.
void addMissingIn2B(QList<GstReconciliation> &results, DocumentIndex &index, const QString &message)
{
    for (Document &document : index.documents()) {
        if (!document.seen) {
            if (document.erp.totals.gst > 0)
                results.append({QStringLiteral("Missing in 2B"), message, document.key, std::nullopt, document.erp});
            continue;
        }
        if (document.ratesTaken.isEmpty())
            continue;
        for (const RateGroup &group : rateGroups(document.lines())) {
            if (document.ratesTaken.contains(group.rate) || group.totals.gst <= 0)
                continue;
            results.append(
                {QStringLiteral("Missing in 2B"),
                 QStringLiteral("GST at ") + group.rate + QStringLiteral("% has no row in the imported 2B data."),
                 document.key, std::nullopt, document.erp});
        }
    }
}

} // namespace

QList<GstReconciliation> GstTwoBReconciliation::reconcile(const GstRows &importedRows, const GstPurchases &purchases,
                                                          const GstLineGroups &purchaseItems,
                                                          const GstReturnNotes &purchaseReturns)
{
    DocumentIndex bills = billsOf(purchases, purchaseItems);
    DocumentIndex returns = returnsOf(purchaseReturns);
    const ImportedRows rows(importedRows);
    QList<GstReconciliation> results;
    results.reserve(importedRows.size() + bills.documents().size());
    for (qsizetype i = 0; i < importedRows.size(); ++i)
        results.append(reconcileRow(rows, importedRows.at(i), i, bills, returns));
    addMissingIn2B(results, bills,
                   QStringLiteral("Purchase Bill has GST but no matching row was found in imported 2B data."));
    addMissingIn2B(
        results, returns,
        QStringLiteral("Purchase Return has GST but no matching credit note was found in imported 2B data."));
    return results;
}

QList<GstSupplierCredit> GstTwoBReconciliation::supplierCredit(const GstRows &importedRows,
                                                               const GstPurchaseRegister &purchaseRegister)
{
    QList<GstSupplierCredit> suppliers;
    QHash<QString, qsizetype> index;
    for (const QVariantMap &row : importedRows) {
        const QString gstin = R::normalizeGstin(row.value(QStringLiteral("gstin")));
        if (gstin.isEmpty())
            continue;
        auto found = index.constFind(gstin);
        if (found == index.cend()) {
            found = index.insert(gstin, suppliers.size());
            suppliers.append({gstin});
        }
        GstSupplierCredit &supplier = suppliers[*found];
        const double sign = isCreditNote(row) ? -1.0 : 1.0;
        supplier.igst += sign * R::number(row.value(QStringLiteral("igst")));
        supplier.cgst += sign * R::number(row.value(QStringLiteral("cgst")));
        supplier.sgst += sign * R::number(row.value(QStringLiteral("sgst")));
    }
    for (const GstPurchaseEntry &entry : purchaseRegister) {
        const auto found = index.constFind(entry.purchase.gstin);
        if (found != index.cend())
            suppliers[*found].books += entry.potentialItc;
    }
    return suppliers;
}

} // namespace erp
