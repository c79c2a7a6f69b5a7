#include "pages/dashboard/sales_target_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace erp {

SalesTargetDialog::SalesTargetDialog(const QString &fieldLabel, const QString &initialText, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Monthly invoice target"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    auto *label = new QLabel(fieldLabel, this);
    label->setObjectName(QStringLiteral("targetFieldLabel"));
    layout->addWidget(label);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("\u20B9 "), this));
    m_field = new QLineEdit(initialText, this);
    m_field->setObjectName(QStringLiteral("targetField"));
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    label->setBuddy(m_field);
    row->addWidget(m_field, 1);
    layout->addLayout(row);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(QStringLiteral("CANCEL"), QDialogButtonBox::RejectRole);
    QPushButton *saveButton = buttons->addButton(QStringLiteral("SAVE"), QDialogButtonBox::ActionRole);
    cancel->setAutoDefault(false);
    saveButton->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &SalesTargetDialog::save);
    connect(m_field, &QLineEdit::returnPressed, this, &SalesTargetDialog::save);
    layout->addWidget(buttons);

    m_field->setFocus();
}

std::optional<double> SalesTargetDialog::parseTarget(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // An infinite target would be stored and shown as a real amount.
    if (!ok || !std::isfinite(value) || value < 0.0)
        return std::nullopt;
    return value;
}

void SalesTargetDialog::save()
{
    const std::optional<double> value = parseTarget(m_field->text());
    if (!value)
        return;
    m_target = value;
    accept();
}

} // namespace erp
