#pragma once

#include <QList>
#include <QWidget>

namespace erp {

// The ledger's three labelled choice fields: side by side, each a third of
// the width less the two gaps, when 700 logical pixels or more are available;
// one under the other, full width, below that. Gaps are 10 either way.
class CustomerLedgerFilterBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLineWidth = 700;
    static constexpr int kGap = 10;

    explicit CustomerLedgerFilterBar(QWidget *parent = nullptr);

    // A field with its label above it; laid out in the order added.
    void addField(const QString &label, QWidget *field);
    bool isStacked() const { return m_stacked; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int width);

    QList<QWidget *> m_cells;
    bool m_stacked = false;
};

} // namespace erp
