/*
 * Shows a message on a window and removes it after a time. The public functions that show a bar
 * lead to the private show(), which hides the bar already there, builds the new one and calls
 * place(). That asks heightFor() for the height and clearOfButtons() for a free spot, or turns the
 * bar into a window floating over a small dialog. The bar is placed again when its window is
 * resized and deletes itself on close, so a caller's pointer to it does not stay valid.
 */
#include "widgets/snack_bar.h"

#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <exception>

namespace erp {

namespace {

// current() finds bars by this name, and both style sheets below spell it out as `#snack-bar`, so
// they change together.
const QString kObjectName = QStringLiteral("snack-bar");
constexpr int kMargin = 16;
constexpr int kMaxWidth = 640;
// Narrower than this a message wraps into a column nobody reads.
constexpr int kMinWidth = 320;

} // namespace

SnackBar::SnackBar(QWidget *window, const QString &text, Tone tone, int durationMs)
    : QFrame(window), m_label(new QLabel(text, this)), m_error(tone == Tone::Error), m_success(tone == Tone::Success),
      m_warning(tone == Tone::Warning), m_durationMs(durationMs)
{
    setObjectName(kObjectName);
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QStringLiteral("QFrame#snack-bar { background: %1; border-radius: 4px; }"
                                 "QLabel { color: %2; }")
                      .arg(ThemePalette::css(tone == Tone::Error     ? ThemeColor::Error
                                             : tone == Tone::Success ? ThemeColor::Success
                                             : tone == Tone::Warning ? ThemeColor::Alert
                                                                     : ThemeColor::SnackBackground),
                           ThemePalette::css(ThemeColor::OnPrimary)));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->addWidget(m_label);

    // Follows the window's size while it is shown.
    window->installEventFilter(this);
    // With the bar as context the timer is dropped when the bar is deleted early.
    QTimer::singleShot(durationMs, this, &QWidget::close);
}

SnackBar *SnackBar::showError(QWidget *anchor, const QString &text, int durationMs)
{
    return show(anchor, text, Tone::Error, durationMs);
}

SnackBar *SnackBar::showSuccess(QWidget *anchor, const QString &text, int durationMs)
{
    return show(anchor, text, Tone::Success, durationMs);
}

SnackBar *SnackBar::showWarning(QWidget *anchor, const QString &text, int durationMs)
{
    return show(anchor, text, Tone::Warning, durationMs);
}

SnackBar *SnackBar::showMessage(QWidget *anchor, const QString &text, int durationMs)
{
    return show(anchor, text, Tone::Message, durationMs);
}

SnackBar *SnackBar::current(QWidget *anchor)
{
    // Only direct children of the window count, so a dialog's bar is not taken for one of the
    // window behind it. A replaced bar is hidden but not yet deleted, hence the isHidden() test.
    if (!anchor)
        return nullptr;
    const QList<SnackBar *> bars = anchor->window()->findChildren<SnackBar *>(kObjectName, Qt::FindDirectChildrenOnly);
    for (SnackBar *bar : bars) {
        if (!bar->isHidden())
            return bar;
    }
    return nullptr;
}

SnackBar *SnackBar::show(QWidget *anchor, const QString &text, Tone tone, int durationMs)
{
    if (!anchor)
        return nullptr;
    QWidget *window = anchor->window();
    if (SnackBar *previous = current(window)) {
        previous->hide();
        previous->deleteLater();
    }
    auto *bar = new SnackBar(window, text, tone, durationMs);
    // The button just pressed has the focus; the message keeps clear of it,
    // and of the other buttons of whatever showed it.
    auto *cause = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    // clearOfButtons() maps buttons to window coordinates, which works only for those inside this
    // window.
    if (cause && cause->window() == window)
        bar->m_cause = cause;
    // Set before place(), which reads m_cause and m_anchor through clearOfButtons().
    bar->m_anchor = anchor;
    bar->place();
    bar->QWidget::show();
    bar->raise();
    // Buttons that the action behind the message just revealed get their
    // place when the layouts run: the bar looks again then.
    QTimer::singleShot(0, bar, [bar] {
        bar->place();
        bar->raise();
    });
    return bar;
}

SnackBar *SnackBar::showSuccess(QWidget *anchor, const QString &text, const QString &actionLabel,
                                std::function<void()> action, int durationMs)
{
    SnackBar *bar = show(anchor, text, Tone::Success, durationMs);
    if (bar)
        bar->addActions(actionLabel, std::move(action));
    return bar;
}

void SnackBar::addActions(const QString &actionLabel, std::function<void()> action)
{
    // Replaces the constructor's whole sheet, so the frame and label rules are repeated, now
    // always in the success colours.
    setStyleSheet(QStringLiteral("QFrame#snack-bar { background: %1; border-radius: 4px; }"
                                 "QLabel, QPushButton { color: %2; }"
                                 "QPushButton { font-weight: bold; border: none; padding: 4px 8px; }"
                                 "QToolButton { border: none; }")
                      .arg(ThemePalette::css(ThemeColor::Success), ThemePalette::css(ThemeColor::OnPrimary)));
    auto *button = new QPushButton(actionLabel, this);
    button->setObjectName(QStringLiteral("snack-bar-action"));
    button->setCursor(Qt::PointingHandCursor);
    auto *closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("snack-bar-close"));
    closeButton->setToolTip(QStringLiteral("Close"));
    MaterialIcons::setButtonIcon(closeButton, QStringLiteral("close"), ThemePalette::color(ThemeColor::OnPrimary),
                                 QStringLiteral("×"));
    layout()->addWidget(button);
    layout()->addWidget(closeButton);
    // A plain confirmation ("... saved") has no action to offer.
    button->setVisible(!actionLabel.isEmpty());
    connect(closeButton, &QToolButton::clicked, this, &QWidget::close);
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
        // The action may destroy the window and the bar with it, so the window is watched here and
        // nothing after the action touches `this`.
        QPointer<QWidget> window = parentWidget();
        // Hidden first, so a message shown by the action does not find this bar as the current
        // one. close() defers the deletion to the event loop, which keeps this lambda alive
        // meanwhile.
        hide();
        close();
        try {
            if (action)
                action();
        } catch (const std::exception &e) {
            if (window)
                showError(window, QString::fromUtf8(e.what()));
        }
    });
    // show() placed the bar before these buttons existed; they take width from the label, which
    // may now need more lines.
    place();
}

QString SnackBar::text() const
{
    return m_label->text();
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    // A child bar travels with its window, but a floating one sits at screen coordinates and has
    // to follow moves too.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || (isWindow() && event->type() == QEvent::Move)))
        place();
    return QFrame::eventFilter(watched, event);
}

void SnackBar::place()
{
    QWidget *window = parentWidget();
    // A window 1000 wide offers 968, capped to 640; in a height of 700, a bar 40 high then lands
    // at x 180, y 644.
    int width = qMin(kMaxWidth, qMax(0, window->width() - 2 * kMargin));
    // A small dialog cannot hold the message: it floats over the dialog's
    // bottom edge as a window of its own, wide enough to read, never cut off.
    const bool floating = isWindow() || (qobject_cast<QDialog *>(window) != nullptr &&
                                         (width < kMinWidth || heightFor(width) + 2 * kMargin > window->height()));
    // Only a dialog makes the bar float, and once the bar is a window it stays one.
    if (floating) {
        if (!isWindow()) {
            setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
            setAttribute(Qt::WA_ShowWithoutActivating);
        }
        // A dialog 300 wide offers 268, so the bar takes 320 and starts at x -10, standing out 10
        // on each side.
        width = qMin(kMaxWidth, qMax(kMinWidth, window->width() - 2 * kMargin));
    }
    // heightFor() also fixes the label's width, so the last call has to use the final width.
    const int height = heightFor(width);
    QRect placed((window->width() - width) / 2, window->height() - height - kMargin, width, height);
    if (!floating)
        placed = clearOfButtons(placed);
    if (floating) {
        placed.moveTopLeft(window->mapToGlobal(placed.topLeft()));
        const int windowTop = window->mapToGlobal(QPoint(0, 0)).y();
        // A low dialog would put the bar above its own top: 50 high with a bar of 40 gives y -6,
        // so the bar goes below the dialog, at 66.
        if (placed.top() < windowTop)
            placed.moveTop(windowTop + window->height() + kMargin);
    }
    setGeometry(placed);
}

int SnackBar::heightFor(int width)
{
    int trailing = 0;
    for (const QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child != m_label && !child->isHidden())
            trailing += child->sizeHint().width() + layout()->spacing();
    }
    // 28 is the layout's left and right margin of 14 each; a bar 640 wide without visible buttons
    // leaves the label 612.
    const int labelWidth = qMax(0, width - 28 - trailing);
    m_label->setFixedWidth(labelWidth);
    // A wrapped message is as tall as its lines at this width, which the
    // label's own size hint does not know.
    const QMargins margins = layout()->contentsMargins();
    return qMax(sizeHint().height(), m_label->heightForWidth(labelWidth) + margins.top() + margins.bottom());
}

QRect SnackBar::clearOfButtons(QRect placed) const
{
    const QWidget *window = parentWidget();
    QList<const QAbstractButton *> buttons;
    if (m_cause)
        buttons.append(m_cause);
    if (m_anchor) {
        for (const QAbstractButton *button : m_anchor->findChildren<QAbstractButton *>()) {
            // When the anchor is the window itself, the search also finds the bar's own buttons,
            // which must not push it up.
            if (button->window() == window && !isAncestorOf(button))
                buttons.append(button);
        }
    }
    const QRect original = placed;
    // Up past every button it would cover; where no such place is left, the
    // bottom it is.
    for (int step = 0; step <= buttons.size(); ++step) {
        // Starts just under the bar and shrinks only when a button is hit, so a value still under
        // the bar means the spot is free. A bar from 644 to 683 over a button starting at 650
        // moves its bottom to 634 and is tested again, as it may now cover another button.
        int top = placed.bottom() + 1;
        for (const QAbstractButton *button : std::as_const(buttons)) {
            if (!button || !button->isVisible())
                continue;
            // A button scrolled out of view has an empty region and blocks nothing; a clipped one
            // counts with the part that shows.
            const QRect seen = button->visibleRegion().boundingRect();
            if (seen.isEmpty())
                continue;
            const QRect onWindow(button->mapTo(window, seen.topLeft()), seen.size());
            if (placed.intersects(onWindow))
                top = qMin(top, onWindow.top());
        }
        if (top > placed.bottom())
            return placed;
        placed.moveBottom(top - kMargin);
        if (placed.top() < kMargin)
            return original;
    }
    return original;
}

} // namespace erp

#include "moc_snack_bar.cpp"
