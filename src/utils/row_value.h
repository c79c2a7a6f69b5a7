#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// Reads one value out of a row (a QVariantMap keyed by column name) the one
// lenient way rules and stores read them: a missing key and NULL read as empty
// text, 0 or "not present"; numbers follow Lenient.
class RowValue {
public:
    // Neither missing nor NULL.
    static bool isPresent(const QVariantMap &row, const QString &key);
    // The value's text; `fallback` when it is missing or NULL (an empty text
    // is kept).
    static QString text(const QVariantMap &row, const QString &key, const QString &fallback = {});
    static QString trimmedText(const QVariantMap &row, const QString &key);
    static qint64 integer(const QVariantMap &row, const QString &key);
    static double real(const QVariantMap &row, const QString &key);
    // A value in its plain stored text: a real number keeps its ".0" when
    // whole (250.0), other values as text; NULL or missing as empty.
    static QString plainText(const QVariant &value);

    // The first row of a result; none when the result is empty.
    static std::optional<QVariantMap> first(const QList<QVariantMap> &rows);
};

} // namespace erp
