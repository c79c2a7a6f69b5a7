#pragma once

#include <QAbstractListModel>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <vector>

namespace erp {

// One piece of a version-9 record as a screen shows it: a "<Label>: <value>"
// line, the heading of a list value, or the card of one record in that list
// with the record's own pieces inside.
struct ServerRecordPiece {
    enum class Kind { Line, Heading, Card };

    Kind kind = Kind::Line;
    // A line's "<Label>: <value>", a heading's label.
    QString text;
    // A card's pieces, in the record's order.
    std::vector<ServerRecordPiece> inside;
    // The key of the list value a heading or card shows; empty for a line.
    QString list;
    // The height last laid out and the width it was laid out for, so that
    // a grown list measures only its new cards.
    mutable int laidOutWidth = -1;
    mutable int laidOutHeight = 0;

    // What the piece says as plain text: a card's lines one under another.
    QString plainText() const;
};

// A version-9 record as rows of a list view, one per top-level piece, in the
// record's order: its non-empty values, then for a list value its heading
// and one card per record in it. A grown list adds rows; the rows before
// stay as they are.
class ServerRecordValueModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        KindRole = Qt::UserRole + 1, // ServerRecordPiece::Kind as an int
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Shows this record in place of the one shown.
    void setRecord(const nlohmann::ordered_json &record);
    // Adds cards for these records after the last card of the list under
    // `key` (a new list at the end when the record had none).
    void appendToList(const QString &key, const nlohmann::ordered_json &elements);

    const ServerRecordPiece &pieceAt(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }

    // The pieces of a record: null values, values without text and list
    // elements that are not records are left out.
    static std::vector<ServerRecordPiece> piecesOf(const nlohmann::ordered_json &record);

private:
    static void addCards(const QString &key, const nlohmann::ordered_json &elements,
                         std::vector<ServerRecordPiece> &into);

    std::vector<ServerRecordPiece> m_rows;
};

} // namespace erp
