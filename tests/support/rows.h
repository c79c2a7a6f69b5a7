#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

namespace erp::test {

// A row as the stores hand it over, written compactly in tests.
inline QVariantMap row(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVariantMap map;
    for (const auto &[key, value] : values)
        map.insert(QString::fromUtf8(key), value);
    return map;
}

inline QVariant text(const char *value)
{
    return QVariant(QString::fromUtf8(value));
}

} // namespace erp::test
