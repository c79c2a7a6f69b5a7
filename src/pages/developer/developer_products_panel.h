#pragma once

#include "utils/row.h"

#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <optional>

namespace erp {

class Database;
class DeveloperCardList;

// "Products": every developer product, active and inactive, each edited
// through the product dialog.
class DeveloperProductsPanel : public QWidget {
    Q_OBJECT
public:
    explicit DeveloperProductsPanel(Database &database, QWidget *parent = nullptr);

    const Rows &rows() const { return m_rows; }
    QStringList shownTitles() const;
    QString emptyText() const;

    void load();
    // The product dialog over a product, or for a new one; then loads again.
    void edit(const std::optional<QVariantMap> &existing = std::nullopt);

private:
    QWidget *buildCard(const QVariantMap &product, QWidget *parent);

    Database &m_database;
    Rows m_rows;
    DeveloperCardList *m_cards = nullptr;
};

} // namespace erp
