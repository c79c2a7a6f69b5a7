#pragma once

#include <QColor>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace erp {

class PageStack;

// The bar at the top of a page: a back arrow, the page's title and the page's
// actions on the right. The arrow shows whenever the page sits over another
// page on its PageStack and runs the stack's back action (which a busy page
// may refuse), so no page wires a way back of its own.
class AppBar : public QWidget {
    Q_OBJECT

public:
    explicit AppBar(const QString &title, QWidget *parent);

    void setTitle(const QString &title);
    QString title() const;
    QLabel *titleLabel() const { return m_title; }
    // A bar filled with `background`, its title and arrow in the colour
    // that reads on it.
    void setFilled(const QColor &background);
    // Actions are laid out after the title, in the order added.
    void addAction(QWidget *action);
    // A grey refresh icon named `objectName`, added as the next action; the
    // page connects its click.
    QToolButton *addRefreshAction(const QString &objectName);
    QHBoxLayout *actionLayout() const { return m_layout; }

    // The page this bar heads (its ancestor that lies directly on a
    // PageStack) and that stack; none while the page is not on a stack.
    QWidget *page() const;
    PageStack *stack() const;

    // Asks the stack again whether the page can go back.
    void refreshBack();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QHBoxLayout *m_layout = nullptr;
};

} // namespace erp
