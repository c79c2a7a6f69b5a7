#pragma once

#include <QHash>
#include <QStackedWidget>

#include <functional>

namespace erp {

// The program's navigation stack: pages are pushed over each other, popped,
// or the whole stack is replaced (signing out replaces everything with
// "/login"). Named routes are built by factories registered once.
class PageStack : public QStackedWidget {
    Q_OBJECT

public:
    using RouteFactory = std::function<QWidget *()>;

    explicit PageStack(QWidget *parent = nullptr);

    // Takes ownership of the page and shows it on top.
    void push(QWidget *page);
    // Removes and deletes the top page (never the last one).
    void pop();
    // Deletes every page and shows this one alone.
    void replaceAll(QWidget *page);

    void registerRoute(const QString &name, RouteFactory factory);
    bool hasRoute(const QString &name) const { return m_routes.contains(name); }
    // Builds the named route and pushes it / replaces the stack with it.
    void pushNamed(const QString &name);
    void replaceAllNamed(const QString &name);

    QWidget *top() const { return currentWidget(); }
    int depth() const { return count(); }

Q_SIGNALS:
    void topChanged(QWidget *page);

private:
    QWidget *build(const QString &name) const;
    QHash<QString, RouteFactory> m_routes;
};

} // namespace erp
