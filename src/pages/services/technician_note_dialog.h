#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace erp {

// "ADD TECHNICIAN NOTE — <number>": a work update by a technician while the
// job card is in process. The dialog stays open on an empty note and on a
// failed save, with the message.
class TechnicianNoteDialog : public QDialog {
    Q_OBJECT

public:
    // Stores the trimmed note and technician; throws with the refusal.
    using Save = std::function<void(const QString &note, const QString &technician)>;

    TechnicianNoteDialog(QWidget *parent, const QString &jobCardNumber, const QString &technician, Save save);

private:
    void save();

    Save m_save;
    QLineEdit *m_technician = nullptr;
    QPlainTextEdit *m_note = nullptr;
};

} // namespace erp
