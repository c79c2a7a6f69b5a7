#pragma once

#include "utils/row.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace erp {

class Customer;
class SqlReader;
struct OstrelServerSession;

// The sale import record the staged import sends for one local sales bill,
// and the rules behind its values: server customer of a document, the import
// branch, money and GST-rate bounds, and the GST split of header and lines.
// Pure apart from the two reads that take the database.
class LocalServerSaleRecord {
public:
    struct GstHeader {
        double taxableAmount = 0;
        double cgst = 0;
        double sgst = 0;
        double igst = 0;
        double gstTotal = 0;
    };

    // Local customers by their mobile and name keys, each key to the server
    // ids its mapped customers carry; built once per run.
    struct CustomerIndex {
        QHash<qint64, qint64> map;
        QHash<QString, QSet<qint64>> byMobile;
        QHash<QString, QSet<qint64>> byName;
    };

    static bool _isValidServerSyncMoney(double value);
    static double _serverSyncMoney(double value, double fallback = 0);
    static double _serverSyncGstPercent(double percent);

    static GstHeader _normalizedServerSaleGstHeader(const Row &bill, const Rows &items);

    static CustomerIndex indexCustomers(const QHash<qint64, qint64> &customerMap, const QList<Customer> &customers);
    static std::optional<qint64> _transactionCustomerServerId(const CustomerIndex &index, qint64 localCustomerId,
                                                              const QString &mobile, const QString &name);

    // The signed-in user's branch scope, else the first active branch (head
    // office first), else "Head Office".
    static QString _defaultSyncBranch(const SqlReader &db, const OstrelServerSession &session);

    // The bill's receipts that travel with it: amount above 0, by payment
    // date then id.
    static Rows receiptsOf(const SqlReader &db, qint64 billId);

    // The record, keys in the wire order. `billNumber` is the bill's own
    // number in Stage 2 and the caller's trimmed text in the re-send.
    static nlohmann::ordered_json build(const Row &bill, const Rows &items, const Rows &receipts,
                                        const QString &importBranch, qint64 serverCustomerId,
                                        const QHash<qint64, qint64> &productMap, const QString &billNumber);

    // 8 lower-case hex digits: 32-bit FNV-1a of the record's written bytes.
    static QString _stableSyncPayloadToken(const nlohmann::ordered_json &record);

    // The key of the first value in the record that is not a finite number
    // (JSON has none); none when every number is finite.
    static std::optional<QString> nonFiniteField(const nlohmann::ordered_json &record);

    // Lenient reads of a row value, as the import reads every row.
    static QString text(const Row &row, const QString &key);
    static qint64 integer(const Row &row, const QString &key);
    static double real(const Row &row, const QString &key);
};

} // namespace erp
