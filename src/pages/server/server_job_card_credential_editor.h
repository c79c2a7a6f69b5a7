#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "pages/server/server_reading_page.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace erp {

class JobCardCredentialInputFields;
class ServerPageWrite;

// The device login details of one job card as the company server keeps
// them: loaded when the editor is first shown, saved as a whole, deleted
// after the user confirms. The values cross to the server as typed inside
// the request body (the client refuses plain HTTP to another computer); the
// server keeps them encrypted. They are never written to a log or a message,
// and the fields are emptied when the editor goes away.
class ServerJobCardCredentialEditor : public QWidget, public ServerReadingPage {
    Q_OBJECT

public:
    ServerJobCardCredentialEditor(OstrelServerConfig config, OstrelServerSession session, OstrelApiClient client,
                                  qint64 jobCardId, const QString &category, QWidget *parent = nullptr);
    ~ServerJobCardCredentialEditor() override;

    // Loads the stored details into the fields.
    void _load();
    // Checks the pattern and sends all the details; ignored while saving.
    void _save();
    // Asks first, then deletes the stored details and empties the fields;
    // ignored while saving.
    void _clear();

    // "<job card id>-<category>": the detail page keeps an editor while this
    // stays the same.
    QString identity() const { return identityOf(m_jobCardId, m_category); }
    static QString identityOf(qint64 jobCardId, const QString &category);
    QString category() const { return m_category; }
    // A save or a clear.
    bool isSaving() const;
    QList<int> pattern() const { return m_pattern; }

Q_SIGNALS:
    void loadFinished();
    // A save or clear ended, with or without success.
    void saveFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void emptyFields();
    void applyState();

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelApiClient m_client;
    qint64 m_jobCardId;
    QString m_category;
    QList<int> m_pattern;
    bool m_shown = false;
    ServerPageWrite *m_write = nullptr;
    QLabel *m_loadingText = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_errorLabel = nullptr;
    JobCardCredentialInputFields *m_fields = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_clearButton = nullptr;
};

} // namespace erp
