#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

namespace erp {

// The confirmation of a cloud staff access change: the reason (pre-filled)
// and the administrator's company-server password. Either left blank keeps
// it open.
class AccessConfirmation : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 450;

    struct Answer {
        QString password;
        QString reason;
    };

    AccessConfirmation(const QString &username, bool deactivate, QWidget *parent = nullptr);
    ~AccessConfirmation() override;

    // Runs the dialog over `page`; the answer, or none when cancelled.
    static std::optional<Answer> ask(QWidget *page, const QString &username, bool deactivate);

private:
    void submit();

    std::optional<Answer> m_answer;
    QLineEdit *m_reason = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace erp
