/*
 * Lays out a page in one call: an AppBar on top and, in the rest of the height, a scroll area
 * holding the empty column whose layout the caller fills.
 */
#include "widgets/scrolling_form.h"

#include "widgets/app_bar.h"
#include "widgets/load_state.h"
#include "widgets/theme_palette.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

QVBoxLayout *ScrollingForm::build(QWidget *page, const QString &title, QWidget **form, LoadState **state)
{
    // Becomes the page's layout, so the page must not have one already.
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new AppBar(title, page));

    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    *form = new QWidget(scroll);
    auto *layout = new QVBoxLayout(*form);
    layout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    layout->setSpacing(ThemePalette::kSpaceWide);
    // The page scrolls; its sections keep their full height.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    scroll->setWidget(*form);
    // `state` may be null, `form` may not: it is written through above without a check.
    if (state) {
        *state = new LoadState(page);
        (*state)->setContent(scroll);
        outer->addWidget(*state, 1);
    } else {
        outer->addWidget(scroll, 1);
    }
    return layout;
}

} // namespace erp
