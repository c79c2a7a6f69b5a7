#pragma once

#include "database/sqlite/database.h"

#include <QDateTime>
#include <QDialog>
#include <QVariantMap>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace erp {

class CrmDateField;

// Adds a follow-up to a lead, or completes one of its pending follow-ups and
// decides the lead's reminder (kept, moved or cleared). The lead and its
// follow-ups are those the caller read just before opening; the reminder and
// `updated_at` it saw go to the store as read, so a lead changed meanwhile is
// never overwritten. Closes accepted with the message to show.
class CrmFollowupDialog : public QDialog {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    CrmFollowupDialog(Database &database, Clock clock, const QVariantMap &lead, const Rows &followups, bool completing,
                      std::optional<qint64> followupId = std::nullopt, QWidget *parent = nullptr);

    const QString &message() const { return m_message; }
    // The pending follow-up chosen to complete; none in add mode.
    std::optional<qint64> selectedId() const { return m_selectedId; }
    bool canChangeReminder() const;
    bool isSaving() const { return m_saving; }

    void save();
    void reject() override;

private:
    QString leadDate() const;
    std::optional<QVariantMap> selected() const;
    void selectPending(int index);
    void fillModes();
    void sync();
    QWidget *buildCompleteTop();
    QWidget *buildCompleteBottom();
    QString saveOnce();

    Database &m_database;
    Clock m_clock;
    QVariantMap m_lead;
    Rows m_followups;
    Rows m_pending;
    bool m_completing;
    std::optional<qint64> m_selectedId;
    QString m_mode;
    bool m_saving = false;
    QString m_message;

    QComboBox *m_pendingChoice = nullptr;
    QLabel *m_originalNote = nullptr;
    QComboBox *m_modeChoice = nullptr;
    QLabel *m_keepLine = nullptr;
    QLabel *m_olderLine = nullptr;
    QWidget *m_nextBox = nullptr;
    CrmDateField *m_followupDate = nullptr;
    CrmDateField *m_nextDate = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace erp
