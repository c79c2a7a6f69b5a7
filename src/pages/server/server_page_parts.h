#pragma once

#include <QString>

class QLabel;
class QProgressBar;
class QToolButton;
class QWidget;

namespace erp {

// The small parts every server list and details page shows the same way:
// the thin progress bar of a running load, the red line of its failure and
// the refresh icon of the title bar.
class ServerPageParts {
public:
    // Hidden until a load runs.
    static QProgressBar *progressBar(const QString &name, QWidget *parent);
    // Plain, wrapped text in the error colour.
    static QLabel *errorLine(const QString &name, QWidget *parent);
    static QToolButton *refreshButton(const QString &name, const QString &toolTip, QWidget *parent);
};

} // namespace erp
