#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace erp {

// The kind of a version-9 form field: it picks the control and the rule that
// checks the typed text. The order is part of the contract (its index).
enum class V9FieldType { text, money, positiveMoney, id, date, month, choice, quantity, wholeNumber };

// One field of a version-9 module's form, as the catalogue declares it.
struct V9Field {
    QString key;
    QString label;
    V9FieldType type = V9FieldType::text;
    bool required = false;
    std::optional<QString> defaultText;
    QStringList choices;
    // For id fields: the module path whose records can be picked.
    std::optional<QString> lookup;

    // The message to show for a typed text, or none when it is acceptable.
    std::optional<QString> validate(const QString &text) const;
    // What a non-blank text that passed validate is sent as: a JSON integer
    // for ids, whole numbers and the "active" flags, the trimmed text for
    // everything else (money travels as text).
    nlohmann::ordered_json value(const QString &text) const;

    // "V9FieldType.money", ...
    static QString typeText(V9FieldType type);
};

} // namespace erp
