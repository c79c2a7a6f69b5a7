#pragma once

#include <QDialog>

class QFormLayout;
class QLineEdit;
class QPushButton;

namespace erp {

class Database;
class ProductUnitField;

// "Add Spare / Product": a new product master with its prices, GST, unit,
// barcode, opening stock and minimum stock. A refused form or a failed save
// leaves the dialog open with everything typed; a stored product accepts it.
class AddProductDialog : public QDialog {
    Q_OBJECT

public:
    AddProductDialog(Database &database, const QString &initialBarcode, QWidget *parent = nullptr);

    void save();
    bool isSaving() const { return m_saving; }

private:
    QLineEdit *field(const char *name, const QString &label, const QString &hint = QString());
    void setSaving(bool saving);

    Database &m_database;
    QString m_unit = QStringLiteral("NOS");
    bool m_saving = false;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_category = nullptr;
    QLineEdit *m_sku = nullptr;
    QLineEdit *m_barcode = nullptr;
    ProductUnitField *m_unitField = nullptr;
    QLineEdit *m_hsn = nullptr;
    QLineEdit *m_gst = nullptr;
    QLineEdit *m_purchase = nullptr;
    QLineEdit *m_sale = nullptr;
    QLineEdit *m_stock = nullptr;
    QLineEdit *m_minimum = nullptr;
    QLineEdit *m_supplier = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    QFormLayout *m_form = nullptr;
};

} // namespace erp
