#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// How a product's serial records read on screen: their texts, warranty state,
// dates, counts by status and the stock reconciliation. Statuses are compared
// exactly as stored (trimmed), so a lower-case "available" counts in the
// total only.
class ProductSerialRules {
public:
    static inline const QString kAvailable = QStringLiteral("AVAILABLE");
    static inline const QString kSold = QStringLiteral("SOLD");
    static inline const QString kService = QStringLiteral("SERVICE");
    static inline const QString kAll = QStringLiteral("ALL");

    struct Counts {
        int total = 0;
        int available = 0;
        int sold = 0;
        int service = 0;
    };

    enum class Reconciliation { Match, Mismatch, NoSerials };

    // A column as trimmed text; empty when missing.
    static QString text(const QVariantMap &record, const QString &column);
    // A whole number from the trimmed text; 0 when empty or unreadable.
    static int wholeNumber(const QString &text);

    // The calendar date an ISO 8601 date or date-time text reads as.
    static std::optional<QDate> parseWarrantyDate(const QString &value);
    // "dd-MM-yyyy" for a stored date ("—" when empty); a text that reads as
    // no date is shown unchanged.
    static QString formatDisplayDate(const QString &value);
    // "NO WARRANTY", "DATE MISSING", "EXPIRED" or "ACTIVE" (the end date
    // itself is still active).
    static QString warrantyStatus(const QVariantMap &record, const QDate &today);
    static QString warrantyEndDisplay(const QVariantMap &record);

    static Counts count(const QList<QVariantMap> &records);
    // The list's search (lower-cased query in any of the searched columns)
    // and its status filter ("ALL" or an exact status).
    static bool matches(const QVariantMap &record, const QString &query, const QString &statusFilter);

    static Reconciliation reconcile(qint64 stock, const Counts &counts);
    static QString reconciliationText(qint64 stock, const Counts &counts);

    // The warranty form may save: months not negative, and a purchase date
    // whenever months are set.
    static bool canSaveWarranty(int months, bool hasPurchaseDate)
    {
        return months >= 0 && (months == 0 || hasPurchaseDate);
    }
};

} // namespace erp
