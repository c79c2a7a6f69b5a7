#pragma once

#include <QDate>
#include <QFuture>

#include <functional>

namespace erp {

class ServerCrmLeadDetailPage;

// The activities of a server CRM lead recorded from its detail page: add and
// complete a follow-up, add, edit and delete a site visit. Each collects its
// input in a dialog that closes before the request goes, sends one request,
// says how it went and reloads the page after a confirmed change. None runs
// on a locked lead or while another request of the page runs.
class ServerCrmActivityFlows {
public:
    using Today = std::function<QDate()>;

    explicit ServerCrmActivityFlows(ServerCrmLeadDetailPage &page, Today today = &QDate::currentDate);

    void _addFollowup();
    void _completeFollowup(int index);
    // Without an index a new visit; with one, that visit edited.
    void _siteVisit(int index = -1);
    void _deleteSiteVisit(int index);

private:
    bool mayStart() const;
    template <typename T> void send(QFuture<T> request, const QString &success);

    ServerCrmLeadDetailPage &m_page;
    Today m_today;
};

} // namespace erp
