#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/import/local_server_loan_sync_result.h"
#include "data/api/import/local_server_sync_preview.h"
#include "data/api/import/local_server_sync_result.h"
#include "data/api/import/local_server_transaction_sync_result.h"
#include "data/api/ostrel_server_session.h"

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
class ServerSyncTask;

// "Local → Server Sync": what of the older local records is ready for the
// company server, and the three confirmed stages that add only what the
// server lacks (customers and products; job cards and sales; loans with
// their payments). Each stage runs off the window's thread; its progress
// line is redrawn at most every 100 ms. The stage results live as long as
// the page.
class ServerSyncPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kProgressRedrawMs = 100;

    ServerSyncPage(const OstrelServerConfig &config, const OstrelServerSession &session, QWidget *parent = nullptr);
    ~ServerSyncPage() override;

    // Reads the preview again; `after` runs on the window's thread once it
    // ended, whether it succeeded or not.
    void _loadPreview(std::function<void()> after = {});
    // The stages, each after its confirmation.
    void _runSync();
    void _runTransactionSync();
    void _runLoanSync();
    // Opens Review Cleanup; the preview reloads when it closes.
    void openReviewCleanup();

    bool isLoading() const { return m_loading; }
    bool isSyncing() const { return m_syncing; }
    QString progressText() const { return m_progressText; }
    std::optional<QString> errorText() const { return m_error; }
    const std::optional<LocalServerSyncPreview> &preview() const { return m_preview; }

    static QFrame *_metric(const QString &objectName, const QString &label, qint64 value,
                           const QString &note = QString());

private:
    enum class Stage { masters, transactions, loans };
    void runStage(Stage stage);
    void endStage();
    void keepResult(Stage stage, const std::any &result);
    void showProgress();
    void render();
    void renderPreview();
    void renderResults();

    Database &m_database;
    const OstrelServerConfig m_config;
    const OstrelServerSession m_session;

    bool m_loading = true;
    bool m_syncing = false;
    QString m_progressText;
    std::optional<QString> m_error;
    std::optional<LocalServerSyncPreview> m_preview;
    std::optional<LocalServerSyncResult> m_masters;
    std::optional<LocalServerTransactionSyncResult> m_transactions;
    std::optional<LocalServerLoanSyncResult> m_loans;
    std::shared_ptr<ServerSyncTask> m_stageTask;
    QTimer m_progressTimer;

    QToolButton *m_refresh = nullptr;
    QProgressBar *m_loadingBar = nullptr;
    QLabel *m_errorLabel = nullptr;
    QWidget *m_previewArea = nullptr;
    QVBoxLayout *m_previewLayout = nullptr;
    QWidget *m_metrics = nullptr;
    QList<QPushButton *> m_stageButtons;
    QPushButton *m_reviewButton = nullptr;
    QWidget *m_runningArea = nullptr;
    QLabel *m_progressLabel = nullptr;
    QVBoxLayout *m_resultsHolder = nullptr;
    QWidget *m_results = nullptr;
};

} // namespace erp
