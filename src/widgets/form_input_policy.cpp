#include "widgets/form_input_policy.h"

#include "widgets/button_roles.h"
#include "widgets/confirm_dialog.h"
#include "widgets/page_stack.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

namespace erp {

namespace {

constexpr char kWatchedForSave[] = "erpWatchedForSave";
constexpr char kEndsTyping[] = "erpEndsTyping";

// Where a focused field stands inside `content`. An editor open in a table
// is measured by its cell: the table places its editors a moment after a row
// grows, while the cell is already where the row will show.
QRect placeIn(QWidget *field, QWidget *content)
{
    for (QWidget *up = field->parentWidget(); up && up != content; up = up->parentWidget()) {
        auto *view = qobject_cast<QAbstractItemView *>(up);
        if (!view || field->parentWidget() != view->viewport() || !view->currentIndex().isValid())
            continue;
        const QRect cell = view->visualRect(view->currentIndex());
        if (cell.isValid())
            return QRect(view->viewport()->mapTo(content, cell.topLeft()), cell.size());
    }
    return QRect(field->mapTo(content, QPoint(0, 0)), field->size());
}

// Scrolls each scroll area around a focused field, the inner first, until
// the whole field shows; a field already in view stays where it is.
void bringIntoView(QWidget *field)
{
    if (!field || !field->isVisible() || field != QApplication::focusWidget())
        return;
    for (QWidget *up = field->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(field))
            continue;
        const QRect at = placeIn(field, area->widget());
        const QRect shown(-area->widget()->pos(), area->viewport()->size());
        if (!shown.contains(at))
            area->ensureVisible(at.center().x(), at.center().y(), at.width() / 2, at.height() / 2 + 12);
    }
}

// The field the focus last went to, kept in view while its page settles
// (a line added grows the table, a customer taken fills the address) until
// the user's next key, click or wheel turn: from then on where the page
// stands is hers.
QPointer<QWidget> &fieldToKeepInView()
{
    static QPointer<QWidget> field;
    return field;
}

void revealSoon(QWidget *field)
{
    static bool queued = false;
    if (!field || queued)
        return;
    queued = true;
    QTimer::singleShot(0, qApp, [] {
        queued = false;
        bringIntoView(fieldToKeepInView());
    });
}

bool inDialog(const QWidget *widget)
{
    return qobject_cast<const QDialog *>(widget->window()) != nullptr;
}

void stopAutoDefault(QPushButton *button)
{
    if (button->autoDefault() && !button->isDefault() && inDialog(button))
        button->setAutoDefault(false);
}

// "SAVE BILL", "Save Product", "SAVE & CONTINUE": a button that saves its
// form; "Save PDF" and "Save Excel" write a file instead.
bool savesItsForm(const QPushButton *button)
{
    const QString text = button->text().remove(QLatin1Char('&')).simplified();
    if (!text.startsWith(QLatin1String("save"), Qt::CaseInsensitive) || (text.size() > 4 && !text.at(4).isSpace()))
        return false;
    return !text.contains(QLatin1String("pdf"), Qt::CaseInsensitive) &&
           !text.contains(QLatin1String("excel"), Qt::CaseInsensitive);
}

// A form's own CANCEL: the user has said the typing goes.
bool dropsItsForm(const QPushButton *button)
{
    return button->text().remove(QLatin1Char('&')).simplified().compare(QLatin1String("cancel"), Qt::CaseInsensitive) ==
           0;
}

// The save button of the form around `widget`: the nearest that shows one.
QPushButton *saveButtonAround(QWidget *widget)
{
    for (QWidget *around = widget; around; around = around->parentWidget()) {
        for (QPushButton *button : around->findChildren<QPushButton *>()) {
            if (button->isVisible() && button->isEnabled() && savesItsForm(button))
                return button;
        }
        if (around->isWindow())
            break;
    }
    return nullptr;
}

// The page a widget belongs to: the page of the nearest page stack around
// it, else its window.
QWidget *pageAround(QWidget *widget)
{
    for (QWidget *at = widget; at && !at->isWindow(); at = at->parentWidget()) {
        if (qobject_cast<PageStack *>(at->parentWidget()))
            return at;
    }
    return widget->window();
}

// Whether the user typed into a field since it was last filled, saved or
// cancelled, and how that is forgotten; for a line and for a text box.
bool typedInto(const QLineEdit *field)
{
    return field->isModified() && !field->text().isEmpty();
}
void forget(QLineEdit *field)
{
    field->setModified(false);
}
template <typename TextBox> bool typedInto(const TextBox *field)
{
    return field->document()->isModified() && !field->document()->isEmpty();
}
template <typename TextBox> void forget(TextBox *field)
{
    field->document()->setModified(false);
}

// A field the user can see and has typed into.
template <typename Field> bool holdsTyping(const QWidget *page)
{
    const QList<Field *> fields = page->findChildren<Field *>();
    return std::any_of(fields.begin(), fields.end(), [](const Field *field) {
        return typedInto(field) && !field->isReadOnly() && field->isVisible();
    });
}

template <typename Field> void forgetAll(QWidget *page)
{
    for (Field *field : page->findChildren<Field *>())
        forget(field);
}

// What was typed in the page around a save button is in the user's hands
// once it is pressed: a refused save says so itself.
void forgetTyping(QWidget *page)
{
    forgetAll<QLineEdit>(page);
    forgetAll<QTextEdit>(page);
    forgetAll<QPlainTextEdit>(page);
}

bool holdsFocus(const QWidget *control)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus));
}

} // namespace

void FormInputPolicy::install()
{
    static QPointer<FormInputPolicy> installed;
    if (installed || !qApp)
        return;
    installed = new FormInputPolicy(qApp);
    qApp->installEventFilter(installed);
    // A form that moves the focus itself (Enter to the next field, a line
    // added) leaves it where the user can see it, as Tab does.
    QObject::connect(qApp, &QApplication::focusChanged, installed, [](QWidget *, QWidget *now) {
        fieldToKeepInView() = now;
        revealSoon(now);
    });
}

QWidget *FormInputPolicy::wheelValueControl(QWidget *widget)
{
    // A box's own parts (the spin box's editor, the combo's line edit) count
    // as the box.
    for (int level = 0; widget && level < 3; ++level, widget = widget->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget))
            return widget;
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

bool FormInputPolicy::holdsUnsavedTyping(QWidget *page)
{
    if (!page)
        return false;
    // Only what the user can see: a form off screen was never typed into, and
    // a locked one (its save disabled) cannot keep what it holds anyway.
    const QList<QPushButton *> buttons = page->findChildren<QPushButton *>();
    if (std::none_of(buttons.begin(), buttons.end(), [](const QPushButton *button) {
            return button->isVisible() && button->isEnabled() && savesItsForm(button);
        }))
        return false;
    return holdsTyping<QLineEdit>(page) || holdsTyping<QTextEdit>(page) || holdsTyping<QPlainTextEdit>(page);
}

bool FormInputPolicy::mayLeave(QWidget *page)
{
    return !holdsUnsavedTyping(page) ||
           askToLeave(page, QStringLiteral("Leave this form?"),
                      QStringLiteral("What was typed here is not saved. Leaving loses it."),
                      QStringLiteral("leave-form-question"));
}

bool FormInputPolicy::askToLeave(QWidget *page, const QString &title, const QString &text, const QString &name)
{
    ConfirmDialog question(page, title, text, QStringLiteral("STAY"), QStringLiteral("LEAVE"));
    question.setObjectName(name);
    question.exec();
    return question.confirmed();
}

bool FormInputPolicy::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    switch (event->type()) {
    case QEvent::LayoutRequest:
        if (QWidget *field = fieldToKeepInView(); field && widget->isAncestorOf(field))
            revealSoon(field);
        break;
    case QEvent::MouseButtonPress:
        fieldToKeepInView() = nullptr;
        break;
    case QEvent::Polish:
        if (qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget)) {
            if (widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
        } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
            stopAutoDefault(button);
            ButtonRoles::dress(button);
            if (!button->property(kWatchedForSave).toBool()) {
                button->setProperty(kWatchedForSave, true);
                // Read as it is pressed: a save button may call itself
                // "Saving…" by the time its click is heard.
                connect(button, &QPushButton::pressed, button,
                        [button] { button->setProperty(kEndsTyping, savesItsForm(button) || dropsItsForm(button)); });
                connect(button, &QPushButton::clicked, button, [button] {
                    if (button->property(kEndsTyping).toBool())
                        forgetTyping(pageAround(button));
                });
            }
        }
        break;
    case QEvent::Show:
        // A dialog picks its first auto-default button as the default while it
        // is being shown; its buttons are polished by then but may have been
        // built before the dialog was their window, so they take their look
        // here too.
        if (qobject_cast<QDialog *>(widget)) {
            for (QPushButton *button : widget->findChildren<QPushButton *>()) {
                stopAutoDefault(button);
                ButtonRoles::dress(button);
            }
        }
        break;
    case QEvent::KeyPress: {
        // A key that moves the focus arms the next field when the focus lands.
        fieldToKeepInView() = nullptr;
        auto *key = static_cast<QKeyEvent *>(event);
        // A page's buttons are never auto-default either: Enter on one that
        // has the focus presses it, as Space does; so does Enter on a tool
        // button (an app bar's or a row's icon).
        auto *button = qobject_cast<QPushButton *>(widget);
        auto *tool = qobject_cast<QToolButton *>(widget);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Ctrl+S presses the form's save button, wherever the focus is in it.
        if (key->matches(QKeySequence::Save)) {
            if (QPushButton *save = saveButtonAround(widget)) {
                save->click();
                return true;
            }
        }
        if (enter && tool && tool->isEnabled()) {
            tool->click();
            return true;
        }
        if (button && enter && !button->autoDefault() && !button->isDefault() && button->isEnabled()) {
            button->click();
            return true;
        }
        break;
    }
    case QEvent::Wheel:
        fieldToKeepInView() = nullptr;
        return wheelOverUnfocused(widget, static_cast<QWheelEvent *>(event));
    default:
        break;
    }
    return false;
}

bool FormInputPolicy::wheelOverUnfocused(QWidget *widget, QWheelEvent *event)
{
    QWidget *control = wheelValueControl(widget);
    if (!control || holdsFocus(control))
        return false;
    // The turn belongs to whatever scrolls around the box. Qt passes a
    // synthesized wheel event to no parent, so it goes to the scroll area's
    // viewport straight away.
    for (QWidget *around = control->parentWidget(); around && !around->isWindow(); around = around->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(around);
        if (!area)
            continue;
        QWidget *viewport = area->viewport();
        QWheelEvent passed(viewport->mapFromGlobal(event->globalPosition()), event->globalPosition(),
                           event->pixelDelta(), event->angleDelta(), event->buttons(), event->modifiers(),
                           event->phase(), event->inverted(), event->source(), event->pointingDevice());
        QCoreApplication::sendEvent(viewport, &passed);
        break;
    }
    return true;
}

} // namespace erp

#include "moc_form_input_policy.cpp"
