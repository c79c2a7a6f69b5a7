/*
 * Turns a date value, as the database returned it, into a sort key and compares such keys field by
 * field.
 */
#include "database/returns/return_line_order.h"

#include <tuple>

namespace erp {

ReturnLineOrder ReturnLineOrder::of(const QVariant &date, qint64 note, qint64 line, qsizetype index)
{
    ReturnLineOrder order;
    order.note = note;
    order.line = line;
    order.index = index;
    switch (date.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        order.storage = 1;
        order.number = date.toDouble();
        break;
    case QMetaType::QByteArray:
        order.storage = 3;
        order.bytes = date.toByteArray();
        break;
    // Other types sort as text: class 2, after numbers (1) and before blobs (3).
    default:
        order.storage = 2;
        order.bytes = date.toString().toUtf8();
        break;
    }
    return order;
}

// The class decides before any value does. index is not compared; it just leads back to the row.
bool ReturnLineOrder::operator<(const ReturnLineOrder &other) const
{
    // QByteArray compares bytes unsigned, then shorter first, as memcmp does.
    return std::tie(storage, number, bytes, note, line) <
           std::tie(other.storage, other.number, other.bytes, other.note, other.line);
}

} // namespace erp
