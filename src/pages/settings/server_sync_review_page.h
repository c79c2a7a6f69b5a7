#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/import/local_server_review_summary.h"
#include "data/api/import/local_server_sync_result.h"
#include "data/api/import/local_server_transaction_sync_result.h"
#include "data/api/ostrel_server_session.h"
#include "pages/settings/server_sync_review_cards.h"
#include "pages/settings/server_sync_task.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace erp {

class Database;
class ServerSyncReviewList;

// "Review Cleanup": the local customers and products the staged import
// cannot place safely, their possible server matches, and the actions that
// never change server data (manual links, safe Sync SKUs, a corrected
// mobile, resetting the links, the safe retry) plus the one confirmed push of
// a locally corrected invoice. Every action runs through the import service
// off the window's thread.
class ServerSyncReviewPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kProgressRedrawMs = 100;
    static constexpr int kMinimumListHeight = 240;

    ServerSyncReviewPage(const OstrelServerConfig &config, const OstrelServerSession &session,
                         QWidget *parent = nullptr);
    ~ServerSyncReviewPage() override;

    void _load();
    // The actions, each after its confirmation (the mobile after its dialog).
    // Records by value: the list they came from may be replaced while a
    // confirmation is open.
    void _link(LocalServerReviewItem item, LocalServerReviewCandidate candidate);
    void _assignSku(LocalServerReviewItem item);
    void _bulkAssignSkus();
    void _setCustomerMobile(LocalServerReviewItem item);
    void _resetManualLinks();
    void _retrySafeSync();
    void _updateServerSaleFromLocal(QString billNumber);

    // The bill number of a Stage 2 review message that offers pushing the
    // local invoice over its server copy.
    static std::optional<QString> _editedSaleBillNumber(const QString &message);

    bool isLoading() const { return m_loading; }
    bool isActing() const { return m_acting; }
    QString progressText() const { return m_progressText; }
    std::optional<QString> errorText() const { return m_error; }
    const std::optional<LocalServerReviewSummary> &summary() const { return m_summary; }

    QFrame *_reviewCard(const LocalServerReviewItem &item, int width) const;
    static QFrame *_countCard(const QString &objectName, const QString &label, qint64 value,
                              const QString &note = QString());

private:
    using Success = std::function<QString(const std::any &result)>;
    enum class RowKind { item, empty, masterRetry, salesRetry };

    void _runAction(const QString &progressText, ServerSyncTask::Operation action, Success success);
    void startActing(const QString &progressText);
    void endActing();
    void follow(ServerSyncTask::Operation operation, ServerSyncTask::Done done);
    void showProgress();
    void render();
    void renderSummary();
    void renderRows();
    RowKind rowKind(int row) const;
    int rowHeight(int row, int width) const;
    QWidget *buildRow(int row, int width);
    ServerSyncReviewCards::Actions cardActions() const;

    Database &m_database;
    const OstrelServerConfig m_config;
    const OstrelServerSession m_session;

    bool m_loading = true;
    bool m_acting = false;
    QString m_progressText;
    std::optional<QString> m_error;
    std::optional<LocalServerReviewSummary> m_summary;
    std::optional<LocalServerSyncResult> m_masterRetry;
    std::optional<LocalServerTransactionSyncResult> m_salesRetry;
    std::shared_ptr<ServerSyncTask> m_task;
    QTimer m_progressTimer;

    QToolButton *m_refresh = nullptr;
    QProgressBar *m_loadingBar = nullptr;
    QWidget *m_actingArea = nullptr;
    QLabel *m_progressLabel = nullptr;
    QLabel *m_errorLabel = nullptr;
    QWidget *m_summaryArea = nullptr;
    QVBoxLayout *m_summaryLayout = nullptr;
    QWidget *m_counts = nullptr;
    QList<QPushButton *> m_actionButtons;
    QLabel *m_listHeading = nullptr;
    ServerSyncReviewList *m_list = nullptr;
};

} // namespace erp
