/*
 * Asks for a completion note, a choice of next reminder and, for one of the choices, a date, and
 * accepts only when the entered form has no refusal. The widgets hold all the state: form() reads
 * them afresh each time, for the date field's visibility as well as for complete(). Nothing is
 * sent from here, and form() still answers after the dialog has closed.
 */
#include "pages/server/complete_followup_dialog.h"

#include "pages/crm/crm_form_fields.h"
#include "pages/server/server_crm_dialog_parts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

CompleteFollowupDialog::CompleteFollowupDialog(QWidget *parent) : QDialog(parent)
{
    QVBoxLayout *column =
        ServerCrmDialogParts::column(this, "crm-complete-followup-dialog", QStringLiteral("Complete Follow-up"));
    m_note = ServerCrmDialogParts::lines(column, "completion-note", QStringLiteral("Completion Note *"), QString(), 3);
    m_noteError = ServerCrmDialogParts::error(column, "completion-note-error");
    m_action = new QComboBox;
    m_action->setObjectName(QStringLiteral("completion-reminder"));
    m_action->setAccessibleName(QStringLiteral("Next Reminder"));
    const QStringList &labels = ServerCrmCompletionForm::actionLabels();
    // Labels and actions are matched by position, so both lists need the same order and length.
    // The action travels as item data, which form() reads in place of the label.
    for (int i = 0; i < labels.size(); ++i)
        m_action->addItem(labels.at(i), ServerCrmCompletionForm::actions().at(i));
    column->addWidget(CrmFormFields::field(QStringLiteral("Next Reminder"), m_action));
    m_date = new QLineEdit;
    m_date->setObjectName(QStringLiteral("completion-next-date"));
    m_date->setAccessibleName(QStringLiteral("Next Follow-up Date *"));
    m_dateField = CrmFormFields::field(QStringLiteral("Next Follow-up Date *"), m_date);
    column->addWidget(m_dateField);
    m_dateError = ServerCrmDialogParts::error(column, "completion-date-error");
    const auto showDate = [this] {
        const bool setting = form().reminderAction == QLatin1String("set");
        m_dateField->setVisible(setting);
        // The message label sits in the column, not inside the date field, so hiding the field
        // alone would leave an old message showing.
        if (!setting)
            ServerCrmDialogParts::showError(m_dateError, QString());
    };
    connect(m_action, &QComboBox::currentIndexChanged, this, showDate);
    // The first item became current before the signal was connected, so the starting visibility is
    // set by hand.
    showDate();
    QPushButton *confirm = ServerCrmDialogParts::buttons(this, column, QStringLiteral("Complete"));
    connect(confirm, &QPushButton::clicked, this, &CompleteFollowupDialog::complete);
}

ServerCrmCompletionForm CompleteFollowupDialog::form() const
{
    ServerCrmCompletionForm form;
    form.completionNote = m_note->toPlainText();
    form.reminderAction = m_action->currentData().toString();
    form.nextFollowUpDate = m_date->text();
    return form;
}

void CompleteFollowupDialog::complete()
{
    const ServerCrmCompletionForm entered = form();
    const QString refusal = entered.refusal();
    // refusal() gives one text for the whole form, and this decides where it goes. A note of only
    // spaces puts it under the note, even if the date is wrong too; otherwise it goes under the
    // date. The other label gets an empty text, which replaces its message from an earlier try.
    const bool noteMissing = entered.completionNote.trimmed().isEmpty();
    ServerCrmDialogParts::showError(m_noteError, noteMissing ? refusal : QString());
    ServerCrmDialogParts::showError(m_dateError, noteMissing ? QString() : refusal);
    if (refusal.isEmpty())
        accept();
}

} // namespace erp

#include "moc_complete_followup_dialog.cpp"
