#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace erp {

// Read-only lines of a server record drawn as compact cards (a job card's
// parts, labour and status history): a bold title over a second line, and a
// trailing text at the right. The roles are those of the picker's records,
// so the picker's card delegate draws them.
class ServerLineListModel : public QAbstractListModel {
    Q_OBJECT

public:
    struct Line {
        QString title;
        QString subtitle;
        QString trailing;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setLines(QList<Line> lines);

private:
    QList<Line> m_lines;
};

} // namespace erp
