#pragma once

#include "widgets/pattern_lock_painter.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace erp {

// A saved lock pattern drawn read-only in a square of the given side, with
// "START a  •  END b" under it; "No pattern saved." when there is none.
class PatternLockPreview : public QWidget {
    Q_OBJECT

public:
    explicit PatternLockPreview(const QList<int> &points, qreal side = 190, QWidget *parent = nullptr);

    void setPoints(const QList<int> &points);
    QList<int> points() const { return m_painter.points(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    qreal m_side;
    PatternLockPainter m_painter{{}, false};
    QPointer<QWidget> m_watchedWindow;
    QLabel *m_empty = nullptr;
    QWidget *m_grid = nullptr;
    QLabel *m_ends = nullptr;
};

} // namespace erp
