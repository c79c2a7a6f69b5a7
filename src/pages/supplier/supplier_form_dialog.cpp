/*
 * Shows one supplier's master data in editable fields and writes it back through SupplierStore.
 * The constructor fills the widgets from the given row, and addLine() records each line edit under
 * its object name so that save() can find it again by that name. The button and the Enter key both
 * lead to save(), which validates, locks the buttons, writes and then accepts the dialog. Whether
 * it inserts or updates depends on the supplier row being empty or not.
 */
#include "pages/supplier/supplier_form_dialog.h"

#include "database/purchases/supplier_store.h"
#include "models/customers/customer_form_values.h"
#include "models/purchases/supplier_account_rules.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/button_roles.h"
#include "widgets/form_keys.h"
#include "widgets/gstin_warning_line.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

// The supplier row is copied into the dialog, while the database is held by reference and must
// outlive it. The copy is not changed by typing, so isEditing() gives the same answer from the
// window title through to save().
SupplierFormDialog::SupplierFormDialog(Database &database, const QVariantMap &supplier, QWidget *parent)
    : QDialog(parent), m_database(database), m_supplier(supplier)
{
    setObjectName(QStringLiteral("supplier-form"));
    setWindowTitle(isEditing() ? QStringLiteral("Edit Supplier") : QStringLiteral("Add Supplier"));
    setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    const auto text = [&](const char *key) { return RowValue::text(m_supplier, QString::fromLatin1(key)); };
    form->addRow(QStringLiteral("Supplier Name *"), addLine(QStringLiteral("supplier-name"), {}, text("name")));
    form->addRow(QStringLiteral("Mobile Number"), addLine(QStringLiteral("supplier-mobile"), {}, text("mobile")));
    auto *gstinBox = new QVBoxLayout;
    QLineEdit *gstin = addLine(QStringLiteral("supplier-gstin"), {}, text("gstin"));
    gstinBox->addWidget(gstin);
    gstinBox->addWidget(new GstinWarningLine(gstin, QStringLiteral("supplier-gstin-warning"), this));
    form->addRow(QStringLiteral("GSTIN"), gstinBox);
    form->addRow(QStringLiteral("Email"), addLine(QStringLiteral("supplier-email"), {}, text("email")));
    const QVariant opening = m_supplier.value(QStringLiteral("opening_balance"));
    // A missing balance starts as "0", whereas missing due days start blank below, because for the
    // days blank and 0 mean different things, as the help text tells the user.
    form->addRow(QStringLiteral("Opening Balance"),
                 addLine(QStringLiteral("supplier-opening"), {},
                         Lenient::isPresent(opening) ? Lenient::toText(opening) : QStringLiteral("0")));
    const QVariant days = m_supplier.value(QStringLiteral("credit_days"));
    auto *dueDays =
        addLine(QStringLiteral("supplier-due-days"), {}, Lenient::isPresent(days) ? Lenient::toText(days) : QString());
    dueDays->setPlaceholderText(QStringLiteral("e.g. 20 or 30"));
    auto *dueBox = new QVBoxLayout;
    dueBox->addWidget(dueDays);
    auto *help = new QLabel(QStringLiteral("Blank: not scheduled. 0: due on purchase date. New purchases keep these "
                                           "terms; older purchases without saved terms use this default."),
                            this);
    help->setWordWrap(true);
    help->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    dueBox->addWidget(help);
    form->addRow(QStringLiteral("Payment due days (e.g. 20 or 30)"), dueBox);
    m_address = new QPlainTextEdit(text("address"), this);
    m_address->setObjectName(QStringLiteral("supplier-address"));
    // Room for three lines of text in the current font plus 14 pixels, so the height follows the
    // font size.
    m_address->setFixedHeight(m_address->fontMetrics().lineSpacing() * 3 + 14);
    // Tab moves on to the next widget instead of putting a tab character into the address.
    m_address->setTabChangesFocus(true);
    form->addRow(QStringLiteral("Address"), m_address);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel-supplier"));
    m_save = new QPushButton(QStringLiteral("Save Supplier"), this);
    ButtonRoles::set(m_save, ButtonRole::Primary);
    m_save->setObjectName(QStringLiteral("save-supplier"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Enter in a field saves, as on Add Customer (the address takes it as a new line).
    FormKeys::submitOnEnter(this, [this] { save(); });
}

// The object name is also the key in m_fields, and save() reads fields by the same literal names.
// Renaming one here without changing save() makes its lookup return a null pointer, which is then
// dereferenced. The dialog is the parent and owns the field.
QLineEdit *SupplierFormDialog::addLine(const QString &name, const QString &label, const QString &value)
{
    auto *field = new QLineEdit(value, this);
    field->setObjectName(name);
    field->setAccessibleName(label);
    m_fields.insert(name, field);
    return field;
}

// The checks run in the order name, due days, opening balance, and the first refusal ends the
// method with one message. Nothing is written and no button is locked until the three have passed.
void SupplierFormDialog::save()
{
    const auto field = [this](const char *name) { return m_fields.value(QString::fromLatin1(name))->text().trimmed(); };
    if (field("supplier-name").isEmpty()) {
        SnackBar::showError(this, QStringLiteral("Supplier name is required."));
        return;
    }
    // The result carries two separate answers: whether the text was acceptable, and an optional
    // number of days. Accepted text without a number is stored further down as a null credit_days,
    // not as 0.
    const SupplierAccountRules::DueDays days = SupplierAccountRules::parseDueDays(field("supplier-due-days"));
    if (!days.valid) {
        SnackBar::showError(this, SupplierAccountRules::kDueDaysRefused);
        return;
    }
    const std::optional<double> opening = CustomerFormValues::amount(field("supplier-opening"));
    // This tests whether the optional holds a value, not the value itself, so an opening balance
    // of 0 passes.
    if (!opening) {
        SnackBar::showError(this, QStringLiteral("Enter a valid opening balance."));
        return;
    }
    // The row has no id. An update takes the id from the original supplier row, so the form cannot
    // change which record it writes to.
    QVariantMap row{{QStringLiteral("name"), field("supplier-name")},
                    {QStringLiteral("mobile"), field("supplier-mobile")},
                    {QStringLiteral("gstin"), field("supplier-gstin")},
                    {QStringLiteral("email"), field("supplier-email")},
                    {QStringLiteral("address"), m_address->toPlainText().trimmed()},
                    {QStringLiteral("opening_balance"), *opening},
                    {QStringLiteral("credit_days"), days.days ? QVariant(*days.days) : QVariant()}};
    // Locked before the write so that neither button can be used while it runs. Only the failure
    // path unlocks them, since success closes the dialog.
    m_save->setEnabled(false);
    m_cancel->setEnabled(false);
    m_save->setText(QStringLiteral("Saving..."));
    try {
        // The store is created inside the try block, so a failure to set it up is reported in the
        // same way as a failed write.
        SupplierStore store(m_database);
        if (isEditing())
            store.updateSupplier(RowValue::integer(m_supplier, QStringLiteral("id")), row);
        else
            store.insertSupplier(row);
    } catch (const std::exception &error) {
        // Puts the buttons back as they were. The fields were never touched, so the user can
        // correct the input or simply try again.
        m_save->setEnabled(true);
        m_cancel->setEnabled(true);
        m_save->setText(QStringLiteral("Save Supplier"));
        SnackBar::showError(this, ScreenFailure::text(QStringLiteral("Could not save supplier: "), error));
        return;
    }
    // Reached only when the store call returned without throwing, so an accepted result tells the
    // caller that the row was written.
    accept();
}

} // namespace erp

#include "moc_supplier_form_dialog.cpp"
