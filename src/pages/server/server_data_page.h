#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_server_session.h"

#include <QWidget>

class QScrollArea;

namespace erp {

// The entry into the company-server workspace: tiles that open the pages
// working directly on server records. The tiles follow the session's API
// level and server user and are built anew from the address and session each
// time the page is shown. It reads and writes nothing itself.
class ServerDataPage : public QWidget {
    Q_OBJECT

public:
    ServerDataPage(OstrelServerConfig config, OstrelServerSession session, QWidget *parent = nullptr);

    // The opener's connection changed (signed in again): the tiles follow.
    void setSession(const OstrelServerSession &session);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void open(QWidget *page);

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    QScrollArea *m_scroll = nullptr;
};

} // namespace erp
