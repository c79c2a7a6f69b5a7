#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "pages/server/server_reading_page.h"
#include "widgets/stacked_page.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStandardItemModel;

namespace erp {

// "Select customer" for the customer fields of the version-9 form: searches
// the server's customers a page at a time and closes with {"id", "name",
// "mobile"} of the tapped one (a QVariant holding the JSON object).
class ServerCustomerPicker : public QWidget, public StackedPage, public ServerReadingPage {
    Q_OBJECT

public:
    ServerCustomerPicker(OstrelServerConfig config, OstrelServerSession session, OstrelApiClient client,
                         QWidget *parent = nullptr);

    // A new search for the field's text; ignored while a load runs.
    void search();
    // "Load more": the next page of the current search.
    void loadMore();
    void choose(int row);

Q_SIGNALS:
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load(bool fresh);
    void applyState();

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelApiClient m_client;
    QString m_searchText;
    bool m_shown = false;
    QLineEdit *m_search = nullptr;
    QPushButton *m_searchButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_errorLabel = nullptr;
    QListView *m_list = nullptr;
    QStandardItemModel *m_model = nullptr;
    QPushButton *m_moreButton = nullptr;
};

} // namespace erp
