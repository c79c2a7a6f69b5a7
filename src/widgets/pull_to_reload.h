#pragma once

#include <QObject>

#include <functional>

class QAbstractScrollArea;

namespace erp {

// "Pull down to reload" for a desktop list: turning the wheel (or dragging
// two fingers) upwards while the list already shows its top runs the reload,
// also when the list is short or empty and cannot scroll at all. One notch
// is enough; further notches of the same turn do not reload again until the
// list has been scrolled down or the wheel has rested a moment.
class PullToReload : public QObject {
    Q_OBJECT

public:
    PullToReload(QAbstractScrollArea *list, std::function<void()> reload);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractScrollArea *m_list;
    std::function<void()> m_reload;
    int m_pulled = 0;
    qint64 m_lastPullMs = 0;
};

} // namespace erp
