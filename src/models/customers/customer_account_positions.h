#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace erp {

// The account position of every customer at once, as the customer list keeps
// it: the closing balance, the number of bills still due and the age of the
// oldest, each as CustomerAccountSummary gives it over all branches and all
// years for the customer's own bills and receipts. The rows are plain fields
// read by column: a busy file holds a quarter of a million bills, and one
// summary per customer over maps takes seconds.
class CustomerAccountPositions {
public:
    // An id as the account rules compare ids, by its text: an integer, or a
    // text that spells one exactly, by its number; any other text as itself.
    // A missing id reads as the empty text.
    class Key {
    public:
        Key() = default;
        explicit Key(qint64 number) : m_isNumber(true), m_number(number) {}
        static Key of(const QVariant &value);
        bool operator==(const Key &other) const
        {
            return m_isNumber == other.m_isNumber && m_number == other.m_number && m_text == other.m_text;
        }
        bool isNumber() const { return m_isNumber; }
        qint64 number() const { return m_number; }
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return key.m_isNumber ? ::qHash(key.m_number, seed) : ::qHash(key.m_text, seed);
        }

    private:
        bool m_isNumber = false;
        qint64 m_number = 0;
        QString m_text;
    };

    // A posted return note of a bill; amounts as stored, in paise.
    struct ReturnNote {
        Key id;
        double totalPaise = 0.0;
        double refundPaise = 0.0;
    };
    // A bill with its return figures; amounts read leniently.
    struct Bill {
        bool hasId = false;
        Key id;
        Key customerId;
        QVariant status;
        double grandTotal = 0.0;
        double advancePaid = 0.0;
        double receivedAmount = 0.0;
        std::optional<double> netTotal;
        double returnCreditApplied = 0.0;
        QVariant dueDate;
        QVariant billDate;
        std::vector<ReturnNote> returns;
    };
    // A stored receipt (stored receipts carry no derived source).
    struct Payment {
        Key customerId;
        bool hasBill = false;
        Key billId;
        double amount = 0.0;
    };
    struct Account {
        qint64 id = 0;
        double openingBalance = 0.0;
        QString openingBalanceType;
    };
    struct Position {
        double closingBalance = 0.0;
        int dueBillCount = 0;
        int oldestDueDays = 0;
    };

    // One position per account, in the accounts' order. A customer's bills
    // and receipts count in the order given, as the summary adds them.
    static std::vector<Position> calculate(const std::vector<Account> &accounts, const std::vector<Bill> &bills,
                                           const std::vector<Payment> &payments, const QDateTime &today);
};

} // namespace erp
