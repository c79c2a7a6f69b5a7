#pragma once

#include <QString>

class QWidget;

namespace erp {

class GstFilingView;

// The contents of the filing assistant's tabs, built from the memoised
// derived values; each knows its wide and its compact form.
class GstFilingTabs {
public:
    static QWidget *overview(GstFilingView &view, bool compact, QWidget *parent);
    static QWidget *salesTab(GstFilingView &view, bool compact, QWidget *parent);
    static QWidget *purchaseTab(GstFilingView &view, bool compact, QWidget *parent);
    static QWidget *hsnTab(GstFilingView &view, bool compact, QWidget *parent);
    // Until a statement is imported: the notice and the purchases missing in it.
    static QWidget *twoBTab(GstFilingView &view, const QString &fileName, QWidget *parent);
    static QWidget *validationTab(GstFilingView &view, QWidget *parent);

    // "₹" and the amount read leniently, two decimals.
    static QString money(const QVariant &amount);
};

} // namespace erp
