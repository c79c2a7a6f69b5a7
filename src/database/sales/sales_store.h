#pragma once

#include "database/sqlite/database.h"

#include <optional>

namespace erp {

// Sales bills and quotations.
class SalesStore {
public:
    explicit SalesStore(Database &database) : m_database(database) {}

    Rows getBills();
    Rows getBillItems(qint64 billId);
    std::optional<Row> getBillByNumber(const QString &billNumber);
    qint64 insertBill(const Row &bill, Transaction &txn);
    qint64 insertBillItem(const Row &item, Transaction &txn);
    // "GST-00001" / "BILL-00001", allocated and stored as used inside txn.
    QString generateBillNumber(const QString &billType, Transaction &txn);
    Rows getQuotations();
    std::optional<Row> getQuotation(qint64 quotationId);
    Rows getQuotationItems(qint64 quotationId);
    // A preview from the counter only; allocates nothing.
    QString getNextQuotationNumber();

private:
    Database &m_database;
};

} // namespace erp
