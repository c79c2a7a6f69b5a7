#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "pages/server/server_reading_page.h"
#include "widgets/stacked_page.h"

#include <QWidget>

#include <nlohmann/json.hpp>

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace erp {

// The company server's monthly requirement summary of a month and branch
// (payroll, bills, loan EMIs, balances and the totals the server works out)
// and the branch plans behind it, which "Edit monthly bills" sets through
// the version-9 form. Only server data: the desktop's own planner is not
// read or changed. MD and ACCOUNT users with accounts access only; anyone
// else sees "Access Denied" and nothing is asked of the server.
class ServerMonthlyRequirementPage : public QWidget, public StackedPage, public ServerReadingPage {
    Q_OBJECT

public:
    ServerMonthlyRequirementPage(OstrelServerConfig config, OstrelServerSession session, QWidget *parent = nullptr);

    // "Load summary" and the refresh button.
    void load();
    // "Edit monthly bills".
    void edit();

    bool isAllowed() const { return m_allowed; }
    const std::optional<nlohmann::ordered_json> &summary() const { return m_summary; }
    // The saved plan of the summary held for the branch typed, when that
    // summary is of the month typed.
    std::optional<nlohmann::ordered_json> selectedPlan() const;

    // An amount of the summary, 0 for a missing or unreadable value; a card
    // shows it as the report papers print money ("Rs 1250.50").
    static double amountOf(const nlohmann::ordered_json &value);

Q_SIGNALS:
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildDenied();
    void showSummary();
    void applyState();

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelApiClient m_client;
    bool m_allowed = false;
    bool m_shown = false;
    std::optional<nlohmann::ordered_json> m_summary;
    // The month the summary held was asked for.
    QString m_summaryMonth;
    QToolButton *m_refresh = nullptr;
    QLineEdit *m_month = nullptr;
    QLineEdit *m_branch = nullptr;
    QPushButton *m_loadButton = nullptr;
    QPushButton *m_editButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_errorLine = nullptr;
    QWidget *m_summaryView = nullptr;
    QVBoxLayout *m_column = nullptr;
};

} // namespace erp
