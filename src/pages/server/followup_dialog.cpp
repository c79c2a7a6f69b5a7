/*
 * Builds the follow-up form from the shared CRM dialog parts and closes it only when the form
 * object has nothing to refuse. The controls hold the only copy of the input: form() reads them
 * afresh on each call, so the owner can still fetch the values after the dialog was accepted.
 */
#include "pages/server/followup_dialog.h"

#include "models/server/server_value_rules.h"
#include "pages/server/server_crm_dialog_parts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

FollowupDialog::FollowupDialog(const QDate &today, QWidget *parent) : QDialog(parent)
{
    QVBoxLayout *column =
        ServerCrmDialogParts::column(this, "crm-followup-dialog", QStringLiteral("Add CRM Follow-up"));
    m_date = ServerCrmDialogParts::line(column, "followup-date", QStringLiteral("Follow-up Date"),
                                        ServerValueRules::_dateText(today));
    m_note = ServerCrmDialogParts::lines(column, "followup-note", QStringLiteral("Note *"), QString(), 3);
    m_next = ServerCrmDialogParts::line(column, "followup-next-date", QStringLiteral("Next Follow-up Date"), QString());
    m_createdBy =
        ServerCrmDialogParts::line(column, "followup-created-by", QStringLiteral("Created By (optional)"), QString());
    m_error = ServerCrmDialogParts::error(column, "followup-error");
    QPushButton *save = ServerCrmDialogParts::buttons(this, column, QStringLiteral("Save"));
    connect(save, &QPushButton::clicked, this, &FollowupDialog::save);
}

ServerCrmFollowupForm FollowupDialog::form() const
{
    // The braces pass the values by position. All four are QStrings, so the compiler would not
    // notice two of them swapped.
    return {m_date->text(), m_note->toPlainText(), m_next->text(), m_createdBy->text()};
}

void FollowupDialog::save()
{
    const QString refusal = form().refusal();
    // Runs for an empty refusal too, so the line gets the result of this try and not of an earlier
    // one.
    ServerCrmDialogParts::showError(m_error, refusal);
    if (refusal.isEmpty())
        accept();
}

} // namespace erp

#include "moc_followup_dialog.cpp"
