#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;

namespace erp {

class Product;

// "Edit Product Name": the listed name to edit, at most 200 characters with a
// counter. "Save Name" answers the text exactly as typed (the store trims it).
class ProductNameDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMaxLength = 200;

    ProductNameDialog(const Product &product, QWidget *parent = nullptr);

    const std::optional<QString> &typed() const { return m_typed; }

private:
    QLineEdit *m_field = nullptr;
    std::optional<QString> m_typed;
};

} // namespace erp
