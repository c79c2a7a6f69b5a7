#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "pages/server/server_job_card_rules.h"
#include "pages/server/server_reading_page.h"
#include "widgets/stacked_page.h"

#include <QList>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace erp {

class LoadState;

class ServerJobCardCredentialEditor;
class ServerLineListModel;
class ServerPageWrite;

// One job card as the company server holds it: customer, device, status,
// advance, technician and notes, which one update changes on the server;
// its parts, labour and status history, read-only; and, for the categories
// that keep them, the device login details. Every load shows the server's
// values again. Nothing is kept locally.
class ServerJobCardDetailPage : public QWidget, public StackedPage, public ServerReadingPage {
    Q_OBJECT

public:
    ServerJobCardDetailPage(OstrelServerConfig config, OstrelServerSession session, qint64 jobCardId,
                            OstrelApiClient client, ServerJobCardClock clock = ServerJobCardClock(),
                            QWidget *parent = nullptr);

    // Loads the job card; a load already running is not started again.
    void _load();
    // Checks the advance and sends the update, then loads again; ignored
    // while saving or before a job card is loaded.
    void _save();

    // Saving lasts until the card is read again after the update.
    bool isSaving() const;
    // The status the save would send.
    QString chosenStatus() const { return m_status; }
    // The login editor shown now; none for a category without one.
    ServerJobCardCredentialEditor *credentialEditor() const { return m_editor; }

    bool canGoBack() const override { return !isSaving(); }

Q_SIGNALS:
    void loadFinished();
    // A save ended (after its reload when it succeeded).
    void saveFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void followReadAndSave();
    void addCustomerCard(QVBoxLayout *form);
    void addFields(QVBoxLayout *form);
    void addLineSections(QVBoxLayout *form);
    void _applyJob(const nlohmann::ordered_json &card);
    void showSaved();
    void saveEnded();
    void fillStatuses();
    void fillLines();
    void placeEditor();
    void applyState();

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    qint64 m_jobCardId;
    OstrelApiClient m_client;
    ServerJobCardClock m_clock;
    std::optional<nlohmann::ordered_json> m_job;
    QList<nlohmann::ordered_json> m_parts;
    QList<nlohmann::ordered_json> m_labour;
    QList<nlohmann::ordered_json> m_history;
    QString m_status;
    bool m_shown = false;
    ServerPageWrite *m_write = nullptr;

    QToolButton *m_refresh = nullptr;
    LoadState *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_errorLabel = nullptr;
    QWidget *m_form = nullptr;
    QLabel *m_customerName = nullptr;
    QLabel *m_customerLine = nullptr;
    QLabel *m_productLine = nullptr;
    QComboBox *m_statusBox = nullptr;
    QLabel *m_advanceCaption = nullptr;
    QLineEdit *m_advance = nullptr;
    QLineEdit *m_paymentMode = nullptr;
    QLineEdit *m_reference = nullptr;
    QLineEdit *m_branch = nullptr;
    QLineEdit *m_technician = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_saveButton = nullptr;
    QLabel *m_loginHeading = nullptr;
    QVBoxLayout *m_loginSlot = nullptr;
    ServerJobCardCredentialEditor *m_editor = nullptr;
    QLabel *m_partsHeading = nullptr;
    QLabel *m_labourHeading = nullptr;
    QLabel *m_historyHeading = nullptr;
    ServerLineListModel *m_partLines = nullptr;
    ServerLineListModel *m_labourLines = nullptr;
    ServerLineListModel *m_historyLines = nullptr;
    QList<QListView *> m_lineViews;
};

} // namespace erp
