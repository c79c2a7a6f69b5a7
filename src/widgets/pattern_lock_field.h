#pragma once

#include "widgets/pattern_lock_painter.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace erp {

// Entry of a 3x3 lock pattern with the mouse or a finger: a tap adds the
// point under it, a drag adds every point its stroke passes (so a fast stroke
// skips none), each point once. The host learns the pattern only through the
// change callback, which gets the whole pattern after every change the user
// makes. Disabled, the field shows the pattern and takes no gesture.
//
// Below 600 pixels of window width the field switches to its narrow form:
// larger points, undo and clear buttons above the grid, a grid as wide as the
// field allows (240 to the larger of its side and 300) and chips naming the
// first and last point and the count.
class PatternLockField : public QWidget {
    Q_OBJECT

public:
    using ChangeCallback = std::function<void(const QList<int> &)>;
    static constexpr int kNarrowWindowWidth = 600;

    explicit PatternLockField(const QString &title, QWidget *parent = nullptr);

    // The grid's side on wide windows (the job card screens use 280, or 220
    // in their compact layout).
    void setSide(qreal side);
    qreal side() const { return m_side; }

    // The host's pattern: it replaces the field's own only when it differs
    // (normalised), and never calls the change callback.
    void setPoints(const QList<int> &points);
    QList<int> points() const { return m_pattern; }
    void setChangeCallback(ChangeCallback callback) { m_onChange = std::move(callback); }

    bool isNarrow() const;
    // The square the pattern is drawn on.
    QWidget *grid() const { return m_grid; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Chip {
        QFrame *frame = nullptr;
        QLabel *text = nullptr;
    };
    Chip addChip(QWidget *row, const QString &icon);

    bool handleGridEvent(QEvent *event);
    void pointerDown(const QPointF &position);
    void pointerMove(const QPointF &position);
    void commitNodes(const QList<int> &candidates);
    void undo();
    void clear();
    void changed();
    void refresh();
    void watchWindow();

    QString m_title;
    qreal m_side = 280;
    QList<int> m_pattern;
    std::optional<QPointF> m_lastDrag;
    ChangeCallback m_onChange;
    PatternLockPainter m_painter{{}, false};
    QPointer<QWidget> m_watchedWindow;

    QLabel *m_titleLabel = nullptr;
    QPushButton *m_wideClear = nullptr;
    QWidget *m_narrowButtons = nullptr;
    QPushButton *m_undo = nullptr;
    QPushButton *m_narrowClear = nullptr;
    QLabel *m_help = nullptr;
    QWidget *m_gridArea = nullptr;
    QWidget *m_grid = nullptr;
    QWidget *m_chips = nullptr;
    Chip m_startChip;
    Chip m_endChip;
    Chip m_countChip;
    QLabel *m_sequence = nullptr;
};

} // namespace erp
