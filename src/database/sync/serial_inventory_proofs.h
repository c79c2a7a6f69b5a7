#pragma once

#include "utils/row.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace erp {

class Transaction;

// The proofs the serial inventory download leans on before it touches a
// product: the comparable form of a serial, the local bill or job card that
// issued a sold serial, the purchases that explain every stock movement since
// the last applied state, and which download issues are serial issues.
class SerialInventoryProofs {
public:
    // The nineteen serial record fields in record order, and the eighteen
    // compared ones (without created_at).
    static const QStringList &recordFields();
    static const QStringList &comparedFields();
    // status and the six fields that say who took the serial.
    static const QStringList &issueFields();

    // The compared fields of a serial row or server serial; the three dates
    // as text (null as empty) cut to their first 10 characters.
    static Row _comparable(const Row &record);
    // The compared fields, in order, on which the comparable forms disagree
    // (5, 5.0 and "5" agree; null and "" do not).
    static QStringList differingFields(const Row &left, const Row &right);

    // Maps the synced local bill or job card that issued a "SOLD" serial into
    // the row being built; fails with the waiting or differing sentence.
    static void _resolveIssueDocument(Transaction &txn, const Row &serial, Row &row, qint64 targetProductId);

    // The local purchase bills that explain every stock movement of the
    // product since the state row (each an acknowledged purchase of this
    // installation whose lines of the product sum to the movement), or none.
    // Fails only when a purchase line's proof fails. serialRows are the
    // product's product_serials rows as stored, in id order.
    static std::optional<QSet<qint64>> _acknowledgedPurchaseAdvance(Transaction &txn, qint64 targetProductId,
                                                                    const Row &product, const std::optional<Row> &state,
                                                                    const nlohmann::ordered_json &serialRows,
                                                                    const QString &address, qint64 serverUserId,
                                                                    qint64 localUserId);

    // Whether a download issue message was written by the serial inventory
    // (or by the product download asking for it).
    static bool _serialIssue(const QVariant &message);
};

} // namespace erp
