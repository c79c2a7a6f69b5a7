/*
 * Holds the customer fields of an entry page and, in m_selected, the existing customer they were
 * loaded from, if there is one. While a selection stands, draft carries its id and validationError
 * passes; editing the name ends it. The public setters emit changed after the state is complete,
 * so listeners can read draft straight away.
 */
#include "widgets/entry/customer_entry_controller.h"

#include "models/customers/customer_entry_rules.h"
#include "widgets/entry/customer_choice_dialog.h"

namespace erp {

CustomerEntryController::CustomerEntryController(QObject *parent) : QObject(parent) {}

void CustomerEntryController::prefill(const Customer &customer)
{
    // A customer without an id only fills the fields; it is still validated as a new one.
    m_selected = customer.id ? std::optional<Customer>(customer) : std::nullopt;
    load(customer);
    Q_EMIT changed();
}

void CustomerEntryController::select(const Customer &customer)
{
    m_selected = customer;
    load(customer);
    Q_EMIT changed();
}

void CustomerEntryController::clear()
{
    m_selected.reset();
    m_name.clear();
    clearDetails();
    Q_EMIT changed();
}

void CustomerEntryController::nameChanged(const QString &text)
{
    m_name = text;
    if (m_selected) {
        m_selected.reset();
        // The details belonged to the dropped customer, so they go too, while the new name stays.
        // With no selection, typed details are kept.
        clearDetails();
    }
    Q_EMIT changed();
}

void CustomerEntryController::setGst(const QString &text)
{
    // Unchanged text emits nothing, so a listener that writes the same value back does not loop.
    if (text == m_gst)
        return;
    m_gst = text;
    Q_EMIT changed();
}

void CustomerEntryController::mobileChanged(const QString &text)
{
    m_mobile = text;
    Q_EMIT changed();
}

Customer CustomerEntryController::draft() const
{
    Customer customer(m_name, m_mobile, m_address, m_email, m_gst);
    // Only the id comes from the selection; the rest comes from the fields, so an edited mobile
    // stays under the same id.
    customer.id = m_selected ? m_selected->id : std::nullopt;
    customer.city = m_city;
    customer.whatsapp = m_whatsapp;
    return customer;
}

std::optional<QString> CustomerEntryController::validationError() const
{
    if (m_selected)
        return std::nullopt;
    if (std::optional<QString> error = CustomerEntryRules::nameError(m_name))
        return error;
    return CustomerEntryRules::mobileError(m_mobile);
}

CustomerChoiceDialog *CustomerEntryController::chooseExisting(QWidget *page, const QList<Customer> &customers)
{
    auto *dialog = new CustomerChoiceDialog(customers, page);
    // The dialog frees itself once closed, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<QWidget> caller(page);
    connect(dialog, &CustomerChoiceDialog::chosen, this, [this, caller](const Customer &customer) {
        // A choice that arrives after the page closed is dropped.
        if (caller && caller->isVisible())
            select(customer);
    });
    dialog->open();
    return dialog;
}

void CustomerEntryController::load(const Customer &customer)
{
    m_name = customer.name;
    m_mobile = customer.mobile;
    m_address = customer.address;
    m_email = customer.email;
    m_gst = customer.gst;
    m_city = customer.city;
    m_whatsapp = customer.whatsapp;
}

void CustomerEntryController::clearDetails()
{
    m_mobile.clear();
    m_address.clear();
    m_email.clear();
    m_gst.clear();
    m_city.clear();
    m_whatsapp.clear();
}

} // namespace erp

#include "moc_customer_entry_controller.cpp"
