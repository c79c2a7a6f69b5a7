#pragma once

#include "models/reports/report_filter.h"

#include <QWidget>

class QComboBox;
class QGridLayout;
class QPushButton;

namespace erp {

// The reports' filters: "Branch" and "Period" drop-downs, "REFRESH" and,
// for a custom period, the "From" and "To" date buttons. At 650 pixels and
// wider the fields share one row with REFRESH; narrower, the date buttons
// stack at full width and REFRESH sits alone below.
class ReportFilterBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWideWidth = 650;

    // `branches` are the stored branch values offered; each shows as its
    // branch name.
    // The head office shows under `headOfficeTown`, its value stays the branch text.
    ReportFilterBar(const QStringList &branches, const QString &headOfficeTown, QWidget *parent = nullptr);

    // Shows the filter's choices and dates.
    void showFilter(const ReportFilter &filter);
    bool isWide() const { return m_wide; }

Q_SIGNALS:
    void branchChosen(const QString &branch);
    void periodChosen(const QString &period);
    void refreshClicked();
    void fromClicked();
    void toClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QComboBox *m_branch = nullptr;
    QComboBox *m_period = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_from = nullptr;
    QPushButton *m_to = nullptr;
    QWidget *m_branchField = nullptr;
    QWidget *m_periodField = nullptr;
    QGridLayout *m_grid = nullptr;
    bool m_wide = true;
    bool m_custom = false;
};

} // namespace erp
