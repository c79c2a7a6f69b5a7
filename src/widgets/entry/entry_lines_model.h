#pragma once

#include "widgets/paged_table_model.h"

#include <QSet>

#include <functional>

namespace erp {

// The lines of a document entry table (products or labour) as the page
// formatted them: one QVariantMap of texts per line, keyed by column. The
// "S.No" key is filled with the line's position from 1. Editable columns hand
// the typed text to the owner, who stores it and hands the lines back.
class EntryLinesModel : public PagedTableModel {
    Q_OBJECT

public:
    static inline const QString kPositionKey = QStringLiteral("position");

    using EditLine = std::function<void(int row, const QString &key, const QString &text)>;

    explicit EntryLinesModel(QList<Column> columns, QObject *parent = nullptr);

    void setLines(QList<QVariantMap> lines);
    // One line's new texts without a reset, so widgets placed in the
    // table's cells (and their focus) stay.
    void updateLine(int row, QVariantMap line);
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    void setBoldKey(const QString &key) { m_boldKey = key; }
    void setEditable(QSet<QString> keys, EditLine edit);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QList<QVariantMap> m_lines;
    QString m_boldKey;
    QSet<QString> m_editableKeys;
    EditLine m_edit;
};

} // namespace erp
