#pragma once

#include <QStackedWidget>
#include <QString>

class QLabel;
class QPixmap;
class QProgressBar;
class QPushButton;

namespace erp {

// The four states of whatever a page reads: loading, its content, an empty
// line when the read found nothing, and a failure with "TRY AGAIN". Tests
// see it as "load-state" with the children "load-state-loading",
// "load-state-empty", "load-state-error" and "load-state-retry".
// Only one page-wide LoadState stands on a page, so those names stay unique.
class LoadState : public QStackedWidget {
    Q_OBJECT

public:
    enum class State { Loading, Content, Empty, Error };

    explicit LoadState(QWidget *parent = nullptr);

    // The widget shown in the content state; the state takes it over. The
    // one it replaces goes at once, so call this outside that one's signals.
    void setContent(QWidget *content);
    void setEmptyText(const QString &text);
    // A centred button in the empty state ("load-state-empty-action"), for a
    // page whose empty list offers to start the first record.
    QPushButton *setEmptyAction(const QString &text);
    // A large picture above the empty line ("load-state-empty-icon").
    void setEmptyIcon(const QPixmap &pixmap);
    // The retry button's words where a page's own are given ("Retry").
    void setRetryText(const QString &text);

    void showLoading();
    void showContent();
    void showEmpty();
    // "Could not load <what>: <error>".
    void showFailure(const QString &what, const QString &error);
    // A failure a page words itself, where its own text is given.
    void showErrorText(const QString &text);

    State state() const { return m_state; }
    QString errorText() const;
    // The empty line while it is shown, else nothing.
    QString emptyText() const;

    static QString failureText(const QString &what, const QString &error);

    // The slim form, for a page that keeps its content in view while it
    // reads again: a thin indeterminate bar to run above the content (its
    // height kept while it is hidden, so the content stays put), and a
    // wrapped plain-text line in the error colour, hidden until there is a
    // failure to show.
    static QProgressBar *busyBar(const QString &name, QWidget *parent);
    static QLabel *errorLine(const QString &name, QWidget *parent);

Q_SIGNALS:
    void retryRequested();

private:
    void showState(State state);

    State m_state = State::Loading;
    QWidget *m_loadingView = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_emptyView = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QPushButton *m_emptyAction = nullptr;
    QWidget *m_errorView = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_retry = nullptr;
};

} // namespace erp
