#pragma once

#include "models/service/service_job_card_notes.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace erp {

// Completing a job card: every checklist item (those saved with the card and
// any added here) is confirmed Done or Not Done with a reason, a final
// technician note may be written, and "COMPLETE JOB CARD" saves. Checks keep
// the dialog open with their message; a failed save too.
class ServiceJobCardCompletionDialog : public QDialog {
    Q_OBJECT

public:
    // Whether the card has parts or labour now.
    using WorkCheck = std::function<bool()>;
    // Writes the completion; throws with the reason it was refused.
    using Save = std::function<void(const QString &note, const QList<ServiceJobCardChecklistItem> &items)>;

    static inline const QString kInstruction =
        QStringLiteral("Confirm the service checklist items recorded in the Job Card. Every item must be marked Done "
                       "or Not Done. Not Done requires a reason.");
    static inline const QString kNoItems =
        QStringLiteral("No checklist items. Add at least one item before completion.");

    ServiceJobCardCompletionDialog(QWidget *parent, const QString &jobCardNumber,
                                   QList<ServiceJobCardChecklistItem> items, WorkCheck hasWork, Save save);

    const QList<ServiceJobCardChecklistItem> &items() const { return m_items; }
    bool isSaving() const { return m_saving; }

    // The user's actions.
    void addItem();
    void markDone(int index);
    void markNotDone(int index);
    void removeItem(int index);
    void saveCompletion();

private:
    void rebuildItems();
    void setSaving(bool saving);

    QList<ServiceJobCardChecklistItem> m_items;
    WorkCheck m_hasWork;
    Save m_save;
    bool m_saving = false;
    QLineEdit *m_itemField = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QVBoxLayout *m_itemLayout = nullptr;
    QWidget *m_itemBox = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_complete = nullptr;
};

} // namespace erp
