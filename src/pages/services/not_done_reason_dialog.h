#pragma once

#include <QDialog>

#include <optional>

class QPlainTextEdit;

namespace erp {

// "Reason - Not Done": why a checklist item was not done. An empty reason is
// refused and the dialog stays open.
class NotDoneReasonDialog : public QDialog {
    Q_OBJECT

public:
    NotDoneReasonDialog(const QString &currentReason, QWidget *parent = nullptr);

    // The trimmed reason, or none when cancelled or closed.
    static std::optional<QString> ask(QWidget *parent, const QString &currentReason);
    QString reason() const;

private:
    void save();

    QPlainTextEdit *m_field = nullptr;
};

} // namespace erp
