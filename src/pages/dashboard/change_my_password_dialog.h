#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace erp {

// "Change My Password": the current password and the new one twice, each
// hidden as typed; the texts are handed on exactly as typed. CHANGE PASSWORD
// is the default button (Enter), CANCEL, Escape and the window's close box
// cancel; a click outside it does nothing.
class ChangeMyPasswordDialog : public QDialog {
    Q_OBJECT

public:
    struct Entry {
        QString currentPassword;
        QString newPassword;
        QString confirmation;
    };

    // `required`: the account still has a password someone else chose, and
    // the dashboard stays closed until it has its own.
    explicit ChangeMyPasswordDialog(QWidget *parent = nullptr, bool required = false);

    // Shows the dialog over `parent` and answers the entry, or none when it
    // was cancelled. The parent is disabled meanwhile, but its window is not
    // blocked, so the window's close button still reaches the application.
    static std::optional<Entry> ask(QWidget *parent, bool required);

    Entry entry() const;
    bool isRequired() const { return m_required; }
    QLineEdit *currentField() const { return m_current; }
    QLineEdit *newField() const { return m_new; }
    QLineEdit *confirmationField() const { return m_confirmation; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    bool m_required = false;
    QLineEdit *m_current = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_confirmation = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace erp
