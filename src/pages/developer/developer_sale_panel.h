#pragma once

#include "models/customers/customer.h"
#include "utils/row.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace erp {

class Database;
class DevCustomerPicker;
class SessionContext;

// "Sale Billing": one developer product billed to a customer, with an
// optional first payment.
class DeveloperSalePanel : public QWidget {
    Q_OBJECT
public:
    DeveloperSalePanel(SessionContext &session, Database &database, QWidget *parent = nullptr);

    // The chosen product's row; none without one.
    std::optional<QVariantMap> product() const;
    const Rows &products() const { return m_products; }

    void loadProducts();
    void addProduct();
    void save();

private:
    void chooseProduct(int index);

    SessionContext &m_session;
    Database &m_database;
    std::optional<Customer> m_customer;
    QString m_name;
    QString m_mobile;
    Rows m_products;
    std::optional<qint64> m_productId;
    bool m_saving = false;
    DevCustomerPicker *m_picker = nullptr;
    QComboBox *m_product = nullptr;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_received = nullptr;
    QComboBox *m_mode = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace erp
