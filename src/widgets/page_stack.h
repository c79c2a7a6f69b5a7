#pragma once

#include <QHash>
#include <QStackedWidget>

#include <QVariant>

class QKeyEvent;

#include <functional>
#include <optional>

namespace erp {

// The program's navigation stack: pages are pushed over each other, popped,
// or the whole stack is replaced (signing out replaces everything with
// "/login"). Named routes are built by factories registered once.
//
// An opener may push a page with a result handler: it receives the page's
// result when the page finishes, or none when the user goes back. A page
// that is a StackedPage may refuse the back action and is told when it is
// uncovered.
//
// Every page over another can be left the same way: the back arrow of its
// AppBar, Escape that no control used, and Alt+Left (or the Back key) from
// anywhere in the page.
class PageStack : public QStackedWidget {
    Q_OBJECT

public:
    using RouteFactory = std::function<QWidget *()>;
    using ResultHandler = std::function<void(const std::optional<QVariant> &)>;

    explicit PageStack(QWidget *parent = nullptr);

    // Takes ownership of the page and shows it on top.
    void push(QWidget *page);
    // As push; `onResult` runs once when the page leaves the stack, after the
    // page below is current again.
    void push(QWidget *page, ResultHandler onResult);
    // Removes and deletes the top page (never the last one).
    void pop();
    // The user's back action: refused (false) while the top page says it
    // cannot be left; its opener gets no result.
    bool back();
    // Closes `page` (when it is the top page) and hands `result` to its
    // opener.
    void finish(QWidget *page, const QVariant &result);
    // Deletes every page and shows this one alone.
    void replaceAll(QWidget *page);

    void registerRoute(const QString &name, RouteFactory factory);
    bool hasRoute(const QString &name) const { return m_routes.contains(name); }
    // Builds the named route and pushes it / replaces the stack with it.
    void pushNamed(const QString &name);
    void replaceAllNamed(const QString &name);

    QWidget *top() const { return currentWidget(); }
    int depth() const { return count(); }

    // True for the keys that mean "back": Escape, Alt+Left and the Back key.
    static bool isBackKey(const QKeyEvent *event);

Q_SIGNALS:
    void topChanged(QWidget *page);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refreshAppBars();
    QWidget *build(const QString &name) const;
    void popWith(const std::optional<QVariant> &result);
    QHash<QString, RouteFactory> m_routes;
    QHash<QWidget *, ResultHandler> m_handlers;
};

} // namespace erp
