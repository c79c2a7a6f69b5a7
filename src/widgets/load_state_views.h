#pragma once

class QLabel;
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
};

} // namespace erp
