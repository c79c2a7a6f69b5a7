#pragma once

#include "support/rows.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

// Terse row building for the rule tables: keys and texts as plain literals.
namespace erp::test {

inline QString txt(const char *text)
{
    return QString::fromUtf8(text);
}

inline QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

} // namespace erp::test
