#pragma once

#include <QMessageBox>

class QPushButton;

namespace erp {

// A yes/no question before a destructive step ("Delete Spare Part?"): the
// cancel button answers no, and so does closing the dialog any other way.
class ConfirmDialog : public QMessageBox {
    Q_OBJECT

public:
    ConfirmDialog(QWidget *parent, const QString &title, const QString &text,
                  const QString &cancelLabel = QStringLiteral("CANCEL"),
                  const QString &confirmLabel = QStringLiteral("DELETE"));

    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *confirmButton() const { return m_confirm; }
    bool confirmed() const;

    // Shows the question and answers true only for the confirm button.
    static bool ask(QWidget *parent, const QString &title, const QString &text,
                    const QString &cancelLabel = QStringLiteral("CANCEL"),
                    const QString &confirmLabel = QStringLiteral("DELETE"));

private:
    // Room a title bar takes beside its title: the icon and three buttons.
    static constexpr int kTitleBarChrome = 140;

    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
};

} // namespace erp
