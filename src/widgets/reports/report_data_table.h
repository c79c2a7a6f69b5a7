#pragma once

#include <QFrame>

#include <vector>

class QAbstractItemModel;
class QTableView;

namespace erp {

// A report's rows in a frame half the window high (220 to 520 pixels) that
// scrolls both ways, its horizontal bar always shown. The caller's model gives
// each cell's text, alignment and font; the table neither sorts nor totals.
class ReportDataTable : public QFrame {
    Q_OBJECT

public:
    static constexpr int kMinHeight = 220;
    static constexpr int kMaxHeight = 520;
    static constexpr int kHeadingHeight = 42;
    static constexpr int kRowMinHeight = 42;
    static constexpr int kRowMaxHeight = 58;

    // The model stays the caller's; the table only shows it.
    explicit ReportDataTable(QAbstractItemModel *model, QWidget *parent = nullptr);

    static int frameHeightFor(int windowHeight);

    QTableView *view() const { return m_view; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void followWindowHeight();
    // Each column as wide as its heading and its first cells.
    void fitColumns();
    void fitRows();
    void fitRowsInView();

    QTableView *m_view = nullptr;
    // Rows whose height was fitted to their cells.
    std::vector<bool> m_fitted;
    bool m_columnsFitted = false;
    QWidget *m_watchedWindow = nullptr;
};

} // namespace erp
