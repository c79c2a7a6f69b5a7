#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "pages/server/server_job_card_rules.h"
#include "pages/server/server_reading_page.h"
#include "widgets/stacked_page.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace erp {

class ServerJobCardListModel;

// The job cards on the company server: a search with the "Status" and
// "Category" filters, the first 200 matches in server order, a new job card
// and, for a tapped row, its detail. Every return from a page it opened
// reloads the list. Nothing it reads is kept locally.
class ServerJobCardsPage : public QWidget, public StackedPage, public ServerReadingPage {
    Q_OBJECT

public:
    ServerJobCardsPage(OstrelServerConfig config, OstrelServerSession session,
                       ServerJobCardClock clock = ServerJobCardClock(), QWidget *parent = nullptr);

    // Loads the list for the search text and filters as they are now;
    // ignored while a load runs.
    void load();
    // Opens the entry page for a new job card.
    void createJobCard();
    // Opens the detail of the job card in this row.
    void openJobCard(int row);

Q_SIGNALS:
    // A load ended, with or without rows.
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyState();
    void placeNewButton();

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    ServerJobCardClock m_clock;
    OstrelApiClient m_client;
    QString m_status;
    QString m_category;
    bool m_shown = false;
    QToolButton *m_refresh = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_searchButton = nullptr;
    QComboBox *m_statusBox = nullptr;
    QComboBox *m_categoryBox = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_errorLabel = nullptr;
    QListView *m_list = nullptr;
    ServerJobCardListModel *m_model = nullptr;
    QPushButton *m_new = nullptr;
};

} // namespace erp
