#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;

namespace erp {

class Product;

// "Link Product Barcode" / "Change Product Barcode": one field, prefilled
// with the product's barcode. SAVE answers the typed barcode without
// whitespace, CLEAR (only when the product has one) an empty barcode, CANCEL
// nothing.
class ProductBarcodeDialog : public QDialog {
    Q_OBJECT

public:
    ProductBarcodeDialog(const Product &product, QWidget *parent = nullptr);

    const std::optional<QString> &typed() const { return m_typed; }

private:
    QLineEdit *m_field = nullptr;
    std::optional<QString> m_typed;
};

} // namespace erp
