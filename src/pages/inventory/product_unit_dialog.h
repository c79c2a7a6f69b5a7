#pragma once

#include <QDialog>

namespace erp {

class Product;
class ProductUnitField;

// "Product Unit": one unit chooser starting from the stored unit; "Save"
// accepts with the unit chosen (the stored one when nothing was chosen).
class ProductUnitDialog : public QDialog {
    Q_OBJECT

public:
    ProductUnitDialog(const Product &product, QWidget *parent = nullptr);

    const QString &unit() const { return m_unit; }

private:
    QString m_unit;
    ProductUnitField *m_field = nullptr;
};

} // namespace erp
