#pragma once

#include "models/gst/gst_filing_rules.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace erp {

class GstLineGroups;

// One rate of one invoice or note as GSTR-1 takes it: B2B invoices (table 4),
// B2C large invoices (table 5) and credit notes to registered buyers (table
// 9B). A note's amounts are as returned (above 0); `original` is the invoice
// it is against.
struct GstDocumentRateRow {
    QString gstin;
    QString name;
    QString number;
    QVariant date;
    QString original;
    // The whole document's value, on each of its rate rows.
    double value = 0;
    // Two-digit state code ("" when unknown).
    QString placeOfSupply;
    double rate = 0;
    GstTaxTotals totals;
};

// B2C (others), table 7: one place of supply and rate, net of the credit
// notes against B2C invoices.
struct GstB2csRow {
    QString placeOfSupply;
    double rate = 0;
    GstTaxTotals totals;
};

// Nil rated and exempt value, table 8: one of the four kinds of supply.
struct GstNilRow {
    QString description;
    double value = 0;
};

// Documents issued, table 13: one number series.
struct GstDocumentSeries {
    QString nature;
    QString series;
    QString first;
    QString last;
    qsizetype total = 0;
    qsizetype cancelled = 0;
};

// The outward tables of GSTR-1 for a period.
struct GstReturnTables {
    QList<GstDocumentRateRow> b2b;
    QList<GstDocumentRateRow> b2cl;
    QList<GstB2csRow> b2cs;
    QList<GstNilRow> nil;
    QList<GstDocumentRateRow> cdnr;
    QList<GstDocumentSeries> documents;

    // Each table's sums (for a note table, as returned).
    static GstTaxTotals sum(const QList<GstDocumentRateRow> &rows);
    static GstTaxTotals sum(const QList<GstB2csRow> &rows);
    static double sum(const QList<GstNilRow> &rows);
};

// GSTR-1's outward figures against GSTR-3B's: B2B + B2C large + B2C −
// credit notes must equal 3.1(a), the nil rated value 3.1(c).
struct GstOutwardCheck {
    GstTaxTotals gstr1;
    GstTaxTotals gstr3b;
    double gstr1Nil = 0;
    double gstr3bNil = 0;
    // Whether each figure agrees within a rupee.
    bool agrees = true;
    // What is apart, by how much and why; empty when all agree to the paisa.
    QString difference;

    // "Agree", "Agree; <difference>" within a rupee, else "Differs: <difference>".
    QString verdict() const;
};

// Builds the GSTR-1 tables from a period's GST invoices, their lines and the
// credit notes, and checks them against the 3B figures.
class GstReturnTableRules {
public:
    // An unregistered inter-state invoice above this value is B2C large.
    static constexpr double kLargeInvoice = 100000.0;

    // The state of supply: the buyer's GSTIN's first two digits, else the
    // bill's stored place of supply, else the shop's own state.
    static QString placeOfSupply(const QString &gstin, const QVariant &stored, const QString &shopState);
    // The two-digit state code a stored place of supply starts with ("" when
    // none).
    static QString stateCode(const QVariant &stored);

    static GstReturnTables make(const GstBills &bills, const GstBills &cancelled, const GstLineGroups &lines,
                                const GstReturnNotes &notes, const QString &shopState);
    // The HSN/SAC summary of the invoices' lines less the notes' lines.
    static QList<GstHsnRow> netHsn(const GstLines &lines, const GstReturnNotes &notes);
    static GstOutwardCheck check(const GstReturnTables &tables, const GstTaxTotals &outward, double nilRated);
    // The number series a document number belongs to: its text before the
    // trailing digits ("GST-" of "GST-0012").
    static QString series(const QString &number);
};

} // namespace erp

Q_DECLARE_TYPEINFO(erp::GstDocumentRateRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(erp::GstB2csRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(erp::GstNilRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(erp::GstDocumentSeries, Q_RELOCATABLE_TYPE);
