#pragma once

#include "models/products/product.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace erp {

class Database;

// "Stock Adjustment": corrects one product's stock by a signed whole quantity
// with a reason and notes. The new stock shown is the listed stock plus the
// quantity; the store checks again against the stock at the time of saving.
// A stored adjustment accepts the dialog; a refusal keeps it open.
class StockAdjustmentDialog : public QDialog {
    Q_OBJECT

public:
    StockAdjustmentDialog(Database &database, Product product, QWidget *parent = nullptr);

    void save();
    QString newStockLine() const;
    bool canSave() const;

private:
    void refresh();
    void setSaving(bool saving);

    Database &m_database;
    Product m_product;
    bool m_saving = false;
    QLineEdit *m_quantity = nullptr;
    QComboBox *m_reason = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QLabel *m_newStock = nullptr;
    QLabel *m_negative = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace erp
