/*
 * Wraps controls in plain, margin-free boxes for the CRM forms, either under a caption or as two
 * equal halves of a row.
 */
#include "pages/crm/crm_form_fields.h"

#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kPairGap = 10;

} // namespace

QWidget *CrmFormFields::field(const QString &caption, QWidget *control)
{
    // Created without a parent: the caller must place the returned box in a layout or own it.
    // Adding the control hands it over to this box.
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceHairline);
    auto *label = new QLabel(caption, box);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    layout->addWidget(label);
    layout->addWidget(control);
    return box;
}

QWidget *CrmFormFields::pair(QWidget *left, QWidget *right)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kPairGap);
    layout->addWidget(left, 1);
    layout->addWidget(right, 1);
    return row;
}

} // namespace erp
