#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "pages/server/server_reading_page.h"

#include <QList>
#include <QWidget>

#include <nlohmann/json.hpp>

class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace erp {

// Chooses the server quotation to link to a CRM lead: searches the server's
// quotations (the first hundred matches; the user narrows the search rather
// than paging) and closes with the id of the row clicked, as a qint64. Each
// row's eye button previews the quotation first. Back closes with nothing.
class CrmQuotationPickerPage : public QWidget, public ServerReadingPage {
    Q_OBJECT

public:
    CrmQuotationPickerPage(OstrelServerConfig config, OstrelServerSession session, OstrelApiClient client,
                           QWidget *parent = nullptr);

    // Searches for the field's trimmed text; ignored while a search runs.
    void search();
    // Closes with the row's id; a row without a usable id does nothing.
    void choose(int row);
    // Opens the row's quotation read-only.
    void preview(int row);

    int rowCount() const { return int(m_rows.size()); }

Q_SIGNALS:
    void searchFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyState();
    void showRows();

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelApiClient m_client;
    QList<nlohmann::ordered_json> m_rows;

    QLineEdit *m_search = nullptr;
    QToolButton *m_searchButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_errorLabel = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
};

} // namespace erp
