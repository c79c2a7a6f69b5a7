#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>

#include <initializer_list>
#include <vector>

namespace erp {

// The stored values of a long list of rows kept compactly: a number as it
// is, a text or blob as its bytes in the list's one buffer. A year of bills
// then makes no string per cell, and a cell's QVariant is made only when a
// table shows it or a rule reads it.
class ReportStoredCells {
public:
    enum class Type : quint8 { Null, Integer, Real, Text, Blob };
    // One stored value: its storage class, and its number or where its bytes lie.
    struct Cell {
        // The integer, the real's bits, or the bytes' offset.
        qint64 number = 0;
        qint32 length = 0;
        Type type = Type::Null;
    };

    Cell integer(qint64 value);
    Cell real(double value);
    Cell text(QByteArrayView utf8);
    // Any value as the row maps carry it (null, integer, real, text, blob).
    Cell add(const QVariant &value);
    // `cell` of `from` as a cell of this list.
    Cell copy(const ReportStoredCells &from, const Cell &cell);
    // Room for `bytes` of texts before the buffer grows: a long list's
    // buffer grown by doubling copies what it holds into fresh pages each
    // time. Room never written costs no memory.
    void reserve(qsizetype bytes);
    // The value as the row maps carry it: a qint64, a double, a QString or a
    // QByteArray, or a null QVariant.
    QVariant value(const Cell &cell) const;
    // A text's or blob's bytes as stored, valid until the list grows; empty
    // for any other cell.
    QByteArrayView bytesOf(const Cell &cell) const
    {
        if (cell.type != Type::Text && cell.type != Type::Blob)
            return {};
        return QByteArrayView(m_bytes.constData() + cell.number, cell.length);
    }

    // Cells that only a few rows have (a service invoice's job card) kept in
    // the list itself, so that every row holds no room for them, only where
    // its own begin: the answer, from which `kept` reads them in order.
    qint32 keep(std::initializer_list<Cell> cells);
    const Cell &kept(qint32 at) const { return m_kept[std::size_t(at)]; }

private:
    Cell bytes(QByteArrayView data, Type type);
    // A text as its UTF-8 bytes, written straight into the buffer when it is
    // plain ASCII (most stored texts) rather than through a converted copy.
    Cell textOf(QStringView text);

    QByteArray m_bytes;
    std::vector<Cell> m_kept;
};

} // namespace erp
