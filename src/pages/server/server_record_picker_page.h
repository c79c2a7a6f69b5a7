#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_master.h"
#include "data/api/ostrel_server_session.h"
#include "pages/server/server_reading_page.h"
#include "widgets/stacked_page.h"

#include <QWidget>

#include <nlohmann/json.hpp>

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QToolButton;

namespace erp {

class ServerRecordListModel;

// Chooses one customer or product that already exists on the company server:
// searches the server's master list (the first 100 matches) and closes with
// the record the user taps, handed to the opener as a QVariant holding the
// record's JSON object unchanged. Back closes with nothing. It creates and
// keeps nothing locally.
class ServerRecordPickerPage : public QWidget, public StackedPage, public ServerReadingPage {
    Q_OBJECT

public:
    ServerRecordPickerPage(OstrelServerConfig config, OstrelServerSession session, OstrelServerMaster::Kind kind,
                           OstrelApiClient client, QWidget *parent = nullptr);

    // Searches for the field's text (trimmed); ignored while a search runs.
    void search();

    // The record a picker's result carries.
    static nlohmann::ordered_json recordOf(const QVariant &result);

Q_SIGNALS:
    // A search ended, with or without rows.
    void searchFinished();

private:
    void applyState();
    void choose(int row);

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelServerMaster::Kind m_kind;
    OstrelApiClient m_client;
    QLineEdit *m_search = nullptr;
    QToolButton *m_searchButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_errorLabel = nullptr;
    QListView *m_list = nullptr;
    ServerRecordListModel *m_model = nullptr;
};

} // namespace erp
