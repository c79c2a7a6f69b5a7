#pragma once

#include "data/api/ostrel_api_client.h"

#include <QList>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <optional>

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace erp {

class AccessCardModel;
class SessionContext;

// "Cloud staff access": the staff accounts of the connected company server.
// An administrator deactivates one or logs it out of all its devices, each
// confirmed with a reason and the administrator's own server password and
// sent with a request id that makes a repeat harmless. When a send's outcome
// is unknown the same request stays pending and "Retry same access change"
// sends it again unchanged; nothing else can act meanwhile. Nothing is stored
// locally, and local user ids play no part.
class CloudStaffAccessPage : public QWidget {
    Q_OBJECT

public:
    explicit CloudStaffAccessPage(SessionContext &session, QWidget *parent = nullptr);
    ~CloudStaffAccessPage() override;

    // Reads the staff list again (only with "user_management").
    void load();
    // Asks for a reason and the password, then sends the change;
    // action "deactivate" or "revoke_sessions".
    void confirm(const nlohmann::ordered_json &row, const QString &action);
    // Sends the pending request again, unchanged.
    void send();

    bool isLoading() const { return m_loading; }
    bool isSending() const { return m_sending; }
    const QString &errorText() const { return m_error; }
    const QString &companyId() const { return m_companyId; }
    const QList<nlohmann::ordered_json> &staffRows() const { return m_rows; }
    bool hasPendingRequest() const { return m_pending.has_value(); }

Q_SIGNALS:
    void loadFinished();
    void sendFinished();

private:
    void loaded(const nlohmann::ordered_json &answer, const QString &address, qint64 serverUser);
    void loadFailed(std::exception_ptr error);
    void endLoad();
    void sendFailed(std::exception_ptr error);
    void showRows();
    void applyState();
    void rowButton(int row, const QString &label);

    SessionContext &m_session;
    OstrelApiClient m_client;
    bool m_allowed = false;
    bool m_loading = true;
    bool m_loadRunning = false;
    bool m_sending = false;
    // A confirmed change reloads the list; sending ends with that load.
    bool m_reloadAfterSend = false;
    QString m_error;
    QString m_companyId;
    std::optional<QString> m_loadedAddress;
    std::optional<qint64> m_loadedUser;
    QList<nlohmann::ordered_json> m_rows;
    // The request whose outcome is not known yet; it holds the password.
    std::optional<nlohmann::ordered_json> m_pending;

    QToolButton *m_refresh = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_retry = nullptr;
    QListView *m_list = nullptr;
    AccessCardModel *m_model = nullptr;
};

} // namespace erp
