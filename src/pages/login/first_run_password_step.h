#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace erp {

// The form of the first start, shown on the sign-in page instead of the
// sign-in form: the installer types the administrator's new password twice.
// It only collects the two texts; the sign-in page checks and stores them.
class FirstRunPasswordStep : public QWidget {
    Q_OBJECT

public:
    explicit FirstRunPasswordStep(QWidget *parent = nullptr);

    // The account whose password is being chosen ("admin").
    void setAccountName(const QString &username);
    void setBusy(bool busy);
    void clear();
    QLineEdit *passwordField() const { return m_password; }

Q_SIGNALS:
    void submitted(const QString &password, const QString &confirmation);

private:
    void submit();

    QLabel *m_intro = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirmation = nullptr;
    QPushButton *m_save = nullptr;
    bool m_busy = false;
};

} // namespace erp
