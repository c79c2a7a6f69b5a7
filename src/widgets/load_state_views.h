#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace erp {

// The busy view and the failure with "TRY AGAIN" of the list pages that have
// not yet moved onto LoadState, which every other page uses; it goes when the
// last of them moves.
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
