#pragma once

#include "models/customers/customer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace erp {

struct ServiceJobCardCredential;

// The rules of a customer's complete history: which rows are the
// customer's, what the search looks at, the lifetime figures, and which
// device login rows a job card shows.
class CustomerHistoryRules {
public:
    // The search keys of each section. A job card is found by its login IDs
    // but never by a password: a search over masked values would reveal them.
    static const QStringList kSalesKeys;
    static const QStringList kPaymentKeys;
    static const QStringList kJobCardKeys;
    static const QStringList kQuotationKeys;
    static const QStringList kLeadKeys;
    static const QStringList kFollowupKeys;

    // The row's customer_id is the id as a number or as a text that reads as it.
    static bool sameCustomer(const QVariantMap &row, qint64 customerId);
    // The rows where one of the keys' lower-cased text holds the trimmed,
    // lower-cased search text (every row for an empty search).
    static QList<QVariantMap> filtered(const QList<QVariantMap> &rows, const QStringList &keys, const QString &search);

    // grand_total, or total_amount where grand_total is missing, of every row.
    static double salesTotal(const QList<QVariantMap> &sales);
    static double total(const QVariantMap &sale);
    static double paymentTotal(const QList<QVariantMap> &payments);
    // Signed opening balance + sales - received, over all branches and years.
    static double outstanding(const Customer &customer, double sales, double received);
    // "Outstanding" above 0.01, "Customer Advance" below -0.01, else "Balance Cleared".
    static QString outstandingTitle(double outstanding);
    // "WARM" for an empty temperature.
    static QString temperature(const QVariantMap &lead);
    // "Completed" only for exactly that status, else "Pending".
    static QString followupState(const QVariantMap &followup);

    struct LoginRow {
        QString label;
        QString value;
        bool secret = false;
    };
    // The category's login rows (all of them), when one has a value or the
    // card has a pattern; none otherwise.
    static QList<LoginRow> loginRows(const QString &category, const ServiceJobCardCredential &credential);
};

} // namespace erp
