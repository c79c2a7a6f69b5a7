#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// A customer master record. Its map form is keyed by the columns of
// `customers`; a value that is missing or NULL in a row reads as the default.
class Customer {
public:
    static inline const QString kReceivable = QStringLiteral("RECEIVABLE");
    static inline const QString kPayable = QStringLiteral("PAYABLE");

    Customer() = default;
    Customer(QString name_, QString mobile_, QString address_, QString email_, QString gst_);

    // Throws ArgumentError when `id` is not an integer or a money value is
    // not a number. The opening-balance type is read from
    // `opening_balance_type`, or from `balance_type` where a file keeps it
    // there; it is upper-cased and "RECEIVABLE" when neither holds a value.
    static Customer fromMap(const QVariantMap &row);
    // All thirteen keys, `id` null for a customer not yet stored.
    QVariantMap toMap() const;

    std::optional<qint64> id;
    QString name;
    QString mobile;
    QString address;
    QString email;
    QString gst;
    QString city;
    QString whatsapp;
    QString customerType = QStringLiteral("Regular");
    double openingBalance = 0.0;
    QString openingBalanceType = kReceivable;
    double creditLimit = 0.0;
    QString notes;
};

} // namespace erp
