#pragma once

#include "models/customers/customer.h"
#include "widgets/stacked_page.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace erp {

class Database;
class PageStack;
class SessionContext;

// "Add Customer" / "Edit Customer": the customer master form. A save that
// works closes the page with the result true (its opener reloads); a
// refusal leaves the input as typed and says why.
class AddCustomerPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static inline const QStringList kCustomerTypes{QStringLiteral("Regular"), QStringLiteral("Dealer"),
                                                   QStringLiteral("Corporate"), QStringLiteral("Other")};

    AddCustomerPage(SessionContext &session, Database &database, PageStack *stack,
                    std::optional<Customer> customer = std::nullopt, QWidget *parent = nullptr);

    bool isEdit() const { return m_edited.has_value(); }
    bool isSaving() const { return m_saving; }
    bool canGoBack() const override { return !m_saving; }

    // Validates and saves as the save button does.
    void saveCustomer();

private:
    void buildUi();
    QLineEdit *lineField(QWidget *parent, const char *name, const QString &placeholder);
    void setSaving(bool saving);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    std::optional<Customer> m_edited;
    bool m_saving = false;

    QLineEdit *m_name = nullptr;
    QLineEdit *m_mobile = nullptr;
    QLineEdit *m_whatsapp = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QLineEdit *m_city = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_gst = nullptr;
    QComboBox *m_type = nullptr;
    QLineEdit *m_opening = nullptr;
    QComboBox *m_balanceType = nullptr;
    QLineEdit *m_creditLimit = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace erp
