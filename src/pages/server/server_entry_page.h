#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "widgets/stacked_page.h"

#include <QWidget>

#include <exception>
#include <optional>

class QPushButton;

namespace erp {

// What the server sale, quotation and purchase forms share about saving: one
// save at a time, a form that takes no second save once one is confirmed, and
// a form that locks when the outcome of its save cannot be confirmed (the
// creates carry no idempotency key, so a second press could file a second
// document). A locked form is left with "Back — check server records" or the
// back action; either closes it with false, so the opener reloads. A
// confirmed save closes it with true.
class ServerEntryPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    bool isSaving() const { return m_saving; }
    // A save may have reached the server: nothing can be changed or saved.
    bool isLocked() const { return m_locked; }
    QString errorText() const { return m_error; }

    bool canGoBack() const override { return !m_saving; }
    std::optional<QVariant> backResult() const override;

Q_SIGNALS:
    // A save ended, whatever its outcome.
    void saveFinished();

protected:
    // `client` is the opener's; without one the form makes its own on first use.
    ServerEntryPage(OstrelServerConfig config, OstrelServerSession session, std::optional<OstrelApiClient> client,
                    QWidget *parent);

    const OstrelServerConfig &config() const { return m_config; }
    const OstrelServerSession &session() const { return m_session; }
    OstrelApiClient client();
    // Neither saving, nor saved, nor locked.
    bool editable() const { return !m_saving && !m_locked && !m_done; }

    // The form's own refusal: shown, nothing sent.
    void refuse(const QString &text);
    void startSaving();
    void saveConfirmed();
    void saveFailed(std::exception_ptr error);
    // Closes the form over its opener with this result.
    void finishWith(bool result);
    // The way out of a locked form, hidden until then.
    QPushButton *checkRecordsButton(QWidget *form, const QString &name);

    // Enables and fills the controls from the state above.
    virtual void applyState() = 0;

private:
    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    std::optional<OstrelApiClient> m_client;
    bool m_saving = false;
    bool m_locked = false;
    bool m_done = false;
    QString m_error;
};

} // namespace erp
