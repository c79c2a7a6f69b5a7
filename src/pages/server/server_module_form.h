#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "data/api/v9_module.h"
#include "models/server/v9_pending_write.h"
#include "widgets/stacked_page.h"

#include <QList>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace erp {

class EsavaiItemRows;

// The one create and edit form of every version-9 module: one control per
// field of the module, E-Sevai item rows with their totals check, the payroll
// preview, and a save that the user confirms and that is sent under one
// idempotency key with a frozen body. When the outcome of a save cannot be
// known the form locks: "Retry same save" resends the same key and bytes and
// back is refused; "Leave without confirming" is the one way out, after a
// question. It closes with true once the server confirmed the save, with
// false when the user left an unconfirmed save (the opener reloads in both
// cases), and with nothing on back.
class ServerModuleForm : public QWidget, public StackedPage {
    Q_OBJECT

public:
    // No record id: a create; `initial` holds first values by field key.
    ServerModuleForm(OstrelServerConfig config, OstrelServerSession session, OstrelApiClient client, V9Module module,
                     std::optional<qint64> recordId, nlohmann::ordered_json initial, QWidget *parent = nullptr);
    ~ServerModuleForm() override;

    // "Save to server" / "Retry same save".
    void save();
    // "Preview payroll".
    void previewPayroll();
    // The search button of a field with a lookup.
    void lookUp(const QString &key);
    // "Leave without confirming": asks, then drops the unconfirmed save.
    void leaveUnconfirmed();

    bool isBusy() const { return m_busy; }
    bool isUncertain() const { return m_uncertain; }
    QString errorText() const { return m_error; }
    // The text of a field's control.
    QString fieldText(const QString &key) const;
    // The values map a save would send now (changed fields on an edit).
    nlohmann::ordered_json values() const;

    bool canGoBack() const override { return !m_busy && !m_uncertain; }

Q_SIGNALS:
    // A save or a preview ended, whatever its outcome.
    void requestFinished();

private:
    struct Control {
        V9Field field;
        QLineEdit *edit = nullptr;
        QComboBox *combo = nullptr;
        QToolButton *lookup = nullptr;
        QLabel *message = nullptr;
        QString choice;
    };

    void buildControl(const V9Field &field, const QString &text, QVBoxLayout *into);
    void setFieldText(const QString &key, const QString &text);
    Control *control(const QString &key);
    const Control *control(const QString &key) const;
    bool validateAll();
    bool confirmSave();
    void send();
    void clearPreview();
    void applyState();
    bool isPayroll() const;
    bool isEsevai() const;

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelApiClient m_client;
    V9Module m_module;
    std::optional<qint64> m_recordId;
    nlohmann::ordered_json m_initial;
    QList<Control> m_controls;
    std::optional<V9PendingWrite> m_pending;
    std::optional<nlohmann::ordered_json> m_preview;
    bool m_busy = false;
    bool m_uncertain = false;
    QString m_error;
    QLabel *m_uncertainNote = nullptr;
    EsavaiItemRows *m_items = nullptr;
    QPushButton *m_previewButton = nullptr;
    QWidget *m_previewHolder = nullptr;
    QLabel *m_errorLine = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_leave = nullptr;
};

} // namespace erp
