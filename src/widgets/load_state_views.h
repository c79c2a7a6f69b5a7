#pragma once

#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace erp {

// The two states a page shows around a load: a busy indicator while it runs
// and the error with a "TRY AGAIN" button when it fails, so no page can leave
// its user behind a spinner.
class LoadStateViews {
public:
    // A centred indeterminate progress bar ("loadingIndicator").
    static QWidget *createLoadingView(QWidget *parent);

    struct ErrorView {
        QWidget *widget = nullptr;
        QLabel *message = nullptr; // "loadError"
        QPushButton *retry = nullptr;
    };
    // A centred, wrapped error message above a "TRY AGAIN" button; the page
    // connects the button to its own load.
    static ErrorView createErrorView(QWidget *parent);

    // The slim forms for a page that keeps its content in view: a thin
    // indeterminate bar to run above it, and a wrapped plain-text line in the
    // error colour, hidden until there is a failure to show.
    static QProgressBar *createBusyBar(const QString &name, QWidget *parent);
    static QLabel *createErrorLine(const QString &name, QWidget *parent);
};

} // namespace erp
