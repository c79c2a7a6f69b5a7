#pragma once

#include "database/sqlite/database.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace erp {

class JobCardCredentialInputFields;
class SessionContext;

// The device login details of one saved job card on its details sheet:
// loads them into the login fields, lets the user change them and saves them
// sealed. Shows nothing for a category without login details. Its fields are
// emptied whenever another job card is given or the sheet clears it, so no
// secret stays on screen for the wrong card.
class ServiceJobCardCredentialEditor : public QWidget {
    Q_OBJECT

public:
    static inline const QString kLoadFailed = QStringLiteral("Could not load login details: ");
    // The sheet's heading over the editor, for the categories it serves.
    static inline const QString kHeading = QStringLiteral("LOGIN / PASSWORD DETAILS (OPTIONAL)");

    ServiceJobCardCredentialEditor(SessionContext &session, Database &database, QWidget *parent = nullptr);

    // Another id empties the fields and loads that card's details; the same
    // id with another category only changes the fields shown. Not editable:
    // the fields and SAVE are disabled.
    void setJobCard(qint64 jobCardId, const QString &category, bool editable = true);
    // Passed on to the login fields (smaller pattern, tighter spacing).
    void setCompact(bool compact);
    // Empties the fields and forgets the job card (the sheet closed).
    void clear();

    // The RETRY button's action, and what a new job card runs.
    void load();
    // The SAVE button's action.
    void save();

    qint64 jobCardId() const { return m_jobCardId; }
    QString category() const { return m_category; }
    bool isSaving() const { return m_saving; }
    QList<int> pattern() const { return m_pattern; }
    JobCardCredentialInputFields *fields() const { return m_fields; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *retryButton() const { return m_retry; }
    // The load failure shown now; empty when none.
    QString loadError() const { return m_loadError; }
    bool isShowingFields() const;

private:
    void clearFields();
    void refresh();

    SessionContext &m_session;
    Database &m_database;
    qint64 m_jobCardId = 0;
    QString m_category;
    bool m_editable = true;
    bool m_loading = false;
    bool m_saving = false;
    QString m_loadError;
    QList<int> m_pattern;

    QLabel *m_loadingText = nullptr;
    QWidget *m_errorBox = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_content = nullptr;
    JobCardCredentialInputFields *m_fields = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace erp
