#include "widgets/snack_bar.h"

#include "widgets/theme_palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace erp {

namespace {

const QString kObjectName = QStringLiteral("snackBar");
constexpr int kMargin = 16;
constexpr int kMaxWidth = 640;

} // namespace

SnackBar::SnackBar(QWidget *window, const QString &text, bool error, int durationMs)
    : QFrame(window), m_label(new QLabel(text, this)), m_error(error), m_durationMs(durationMs)
{
    setObjectName(kObjectName);
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QStringLiteral("QFrame#snackBar { background: %1; border-radius: 4px; }"
                                 "QLabel { color: %2; }")
                      .arg(ThemePalette::css(error ? ThemeColor::Error : ThemeColor::SnackBackground),
                           ThemePalette::css(ThemeColor::OnPrimary)));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->addWidget(m_label);

    // Follows the window's size while it is shown.
    window->installEventFilter(this);
    QTimer::singleShot(durationMs, this, &QWidget::close);
}

SnackBar *SnackBar::showError(QWidget *anchor, const QString &text, int durationMs)
{
    return show(anchor, text, true, durationMs);
}

SnackBar *SnackBar::showMessage(QWidget *anchor, const QString &text, int durationMs)
{
    return show(anchor, text, false, durationMs);
}

SnackBar *SnackBar::current(QWidget *anchor)
{
    if (!anchor)
        return nullptr;
    const QList<SnackBar *> bars =
        anchor->window()->findChildren<SnackBar *>(kObjectName, Qt::FindDirectChildrenOnly);
    for (SnackBar *bar : bars) {
        if (!bar->isHidden())
            return bar;
    }
    return nullptr;
}

SnackBar *SnackBar::show(QWidget *anchor, const QString &text, bool error, int durationMs)
{
    if (!anchor)
        return nullptr;
    QWidget *window = anchor->window();
    if (SnackBar *previous = current(window)) {
        previous->hide();
        previous->deleteLater();
    }
    auto *bar = new SnackBar(window, text, error, durationMs);
    bar->place();
    bar->QWidget::show();
    bar->raise();
    return bar;
}

QString SnackBar::text() const
{
    return m_label->text();
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

void SnackBar::place()
{
    const QWidget *window = parentWidget();
    const int width = qMin(kMaxWidth, qMax(0, window->width() - 2 * kMargin));
    m_label->setFixedWidth(qMax(0, width - 28));
    const int height = sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - height - kMargin, width, height);
}

} // namespace erp
