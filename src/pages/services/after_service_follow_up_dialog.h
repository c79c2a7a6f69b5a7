#pragma once

#include <QDialog>

#include <optional>

namespace erp {

// The question asked before a job card is marked delivered: is an
// after-service follow-up needed? "YES" is the default button.
class AfterServiceFollowUpDialog : public QDialog {
    Q_OBJECT

public:
    AfterServiceFollowUpDialog(const QString &jobCardNumber, QWidget *parent = nullptr);

    // Yes, no, or none when the dialog was closed without an answer.
    static std::optional<bool> ask(QWidget *parent, const QString &jobCardNumber);
    static QString questionText(const QString &jobCardNumber);
};

} // namespace erp
