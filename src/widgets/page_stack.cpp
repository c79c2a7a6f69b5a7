#include "widgets/page_stack.h"

#include "utils/erp_error.h"

namespace erp {

PageStack::PageStack(QWidget *parent) : QStackedWidget(parent) {}

void PageStack::push(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
    Q_EMIT topChanged(page);
}

void PageStack::pop()
{
    if (count() <= 1)
        return;
    QWidget *page = widget(count() - 1);
    removeWidget(page);
    page->deleteLater();
    setCurrentIndex(count() - 1);
    Q_EMIT topChanged(currentWidget());
}

void PageStack::replaceAll(QWidget *page)
{
    while (count() > 0) {
        QWidget *old = widget(0);
        removeWidget(old);
        old->deleteLater();
    }
    push(page);
}

void PageStack::registerRoute(const QString &name, RouteFactory factory)
{
    m_routes.emplace(name, std::move(factory));
}

QWidget *PageStack::build(const QString &name) const
{
    const auto it = m_routes.constFind(name);
    if (it == m_routes.cend())
        throw StateError(QStringLiteral("Unknown page: ") + name);
    return it.value()();
}

void PageStack::pushNamed(const QString &name)
{
    push(build(name));
}

void PageStack::replaceAllNamed(const QString &name)
{
    replaceAll(build(name));
}

} // namespace erp
