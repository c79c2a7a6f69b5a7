#pragma once

#include "database/sqlite/database.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

class CustomerAccountAnnouncer;

// The E-Sevai / Xerox counter's bills: numbers, the exact save with its lines
// and initial receipt, the active list with received money brought up to date
// from the receipts, and the day-range summary.
class EsavaiBillStore {
public:
    struct NewBill {
        QString billDate;
        // "XRX-<digits>" or "ESV-<digits>" is a preview: the save takes the
        // next number inside its transaction. Any other text is kept.
        QString billNumber;
        QString billType;
        std::optional<qint64> customerId;
        QString customerMobile;
        QString customerName;
        double cashIn = 0.0;
        double cashUse = 0.0;
        double receivedAmount = 0.0;
        // Each with `item_name`, `quantity` and `unit_price`.
        QList<QVariantMap> items;
        QString paymentMode = QStringLiteral("Cash");
        QString remarks;
    };

    struct SavedBill {
        qint64 id = 0;
        QString billNumber;
    };

    explicit EsavaiBillStore(Database &database, CustomerAccountAnnouncer *announcer = nullptr)
        : m_database(database), m_announcer(announcer)
    {}

    // The next number of the type's series ("XRX-" for "XEROX" in any case,
    // "ESV-" for any other), counted apart per type; cancelled bills count.
    QString nextEsavaiBillNumber(const QString &billType);

    // Checks the money exactly first (nothing is written on a refusal), then
    // writes the bill, its lines and, for a customer above 0 who paid, the
    // initial receipt in one transaction; tells the ledger after the commit.
    SavedBill saveEsavaiBill(const NewBill &bill);

    // Active bills, newest first (bill_date, then id), optionally of one
    // type and matching a search in number, name or mobile; with received
    // amount, balance and payment status brought up to date from the
    // receipts. A limit below 0 answers every row.
    Rows esavaiBills(const QString &billType = {}, const QString &search = {}, qint64 limit = -1, qint64 offset = 0);
    Rows esavaiBillItems(qint64 billId);

    // xerox_income, esavai_income, cash_in, cash_use, expenses and
    // net_profit of the active bills and expenses whose date falls within
    // the calendar days of from and to (either may be empty: open).
    QVariantMap esavaiSummary(const QString &from, const QString &to);

private:
    Database &m_database;
    CustomerAccountAnnouncer *m_announcer;
};

} // namespace erp
