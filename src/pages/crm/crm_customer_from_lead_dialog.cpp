/*
 * Turns a CRM lead into a customer through an editable form. The constructor copies the lead's
 * texts into the fields, createCustomer() saves what they hold at the click, and ask() wraps both
 * in one modal call. The dialog is accepted after m_customer has been set, either to the inserted
 * record or to the one that already has the mobile. A blank name or a failed save leaves the form
 * open with its input.
 */
#include "pages/crm/crm_customer_from_lead_dialog.h"

#include "database/customers/customer_entry_store.h"
#include "database/customers/customer_store.h"
#include "pages/crm/crm_form_fields.h"
#include "utils/money.h"
#include "widgets/button_roles.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kContentWidth = 620;
constexpr int kNotesLines = 2;

QString textOf(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key)));
}

QLineEdit *lineEdit(const char *name, const QString &text)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

CrmCustomerFromLeadDialog::CrmCustomerFromLeadDialog(Database &database, const QVariantMap &lead, QWidget *parent)
    : QDialog(parent), m_database(database)
{
    setObjectName(QStringLiteral("crm-customer-dialog"));
    setWindowTitle(QStringLiteral("Create Customer from CRM Lead"));
    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    outer->addWidget(title);

    // A key the lead lacks gives an invalid QVariant, which textOf() passes through
    // Lenient::toText(). The lead is read here and not kept, so later changes to it do not reach
    // the form.
    m_name = lineEdit("customer-name", textOf(lead, "name"));
    m_mobile = lineEdit("customer-mobile", textOf(lead, "mobile").trimmed());
    m_whatsapp = lineEdit("customer-whatsapp", textOf(lead, "whatsapp"));
    m_address = lineEdit("customer-address", textOf(lead, "address"));
    // City, email and GST are not taken from the lead and start blank.
    m_city = lineEdit("customer-city", QString());
    m_email = lineEdit("customer-email", QString());
    m_gst = lineEdit("customer-gst", QString());
    m_notes = new QPlainTextEdit(textOf(lead, "notes"));
    m_notes->setObjectName(QStringLiteral("customer-notes"));
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * kNotesLines + 2 * ThemePalette::kSpaceSmall);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(CrmFormFields::field(QStringLiteral("Customer Name *"), m_name));
    layout->addWidget(CrmFormFields::pair(CrmFormFields::field(QStringLiteral("Mobile"), m_mobile),
                                          CrmFormFields::field(QStringLiteral("WhatsApp"), m_whatsapp)));
    layout->addWidget(CrmFormFields::field(QStringLiteral("Address"), m_address));
    layout->addWidget(CrmFormFields::pair(CrmFormFields::field(QStringLiteral("City"), m_city),
                                          CrmFormFields::field(QStringLiteral("Email"), m_email)));
    layout->addWidget(CrmFormFields::field(QStringLiteral("GST"), m_gst));
    layout->addWidget(CrmFormFields::field(QStringLiteral("Notes"), m_notes));
    auto *scroll = new QScrollArea(this);
    // The content follows the width of the scroll area; without this it would stay at its own size
    // hint. setWidget() below also makes the scroll area its owner.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->setMinimumWidth(kContentWidth);
    outer->addWidget(scroll);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel-customer"));
    // Keeps Enter in one of the line edits from pressing a button, here and for "Create Customer"
    // below.
    cancel->setAutoDefault(false);
    auto *create = new QPushButton(QStringLiteral("Create Customer"), this);
    ButtonRoles::set(create, ButtonRole::Primary);
    create->setObjectName(QStringLiteral("create-customer"));
    create->setAutoDefault(false);
    MaterialIcons::setButtonIcon(create, QStringLiteral("person_add"), ThemePalette::color(ThemeColor::Primary),
                                 create->text());
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Not connected to accept(): createCustomer() decides whether the dialog may close, so an
    // error leaves the typed values in place.
    connect(create, &QPushButton::clicked, this, &CrmCustomerFromLeadDialog::createCustomer);
}

void CrmCustomerFromLeadDialog::createCustomer()
{
    // The check is on the trimmed name, so "   " counts as blank and the click returns without a
    // message or a write.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty())
        return;
    Customer customer(name, m_mobile->text().trimmed(), m_address->text().trimmed(), m_email->text().trimmed(),
                      m_gst->text().trimmed());
    customer.city = m_city->text().trimmed();
    customer.whatsapp = m_whatsapp->text().trimmed();
    customer.notes = m_notes->toPlainText().trimmed();
    try {
        // -1 reports a mobile already in use; another value is the id of the new row.
        const qint64 id = CustomerStore(m_database).insertCustomer(customer);
        if (id == -1) {
            // The mobile belongs to a customer already: take the newest one.
            const QList<Customer> same = CustomerEntryStore::findByMobileKey(m_database, customer.mobile);
            // The insert was refused but the lookup found nobody, so there is no customer to
            // answer. The dialog stays open and m_customer stays unset.
            if (same.isEmpty()) {
                SnackBar::showError(this, QStringLiteral("A customer with this mobile already exists."));
                return;
            }
            // last() is the newest one as long as the lookup lists older customers first. The
            // stored record replaces the form's values, so edits typed here, such as a new
            // address, are not written to it.
            m_customer = same.last();
        } else {
            // The object was built before the row existed; without the id the caller could not
            // refer to the saved customer.
            customer.id = id;
            m_customer = customer;
        }
        // Comes after both branches have set m_customer, so an Accepted result goes with a
        // customer to return.
        accept();
    } catch (const std::exception &error) {
        // Qt does not support exceptions leaving a slot, so a store failure ends here as a message
        // and the user can try again.
        SnackBar::showError(this, ScreenFailure::text(QStringLiteral("Could not create customer: "), error));
    }
}

std::optional<Customer> CrmCustomerFromLeadDialog::ask(Database &database, const QVariantMap &lead, QWidget *parent)
{
    CrmCustomerFromLeadDialog dialog(database, lead, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Returns a copy, because the dialog and its member are destroyed when this function ends.
    return dialog.customer();
}

} // namespace erp

#include "moc_crm_customer_from_lead_dialog.cpp"
