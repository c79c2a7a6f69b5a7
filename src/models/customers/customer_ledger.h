#pragma once

#include "models/customers/customer_account_summary.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace erp {

// The running account of one customer for one branch and financial year, built
// from an account summary: an opening row, then the bills (debit), receipts
// (credit; refunds debit) and return notes (credit) in date order, each with the
// balance after it. Rows are maps keyed "date", "particulars", "reference",
// "debit", "credit", "balance", "type" and, by type, "payment_mode", "bill_type",
// "bill_id", "due_amount", "due_days", "reference_number". Pure: no database.
class CustomerLedger {
public:
    static inline const QString kOpening = QStringLiteral("opening");
    static inline const QString kBill = QStringLiteral("bill");
    static inline const QString kPayment = QStringLiteral("payment");
    static inline const QString kReturn = QStringLiteral("return");

    CustomerLedger() = default;

    // `year` is "YYYY-YY"; `today` dates the bills' days past due.
    static CustomerLedger build(const CustomerAccountSummary &account, const QString &year, const QDateTime &today);

    // The opening row first, then the sorted rows.
    const QList<QVariantMap> &rows() const { return m_rows; }
    // The rows that pass the due filter and the search (trimmed, any case), in
    // ledger order; their balances stay those of the whole ledger.
    QList<QVariantMap> visibleRows(const QString &dueFilter, const QString &search) const;

    // The balance of the opening row: the signed master opening balance and
    // what the earlier years carried forward.
    double openingBalance() const { return m_opening; }
    double carriedForward() const { return m_carried; }
    double totalSales() const { return m_totalSales; }
    double totalReceived() const { return m_totalReceived; }
    double totalReturned() const { return m_totalReturned; }
    double closingBalance() const { return m_closing; }
    // The closing balance, never below 0.
    double totalDue() const;
    int dueBillCount() const { return m_dueBillCount; }

    // "Customer Refund", "Customer Advance" or "Payment Received". In the
    // ledger an on-account receipt that clears the year's opening due reads
    // "Payment on account" instead.
    static QString receiptName(const QVariantMap &receipt);
    // "<year>-04-01" of a "YYYY-YY" year; 2026 when its first part is no number.
    static QString financialYearStartDate(const QString &year);
    // The financial year (1 April start) of a moment.
    static QString financialYearOf(const QDate &day);
    // The five fixed years, today's and `more` (only "YYYY-YY" texts), each
    // once, sorted as text.
    static QStringList financialYears(const QDate &today, const QStringList &more = {});
    // The financial years the bills' and receipts' dates fall in.
    static QStringList yearsOf(const QList<QVariantMap> &bills, const QList<QVariantMap> &payments);

    // A bill row's due as its entry shows it: "Paid" for a due of 0.01 or
    // less, else "<age> • <due>"; the details sheet puts the two the other way.
    static QString dueLine(const QVariantMap &billRow);
    static QString dueDetail(const QVariantMap &billRow);
    static bool owes(const QVariantMap &billRow);
    // A payment_settlement_audit row as the settlement history lists it: its
    // label from settlement_type, and "<date>  •  <source>[  •  <reference>]".
    static QString settlementLabel(const QVariant &settlementType);
    static QString settlementLine(const QVariantMap &settlement);

private:
    QList<QVariantMap> m_rows;
    double m_opening = 0.0;
    double m_carried = 0.0;
    double m_totalSales = 0.0;
    double m_totalReceived = 0.0;
    double m_totalReturned = 0.0;
    double m_closing = 0.0;
    int m_dueBillCount = 0;
};

} // namespace erp
