// The mouse wheel over every workspace's drop-downs, spin boxes and date and
// time fields, as a user scrolling a page meets them: a field without the
// focus keeps its value and does not take the focus.
#include "dashboard_fixture.h"
#include "pages/dashboard/dashboard_page.h"
#include "support/event_wait.h"
#include "support/wheel_turn.h"
#include "widgets/page_stack.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>

namespace erp::test {
namespace {

class WorkspaceWheelTest : public DashboardFixture {
protected:
    void TearDown() override
    {
        stack.reset();
        DashboardFixture::TearDown();
    }

    std::unique_ptr<PageStack> stack;
};

// What the user reads in the field.
QString valueOf(QWidget *field)
{
    if (auto *combo = qobject_cast<QComboBox *>(field))
        return combo->currentText();
    return qobject_cast<QAbstractSpinBox *>(field)->text();
}

// The fields the wheel could change on what the window shows now.
QList<QWidget *> wheelFields(QWidget *window)
{
    QList<QWidget *> fields;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!qobject_cast<QComboBox *>(widget) && !qobject_cast<QAbstractSpinBox *>(widget))
            continue;
        if (widget->isVisible() && widget->isEnabled())
            fields.append(widget);
    }
    return fields;
}

// Brings the field into view in every scroll area around it.
void scrollTo(QWidget *field)
{
    for (QWidget *around = field->parentWidget(); around; around = around->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(around))
            area->ensureWidgetVisible(field);
    }
}

// What the walk opens on each workspace: its page, and the entry form a
// button there pushes over it (none when the page is all there is).
struct WheelStop {
    NavigationTarget target;
    const char *form;
};

QPushButton *buttonTitled(QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->isVisible() && button->text() == text)
            return button;
    }
    return nullptr;
}

TEST_F(WorkspaceWheelTest, TheWheelOverAnUnfocusedFieldOfAnyWorkspaceChangesNothing)
{
    signInAdmin();
    QList<WheelStop> stops;
    for (NavigationTarget target : NavigationTargets::sidebarTargets()) {
        if (target != NavigationTarget::Dashboard)
            stops.append({target, nullptr});
    }
    stops.append({NavigationTarget::Invoice, "ADD INVOICE"});
    stops.append({NavigationTarget::NewJobCard, nullptr});

    stack = std::make_unique<PageStack>();
    stack->resize(1366, 768);
    auto *dashboard = new DashboardPage(stack.get(), *session, [] {});
    stack->push(dashboard);
    stack->show();
    ASSERT_TRUE(test::layoutSettled(stack.get()));

    QSet<QString> wheeled;
    for (const WheelStop &stop : stops) {
        const QString label = NavigationTargets::label(stop.target) + (stop.form ? QStringLiteral(" / ") : QString()) +
                              QLatin1String(stop.form ? stop.form : "");
        SCOPED_TRACE(label.toStdString());
        while (stack->depth() > 1)
            stack->pop();
        // The job card form covers the window, as the dashboard's own button opens it.
        if (stop.target == NavigationTarget::NewJobCard)
            dashboard->openTransient();
        else
            dashboard->navigate(stop.target);
        ASSERT_TRUE(test::drainEvents());
        if (stop.form) {
            QPushButton *open = nullptr;
            ASSERT_TRUE(eventually([&] { return (open = buttonTitled(stack.get(), QLatin1String(stop.form))); }));
            open->click();
        }
        // A form shows its fields once its first read is in.
        if (stop.form || stop.target == NavigationTarget::NewJobCard) {
            ASSERT_TRUE(eventually([this] { return !wheelFields(stack.get()).isEmpty(); }));
        }
        ASSERT_TRUE(test::drainEvents());
        ASSERT_TRUE(test::layoutSettled(stack.get()));
        for (QWidget *field : wheelFields(stack.get())) {
            const QString name = field->objectName().isEmpty() ? QString::fromLatin1(field->metaObject()->className())
                                                               : field->objectName();
            SCOPED_TRACE(name.toStdString());
            scrollTo(field);
            if (QApplication::focusWidget() == field || field->isAncestorOf(QApplication::focusWidget()))
                field->clearFocus();
            const QString before = valueOf(field);
            for (const int notches : {-1, 1}) {
                // A mouse wheel's notch, then a touchpad's scroll.
                test::turnWheel(field, notches);
                EXPECT_EQ(valueOf(field), before)
                    << "the wheel changed " << label.toStdString() << " / " << name.toStdString();
                test::swipeOver(field, notches);
                EXPECT_EQ(valueOf(field), before)
                    << "a touchpad scroll changed " << label.toStdString() << " / " << name.toStdString();
                EXPECT_FALSE(field->hasFocus()) << "the wheel gave the focus to " << name.toStdString();
            }
            wheeled.insert(label + QLatin1Char(' ') + name);
        }
    }
    // The walk met the forms' fields, not only the workspaces' filters.
    EXPECT_TRUE(wheeled.contains(QStringLiteral("New Job Card advance-payment-mode")))
        << QStringList(wheeled.cbegin(), wheeled.cend()).join(QStringLiteral(", ")).toStdString();
    EXPECT_GT(wheeled.size(), 20);
}

} // namespace
} // namespace erp::test
