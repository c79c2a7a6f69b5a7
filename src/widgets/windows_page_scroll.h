#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;
class QKeyEvent;
class QPropertyAnimation;

namespace erp {

// PageUp / PageDown for every page: placed once around the page stack, it
// moves the page's main vertical scroll area by most of a screen, so no page
// has to handle the keys itself.
//
// It acts only on keys that the focused control would not use: controls that
// page through their own content (text editors, lists and tables, spin and
// combo boxes) keep PageUp / PageDown. Keys with Alt, Control, Shift or Meta
// held, keys typed in a dialog or pop-up, and keys when nothing can scroll
// pass on unchanged. The wrapper itself never takes the focus.
class WindowsPageScroll : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPageFraction = 0.85;
    static constexpr int kAnimationMs = 160;

    explicit WindowsPageScroll(QWidget *child, QWidget *parent = nullptr);
    ~WindowsPageScroll() override;

    QWidget *child() const { return m_child; }

    // The scroll area a PageUp / PageDown would move now: among the visible,
    // laid-out vertical scroll areas with something to scroll, the largest on
    // screen (the first found on a tie); none when nothing qualifies.
    QAbstractScrollArea *findPageScrollArea() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True when the key was taken.
    bool handleKey(QKeyEvent *event);
    bool focusedControlUsesKey(const QWidget *focus) const;
    void scrollBy(QAbstractScrollArea *area, bool forward);

    QPointer<QWidget> m_child;
    QPointer<QPropertyAnimation> m_animation;
};

} // namespace erp
