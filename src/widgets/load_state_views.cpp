/*
 * Builds two ready-made views, a busy bar and an error message with a retry button, each centred
 * between equal stretches; it keeps no state, so the page shows, hides and connects them itself.
 */
#include "widgets/load_state_views.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

QWidget *LoadStateViews::createLoadingView(QWidget *parent)
{
    auto *view = new QWidget(parent);
    auto *layout = new QVBoxLayout(view);
    auto *spinner = new QProgressBar(view);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(240);
    layout->addStretch(1);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return view;
}

LoadStateViews::ErrorView LoadStateViews::createErrorView(QWidget *parent)
{
    // The three pointers are plain and own nothing: message and retry are children of widget and
    // are deleted with it.
    ErrorView view;
    view.widget = new QWidget(parent);
    auto *layout = new QVBoxLayout(view.widget);
    view.message = new QLabel(view.widget);
    view.message->setObjectName(QStringLiteral("loadError"));
    view.message->setWordWrap(true);
    view.message->setAlignment(Qt::AlignCenter);
    view.retry = new QPushButton(QStringLiteral("TRY AGAIN"), view.widget);
    layout->addStretch(1);
    layout->addWidget(view.message);
    layout->addWidget(view.retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return view;
}

} // namespace erp
