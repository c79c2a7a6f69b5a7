#pragma once

#include "models/customers/customer.h"

#include <QDialog>
#include <QVariantMap>

#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace erp {

class Database;

// "Create Customer from CRM Lead": the lead's name, mobile, WhatsApp, address
// and notes to start with. A mobile another customer already has closes the
// dialog with that customer instead of a second one.
class CrmCustomerFromLeadDialog : public QDialog {
    Q_OBJECT

public:
    CrmCustomerFromLeadDialog(Database &database, const QVariantMap &lead, QWidget *parent = nullptr);

    // Shows the dialog modally: the new or existing customer, none when left.
    static std::optional<Customer> ask(Database &database, const QVariantMap &lead, QWidget *parent);

    const std::optional<Customer> &customer() const { return m_customer; }

    // "Create Customer": nothing for a blank name.
    void createCustomer();

private:
    Database &m_database;
    std::optional<Customer> m_customer;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_mobile = nullptr;
    QLineEdit *m_whatsapp = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_city = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_gst = nullptr;
    QPlainTextEdit *m_notes = nullptr;
};

} // namespace erp
