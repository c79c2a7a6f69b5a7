#pragma once

#include <QListView>

namespace erp {

class V9RecordModel;

// A version-9 record (or report) shown as a scrolling list: its lines, list
// headings and one painted card per record in a list, so that a list of
// hundreds of records costs one row each rather than a widget per value.
// The clicked row's text goes to the clipboard with Copy (Ctrl+C or the
// context menu). The view asks for no more height than its rows take, so
// what a page puts under a short record stays right under it.
class V9RecordList : public QListView {
    Q_OBJECT

public:
    // Rows are inset by `sideInset` on both sides; the scroll bar keeps to
    // the view's edge.
    explicit V9RecordList(int sideInset, QWidget *parent = nullptr);

    V9RecordModel *recordModel() const { return m_model; }

    QSize sizeHint() const override;

protected:
    void updateGeometries() override;

private:
    void copyCurrent() const;

    V9RecordModel *m_model = nullptr;
    int m_rowsHeight = 0;
};

} // namespace erp
