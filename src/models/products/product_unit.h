#pragma once

#include <QString>
#include <QVariant>

namespace erp {

// The one rule that turns a typed unit into its canonical upper-case text:
// 1 to 24 characters, a letter first, then letters, digits, blanks, "/", "."
// or "-"; "NOS" when empty; a few spellings folded together.
class ProductUnit {
public:
    static inline const QString kDefault = QStringLiteral("NOS");

    // Throws ArgumentError for a unit that cannot be made canonical.
    static QString normalize(const QVariant &value);
    static QString normalize(const QString &value) { return normalize(QVariant(value)); }
    // "<quantity> <canonical unit>"; a missing quantity shows 0.
    static QString quantity(const QVariant &quantity, const QVariant &unit);
};

} // namespace erp
