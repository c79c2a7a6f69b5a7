/*
 * Asks for one money amount in a modal dialog and keeps it only when it reads as a finite number
 * of 0 or more. SAVE and Return in the field both lead to save(), which passes the text through
 * parseTarget(), stores the number and then accepts. m_target is written nowhere else, so it stays
 * empty when the dialog is cancelled and is read once the dialog has ended.
 */
#include "pages/dashboard/sales_target_dialog.h"

#include "widgets/button_roles.h"
#include "widgets/money_field_validator.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace erp {

namespace {

// Room for the window system's own buttons beside the title.
constexpr int kTitleBarButtons = 160;

} // namespace

SalesTargetDialog::SalesTargetDialog(const QString &fieldLabel, const QString &initialText, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("sales-target-dialog"));
    setWindowTitle(QStringLiteral("Monthly invoice target"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("dialog-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);

    auto *label = new QLabel(fieldLabel, this);
    label->setObjectName(QStringLiteral("target-field-label"));
    layout->addWidget(label);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("\u20B9 "), this));
    m_field = new QLineEdit(initialText, this);
    m_field->setObjectName(QStringLiteral("target-field"));
    MoneyFieldValidator::apply(m_field);
    label->setBuddy(m_field);
    row->addWidget(m_field, 1);
    layout->addLayout(row);

    // CANCEL first, SAVE last, whatever the desktop's habit.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    auto *saveButton = new QPushButton(QStringLiteral("SAVE"), this);
    ButtonRoles::set(saveButton, ButtonRole::Primary);
    // Buttons in a dialog take Return for themselves while focused unless auto-default is turned
    // off, so this leaves SAVE as the default button.
    cancel->setAutoDefault(false);
    saveButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &SalesTargetDialog::save);
    connect(m_field, &QLineEdit::returnPressed, this, &SalesTargetDialog::save);
    layout->addLayout(buttons);

    // Wide enough that neither the title bar nor the heading cuts the title.
    const int titleWidth = title->fontMetrics().horizontalAdvance(windowTitle());
    // The wider need wins. A heading of 220 with margins of 12 on each side needs 244, while a
    // title of 150 in the window font needs 150 + 160 = 310, so the minimum becomes 310.
    setMinimumWidth(std::max(titleWidth + layout->contentsMargins().left() + layout->contentsMargins().right(),
                             fontMetrics().horizontalAdvance(windowTitle()) + kTitleBarButtons));

    m_field->setFocus();
}

std::optional<double> SalesTargetDialog::parseTarget(const QString &text)
{
    bool ok = false;
    // QString reads numbers in the C locale whatever the desktop uses: " 2500.50 " gives 2500.5,
    // but "1,500" fails because of the group separator.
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

#include "moc_sales_target_dialog.cpp"
