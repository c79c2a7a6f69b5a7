#pragma once

#include "models/products/product.h"

#include <QDialog>
#include <QList>

#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace erp {

class Database;

// "Merge Duplicate Product": the listed product is the duplicate; the user
// finds the product to keep by typing (visible products other than the
// duplicate, newest first, each "<name> • stock <stock>"). "Continue" is
// enabled once one is chosen and accepts with it.
class ProductMergeDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kShownChoices = 50;

    ProductMergeDialog(Database &database, Product duplicate, QWidget *parent = nullptr);

    // Lists the products matching `text`; throws when they cannot be read.
    void search(const QString &text);
    const std::optional<Product> &chosen() const { return m_chosen; }

private:
    Database &m_database;
    Product m_duplicate;
    QList<Product> m_choices;
    std::optional<Product> m_chosen;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_continue = nullptr;
};

} // namespace erp
