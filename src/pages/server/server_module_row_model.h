#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace erp {

// The loaded rows of one version-9 list in server order, and the ones the
// search lets through. Each row keeps the lower-cased text of every value
// from when it arrived, so a keystroke over thousands of rows only compares
// texts. Roles match ServerRecordListModel's, which ServerCards::record() reads.
class ServerModuleRowModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,
        TrailingRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void clear();
    // Adds a page of rows at the end; those the search rejects stay hidden.
    void append(const QList<nlohmann::ordered_json> &rows);
    // Shows the rows with a value whose text contains `text`, letter case
    // ignored; an empty text shows every row.
    void setSearch(const QString &text);

    int loadedCount() const { return static_cast<int>(m_rows.size()); }
    // The row shown at this position.
    const nlohmann::ordered_json &rowAt(int shown) const { return m_rows.at(m_shown.at(shown)).record; }

private:
    struct Row {
        nlohmann::ordered_json record;
        QString title;
        QString subtitle;
        QStringList texts;
    };

    bool matches(const Row &row) const;

    QList<Row> m_rows;
    QList<int> m_shown;
    QString m_search;
};

} // namespace erp
