#pragma once

#include "models/products/product.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableView;

namespace erp {

class Database;
class SerialListModel;

// "Serial / Barcode — <product>": the product's serial records, read once
// when the dialog opens, with a search, a status filter, counts over all
// records, and one record's history (and warranty) from its row.
class SerialListDialog : public QDialog {
    Q_OBJECT

public:
    SerialListDialog(Database &database, Product product, QDate today, QWidget *parent = nullptr);

    // The "<shown>/<total>" chip; empty while the records could not be read.
    QString shownChip() const;
    // The text shown in place of the table; empty while the table shows.
    QString messageText() const;
    SerialListModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }

    void showHistory(int row);

private:
    void applyFilter();

    Database &m_database;
    Product m_product;
    QDate m_today;
    SerialListModel *m_model = nullptr;
    QLabel *m_chip = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_status = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_message = nullptr;
    QTableView *m_table = nullptr;
};

} // namespace erp
