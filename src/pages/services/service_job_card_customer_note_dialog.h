#pragma once

#include <QDate>
#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace erp {

class Database;
class SessionContext;

// Asks for one customer communication note of a job card (type, staff name,
// the note, an optional follow-up day) and stores it. It stays open with
// everything typed when the note is empty or cannot be saved; it is
// accepted once the note is stored.
class ServiceJobCardCustomerNoteDialog : public QDialog {
    Q_OBJECT

public:
    static const QStringList kTypes; // "Phone" first, the default
    static inline const QString kTitle = QStringLiteral("ADD CUSTOMER COMMUNICATION NOTE");
    static inline const QString kNoDate = QStringLiteral("Select date");

    // Asks for a day between the first and last given, starting at the third;
    // none when the user cancels.
    using DatePicker = std::function<std::optional<QDate>(const QDate &first, const QDate &last, const QDate &initial)>;

    ServiceJobCardCustomerNoteDialog(SessionContext &session, Database &database, qint64 jobCardId,
                                     QWidget *parent = nullptr);

    // Replaces the calendar (tests answer it themselves).
    void setDatePicker(DatePicker picker) { m_datePicker = std::move(picker); }

    QComboBox *typeBox() const { return m_type; }
    QLineEdit *staffField() const { return m_staff; }
    QPlainTextEdit *noteField() const { return m_note; }
    QPushButton *followUpButton() const { return m_followUp; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    const std::optional<QDate> &followUpDate() const { return m_followUpDate; }

private:
    void chooseFollowUp();
    void save();

    SessionContext &m_session;
    Database &m_database;
    qint64 m_jobCardId;
    std::optional<QDate> m_followUpDate;
    DatePicker m_datePicker;
    QComboBox *m_type = nullptr;
    QLineEdit *m_staff = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QPushButton *m_followUp = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace erp
