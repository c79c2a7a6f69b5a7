#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "pages/server/server_reading_page.h"
#include "widgets/stacked_page.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace erp {

class ServerRecordValueList;

// One report the company server computes through its version-9 API
// (balances, movements, opening balances, the loan and E-Sevai reports, a
// bill's payment history), asked for with a branch and dates and shown as
// the server answers it. Movements and payment histories come 100 items at
// a time; "Load more" continues the query of the last "Load report". Opening
// balances can be set from here through the version-9 form.
class ServerModuleReportPage : public QWidget, public StackedPage, public ServerReadingPage {
    Q_OBJECT

public:
    ServerModuleReportPage(OstrelServerConfig config, OstrelServerSession session, OstrelApiClient client, QString path,
                           QString title, const QString &branch, QWidget *parent = nullptr);

    // "Load report" (next off) and "Load more" (next on).
    void load(bool next);
    // "Update opening balances": the form over the report held.
    void editOpening();

    bool hasMore() const;
    const std::optional<nlohmann::ordered_json> &report() const { return m_report; }
    // The query of the last "Load report" that passed the field checks.
    const QList<QPair<QString, QString>> &query() const { return m_query; }

Q_SIGNALS:
    // A load ended, with or without an answer.
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Field {
        QLineEdit *edit = nullptr;
        QLabel *message = nullptr;
    };

    bool isPayments() const;
    bool isRange() const;
    bool isOpening() const;
    bool pages() const;
    Field addField(const QString &name, const QString &label, const QString &text, QVBoxLayout *into);
    bool checkFields();
    // Shows the answer; whether the server has more rows after it.
    bool showAnswer(const nlohmann::ordered_json &answer, bool next);
    void applyState();

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelApiClient m_client;
    QString m_path;
    bool m_shown = false;
    qint64 m_offset = 0;
    QList<QPair<QString, QString>> m_query;
    std::optional<nlohmann::ordered_json> m_report;
    Field m_branch;
    Field m_from;
    Field m_to;
    QPushButton *m_loadButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_errorLine = nullptr;
    QVBoxLayout *m_column = nullptr;
    ServerRecordValueList *m_view = nullptr;
    QWidget *m_actions = nullptr;
    QPushButton *m_openingButton = nullptr;
    QPushButton *m_moreButton = nullptr;
};

} // namespace erp
