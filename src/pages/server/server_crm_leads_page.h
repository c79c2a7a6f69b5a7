#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "pages/server/server_reading_page.h"

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace erp {

class LoadState;
class ServerCrmLeadListModel;

// The CRM leads kept on the company server, a hundred at a time: a search
// that later pages keep to until the list is loaded afresh, filters by
// status, priority and temperature, a lead's card opening the lead, and a
// new lead. Nothing is kept locally; every row comes from the server as the
// list loads. One load at a time: a load asked for while one runs is
// dropped.
class ServerCrmLeadsPage : public QWidget, public ServerReadingPage {
    Q_OBJECT

public:
    // The filters stand side by side from this width on.
    static constexpr int kSideBySideWidth = 760;

    ServerCrmLeadsPage(OstrelServerConfig config, OstrelServerSession session, QWidget *parent = nullptr);

    // Loads the first page for the search field's text (Refresh, the search
    // arrow and Enter).
    void reload();
    // The next page of the search and filters the list was loaded with.
    void loadMore();
    // Opens the lead of a row; a row without a usable id does nothing.
    void openLead(int row);
    // Opens the form for a new lead.
    void createLead();

    int leadCount() const;
    bool hasMore() const;

Q_SIGNALS:
    // A load ended, with or without rows.
    void loadFinished();

private:
    void load(bool reset);
    void applyState();
    void placeLoadMore();
    QComboBox *filterDropdown(const char *name, const QString &label, const QStringList &values, QString *filter);
    QWidget *pageOnTop(QWidget *page, bool reloadOnAnyResult);

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    // Handed on to the lead and the form, so every screen reached from the
    // list uses the same client.
    OstrelApiClient m_client;
    QString m_appliedSearch;
    QString m_status;
    QString m_priority;
    QString m_temperature;

    QToolButton *m_refresh = nullptr;
    QPushButton *m_newLead = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_searchButton = nullptr;
    QWidget *m_filters = nullptr;
    QList<QComboBox *> m_filterBoxes;
    QLabel *m_errorLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    LoadState *m_body = nullptr;
    QListView *m_list = nullptr;
    ServerCrmLeadListModel *m_model = nullptr;
    QPointer<QPushButton> m_loadMore;
};

} // namespace erp
