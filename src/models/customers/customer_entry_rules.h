#pragma once

#include "models/customers/customer.h"

#include <QList>
#include <QString>

#include <optional>

namespace erp {

// The rules of typing a customer on a form: the comparable 10-digit mobile
// key, the name key, the validation sentences, duplicate matching and the
// search suggestions. Pure; no database.
class CustomerEntryRules {
public:
    // Digits only; then "0091" is dropped from 14 digits, "91" from 12 and
    // "0" from 11.
    static QString mobileKey(const QString &mobile);
    // The customers, in the given order, whose mobile has the same key; none
    // for a mobile without digits.
    static QList<Customer> mobileMatches(const QList<Customer> &customers, const QString &mobile);

    // Trimmed, with every run of whitespace made one space.
    static QString cleanName(const QString &name);
    static QString nameKey(const QString &name);

    static std::optional<QString> mobileError(const QString &mobile);
    static std::optional<QString> nameError(const QString &name);

    // Customers whose name, GSTIN or mobile contains the query; those whose
    // name starts with it first, each group by name.
    static QList<Customer> suggestions(const QList<Customer> &customers, const QString &query);

    // True for a text that only holds a phone number (digits, blanks,
    // brackets, points, hyphens, an optional leading plus).
    static bool looksLikePhoneNumber(const QString &text);
};

} // namespace erp
