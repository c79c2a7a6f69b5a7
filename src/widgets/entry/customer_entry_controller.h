#pragma once

#include "models/customers/customer.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

namespace erp {

class CustomerChoiceDialog;

// The state of a document's customer block: seven texts exactly as typed and
// the existing customer chosen, if any. The page keeps it for its life, asks
// validationError() and draft() at save time and clear() after a save. It
// never touches the database; the posting store resolves the draft.
class CustomerEntryController : public QObject {
    Q_OBJECT

public:
    explicit CustomerEntryController(QObject *parent = nullptr);

    const QString &name() const { return m_name; }
    const QString &mobile() const { return m_mobile; }
    const QString &address() const { return m_address; }
    const QString &email() const { return m_email; }
    const QString &gst() const { return m_gst; }
    const QString &city() const { return m_city; }
    const QString &whatsapp() const { return m_whatsapp; }
    const std::optional<Customer> &selected() const { return m_selected; }
    bool isChosen() const { return m_selected.has_value(); }

    // Typing in a detail field: stored, nobody is told.
    void setAddress(const QString &text) { m_address = text; }
    void setEmail(const QString &text) { m_email = text; }
    // The GSTIN decides the place of supply, so its pages hear of each change.
    void setGst(const QString &text);
    void setCity(const QString &text) { m_city = text; }
    void setWhatsapp(const QString &text) { m_whatsapp = text; }

    // A stored customer (with an id) becomes the chosen one; an unsaved one
    // only fills the texts and stays a new customer.
    void prefill(const Customer &customer);
    void select(const Customer &customer);
    void clear();
    // Every user edit of the name: leaving a chosen customer empties the six
    // details, so a new customer never carries the chosen one's contacts.
    void nameChanged(const QString &text);
    void mobileChanged(const QString &text);

    // The customer to resolve at save time, texts untrimmed.
    Customer draft() const;
    std::optional<QString> validationError() const;

    // "Mobile already registered": the user picks one of `customers` (the
    // store's CustomerSelectionRequired list), which is then selected while
    // `page` is still shown. Returns the open dialog.
    CustomerChoiceDialog *chooseExisting(QWidget *page, const QList<Customer> &customers);

Q_SIGNALS:
    void changed();

private:
    void load(const Customer &customer);
    void clearDetails();

    QString m_name;
    QString m_mobile;
    QString m_address;
    QString m_email;
    QString m_gst;
    QString m_city;
    QString m_whatsapp;
    std::optional<Customer> m_selected;
};

} // namespace erp
