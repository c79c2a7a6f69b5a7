#pragma once

#include <QByteArray>
#include <QVariant>

#include <QtGlobal>

namespace erp {

// A report return line's place among the others, as SQLite orders
// return_date, the note's id, the line's id: a missing date first, then
// numbers by value, texts by their UTF-8 bytes, blobs last.
struct ReturnLineOrder {
    int storage = 0;
    double number = 0.0;
    QByteArray bytes;
    qint64 note = 0;
    qint64 line = 0;
    qsizetype index = 0;

    static ReturnLineOrder of(const QVariant &date, qint64 note, qint64 line, qsizetype index);
    bool operator<(const ReturnLineOrder &other) const;
};

} // namespace erp
