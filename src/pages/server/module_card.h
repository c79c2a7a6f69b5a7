#pragma once

#include <QFrame>

#include <functional>

class QLabel;

namespace erp {

// A tappable card of the server workspace menus: the icon, the title above
// the subtitle and, when asked, a trailing chevron. A card without an action
// looks the same but ignores taps (it is not greyed out).
class ModuleCard : public QFrame {
    Q_OBJECT

public:
    // `name` is the card's object name, by which tests and styles find it.
    ModuleCard(const QString &name, const QString &icon, const QString &title, const QString &subtitle,
               std::function<void()> action, bool chevron, QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    bool reacts() const { return static_cast<bool>(m_action); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void activate();

    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    std::function<void()> m_action;
};

} // namespace erp
