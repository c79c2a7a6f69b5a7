#pragma once

#include "database/sqlite/database.h"
#include "models/users/actor.h"

#include <QDate>
#include <QString>

#include <optional>

namespace erp {

class CustomerAccountAnnouncer;

// Changes a saved sales invoice: its initial advance, its date, and its
// lines, with the stock, receipt and job-card effects of each change, the
// totals recalculated and one invoice_edit_history row, all in one
// transaction. The screen asks for the password first; the store checks,
// inside the transaction, that the acting user may still work on invoices of
// the bill's branch. After the commit the bill's customer is announced so
// open ledgers reload. Make one store per edit.
class InvoiceEditStore {
public:
    static inline const QString kAccessChanged =
        QStringLiteral("Your access changed. Reopen the invoice after signing in.");

    InvoiceEditStore(Database &database, Actor actor, CustomerAccountAnnouncer *announcer = nullptr);

    void editAdvance(qint64 billId, double amount, const QString &paymentMode, const QString &referenceNumber);
    // The year must be 2020 to 2100.
    void editDate(qint64 billId, const QDate &date);
    // A product line with productId 1 or more, a labour line without.
    void addItem(qint64 billId, const QString &name, const QString &hsnCode, qint64 quantity, double rate,
                 double gstPercentage, std::optional<qint64> productId = std::nullopt);
    // The line keeps its product link.
    void editItem(qint64 billId, qint64 lineId, const QString &name, const QString &hsnCode, qint64 quantity,
                  double rate, double gstPercentage);
    void removeItem(qint64 billId, qint64 lineId);

private:
    struct StockChange {
        qint64 billId = 0;
        QString billNumber;
        qint64 newQuantity = 0;
        qint64 oldQuantity = 0;
        qint64 productId = 0;
        std::optional<qint64> jobCardId;
        bool skipJobPartSync = false;
    };

    // Runs one edit: access check, the editable bill, the body, the audit
    // row; then the announcement after the commit.
    template <typename Body> void runEdit(qint64 billId, const QString &action, Body &&body);

    void requireAccess(Transaction &txn, qint64 billId) const;
    static Row _activeBill(Transaction &txn, qint64 billId);
    static std::optional<qint64> jobCardOf(Transaction &txn, const Row &bill);
    static void _adjustStock(Transaction &txn, const StockChange &change, const QString &now);
    static void _audit(Transaction &txn, qint64 billId, const QString &action, const QByteArray &oldDetails,
                       const QByteArray &newDetails, const QString &now);
    static void _recalculate(Transaction &txn, qint64 billId, const Row &bill, const Rows &lines,
                             std::optional<qint64> jobCardId);
    void _notifyCustomerLedger(qint64 customerId) const;

    Database &m_database;
    Actor m_actor;
    CustomerAccountAnnouncer *m_announcer;
};

} // namespace erp
