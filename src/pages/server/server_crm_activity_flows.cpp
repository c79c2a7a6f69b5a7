/*
 * Runs the actions on a lead's follow-ups and site visits: add, complete, edit and delete. Each
 * one checks that the page allows it, asks the user in a modal dialog, checks again and passes the
 * server request to send(). That shared step marks the page busy, reports the outcome and, on
 * success, reloads the lead. The class keeps no lead data of its own; it reads the page's detail
 * whenever an action starts.
 */
#include "pages/server/server_crm_activity_flows.h"

#include "data/api/ostrel_crm_calls.h"
#include "models/server/server_crm_values.h"
#include "pages/server/complete_followup_dialog.h"
#include "pages/server/followup_dialog.h"
#include "pages/server/server_crm_lead_detail_page.h"
#include "pages/server/site_visit_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/guarded_continuation.h"
#include "widgets/snack_bar.h"

#include <QPointer>

namespace erp {

namespace {

using json = nlohmann::ordered_json;

// Returns a copy, so the chosen entry stays valid if the page's lists change while a dialog is
// open. Any index outside the list, such as -1, gives nothing.
template <typename T> std::optional<T> entryAt(const QList<T> &list, int index)
{
    if (index < 0 || index >= list.size())
        return std::nullopt;
    return list.at(index);
}

} // namespace

ServerCrmActivityFlows::ServerCrmActivityFlows(ServerCrmLeadDetailPage &page, Today today)
    : m_page(page), m_today(std::move(today))
{}

// Also what makes it valid for the actions to dereference detail().lead, so call it before
// touching the lead.
bool ServerCrmActivityFlows::mayStart() const
{
    return m_page.hasLead() && !m_page.isLocked() && !m_page.isBusy();
}

// T is the type of the server's answer. Every outcome clears the busy state and emits
// actionFinished() once, but only a success reloads the lead.
template <typename T> void ServerCrmActivityFlows::send(QFuture<T> request, const QString &success)
{
    m_page.setBusy(true);
    // The continuations capture the page and not this object, so they do not rely on it when the
    // answer arrives.
    ServerCrmLeadDetailPage *page = &m_page;
    continueOn(
        page, request,
        [page, success](const T &answer) {
            page->setBusy(false);
            // Decided at compile time: for other answer types the test is not compiled at all, and
            // an answer without an exception counts as success.
            if constexpr (std::is_same_v<T, bool>) {
                // A delete the server did not confirm is no delete.
                if (!answer) {
                    SnackBar::showError(page, QStringLiteral("The server did not confirm the site visit delete. "
                                                             "Refresh this lead to see what it kept."));
                    Q_EMIT page->actionFinished();
                    return;
                }
            }
            SnackBar::showMessage(page, success);
            Q_EMIT page->actionFinished();
            page->reload();
        },
        [page](std::exception_ptr failure) {
            page->setBusy(false);
            page->showFailure(failure);
            Q_EMIT page->actionFinished();
        });
}

void ServerCrmActivityFlows::_addFollowup()
{
    if (!mayStart())
        return;
    const QString status = ServerCrmLeadDetail::statusOf(*m_page.detail().lead);
    // Closed leads are refused with a message, whereas the check above returns silently.
    if (status == QLatin1String("Won") || status == QLatin1String("Lost")) {
        SnackBar::showError(&m_page, QStringLiteral("Reopen this lead before adding a new follow-up."));
        return;
    }
    const QPointer<ServerCrmLeadDetailPage> alive(&m_page);
    FollowupDialog dialog(m_today(), m_page.window());
    // exec() runs its own event loop, so the page may be destroyed or become locked or busy
    // meanwhile. The order matters: alive is a local and must be tested before mayStart(), which
    // goes through the page reference.
    if (dialog.exec() != QDialog::Accepted || !alive || !mayStart())
        return;
    send(OstrelCrmCalls(m_page.client())
             .addCrmFollowup(m_page.config(), m_page.leadId(), m_page.session(), dialog.form().body()),
         QStringLiteral("Follow-up saved."));
}

void ServerCrmActivityFlows::_completeFollowup(int index)
{
    const std::optional<json> followup = entryAt(m_page.detail().followups, index);
    // A follow-up that is already completed is not sent again.
    if (!followup || !mayStart() || ServerCrmLeadDetail::isCompleted(*followup))
        return;
    const QPointer<ServerCrmLeadDetailPage> alive(&m_page);
    CompleteFollowupDialog dialog(m_page.window());
    if (dialog.exec() != QDialog::Accepted || !alive || !mayStart())
        return;
    send(OstrelCrmCalls(m_page.client())
             .completeCrmFollowup(m_page.config(), ServerCrmValues::wholeNumber(*followup, "id"), m_page.session(),
                                  dialog.form().body()),
         QStringLiteral("Follow-up completed."));
}

// Serves both adding and editing: a negative index means a new visit.
void ServerCrmActivityFlows::_siteVisit(int index)
{
    const std::optional<json> visit = entryAt(m_page.detail().siteVisits, index);
    // With three visits, index -1 goes on to add one, index 2 edits the last, and index 3 is stale
    // and does nothing.
    if (!mayStart() || (index >= 0 && !visit))
        return;
    const QPointer<ServerCrmLeadDetailPage> alive(&m_page);
    SiteVisitDialog dialog(*m_page.detail().lead, visit, m_today(), m_page.window());
    if (dialog.exec() != QDialog::Accepted || !alive || !mayStart())
        return;
    const json body = dialog.form().body();
    const OstrelCrmCalls calls(m_page.client());
    // An update is addressed by the visit's own id, a new visit by the lead's id.
    if (visit) {
        send(calls.updateCrmSiteVisit(m_page.config(), ServerCrmValues::wholeNumber(*visit, "id"), m_page.session(),
                                      body),
             QStringLiteral("Site visit updated."));
    } else {
        send(calls.addCrmSiteVisit(m_page.config(), m_page.leadId(), m_page.session(), body),
             QStringLiteral("Site visit saved."));
    }
}

void ServerCrmActivityFlows::_deleteSiteVisit(int index)
{
    // Unlike _siteVisit(), a negative index has no meaning here and ends the action.
    const std::optional<json> visit = entryAt(m_page.detail().siteVisits, index);
    if (!visit || !mayStart())
        return;
    const QPointer<ServerCrmLeadDetailPage> alive(&m_page);
    const bool confirmed = ConfirmDialog::ask(m_page.window(), QStringLiteral("Delete site visit?"),
                                              QStringLiteral("This removes only this CRM site visit entry."),
                                              QStringLiteral("Cancel"), QStringLiteral("Delete"));
    // The same second check as after the other dialogs, since the confirmation waits for the user
    // too.
    if (!confirmed || !alive || !mayStart())
        return;
    // The one request here whose answer can be a plain bool, which send() checks before it reports
    // success.
    send(OstrelCrmCalls(m_page.client())
             .deleteCrmSiteVisit(m_page.config(), ServerCrmValues::wholeNumber(*visit, "id"), m_page.session()),
         QStringLiteral("Site visit deleted."));
}

} // namespace erp
