#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_server_session.h"

#include <QWidget>

class QScrollArea;

namespace erp {

// The business hub of the company-server workspace: cards for sales,
// quotations, purchases, CRM, job cards and the version-9 finance modules,
// as far as the server's API level offers them, and a status card naming
// what that level can do. Built anew from the address and session each time
// it is shown.
class ServerHubPage : public QWidget {
    Q_OBJECT

public:
    ServerHubPage(OstrelServerConfig config, OstrelServerSession session, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    QScrollArea *m_scroll = nullptr;
};

} // namespace erp
