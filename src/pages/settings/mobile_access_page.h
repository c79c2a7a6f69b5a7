#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"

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

// "Mobile Access": the phones the company server knows for this company. It
// pairs a new phone through a one-time setup QR code, resets a phone's mobile
// password and deactivates or re-activates a phone, each confirmed with the
// administrator's company-server password and made on the server; nothing
// is stored locally. It works on the sync engine's connection, only while
// that belongs to the signed-in user and the user holds "user_management".
class MobileAccessPage : public QWidget {
    Q_OBJECT

public:
    explicit MobileAccessPage(SessionContext &session, QWidget *parent = nullptr);
    ~MobileAccessPage() override;

    // Reads the phone list again; ignored while the page works.
    void load();
    // Pairs a new phone (no row) or changes a listed one: active true
    // activates or resets the mobile password, false deactivates.
    void change(const std::optional<nlohmann::ordered_json> &row, bool active);

    // The elements of a list, each an object; FormatError otherwise.
    static QList<nlohmann::ordered_json> rows(const nlohmann::ordered_json &value);

    bool isBusy() const { return m_busy; }
    const QString &errorText() const { return m_error; }
    const QString &companyId() const { return m_companyId; }
    const QList<nlohmann::ordered_json> &devices() const { return m_devices; }
    const QList<nlohmann::ordered_json> &accounts() const { return m_accounts; }
    // Whether the confirmed dialog's values (both passwords) are still held.
    bool holdsDialogResult() const { return !m_dialogResult.empty(); }

Q_SIGNALS:
    void loadFinished();
    void changeFinished();

private:
    struct Connection {
        OstrelServerConfig config;
        OstrelServerSession session;
    };
    std::optional<Connection> connection() const;
    void loaded(const nlohmann::ordered_json &answer, const Connection &used);
    void sendChange(bool pairing, bool active);
    void finishChange(const QString &error);
    void fail(std::exception_ptr error);
    void showRows();
    void applyState();
    void rowButton(int row, const QString &label);

    SessionContext &m_session;
    OstrelApiClient m_client;
    bool m_busy = true;
    bool m_working = false;
    QString m_error;
    QString m_companyId;
    std::optional<QString> m_loadedAddress;
    std::optional<qint64> m_loadedUser;
    QList<nlohmann::ordered_json> m_devices;
    QList<nlohmann::ordered_json> m_accounts;
    nlohmann::ordered_json m_dialogResult = nlohmann::ordered_json::object();

    QToolButton *m_refresh = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_create = nullptr;
    QListView *m_list = nullptr;
    AccessCardModel *m_model = nullptr;
};

} // namespace erp
