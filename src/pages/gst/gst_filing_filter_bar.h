#pragma once

#include "models/gst/gst_filing_filter.h"

#include <QWidget>

class QComboBox;
class QGridLayout;
class QPushButton;

namespace erp {

// The filing assistant's filters: "Branch", "Filing Period", then "Year" with
// "Month" or "Quarter", or the "From" and "To" date buttons. Wide, one row;
// compact, a column with the paired fields side by side.
class GstFilingFilterBar : public QWidget {
    Q_OBJECT

public:
    GstFilingFilterBar(const QStringList &branches, int currentYear, QWidget *parent = nullptr);

    void showFilter(const GstFilingFilter &filter);
    void setCompact(bool compact);

Q_SIGNALS:
    void branchChosen(const QString &branch);
    void periodChosen(const QString &period);
    void yearChosen(int year);
    void monthChosen(int month);
    void quarterChosen(int quarter);
    void fromClicked();
    void toClicked();

private:
    void arrange();

    QComboBox *m_branch = nullptr;
    QComboBox *m_period = nullptr;
    QComboBox *m_year = nullptr;
    QComboBox *m_month = nullptr;
    QComboBox *m_quarter = nullptr;
    QPushButton *m_from = nullptr;
    QPushButton *m_to = nullptr;
    QList<QWidget *> m_fields;
    QGridLayout *m_grid = nullptr;
    QString m_shownPeriod;
    bool m_compact = false;
};

} // namespace erp
