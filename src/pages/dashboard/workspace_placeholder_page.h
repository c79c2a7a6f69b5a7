#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace erp {

// Stands in for a workspace screen that this build does not have yet: its
// title and a plain note, with a way back when it covers the whole window.
class WorkspacePlaceholderPage : public QWidget {
    Q_OBJECT

public:
    explicit WorkspacePlaceholderPage(const QString &title, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    // Shows a "BACK" button that runs the action; Escape runs it too.
    void setBackAction(std::function<void()> back);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_title;
    QPushButton *m_back = nullptr;
    std::function<void()> m_backAction;
};

} // namespace erp
