#pragma once

#include <QDialog>

namespace erp {

class Product;

// One product's details as the list shows it, with the product actions. Every
// action but "Close" closes the dialog; the page then starts it.
class ProductDetailsDialog : public QDialog {
    Q_OBJECT

public:
    enum class Action { Close, Unit, Rename, Merge, Barcode, Serials, Adjust, Reconcile };

    ProductDetailsDialog(const Product &product, QWidget *parent = nullptr);

    Action chosen() const { return m_chosen; }
    // The detail lines as shown, top to bottom.
    QStringList lines() const;

private:
    Action m_chosen = Action::Close;
};

} // namespace erp
