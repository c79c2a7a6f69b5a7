#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "pages/server/server_job_card_rules.h"
#include "widgets/stacked_page.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace erp {

class SelectedRecordTile;

// A new service or installation job card, created directly on the company
// server for a server customer. On success the page gives way to the parts
// and labour of the new card. The create carries no idempotency key, so when
// its outcome is uncertain the form locks: only "Back — check server
// records" remains, and nothing can be sent twice by a second press.
class ServerJobCardCreatePage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    // Without a client the page makes its own.
    ServerJobCardCreatePage(OstrelServerConfig config, OstrelServerSession session,
                            std::optional<OstrelApiClient> client = std::nullopt,
                            ServerJobCardClock clock = ServerJobCardClock(), QWidget *parent = nullptr);

    // Opens the server customer picker; a chosen customer replaces the one
    // on the form.
    void _pickCustomer();
    // Checks the form and sends the create; ignored while saving or locked.
    void _save();

    bool isSaving() const { return m_saving; }
    // The last create could not be confirmed; the form takes no more input.
    bool isLocked() const { return m_locked; }
    QString errorText() const { return m_error; }

    bool canGoBack() const override { return !m_saving; }

Q_SIGNALS:
    // A create ended without giving way to the parts and labour page.
    void saveFailed();

private:
    ServerJobCardEntry entry() const;
    void applyState();
    void fail(const QString &message, bool uncertain);
    void giveWay(qint64 id, const QString &number);

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelApiClient m_client;
    ServerJobCardClock m_clock;
    bool m_saving = false;
    bool m_locked = false;
    QString m_error;
    QScrollArea *m_scroll = nullptr;
    SelectedRecordTile *m_customer = nullptr;
    QComboBox *m_category = nullptr;
    QComboBox *m_jobType = nullptr;
    QLineEdit *m_branch = nullptr;
    QLineEdit *m_product = nullptr;
    QLineEdit *m_serial = nullptr;
    QPlainTextEdit *m_complaint = nullptr;
    QLineEdit *m_estimate = nullptr;
    QLineEdit *m_advance = nullptr;
    QComboBox *m_advanceMode = nullptr;
    QLineEdit *m_deliveryDate = nullptr;
    QLineEdit *m_deliveryTime = nullptr;
    QLineEdit *m_technician = nullptr;
    QPlainTextEdit *m_accessories = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_backButton = nullptr;
};

} // namespace erp
