/*
 * Shows a modal dialog for one item's HSN/SAC code and GST rate, and hands back the pair once both
 * are valid. APPLY checks the two fields, shows or clears the message under each, and closes the
 * dialog only when neither has a problem. The result map is filled just before the dialog is
 * accepted, so showGstItemEditor reads it after an accepted exec and otherwise returns nothing.
 */
#include "widgets/entry/gst_item_editor.h"

#include "models/sales/gst_invoice_validation.h"
#include "widgets/button_roles.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

namespace {

QLabel *errorLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    label->setWordWrap(true);
    // Hidden means no error; showError and labelText both rely on that state.
    label->hide();
    return label;
}

void showError(QLabel *label, const std::optional<QString> &error)
{
    label->setText(error.value_or(QString()));
    label->setVisible(error.has_value());
}

QString labelText(const QLabel *label)
{
    // isHidden reports the label's own hide state, whereas isVisible would also be false while the
    // dialog itself is not on screen. The errors can therefore be read without showing the dialog.
    return label->isHidden() ? QString() : label->text();
}

// A whole rate held as a decimal reads "18.0", as the line stores it.
QString rateText(std::optional<double> gst)
{
    // A line without a rate opens with an empty field, which keeps it distinct from a rate of 0,
    // shown as "0.0".
    if (!gst)
        return {};
    // Fifteen significant digits keep binary rounding noise out of the field. 12.5 stays "12.5"
    // and 18 becomes "18.0"; a number in exponent form is left alone, since ".0" after it would
    // not be a number.
    QString text = QString::number(*gst, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

GstItemEditor::GstItemEditor(const QString &itemName, const QString &hsn, std::optional<double> gst, QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    const QString title = QStringLiteral("HSN/SAC and GST • ") + itemName;
    setWindowTitle(title);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setWordWrap(true);
    ThemePalette::applyFont(titleLabel, ThemeFont::DialogTitle, true);

    auto *form = new QWidget(this);
    form->setFixedWidth(420);
    auto *formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    m_hsn = new QLineEdit(hsn, form);
    m_hsn->setObjectName(QStringLiteral("gst-editor-hsn"));
    m_gst = new QLineEdit(rateText(gst), form);
    m_gst->setObjectName(QStringLiteral("gst-editor-rate"));
    m_gst->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_hsnError = errorLabel(form, QStringLiteral("gst-editor-hsn-error"));
    m_gstError = errorLabel(form, QStringLiteral("gst-editor-rate-error"));
    formLayout->addWidget(new QLabel(QStringLiteral("HSN / SAC (required)"), form));
    formLayout->addWidget(m_hsn);
    formLayout->addWidget(m_hsnError);
    formLayout->addSpacing(ThemePalette::kSpaceSmall);
    formLayout->addWidget(new QLabel(QStringLiteral("GST % (required; 0 is allowed)"), form));
    formLayout->addWidget(m_gst);
    formLayout->addWidget(m_gstError);

    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    auto *applyButton = new QPushButton(QStringLiteral("APPLY"), this);
    ButtonRoles::set(applyButton, ButtonRole::Primary);
    applyButton->setObjectName(QStringLiteral("gst-editor-apply"));
    // Enter in either field then acts as APPLY.
    applyButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(applyButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addWidget(form);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(applyButton, &QPushButton::clicked, this, &GstItemEditor::apply);
    m_hsn->setFocus();
}

QString GstItemEditor::hsnError() const
{
    return labelText(m_hsnError);
}

QString GstItemEditor::gstError() const
{
    return labelText(m_gstError);
}

void GstItemEditor::apply()
{
    const QString hsn = m_hsn->text().trimmed();
    const QString rate = m_gst->text().trimmed();
    std::optional<QString> hsnProblem;
    if (hsn.isEmpty())
        hsnProblem = kHsnRequired;
    // Both checks run before anything returns, so one press shows the problems of both fields
    // together.
    const std::optional<QString> rateProblem =
        GstInvoiceValidation::itemError(QStringLiteral("GST"), m_hsn->text(), QVariant(rate));
    // Called with or without a problem, because a message left from an earlier press must
    // disappear once its field is right.
    showError(m_hsnError, hsnProblem);
    showError(m_gstError, rateProblem);
    if (hsnProblem || rateProblem)
        return;
    m_result = {{QStringLiteral("hsn_code"), hsn}, {QStringLiteral("gst_percentage"), rate.toDouble()}};
    accept();
}

std::optional<QVariantMap> showGstItemEditor(QWidget *context, const QString &itemName, const QString &hsn,
                                             std::optional<double> gst)
{
    GstItemEditor dialog(itemName, hsn, gst, context);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Copied into the returned value before the dialog on the stack is destroyed.
    return dialog.applied();
}

} // namespace erp

#include "moc_gst_item_editor.cpp"
