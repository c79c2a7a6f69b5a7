/*
 * Packs values into small fixed-size cells whose number slot holds an integer, a real's bits or an
 * offset into one shared byte buffer. add() picks the form from the variant's type and value()
 * reverses it. Because cells hold offsets, they stay good when the buffer moves, but they mean
 * something only together with the list that made them; copy() moves one to another list.
 */
#include "models/reports/report_stored_cells.h"

#include <QString>

#include <bit>

namespace erp {

ReportStoredCells::Cell ReportStoredCells::integer(qint64 value)
{
    return {value, 0, Type::Integer};
}

ReportStoredCells::Cell ReportStoredCells::real(double value)
{
    // The bits are kept, not converted, so value() gives back the identical double, including
    // fractions, -0.0 and NaN.
    return {std::bit_cast<qint64>(value), 0, Type::Real};
}

ReportStoredCells::Cell ReportStoredCells::text(QByteArrayView utf8)
{
    return bytes(utf8, Type::Text);
}

ReportStoredCells::Cell ReportStoredCells::bytes(QByteArrayView data, Type type)
{
    // The cell is built before the append because the present size is where the new bytes will
    // start: with 10 bytes held, a 3-byte text gets offset 10 and length 3.
    const Cell cell{m_bytes.size(), static_cast<qint32>(data.size()), type};
    m_bytes.append(data);
    return cell;
}

ReportStoredCells::Cell ReportStoredCells::textOf(QStringView text)
{
    const qsizetype at = m_bytes.size();
    // One byte per UTF-16 unit is exactly what ASCII needs, so the loop can write without further
    // growth.
    m_bytes.resize(at + text.size());
    char *out = m_bytes.data() + at;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            // Drops the half-written ASCII attempt, so the UTF-8 bytes start at the same offset
            // and no stray bytes stay in the buffer.
            m_bytes.truncate(at);
            return bytes(text.toUtf8(), Type::Text);
        }
        *out++ = char(c.unicode());
    }
    return {at, static_cast<qint32>(text.size()), Type::Text};
}

ReportStoredCells::Cell ReportStoredCells::copy(const ReportStoredCells &from, const Cell &cell)
{
    // Numbers and nulls are complete in the cell itself; only texts and blobs point into the other
    // list's buffer.
    if (cell.type != Type::Text && cell.type != Type::Blob)
        return cell;
    return bytes(QByteArrayView(from.m_bytes.constData() + cell.number, cell.length), cell.type);
}

qint32 ReportStoredCells::keep(std::initializer_list<Cell> cells)
{
    // The index of the first cell is returned and no count is stored, so the reader must know how
    // many cells were kept together and step on from here.
    const auto at = static_cast<qint32>(m_kept.size());
    m_kept.insert(m_kept.end(), cells);
    return at;
}

void ReportStoredCells::reserve(qsizetype bytes)
{
    m_bytes.reserve(bytes);
}

ReportStoredCells::Cell ReportStoredCells::add(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return integer(value.toLongLong());
    case QMetaType::Double:
        return real(value.toDouble());
    case QMetaType::QString:
        return textOf(QStringView(*static_cast<const QString *>(value.constData())));
    case QMetaType::QByteArray:
        return bytes(value.toByteArray(), Type::Blob);
    default:
        // The stores' rows carry no other kind; a null stays null.
        if (!value.isValid() || value.isNull())
            return {};
        return text(value.toString().toUtf8());
    }
}

QVariant ReportStoredCells::value(const Cell &cell) const
{
    switch (cell.type) {
    case Type::Integer:
        return QVariant(cell.number);
    case Type::Real:
        return QVariant(std::bit_cast<double>(cell.number));
    case Type::Text:
        return QVariant(QString::fromUtf8(m_bytes.constData() + cell.number, cell.length));
    case Type::Blob:
        return QVariant(QByteArray(m_bytes.constData() + cell.number, cell.length));
    case Type::Null:
        break;
    }
    return QVariant();
}

} // namespace erp
