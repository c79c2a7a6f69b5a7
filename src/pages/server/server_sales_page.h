#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"

#include <QWidget>

#include <nlohmann/json.hpp>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace erp {

class ServerPagedList;

// The sales invoices kept on the company server, in the server's order, 100
// at a time, with a search; a card opens the invoice and "New Sale" the sale
// entry page. Nothing is kept locally.
class ServerSalesPage : public QWidget {
    Q_OBJECT

public:
    ServerSalesPage(OstrelServerConfig config, OstrelServerSession session, QWidget *parent = nullptr);

    // Loads from the start with the field's text, trimmed, as the query.
    void refresh();
    // The next page of the query of the last fresh load.
    void loadMore();
    void newSale();
    void openRow(int row);

    bool isLoading() const;
    bool hasMore() const;
    int rowCount() const;
    QString errorText() const;

    // "<bill number>  •  <customer>" over "<date>  •  <type>  •  ₹<total>".
    static QString titleFor(const nlohmann::ordered_json &record);
    static QString subtitleFor(const nlohmann::ordered_json &record);

Q_SIGNALS:
    void loadFinished();

private:
    void applyState();

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelApiClient m_client;
    QString m_query;
    QToolButton *m_refresh = nullptr;
    QPushButton *m_newSale = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_counter = nullptr;
    QToolButton *m_clear = nullptr;
    ServerPagedList *m_list = nullptr;
};

} // namespace erp
