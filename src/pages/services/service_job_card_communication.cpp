/*
 * Runs the dialogs about a job card's customer: adding a note, reading the notes and listing
 * earlier job cards. The two note methods call each other, as a saved note opens the history and
 * the history can ask for another note, until the user closes one without going on. Exceptions
 * from the stores end as an error message. Since the screen may have gone in the meantime, shown()
 * is asked again after a load and after a note is saved.
 */
#include "pages/services/service_job_card_communication.h"

#include "database/service/service_job_card_link_store.h"
#include "database/service/service_job_card_store.h"
#include "pages/services/service_job_card_customer_note_dialog.h"
#include "pages/services/service_job_card_note_history_dialog.h"
#include "pages/services/service_job_card_service_history.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/screen_failure.h"

#include <cmath>
#include <exception>

namespace erp {

ServiceJobCardCommunication::ServiceJobCardCommunication(SessionContext &session, Database &database, QWidget *screen,
                                                         ShowMessage showMessage, OpenJobCard openJobCard)
    : m_session(session), m_database(database), m_screen(screen), m_showMessage(std::move(showMessage)),
      m_openJobCard(std::move(openJobCard))
{}

// The m_isShown callback, when set, decides alone; otherwise a null screen counts as not shown.
bool ServiceJobCardCommunication::shown() const
{
    if (m_isShown)
        return m_isShown();
    return m_screen && m_screen->isVisible();
}

// Text for a screen that is no longer shown is dropped, not kept for later.
void ServiceJobCardCommunication::message(const QString &text, bool error) const
{
    if (shown() && m_showMessage)
        m_showMessage(text, error);
}

// Accepts a number or text: 12.9 gives 12 and " 42 " gives 42, while "42.5" or a non-finite number
// is reported as invalid. The user has been told by the time nullopt is returned, so callers just
// return.
std::optional<qint64> ServiceJobCardCommunication::jobCardId(const QVariantMap &jobCard) const
{
    const QVariant id = jobCard.value(QStringLiteral("id"));
    if (!Lenient::isPresent(id)) {
        message(QStringLiteral("Job Card ID is missing."), true);
        return std::nullopt;
    }
    if (Lenient::isNumber(id)) {
        const double number = id.toDouble();
        if (std::isfinite(number))
            return static_cast<qint64>(std::trunc(number));
    } else {
        bool ok = false;
        const qint64 parsed = id.toString().trimmed().toLongLong(&ok);
        if (ok)
            return parsed;
    }
    message(QStringLiteral("Invalid Job Card ID."), true);
    return std::nullopt;
}

void ServiceJobCardCommunication::addCustomerCommunicationNote(const QVariantMap &jobCard)
{
    const std::optional<qint64> id = jobCardId(jobCard);
    if (!id)
        return;
    bool saved = false;
    {
        // The inner block destroys this dialog before the history opens, so the two are never
        // stacked.
        ServiceJobCardCustomerNoteDialog dialog(m_session, m_database, *id, m_screen.data());
        saved = dialog.exec() == QDialog::Accepted;
    }
    if (!saved || !shown())
        return;
    message(QStringLiteral("Customer communication note saved successfully."), false);
    showCustomerCommunicationHistory(jobCard);
}

void ServiceJobCardCommunication::showCustomerCommunicationHistory(const QVariantMap &jobCard)
{
    const std::optional<qint64> id = jobCardId(jobCard);
    if (!id)
        return;
    Rows notes;
    try {
        // Read anew on each opening, so a note saved a moment ago is in the list.
        notes = ServiceJobCardStore(m_database).getServiceJobCardCustomerNotes(*id);
    } catch (const std::exception &error) {
        message(ScreenFailure::text(QStringLiteral("Could not load customer notes: "), error), true);
        return;
    }
    if (!shown())
        return;
    int result = QDialog::Rejected;
    {
        ServiceJobCardNoteHistoryDialog dialog(notes, m_screen.data());
        result = dialog.exec();
    }
    if (result == ServiceJobCardNoteHistoryDialog::kAddNote)
        addCustomerCommunicationNote(jobCard);
}

// Looks cards up by mobile number, not by job card ID, so a row without an ID works here too. The
// name is only handed to the sheet.
void ServiceJobCardCommunication::showCustomerServiceHistory(const QVariantMap &jobCard)
{
    const QString name = RowValue::text(jobCard, QStringLiteral("customer_name"));
    const QString mobile = RowValue::text(jobCard, QStringLiteral("mobile_number"));
    Rows cards;
    try {
        cards = ServiceJobCardLinkStore(m_database).getServiceJobCardsByMobileNumber(mobile);
    } catch (const std::exception &error) {
        message(ScreenFailure::text(QStringLiteral("Could not load service history: "), error), true);
        return;
    }
    if (!shown())
        return;
    // Copied out before the sheet is destroyed, so the job card opens after the sheet has closed.
    // It stays empty, and nothing opens, unless the sheet was accepted.
    QVariantMap chosen;
    {
        ServiceJobCardServiceHistory sheet(m_session, m_database, name, mobile, cards, m_screen.data());
        if (sheet.exec() == QDialog::Accepted)
            chosen = sheet.chosen();
    }
    if (!chosen.isEmpty() && m_openJobCard)
        m_openJobCard(chosen);
}

} // namespace erp
