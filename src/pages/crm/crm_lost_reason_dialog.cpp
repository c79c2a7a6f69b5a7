/*
 * Asks why a lead was lost and returns the reason as one plain string, whether it was picked or
 * typed. The drop-down drives the rest: each change of entry runs showOther, which shows or hides
 * the text box, and reason reads from whichever of the two applies. Save goes through a check of
 * that same reason before it accepts, so ask returns either none or a text that isn't empty. The
 * lead is only read for the starting values.
 */
#include "pages/crm/crm_lost_reason_dialog.h"

#include "models/crm/crm_lead_action_rules.h"
#include "widgets/button_roles.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// Height of the typed reason in text lines; with a line spacing of 16 the box is 32 pixels plus
// the padding above and below.
constexpr int kOtherLines = 2;

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    return label;
}

} // namespace

CrmLostReasonDialog::CrmLostReasonDialog(const QVariantMap &lead, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("crm-lost-reason-dialog"));
    setWindowTitle(QStringLiteral("Lost Lead Reason"));
    setMinimumWidth(ThemePalette::kNarrowDialogWidth);
    const CrmLeadActionRules::LostReasonStart start = CrmLeadActionRules::lostReasonStart(lead);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    layout->addWidget(caption(QStringLiteral("Reason"), this));
    m_reason = new QComboBox(this);
    m_reason->setObjectName(QStringLiteral("lost-reason"));
    m_reason->addItems(CrmLeadActionRules::lostReasons());
    m_reason->setCurrentText(start.selection);
    layout->addWidget(m_reason);

    m_otherBox = new QWidget(this);
    auto *otherLayout = new QVBoxLayout(m_otherBox);
    otherLayout->setContentsMargins(0, 0, 0, 0);
    otherLayout->addWidget(caption(QStringLiteral("Other Lost Reason"), m_otherBox));
    // Filled whatever the starting selection is, so a text that came with the lead appears as soon
    // as "Other" is chosen.
    m_other = new QPlainTextEdit(start.otherText, m_otherBox);
    m_other->setObjectName(QStringLiteral("other-lost-reason"));
    m_other->setPlaceholderText(QStringLiteral("Type the reason for losing this lead..."));
    m_other->setTabChangesFocus(true);
    m_other->setFixedHeight(m_other->fontMetrics().lineSpacing() * kOtherLines + 2 * ThemePalette::kSpaceSmall);
    otherLayout->addWidget(m_other);
    layout->addWidget(m_otherBox);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel-lost-reason"));
    auto *save = new QPushButton(QStringLiteral("Save"), this);
    ButtonRoles::set(save, ButtonRole::Primary);
    save->setObjectName(QStringLiteral("save-lost-reason"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &CrmLostReasonDialog::save);
    connect(m_reason, &QComboBox::currentTextChanged, this, &CrmLostReasonDialog::showOther);
    // The starting entry was set before the signal was connected, so the box has to be matched to
    // it once by hand.
    showOther();
}

void CrmLostReasonDialog::showOther()
{
    // The literal must equal the entry in the list exactly, here and in reason; a renamed entry
    // would never show the box and would be returned as the reason itself.
    const bool other = m_reason->currentText() == QLatin1String("Other");
    m_otherBox->setVisible(other);
    if (other)
        m_other->setFocus();
    // Refits the dialog, which otherwise would keep the height it had before the box was shown or
    // hidden.
    adjustSize();
}

QString CrmLostReasonDialog::reason() const
{
    // Text typed under "Other" stays in the hidden box when another entry is picked, but is
    // ignored until "Other" is chosen again.
    return m_reason->currentText() == QLatin1String("Other") ? m_other->toPlainText().trimmed()
                                                             : m_reason->currentText();
}

void CrmLostReasonDialog::save()
{
    // A blank reason keeps the dialog open.
    if (!reason().isEmpty())
        accept();
}

std::optional<QString> CrmLostReasonDialog::ask(const QVariantMap &lead, QWidget *parent)
{
    CrmLostReasonDialog dialog(lead, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.reason();
}

} // namespace erp

#include "moc_crm_lost_reason_dialog.cpp"
