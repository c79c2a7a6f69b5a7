#pragma once

#include <QListView>

namespace erp {

class ServerRecordValueModel;

// A version-9 record (or report) shown as a scrolling list: its lines, list
// headings and one painted card per record in a list, so that a list of
// hundreds of records costs one row each rather than a widget per value.
// The clicked row's text goes to the clipboard with Copy (Ctrl+C or the
// context menu). The view asks for no more height than its rows take, so
// what a page puts under a short record stays right under it.
class ServerRecordValueList : public QListView {
    Q_OBJECT

public:
    // Rows are inset by `sideInset` on both sides; the scroll bar keeps to
    // the view's edge.
    explicit ServerRecordValueList(int sideInset, QWidget *parent = nullptr);

    ServerRecordValueModel *recordModel() const { return m_model; }

    QSize sizeHint() const override;

protected:
    void updateGeometries() override;

private:
    void copyCurrent() const;

    ServerRecordValueModel *m_model = nullptr;
    int m_rowsHeight = 0;
};

} // namespace erp
