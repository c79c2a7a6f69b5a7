/*
 * Keeps four views in a stack and shows one at a time: a busy bar, the page's content, an empty
 * notice or an error with a retry button. The constructor creates all four and starts on the busy
 * bar. The show calls end in showState, which keeps m_state and the visible widget in step, and
 * the text getters answer from m_state. A click on retry is only passed on as retryRequested, so
 * the error stays up until the owner switches the state.
 */
#include "widgets/load_state.h"

#include "widgets/button_roles.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kBusyBarHeight = 3;
constexpr int kSpinnerWidth = 240;

} // namespace

LoadState::LoadState(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("load-state"));

    // A centred indeterminate bar, so no page leaves its user guessing.
    m_loadingView = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(m_loadingView);
    auto *spinner = new QProgressBar(m_loadingView);
    spinner->setObjectName(QStringLiteral("load-state-loading"));
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(kSpinnerWidth);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);

    // An empty placeholder until setContent replaces it, so showContent has a widget to switch to
    // from the start.
    m_content = new QWidget(this);

    m_emptyView = new QWidget(this);
    auto *emptyLayout = new QVBoxLayout(m_emptyView);
    m_empty = new QLabel(m_emptyView);
    m_empty->setObjectName(QStringLiteral("load-state-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(m_empty);
    emptyLayout->addStretch(1);

    // The failure, centred and wrapped, above the button that reads again.
    m_errorView = new QWidget(this);
    auto *errorLayout = new QVBoxLayout(m_errorView);
    m_error = new QLabel(m_errorView);
    m_error->setObjectName(QStringLiteral("load-state-error"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    // Plain text keeps an error that contains < or & from being read as markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    m_retry = new QPushButton(QStringLiteral("TRY AGAIN"), m_errorView);
    m_retry->setObjectName(QStringLiteral("load-state-retry"));
    ButtonRoles::set(m_retry, ButtonRole::Secondary);
    errorLayout->addStretch(1);
    errorLayout->addWidget(m_error);
    errorLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    connect(m_retry, &QPushButton::clicked, this, &LoadState::retryRequested);

    addWidget(m_loadingView);
    addWidget(m_content);
    addWidget(m_emptyView);
    addWidget(m_errorView);
    // Runs after the four addWidget calls, since setCurrentWidget works only on a widget already
    // in the stack.
    showLoading();
}

void LoadState::setContent(QWidget *content)
{
    // Noted before the removal: taking the current widget out makes the stack show another one,
    // and this flag decides whether the new content comes to the front. `content` must not be the
    // widget already held, which is deleted before the insert.
    const bool shown = m_state == State::Content;
    const int index = indexOf(m_content);
    removeWidget(m_content);
    delete m_content;
    m_content = content;
    insertWidget(index, m_content);
    if (shown)
        setCurrentWidget(m_content);
}

void LoadState::setEmptyText(const QString &text)
{
    m_empty->setText(text);
    // An empty line is hidden only when there is a button, which then stands centred without a
    // blank row above it.
    if (m_emptyAction)
        m_empty->setVisible(!text.isEmpty());
}

// Creates the button on the first call and only relabels it later, so each call returns the same
// button; connecting its click on every call would add up.
QPushButton *LoadState::setEmptyAction(const QString &text)
{
    if (!m_emptyAction) {
        m_emptyAction = new QPushButton(m_emptyView);
        m_emptyAction->setObjectName(QStringLiteral("load-state-empty-action"));
        ButtonRoles::set(m_emptyAction, ButtonRole::Secondary);
        auto *layout = static_cast<QVBoxLayout *>(m_emptyView->layout());
        // The label's own index puts the button right under it with or without an icon: with the
        // stretch at 0 and the label at 1 it goes to 2; with an icon at 1 and the label at 2 it
        // goes to 3.
        layout->insertWidget(layout->indexOf(m_empty) + 1, m_emptyAction, 0, Qt::AlignHCenter);
    }
    m_emptyAction->setText(text);
    m_empty->setVisible(!m_empty->text().isEmpty());
    return m_emptyAction;
}

void LoadState::setEmptyIcon(const QPixmap &pixmap)
{
    if (!m_emptyIcon) {
        m_emptyIcon = new QLabel(m_emptyView);
        m_emptyIcon->setObjectName(QStringLiteral("load-state-empty-icon"));
        m_emptyIcon->setAlignment(Qt::AlignCenter);
        auto *layout = static_cast<QVBoxLayout *>(m_emptyView->layout());
        layout->insertWidget(layout->indexOf(m_empty), m_emptyIcon);
    }
    m_emptyIcon->setPixmap(pixmap);
}

void LoadState::setRetryText(const QString &text)
{
    m_retry->setText(text);
}

void LoadState::showLoading()
{
    showState(State::Loading);
}

void LoadState::showContent()
{
    showState(State::Content);
}

void LoadState::showEmpty()
{
    showState(State::Empty);
}

void LoadState::showFailure(const QString &what, const QString &error)
{
    showErrorText(failureText(what, error));
}

void LoadState::showErrorText(const QString &text)
{
    m_error->setText(text);
    showState(State::Error);
}

QString LoadState::errorText() const
{
    // The label keeps its last message after the state moves on, so the state is checked first.
    return m_state == State::Error ? m_error->text() : QString();
}

QString LoadState::emptyText() const
{
    return m_state == State::Empty ? m_empty->text() : QString();
}

QString LoadState::failureText(const QString &what, const QString &error)
{
    // One arg call fills both places, so a %1 or %2 inside `what` or `error` is left as it is.
    // "orders" and "timeout" give "Could not load orders: timeout".
    return QStringLiteral("Could not load %1: %2").arg(what, error);
}

QProgressBar *LoadState::busyBar(const QString &name, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(kBusyBarHeight);
    // Its room stays while it is hidden, so the content under it never moves
    // as a read starts or ends.
    QSizePolicy policy = bar->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    bar->setSizePolicy(policy);
    return bar;
}

QLabel *LoadState::errorLine(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    label->hide();
    return label;
}

void LoadState::showState(State state)
{
    // Set first, because setCurrentWidget can emit currentChanged at once and a slot may read
    // state().
    m_state = state;
    switch (state) {
    case State::Loading:
        setCurrentWidget(m_loadingView);
        break;
    case State::Content:
        setCurrentWidget(m_content);
        break;
    case State::Empty:
        setCurrentWidget(m_emptyView);
        break;
    case State::Error:
        setCurrentWidget(m_errorView);
        break;
    }
}

} // namespace erp
