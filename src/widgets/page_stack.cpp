#include "widgets/page_stack.h"

#include "utils/erp_error.h"
#include "widgets/stacked_page.h"

namespace erp {

PageStack::PageStack(QWidget *parent) : QStackedWidget(parent) {}

void PageStack::push(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
    Q_EMIT topChanged(page);
}

void PageStack::push(QWidget *page, ResultHandler onResult)
{
    if (onResult)
        m_handlers.insert(page, std::move(onResult));
    push(page);
}

void PageStack::pop()
{
    popWith(std::nullopt);
}

bool PageStack::back()
{
    if (const auto *page = dynamic_cast<const StackedPage *>(currentWidget()); page && !page->canGoBack())
        return false;
    popWith(std::nullopt);
    return true;
}

void PageStack::finish(QWidget *page, const QVariant &result)
{
    if (page == nullptr || page != currentWidget())
        return;
    popWith(result);
}

void PageStack::popWith(const std::optional<QVariant> &result)
{
    if (count() <= 1)
        return;
    QWidget *page = widget(count() - 1);
    const ResultHandler handler = m_handlers.take(page);
    removeWidget(page);
    page->deleteLater();
    setCurrentIndex(count() - 1);
    QWidget *uncovered = currentWidget();
    if (auto *stacked = dynamic_cast<StackedPage *>(uncovered))
        stacked->becameCurrent();
    Q_EMIT topChanged(uncovered);
    if (handler)
        handler(result);
}

void PageStack::replaceAll(QWidget *page)
{
    while (count() > 0) {
        QWidget *old = widget(0);
        m_handlers.remove(old);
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
