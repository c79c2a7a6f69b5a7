/*
 * Turns a JSON record into a tree of display pieces and serves the top level as list rows.
 * piecesOf() and addCards() call each other to follow lists within records. setRecord() replaces
 * the rows, while appendToList() finds a list by the key kept in its heading and cards and inserts
 * behind it.
 */
#include "pages/server/server_record_value_model.h"

#include "models/server/v9_display_text.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

// Walks depth first, and a card adds no line of its own. A card holding "Qty: 2", the heading
// "Parts" and a card with "Name: A" gives three lines in that order.
void appendPlain(const ServerRecordPiece &piece, QStringList &lines)
{
    if (piece.kind != ServerRecordPiece::Kind::Card) {
        lines.append(piece.text);
        return;
    }
    for (const ServerRecordPiece &inner : piece.inside)
        appendPlain(inner, lines);
}

} // namespace

QString ServerRecordPiece::plainText() const
{
    QStringList lines;
    appendPlain(*this, lines);
    return lines.join(QLatin1Char('\n'));
}

int ServerRecordValueModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ServerRecordValueModel::data(const QModelIndex &index, int role) const
{
    // Stops a stale or foreign index before pieceAt(), whose at() throws for a row out of range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ServerRecordPiece &piece = pieceAt(index.row());
    if (role == Qt::DisplayRole)
        return piece.plainText();
    if (role == KindRole)
        return static_cast<int>(piece.kind);
    return {};
}

QHash<int, QByteArray> ServerRecordValueModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KindRole, QByteArrayLiteral("kind"));
    return names;
}

// The record {"name": "A", "note": null, "items": [{"qty": 2}, 5]} gives a line for name, a
// heading for items and one card; note and the bare 5 are left out.
std::vector<ServerRecordPiece> ServerRecordValueModel::piecesOf(const nlohmann::ordered_json &record)
{
    std::vector<ServerRecordPiece> pieces;
    if (!record.is_object())
        return pieces;
    for (auto entry = record.begin(); entry != record.end(); ++entry) {
        const QString key = QString::fromStdString(entry.key());
        const nlohmann::ordered_json &value = entry.value();
        if (value.is_array()) {
            // Added even for an empty array, which then shows as a heading alone and gives
            // appendToList() a place to insert after.
            pieces.push_back({ServerRecordPiece::Kind::Heading, V9DisplayText::v9Label(key), {}, key});
            addCards(key, value, pieces);
            continue;
        }
        if (value.is_null())
            continue;
        QString text = V9DisplayText::textOf(value);
        if (text.isEmpty())
            continue;
        pieces.push_back(
            {ServerRecordPiece::Kind::Line, V9DisplayText::v9Label(key) + QStringLiteral(": ") + text, {}, {}});
    }
    return pieces;
}

void ServerRecordValueModel::addCards(const QString &key, const nlohmann::ordered_json &elements,
                                      std::vector<ServerRecordPiece> &into)
{
    for (const auto &element : elements) {
        if (element.is_object())
            into.push_back({ServerRecordPiece::Kind::Card, QString(), piecesOf(element), key});
    }
}

void ServerRecordValueModel::setRecord(const nlohmann::ordered_json &record)
{
    beginResetModel();
    m_rows = piecesOf(record);
    endResetModel();
}

void ServerRecordValueModel::appendToList(const QString &key, const nlohmann::ordered_json &elements)
{
    if (!elements.is_array())
        return;
    std::vector<ServerRecordPiece> added;
    // A list the record did not have yet starts with its heading.
    auto last = std::find_if(m_rows.rbegin(), m_rows.rend(), [&key](const ServerRecordPiece &piece) {
        // The search runs from the end, so it stops at the list's last card, or at its heading
        // when there are no cards. Lines are ruled out by kind because their empty list would
        // match an empty key.
        return piece.kind != ServerRecordPiece::Kind::Line && piece.list == key;
    });
    if (last == m_rows.rend())
        added.push_back({ServerRecordPiece::Kind::Heading, V9DisplayText::v9Label(key), {}, key});
    addCards(key, elements, added);
    // beginInsertRows() needs at least one row, so nothing is announced when no element was a
    // record.
    if (added.empty())
        return;
    // The distance to rend() is one more than the row found: a last card in row 3 gives 4, the row
    // right after it. It is taken before the insert, which invalidates the iterator.
    const int at = last == m_rows.rend() ? rowCount() : static_cast<int>(std::distance(last, m_rows.rend()));
    beginInsertRows(QModelIndex(), at, at + static_cast<int>(added.size()) - 1);
    m_rows.insert(m_rows.begin() + at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    endInsertRows();
}

} // namespace erp

#include "moc_server_record_value_model.cpp"
