#include "widgets/page_stack.h"

#include "utils/erp_error.h"
#include "widgets/app_bar.h"
#include "widgets/form_input_policy.h"
#include "widgets/stacked_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace erp {

namespace {

// Alt+Left and the Back key mean "back" wherever the focus is in a page, also
// inside a scroll area or a list that would take Left for itself: the key goes
// to the top page of the innermost stack that can go back, from where it
// reaches the stack unless the page answers it itself.
class BackKeyRouter : public QObject {
public:
    using QObject::QObject;

    static void install()
    {
        static QPointer<BackKeyRouter> installed;
        if (installed || !qApp)
            return;
        installed = new BackKeyRouter(qApp);
        qApp->installEventFilter(installed);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || m_routing)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape || !PageStack::isBackKey(key))
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        for (QWidget *at = widget; at && !at->isWindow(); at = at->parentWidget()) {
            auto *stack = qobject_cast<PageStack *>(at->parentWidget());
            if (!stack || stack->depth() < 2 || stack->top() != at)
                continue;
            if (at == widget)
                return false;
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                           static_cast<ushort>(key->count()));
            m_routing = true;
            QCoreApplication::sendEvent(at, &copy);
            m_routing = false;
            return true;
        }
        return false;
    }

private:
    bool m_routing = false;
};

} // namespace

bool StackedPage::mayLeave()
{
    return FormInputPolicy::mayLeave(dynamic_cast<QWidget *>(this));
}

PageStack::PageStack(QWidget *parent) : QStackedWidget(parent)
{
    BackKeyRouter::install();
    // A page taken out from under the top one (a sign-in replacing itself)
    // changes which pages can go back.
    connect(this, &QStackedWidget::widgetRemoved, this, [this] { refreshAppBars(); });
}

bool PageStack::isBackKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) || event->key() == Qt::Key_Back ||
           (event->key() == Qt::Key_Left && modifiers == Qt::AltModifier);
}

void PageStack::keyPressEvent(QKeyEvent *event)
{
    // Reached only when no control of the page used the key.
    if (count() > 1 && isBackKey(event)) {
        back();
        event->accept();
        return;
    }
    QStackedWidget::keyPressEvent(event);
}

void PageStack::push(QWidget *page)
{
    // The page's own default focus first: a page that chooses its first field
    // when it is shown keeps that choice.
    addWidget(page);
    if (currentWidget() == page) {
        // The first page of an empty stack was shown as it was added.
        if (page->focusWidget() == nullptr)
            page->setFocus();
    } else {
        page->setFocus();
        setCurrentWidget(page);
    }
    refreshAppBars();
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
    QPointer<QWidget> top = currentWidget();
    auto *page = dynamic_cast<StackedPage *>(top.data());
    if (page && !page->canGoBack())
        return false;
    // The question runs its own event loop: the page may be gone after it.
    const bool leave = page ? page->mayLeave() : FormInputPolicy::mayLeave(top);
    if (!leave || !top || currentWidget() != top)
        return false;
    popWith(page ? page->backResult() : std::nullopt);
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
    QWidget *focus = QApplication::focusWidget();
    const bool focusLeaves = focus == nullptr || focus == page || page->isAncestorOf(focus);
    // The control the page below last had focused, before the removal moves
    // the focus somewhere of its own choosing.
    const QPointer<QWidget> last = widget(count() - 2)->focusWidget();
    // The page is not painted again. Marked so, it is passed over whole
    // when the stack switches its painting off and on around the change of
    // page, which otherwise visits each of its widgets twice.
    page->setUpdatesEnabled(false);
    removeWidget(page);
    page->deleteLater();
    setCurrentIndex(count() - 1);
    QWidget *uncovered = currentWidget();
    // The keys go on in the page below: its last focused control, else the
    // page itself, so Tab, Enter and Escape still reach it.
    if (focusLeaves && uncovered) {
        QWidget *next = last && last->isVisible() && uncovered->isAncestorOf(last) ? last.data() : uncovered;
        next->setFocus(Qt::OtherFocusReason);
    }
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

void PageStack::refreshAppBars()
{
    for (int i = 0; i < count(); ++i) {
        for (AppBar *bar : widget(i)->findChildren<AppBar *>()) {
            if (bar->stack() == this)
                bar->refreshBack();
        }
    }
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

#include "moc_page_stack.cpp"
