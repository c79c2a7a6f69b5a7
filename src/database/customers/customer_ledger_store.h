#pragma once

#include <QString>
#include <QtGlobal>

namespace erp {

class Database;

// What a customer's earlier financial years leave on its account, summed in
// SQL up to the start of a year: the bills, counter bills and software-desk
// sales (debit), the receipts and money recorded only on a document (credit),
// the posted sales returns (credit) and their refunds (debit) of one branch
// or of all. The rows and their years are those CustomerAccountSummary
// counts, so the closing balance of a year is the opening of the next.
class CustomerLedgerStore {
public:
    explicit CustomerLedgerStore(Database &database) : m_database(database) {}

    // The movement of every financial year before `year` ("YYYY-YY"), in
    // rupees to the paisa, without the customer's master opening balance.
    // `branch` "All Branches" counts every branch.
    double getCarriedForward(qint64 customerId, const QString &branch, const QString &year) const;

private:
    Database &m_database;
};

} // namespace erp
