#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace erp {

class GstFilingView;

// The contents of the filing assistant's tabs, built from the memoised
// derived values; each knows its wide and its compact form.
class GstFilingTabs {
public:
    static QWidget *overview(GstFilingView &view, bool compact, QWidget *parent);
    // The sales register and the GSTR-1 tables, each on a tab of its own.
    static QWidget *salesTab(GstFilingView &view, bool compact, QWidget *parent);
    static QWidget *salesRegisterTab(GstFilingView &view, bool compact, QWidget *parent);
    static QWidget *purchaseTab(GstFilingView &view, bool compact, QWidget *parent);
    static QWidget *hsnTab(GstFilingView &view, bool compact, QWidget *parent);
    // The import bar (status and "IMPORT 2B", which runs `import`) and one
    // card per reconciliation result; before any import every period GST
    // purchase is listed as missing.
    static QWidget *twoBTab(GstFilingView &view, const QString &fileName, const std::function<void()> &import,
                            QWidget *parent);
    static QWidget *validationTab(GstFilingView &view, QWidget *parent);

    // "₹" and the amount read leniently, two decimals.
    static QString money(const QVariant &amount);
};

} // namespace erp
