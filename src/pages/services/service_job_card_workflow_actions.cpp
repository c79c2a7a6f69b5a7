/*
 * Carries a job card through its status changes, from the menu click to the stored result. A
 * status picked in the menu goes to updateStatus(), which sends cancellation and completion down
 * their own paths, asks about a follow-up at delivery and writes the remaining statuses directly.
 * Writes go through short-lived stores, and results come back through the hooks, with a reload
 * before the message. Technician notes follow a similar path but finish by opening the card's
 * details from a freshly read row.
 */
#include "pages/services/service_job_card_workflow_actions.h"

#include "database/service/service_job_card_store.h"
#include "database/service/service_job_card_workflow_store.h"
#include "models/service/service_job_card_display.h"
#include "models/service/service_job_card_notes.h"
#include "models/service/service_job_card_status_rules.h"
#include "pages/services/after_service_follow_up_dialog.h"
#include "pages/services/service_job_card_completion_dialog.h"
#include "pages/services/service_job_card_status_menu.h"
#include "pages/services/technician_note_dialog.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/cancellation_guard.h"
#include "widgets/screen_failure.h"

namespace erp {

namespace {

// The row's id as an integer: a number, or a text that reads as one.
std::optional<qint64> idOf(const QVariantMap &jobCard)
{
    // A missing id gives none. Text is trimmed and must be a whole number: " 42 " gives 42, "42a"
    // gives none.
    const QVariant value = jobCard.value(QStringLiteral("id"));
    if (!Lenient::isPresent(value))
        return std::nullopt;
    if (Lenient::isNumber(value))
        return Lenient::toInt(value);
    bool ok = false;
    const qint64 id = value.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

QString numberOf(const QVariantMap &jobCard)
{
    return RowValue::text(jobCard, QStringLiteral("job_card_number"));
}

QString alreadyCompleted(const QString &number)
{
    return number + QStringLiteral(" is already Completed. The saved service checklist will not be opened again.");
}

} // namespace

// The screen becomes the QObject parent and so owns this object. Session and database are kept by
// reference and must outlive it.
ServiceJobCardWorkflowActions::ServiceJobCardWorkflowActions(QWidget *screen, SessionContext &session,
                                                             Database &database, Hooks hooks)
    : QObject(screen), m_screen(screen), m_session(session), m_database(database), m_hooks(std::move(hooks))
{}

// Makes a new store on each call. The clock is passed as a function, so the time is read when the
// store asks for it and not when the store is made. The lambda captures the session's address and
// does not depend on this object.
ServiceJobCardWorkflowStore ServiceJobCardWorkflowActions::workflowStore() const
{
    SessionContext *session = &m_session;
    return ServiceJobCardWorkflowStore(
        m_database, [session] { return session->now(); }, &session->customerLedgerSync());
}

// Closing the menu without a choice leaves the card untouched.
void ServiceJobCardWorkflowActions::showStatusMenu(const QVariantMap &jobCard)
{
    if (!screenShown())
        return;
    const std::optional<QString> status = ServiceJobCardStatusMenu::choose(m_screen, jobCard);
    if (status && screenShown())
        updateStatus(jobCard, *status);
}

// Takes the row as the caller last saw it, and an unreadable id ends the call silently. The order
// of the branches matters: a cancelled card is refused first, then "Cancelled" and "Completed"
// leave through their own paths, and what remains reaches the general status update.
void ServiceJobCardWorkflowActions::updateStatus(const QVariantMap &jobCard, const QString &status)
{
    const std::optional<qint64> id = idOf(jobCard);
    if (!id || !screenShown())
        return;
    const QString number = numberOf(jobCard);
    // Trimmed and upper-cased before comparing, so " cancelled " in the row also blocks the
    // change.
    if (RowValue::trimmedText(jobCard, QStringLiteral("job_status")).toUpper() == QLatin1String("CANCELLED")) {
        m_hooks.message(QStringLiteral("Cancelled Job Cards cannot be edited."), true);
        return;
    }

    if (status == QLatin1String("Cancelled")) {
        // Confirmation and authorization come before the store is touched; a refusal returns with
        // nothing written and no message from here.
        if (!CancellationGuard::confirmAndAuthorize(m_session, m_screen, QStringLiteral("Service Job Card ") + number,
                                                    QStringLiteral("Cancel Service")) ||
            !screenShown())
            return;
        try {
            const int changed = workflowStore().cancelServiceJobCard(*id);
            m_hooks.reload();
            // Zero changed rows is reported as already cancelled, which can happen when the row
            // passed in is older than the database.
            if (changed != 0)
                m_hooks.message(number + QStringLiteral(" cancelled."), false);
            else
                m_hooks.message(QStringLiteral("Job Card is already cancelled."), true);
        } catch (const std::exception &error) {
            m_hooks.message(ScreenFailure::text(QStringLiteral("Service cancellation failed: "), error), true);
        }
        return;
    }

    // Completion needs recorded work and a checklist, so it goes to completeJobCard() and never to
    // the plain status update below.
    if (status == QLatin1String("Completed")) {
        if (RowValue::trimmedText(jobCard, QStringLiteral("job_status")).toUpper() == QLatin1String("COMPLETED"))
            m_hooks.message(alreadyCompleted(number), false);
        else
            completeJobCard(jobCard);
        return;
    }

    bool followUp = false;
    if (status == QLatin1String("Delivered")) {
        // The answer has three outcomes: yes and no both go on to the update and set followUp,
        // while none stops the delivery before anything is written.
        const std::optional<bool> answer = AfterServiceFollowUpDialog::ask(m_screen, number);
        if (!answer || !screenShown())
            return;
        followUp = *answer;
    }
    try {
        const int changed = workflowStore().updateServiceJobCardStatus(*id, status, QString(), followUp);
        m_hooks.reload();
        if (changed == 0) {
            // Nothing changed: say so rather than report a move.
            m_hooks.message(number + QStringLiteral(" is already ") + ServiceJobCardStatusRules::label(status) +
                                QLatin1Char('.'),
                            false);
        } else if (status == QLatin1String("Delivered")) {
            m_hooks.message(number + (followUp ? QStringLiteral(" \u2192 Delivery / Done. After Service follow-up "
                                                                "scheduled.")
                                               : QStringLiteral(" \u2192 Delivery / Done. After Service follow-up not "
                                                                "needed.")),
                            false);
        } else {
            m_hooks.message(number + QStringLiteral(" \u2192 ") + status, false);
        }
    } catch (const std::exception &error) {
        m_hooks.message(ScreenFailure::text(QStringLiteral("Status update failed: "), error), true);
    }
}

// Completes a card through its checklist dialog. The checks run from cheap to costly for the user:
// a card already completed or without work is refused before the dialog opens.
void ServiceJobCardWorkflowActions::completeJobCard(const QVariantMap &jobCard)
{
    const std::optional<qint64> id = idOf(jobCard);
    if (!id || !screenShown())
        return;
    const QString number = numberOf(jobCard);
    QVariantMap current = jobCard;
    try {
        // Reads the row again, since the caller's copy may be out of date; the fresh status and
        // notes are used from here on. If no row comes back, the caller's copy stays in use.
        if (const std::optional<Row> fresh = ServiceJobCardStore(m_database).getServiceJobCard(*id))
            current = *fresh;
        if (RowValue::trimmedText(current, QStringLiteral("job_status")).toUpper() == QLatin1String("COMPLETED")) {
            m_hooks.message(alreadyCompleted(number), false);
            return;
        }
        // A card without a parts or labour entry cannot be completed. The same check is handed to
        // the dialog below, because the entries could change while it is open.
        if (!workflowStore().hasServiceJobCardWork(*id)) {
            m_hooks.message(QStringLiteral("Add at least one Parts or Labour entry before completing this Job Card."),
                            true);
            return;
        }
    } catch (const std::exception &error) {
        m_hooks.message(ScreenFailure::text(QStringLiteral("Could not complete Job Card: "), error), true);
        return;
    }

    const qint64 cardId = *id;
    // The dialog starts from the checklist saved in the notes and gets two callbacks: the work
    // check and the save. The completion is written by the second one, which is why only the
    // reload and message follow exec(). Both build their store when called.
    ServiceJobCardCompletionDialog dialog(
        m_screen, number, ServiceJobCardNotes::savedChecklist(RowValue::text(current, QStringLiteral("notes"))),
        [this, cardId] { return workflowStore().hasServiceJobCardWork(cardId); },
        [this, cardId](const QString &note, const QList<ServiceJobCardChecklistItem> &items) {
            workflowStore().completeServiceJobCard(cardId, note, items);
        });
    if (dialog.exec() != QDialog::Accepted || !screenShown())
        return;
    m_hooks.reload();
    m_hooks.message(number + QStringLiteral(" \u2192 Completed successfully."), false);
}

// Unlike updateStatus(), a bad id is reported to the user here, and zero or a negative number
// counts as bad.
void ServiceJobCardWorkflowActions::addTechnicianWorkNote(const QVariantMap &jobCard)
{
    if (!screenShown())
        return;
    const std::optional<qint64> id = idOf(jobCard);
    if (!id || *id <= 0) {
        m_hooks.message(QStringLiteral("Invalid Job Card ID."), true);
        return;
    }
    // Judged from the row passed in, without reading the database again.
    if (!ServiceJobCardDisplay::isWorkInProcessStatus(RowValue::text(jobCard, QStringLiteral("job_status")))) {
        m_hooks.message(QStringLiteral("Technician Note can be added only while the Job Card is Work in Process."),
                        true);
        return;
    }
    // The card's own technician is offered as the note's author; the signed-in user's full name
    // stands in when that field is blank.
    QString technician = RowValue::trimmedText(jobCard, QStringLiteral("technician"));
    if (technician.isEmpty())
        technician = m_session.fullName();
    const qint64 cardId = *id;
    TechnicianNoteDialog dialog(m_screen, numberOf(jobCard), technician,
                                [this, cardId](const QString &note, const QString &by) {
                                    // The note is written here, from inside the dialog, with the
                                    // author the dialog passes back and not the name prefilled
                                    // above.
                                    ServiceJobCardStore(m_database).addServiceJobCardTechnicianNote(cardId, note, by);
                                });
    if (dialog.exec() != QDialog::Accepted || !screenShown())
        return;
    m_hooks.reload();
    m_hooks.message(QStringLiteral("Technician Note saved."), false);
    // A separate step with its own error text: the note is already saved, so a failed read is
    // reported as a details problem. The row is read again because the one passed in predates the
    // note.
    try {
        const std::optional<Row> fresh = ServiceJobCardStore(m_database).getServiceJobCard(cardId);
        if (fresh && screenShown())
            m_hooks.showDetails(*fresh);
    } catch (const std::exception &error) {
        m_hooks.message(ScreenFailure::text(QStringLiteral("Could not load Job Card details: "), error), true);
    }
}

} // namespace erp

#include "moc_service_job_card_workflow_actions.cpp"
