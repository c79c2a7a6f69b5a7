#pragma once

#include <QVariant>

#include <optional>

namespace erp {

// What a receipt's bill_id points at. Positive ids are sales bills; counter
// bills of the side businesses ride on negative pseudo ids (E-Sevai bill n is
// -(n + 1000000000), developer sale n is -(n + 2000000000)); NULL and the
// small negatives down to -999999999 are on-account money.
class CustomerPaymentReference {
public:
    enum class Kind { OnAccount, SalesBill, EsavaiBill, DeveloperSale };

    static constexpr qint64 kEsavaiOffset = 1000000000;
    static constexpr qint64 kDeveloperOffset = 2000000000;

    explicit CustomerPaymentReference(std::optional<qint64> billId);
    // A NULL value is on account; anything else reads as an integer.
    static CustomerPaymentReference fromValue(const QVariant &billId);

    Kind kind() const { return m_kind; }
    // The row id in the document's own table (0 for on-account money).
    qint64 documentId() const { return m_documentId; }
    // The reference itself (0 when NULL).
    qint64 value() const { return m_billId.value_or(0); }
    // The stored value: NULL or the reference unchanged.
    QVariant storedValue() const;

private:
    std::optional<qint64> m_billId;
    Kind m_kind = Kind::OnAccount;
    qint64 m_documentId = 0;
};

} // namespace erp
