/*
 * Builds one checkable button per choice and keeps them in a hash keyed by the choice. A click
 * toggles its own segment and emits chosen(); the other segments change only through setCurrent(),
 * and none is checked at the start.
 */
#include "widgets/segmented_choice.h"

#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace erp {

SegmentedChoice::SegmentedChoice(const QStringList &choices, const QString &namePrefix, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const QString &choice : choices) {
        auto *segment = new QPushButton(choice, this);
        segment->setObjectName(namePrefix + choice);
        segment->setCheckable(true);
        segment->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; padding: 5px 16px; background: %2; }"
                                              "QPushButton:checked { background: %3; color: %2; }")
                                   .arg(ThemePalette::css(ThemeColor::Border), ThemePalette::css(ThemeColor::Surface),
                                        ThemePalette::css(ThemeColor::Primary)));
        connect(segment, &QPushButton::clicked, this, [this, choice] { Q_EMIT chosen(choice); });
        layout->addWidget(segment);
        // Choices need to differ: a repeated one replaces the earlier button here, out of
        // setCurrent()'s reach.
        m_segments.insert(choice, segment);
    }
}

void SegmentedChoice::setCurrent(const QString &choice)
{
    // A text that matches no choice unchecks every segment. setChecked() does not emit clicked(),
    // so a slot on chosen() may call this without a loop.
    for (auto it = m_segments.cbegin(); it != m_segments.cend(); ++it)
        it.value()->setChecked(it.key() == choice);
}

} // namespace erp

#include "moc_segmented_choice.cpp"
