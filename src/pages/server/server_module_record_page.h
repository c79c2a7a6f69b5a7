#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "data/api/v9_module.h"
#include "pages/server/server_reading_page.h"
#include "widgets/stacked_page.h"

#include <QList>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QToolButton;

namespace erp {

class ServerRecordValueList;

// One record of a version-9 module as the company server returns it, with
// the record's actions: edit, cancel and the follow-on writes of a few
// modules (each through the version-9 form), the related lists of the
// module, and a bill's payment history. The actions follow the record on
// screen, so a reload that shows the record cancelled drops the actions
// that need a live record.
class ServerModuleRecordPage : public QWidget, public StackedPage, public ServerReadingPage {
    Q_OBJECT

public:
    ServerModuleRecordPage(OstrelServerConfig config, OstrelServerSession session, OstrelApiClient client,
                           V9Module module, qint64 id, QWidget *parent = nullptr);

    // The refresh button: loads the record again. Ignored while a load runs.
    void reload();
    // Runs the action of the button with this text; false when the record
    // on screen offers no such action.
    bool runAction(const QString &label);

    bool hasRecord() const { return m_record.has_value(); }
    // The action buttons offered now, in their order on screen.
    QStringList actionLabels() const;

    // The module an action writes to, as it is built for this record.
    static V9Module cancelModule(const V9Module &module, qint64 id);
    static V9Module siteFundExpenseModule(const QString &recordPath);
    static V9Module siteFundSettleModule(const QString &recordPath);
    static V9Module esevaiPaymentModule(const QString &recordPath);

Q_SIGNALS:
    // A load ended, with or without a record.
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Action {
        QString label;
        bool filled = false;
        std::function<void()> run;
    };

    QList<Action> actionsFor(const nlohmann::ordered_json &record);
    void rebuildRecord();
    void applyState();
    void openForm(const V9Module &module, std::optional<qint64> recordId, const nlohmann::ordered_json &initial);
    void openList(const QString &path, const QString &key);
    void openPayments();
    QString recordPath() const;

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelApiClient m_client;
    V9Module m_module;
    qint64 m_id = 0;
    bool m_shown = false;
    std::optional<nlohmann::ordered_json> m_record;
    QList<Action> m_actions;
    QToolButton *m_refresh = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_errorLine = nullptr;
    QWidget *m_actionRow = nullptr;
    ServerRecordValueList *m_view = nullptr;
};

} // namespace erp
