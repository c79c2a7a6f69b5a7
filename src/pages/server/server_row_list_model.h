#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>

#include <utility>

namespace erp {

// The plumbing the server lists share: rows kept in server order, replaced
// or appended in one model signal each, and, while the server has more, one
// footer row after them. A Row answers data(role) for itself; the footer's
// answers come from footerData().
template <typename Row> class ServerRowListModel : public QAbstractListModel {
public:
    using RoleNames = QList<std::pair<int, QByteArray>>;

    explicit ServerRowListModel(RoleNames roles, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_roles(std::move(roles))
    {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : rowTotal() + (m_hasFooter ? 1 : 0);
    }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        if (index.row() >= rowTotal())
            return footerData(role);
        return m_rows.at(index.row()).data(role);
    }

    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names = QAbstractListModel::roleNames();
        for (const auto &[role, name] : m_roles)
            names.insert(role, name);
        return names;
    }

protected:
    int rowTotal() const { return static_cast<int>(m_rows.size()); }
    const Row &rowAt(int row) const { return m_rows.at(row); }
    bool hasFooter() const { return m_hasFooter; }

    virtual QVariant footerData(int role) const
    {
        Q_UNUSED(role);
        return {};
    }

    // Replaces every row and drops the footer.
    void resetRows(QList<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        m_hasFooter = false;
        endResetModel();
    }

    // Adds rows after the last one, before the footer.
    void appendRows(QList<Row> rows)
    {
        if (rows.isEmpty())
            return;
        const int first = rowTotal();
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
        m_rows.append(std::move(rows));
        endInsertRows();
    }

    void setFooter(bool shown)
    {
        if (shown == m_hasFooter)
            return;
        const int footer = rowTotal();
        if (shown) {
            beginInsertRows(QModelIndex(), footer, footer);
            m_hasFooter = true;
            endInsertRows();
        } else {
            beginRemoveRows(QModelIndex(), footer, footer);
            m_hasFooter = false;
            endRemoveRows();
        }
    }

private:
    RoleNames m_roles;
    QList<Row> m_rows;
    bool m_hasFooter = false;
};

} // namespace erp
