/*
 * Asks for a new lead status through a small modal dialog and hands the choice back to the caller.
 * The static ask builds the dialog on the stack, runs it, and reads the drop-down through
 * selection only after it was accepted. The lead is read once, to choose the starting entry;
 * nothing is written to it here, so the caller has to store the result.
 */
#include "pages/crm/crm_lead_status_dialog.h"

#include "models/crm/crm_lead_action_rules.h"
#include "widgets/button_roles.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

CrmLeadStatusDialog::CrmLeadStatusDialog(const QVariantMap &lead, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("crm-lead-status-dialog"));
    setWindowTitle(QStringLiteral("Change Lead Status"));
    setMinimumWidth(ThemePalette::kNarrowDialogWidth);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    auto *caption = new QLabel(QStringLiteral("Status"), this);
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    layout->addWidget(caption);
    m_status = new QComboBox(this);
    m_status->setObjectName(QStringLiteral("lead-status"));
    m_status->addItems(CrmLeadActionRules::statuses());
    // The entries must be in the list before this call: on a drop-down that can't be edited,
    // setCurrentText only selects a matching entry and leaves the selection alone when there is
    // none.
    m_status->setCurrentText(CrmLeadActionRules::statusDialogStart(lead));
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel-status"));
    auto *save = new QPushButton(QStringLiteral("Save Status"), this);
    ButtonRoles::set(save, ButtonRole::Primary);
    save->setObjectName(QStringLiteral("save-status"));
    // Enter saves the status shown, even if it was not changed.
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
}

QString CrmLeadStatusDialog::selection() const
{
    return m_status->currentText();
}

std::optional<QString> CrmLeadStatusDialog::ask(const QVariantMap &lead, QWidget *parent)
{
    CrmLeadStatusDialog dialog(lead, parent);
    // Cancel, Escape and closing the window all end here, so none means "leave the status alone".
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selection();
}

} // namespace erp

#include "moc_crm_lead_status_dialog.cpp"
