#pragma once

#include <QDialog>
#include <QFuture>

#include <nlohmann/json.hpp>

#include <optional>

class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace erp {

// What the part and the labour dialog of a server job card share: their
// fields, the error line, "Cancel" and "Save", one request at a time, and
// the line the server stored as the result. A line without an idempotency
// key must not go twice: after an uncertain save only Cancel remains.
class JobCardLineDialog : public QDialog {
    Q_OBJECT

public:
    // The line as the server stored it, once the dialog closed with it.
    const std::optional<nlohmann::ordered_json> &savedLine() const { return m_saved; }
    bool isSaving() const { return m_saving; }
    bool isLocked() const { return m_locked; }
    QString errorText() const { return m_error; }

    // Checks the fields and sends the line; ignored while saving or locked.
    void _save();
    void reject() override;

Q_SIGNALS:
    // A save ended without closing the dialog.
    void saveFailed();

protected:
    JobCardLineDialog(const QString &title, QWidget *parent);

    // A number field under its caption.
    QLineEdit *addField(const char *name, const QString &caption, const QString &text, Qt::InputMethodHints hints);

    // The refusal sentence for the fields as they are, or none.
    virtual std::optional<QString> refusal() const = 0;
    // Sends the line built from the fields.
    virtual QFuture<nlohmann::ordered_json> send() const = 0;

private:
    void fail(const QString &message, bool uncertain);
    void applyState();

    QFormLayout *m_fields = nullptr;
    QList<QLineEdit *> m_edits;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    bool m_saving = false;
    bool m_locked = false;
    QString m_error;
    std::optional<nlohmann::ordered_json> m_saved;
};

} // namespace erp
