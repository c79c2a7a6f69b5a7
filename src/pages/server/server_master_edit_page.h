#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_master.h"
#include "data/api/ostrel_server_session.h"
#include "widgets/stacked_page.h"

#include <QList>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace erp {

// Adds a customer or product to the company server, or changes one: a field
// per column of the kind, checked when Save is pressed. An edit sends only
// the fields whose text differs from what the form started with. A save whose
// outcome the server could not confirm locks the form for good: the user goes
// back and looks for the record before saving again; the page never resends.
class ServerMasterEditPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    // A new record without `record`.
    ServerMasterEditPage(OstrelServerConfig config, OstrelServerSession session, OstrelServerMaster::Kind kind,
                         OstrelApiClient client, std::optional<nlohmann::ordered_json> record,
                         QWidget *parent = nullptr);

    // Checks the fields and sends the new record or the changed fields.
    void save();
    // Closes the form without a result.
    void cancel();

    bool isSaving() const { return m_saving; }
    // The last save may have reached the server; the form stays locked.
    bool isUncertain() const { return m_uncertain; }
    QString errorText() const { return m_error; }

    bool canGoBack() const override { return !m_saving; }

    // The body of a save: every field for a new record; for an edit the fields
    // whose text is not exactly the initial text. Texts go trimmed, whole
    // numbers as integers, other numbers as reals. Assumes checked texts.
    static nlohmann::ordered_json bodyFor(OstrelServerMaster::Kind kind, const QStringList &texts,
                                          const std::optional<QStringList> &initialTexts);
    // What each field starts with: the record's value as text, or for a new
    // record (or a missing value) "0" in numeric fields and the field's
    // initial text (empty for an edit) in the others.
    static QStringList initialTextsFor(OstrelServerMaster::Kind kind,
                                       const std::optional<nlohmann::ordered_json> &record);

Q_SIGNALS:
    void saveFinished();

private:
    struct Input {
        QWidget *widget = nullptr;
        QLabel *error = nullptr;
        QLabel *counter = nullptr;
        std::function<QString()> text;
    };

    void applyState();
    void updateCounter(int field);

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelServerMaster::Kind m_kind;
    OstrelApiClient m_client;
    std::optional<nlohmann::ordered_json> m_record;
    QStringList m_initial;
    bool m_allowed = false;
    bool m_saving = false;
    bool m_uncertain = false;
    QString m_error;
    QList<Input> m_inputs;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace erp
