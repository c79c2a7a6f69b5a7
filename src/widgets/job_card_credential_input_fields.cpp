/*
 * Creates the rows of all categories once and afterwards only shows or hides them, which is why
 * texts survive a category change. Two inputs decide what is seen: m_category picks the rows, and
 * m_masked says for each mask key whether its secret is hidden. toggle() and setPattern() go
 * through applyMasks(), which ends in applyLayout(); setCategory() and setCompact() need only
 * applyLayout(). Both pattern slots share the single pattern in m_points.
 */
#include "widgets/job_card_credential_input_fields.h"

#include "models/service/job_card_credential_rules.h"
#include "widgets/material_icons.h"
#include "widgets/pattern_lock_field.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kFieldHeight = 42;
// Compared exactly with the trimmed category; a supported category that is neither of these two
// gets the mobile fields.
const QString kCctv = QStringLiteral("CCTV");
const QString kComputer = QStringLiteral("Computer & Laptop");

// Masked characters show as "•", whatever the platform style would draw.
class BulletMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // The hint is answered with a character code, here that of the bullet; the other hints go
        // on to the proxied style.
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

JobCardCredentialInputFields::JobCardCredentialInputFields(QWidget *parent) : QWidget(parent)
{
    auto *style = new BulletMaskStyle;
    // QWidget::setStyle() does not take ownership, so the one style shared by the masked fields is
    // parented here to be freed with this widget.
    style->setParent(this);
    // An empty mask key marks a plain field, which gets no reveal button and no masking. Labels
    // are given without "(Optional)", which makeRow() appends.
    m_specs = {
        {Field::DvrUserId, QStringLiteral("DVR / NVR User ID"), QStringLiteral("person_outline"), QString()},
        {Field::DvrPassword, QStringLiteral("DVR / NVR Password"), QStringLiteral("password"), QStringLiteral("dvr")},
        {Field::VideoPassword, QStringLiteral("Video Encryption View Password"), QStringLiteral("video_settings"),
         QStringLiteral("video")},
        {Field::CctvMobileLoginId, QStringLiteral("Mobile Login ID"), QStringLiteral("smartphone"), QString()},
        {Field::CctvMobileLoginPassword, QStringLiteral("Mobile Login Password"), QStringLiteral("lock_outline"),
         QStringLiteral("cctvMobile")},
        {Field::ComputerLoginId, QStringLiteral("Computer / Laptop Login ID"), QStringLiteral("person_outline"),
         QString()},
        {Field::ComputerPassword, QStringLiteral("Computer / Laptop Password"), QStringLiteral("password"),
         QStringLiteral("computer")},
        {Field::MobilePin, QStringLiteral("Mobile Password / PIN"), QStringLiteral("password"),
         QStringLiteral("mobile")},
    };
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    for (const Spec &spec : std::as_const(m_specs)) {
        // Has to come before field() below, because makeRow() is what stores the line edit that
        // field() returns.
        QWidget *row = makeRow(spec);
        if (!spec.maskKey.isEmpty()) {
            m_masked.insert(spec.maskKey, true);
            field(spec.field)->setStyle(style);
        }
        m_rows[static_cast<int>(spec.field)] = row;
    }
    // Pattern fields sit after their category's text fields.
    m_cctvPattern = makePattern(QStringLiteral("CCTV Mobile App Pattern (Optional)"),
                                QStringLiteral("credential-cctv-pattern"), QStringLiteral("cctvPattern"));
    m_mobilePattern = makePattern(QStringLiteral("Mobile Pattern (Optional)"),
                                  QStringLiteral("credential-mobile-pattern"), QStringLiteral("mobilePattern"));
    // Rows 0 to 4 are the CCTV fields, DvrUserId to CctvMobileLoginPassword, so this loop depends
    // on the order of the enum.
    for (int i = 0; i < 5; ++i)
        m_layout->addWidget(m_rows.at(i));
    m_layout->addWidget(m_cctvPattern.maskRow);
    m_layout->addWidget(m_cctvPattern.field);
    m_layout->addWidget(m_rows.at(static_cast<int>(Field::ComputerLoginId)));
    m_layout->addWidget(m_rows.at(static_cast<int>(Field::ComputerPassword)));
    m_layout->addWidget(m_rows.at(static_cast<int>(Field::MobilePin)));
    m_layout->addWidget(m_mobilePattern.maskRow);
    m_layout->addWidget(m_mobilePattern.field);
    // Runs only now because it uses the line edits, the reveal buttons and both pattern slots,
    // which must all exist.
    applyMasks();
    applyLayout();
}

// Besides returning the row, this registers the line edit in m_fields and any reveal button in
// m_reveal under the field's number. The row is not yet in the layout; the constructor places it.
QWidget *JobCardCredentialInputFields::makeRow(const Spec &spec)
{
    auto *row = new QWidget(this);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ThemePalette::kSpaceTight);
    const QString label = spec.label + QStringLiteral(" (Optional)");
    auto *caption = new QLabel(label, row);
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(caption);

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(ThemePalette::kSpaceTight);
    auto *edit = new QLineEdit(row);
    // The name carries the enum number, so DvrPassword is "credential-field1"; reordering the enum
    // renames the fields.
    edit->setObjectName(QStringLiteral("credential-field%1").arg(static_cast<int>(spec.field)));
    edit->setPlaceholderText(label);
    edit->setAccessibleName(label);
    edit->setMinimumHeight(kFieldHeight);
    edit->addAction(MaterialIcons::icon(spec.icon, ThemePalette::color(ThemeColor::TextSecondary)),
                    QLineEdit::LeadingPosition);
    line->addWidget(edit, 1);
    m_fields[static_cast<int>(spec.field)] = edit;
    if (!spec.maskKey.isEmpty()) {
        auto *reveal = new QToolButton(row);
        reveal->setObjectName(QStringLiteral("credential-reveal%1").arg(static_cast<int>(spec.field)));
        reveal->setAutoRaise(true);
        const QString key = spec.maskKey;
        connect(reveal, &QToolButton::clicked, this, [this, key] { toggle(key); });
        line->addWidget(reveal);
        m_reveal.insert(static_cast<int>(spec.field), reveal);
    }
    column->addLayout(line);
    return row;
}

// The slot is returned by value and the caller keeps the copy. The lambdas therefore capture this
// widget and the mask key, not the local slot, which is gone by the time they run.
JobCardCredentialInputFields::PatternSlot
JobCardCredentialInputFields::makePattern(const QString &title, const QString &objectName, const QString &maskKey)
{
    PatternSlot slot;
    slot.title = title;
    slot.maskKey = maskKey;
    m_masked.insert(maskKey, true);
    slot.field = new PatternLockField(title, this);
    slot.field->setObjectName(objectName);
    // The mask text is not renewed here: the pattern field is displayed only while revealed, and
    // hiding it again runs applyMasks().
    slot.field->setChangeCallback([this](const QList<int> &points) {
        m_points = points;
        if (m_onPattern)
            m_onPattern(points);
    });
    slot.maskRow = new QWidget(this);
    auto *line = new QHBoxLayout(slot.maskRow);
    line->setContentsMargins(0, 0, 0, 0);
    slot.maskText = new QLabel(slot.maskRow);
    slot.maskText->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    slot.reveal = new QToolButton(slot.maskRow);
    slot.reveal->setObjectName(objectName + QStringLiteral("-reveal"));
    slot.reveal->setAutoRaise(true);
    connect(slot.reveal, &QToolButton::clicked, this, [this, maskKey] { toggle(maskKey); });
    line->addWidget(slot.maskText, 1);
    line->addWidget(slot.reveal);
    return slot;
}

const JobCardCredentialInputFields::PatternSlot *JobCardCredentialInputFields::currentPattern() const
{
    // A computer has text fields but no pattern, so it answers null just like an unsupported
    // category.
    if (!isShowingFields() || m_category == kComputer)
        return nullptr;
    return m_category == kCctv ? &m_cctvPattern : &m_mobilePattern;
}

QToolButton *JobCardCredentialInputFields::patternRevealButton() const
{
    const PatternSlot *slot = currentPattern();
    return slot ? slot->reveal : nullptr;
}

// While the pattern is revealed this returns the bare title, since applyMasks() then leaves out
// the state.
QString JobCardCredentialInputFields::patternMaskText() const
{
    const PatternSlot *slot = currentPattern();
    return slot ? slot->maskText->text() : QString();
}

void JobCardCredentialInputFields::setCategory(const QString &category)
{
    // Trimmed so that " CCTV " still matches the exact comparisons in applyLayout() and
    // currentPattern().
    m_category = category.trimmed();
    applyLayout();
}

bool JobCardCredentialInputFields::isShowingFields() const
{
    return JobCardCredentialRules::supports(m_category);
}

QString JobCardCredentialInputFields::text(Field which) const
{
    return field(which)->text();
}

void JobCardCredentialInputFields::setText(Field which, const QString &text)
{
    field(which)->setText(text);
}

// Empties the fields of hidden categories too, but leaves the pattern; setPattern() with an empty
// list clears that.
void JobCardCredentialInputFields::clearTexts()
{
    for (QLineEdit *edit : m_fields)
        edit->clear();
}

// Both slots receive the points, so whichever category is shown next draws the same pattern.
// m_points is set first because applyMasks() reads it to choose between "not set" and the bullets.
void JobCardCredentialInputFields::setPattern(const QList<int> &points)
{
    m_points = points;
    m_cctvPattern.field->setPoints(points);
    m_mobilePattern.field->setPoints(points);
    applyMasks();
}

PatternLockField *JobCardCredentialInputFields::patternField() const
{
    const PatternSlot *slot = currentPattern();
    return slot ? slot->field : nullptr;
}

// Leaves the masks alone: a secret already revealed stays readable after disabling, and toggle()
// then refuses to change it.
void JobCardCredentialInputFields::setInputEnabled(bool enabled)
{
    m_enabled = enabled;
    for (QLineEdit *edit : m_fields)
        edit->setEnabled(enabled);
    for (QToolButton *reveal : std::as_const(m_reveal))
        reveal->setEnabled(enabled);
    for (const PatternSlot *slot : {&m_cctvPattern, &m_mobilePattern}) {
        slot->field->setEnabled(enabled);
        slot->reveal->setEnabled(enabled);
    }
}

void JobCardCredentialInputFields::setCompact(bool compact)
{
    m_compact = compact;
    applyLayout();
}

void JobCardCredentialInputFields::toggle(const QString &maskKey)
{
    // A disabled form shows what it holds as it is: no revealing.
    if (!m_enabled)
        return;
    // A key without an entry counts as masked, so its first toggle reveals it.
    m_masked.insert(maskKey, !isMasked(maskKey));
    applyMasks();
}

// Brings the widgets into line with m_masked. It can be repeated freely, as it changes neither the
// masks nor the texts.
void JobCardCredentialInputFields::applyMasks()
{
    for (const Spec &spec : std::as_const(m_specs)) {
        if (spec.maskKey.isEmpty())
            continue;
        QLineEdit *edit = field(spec.field);
        const bool masked = isMasked(spec.maskKey);
        edit->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
        // No prediction, correction or smart punctuation on secrets.
        edit->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                                  (masked ? Qt::ImhHiddenText : Qt::ImhNone));
        // Not null here, since makeRow() makes a button for each spec that has a mask key.
        QToolButton *reveal = m_reveal.value(static_cast<int>(spec.field));
        // Icon and tip name what a click will do, not the present state: a masked field offers
        // "Show".
        const QString icon = masked ? QStringLiteral("visibility") : QStringLiteral("visibility_off");
        const QString tip = masked ? QStringLiteral("Show") : QStringLiteral("Hide");
        MaterialIcons::setButtonIcon(reveal, icon, ThemePalette::color(ThemeColor::TextSecondary), tip);
        reveal->setToolTip(tip);
    }
    // A pattern is drawn in the clear, so masked it shows only whether one
    // is set.
    for (const PatternSlot *slot : {&m_cctvPattern, &m_mobilePattern}) {
        const bool masked = isMasked(slot->maskKey);
        // The bullets number six for a pattern of any length, so the masked text does not give the
        // length away.
        slot->maskText->setText(masked
                                    ? slot->title + QStringLiteral(": ") +
                                          (m_points.isEmpty() ? QStringLiteral("not set") : QString(6, QChar(0x2022)))
                                    : slot->title);
        const QString tip = masked ? QStringLiteral("Show") : QStringLiteral("Hide");
        MaterialIcons::setButtonIcon(slot->reveal,
                                     masked ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                     ThemePalette::color(ThemeColor::TextSecondary), tip);
        slot->reveal->setToolTip(tip);
    }
    // Needed because a pattern field's visibility depends on its mask as well as on the category.
    applyLayout();
}

void JobCardCredentialInputFields::applyLayout()
{
    const bool supported = isShowingFields();
    const bool cctv = m_category == kCctv;
    const bool computer = m_category == kComputer;
    const bool mobile = supported && !cctv && !computer;
    for (int i = 0; i < kFieldCount; ++i) {
        const Field which = static_cast<Field>(i);
        // For CCTV, indexes 0 to 4 pass the comparison, so a new CCTV field must be placed before
        // ComputerLoginId and stay within that range.
        const bool shown = (cctv && i <= static_cast<int>(Field::CctvMobileLoginPassword)) ||
                           (computer && (which == Field::ComputerLoginId || which == Field::ComputerPassword)) ||
                           (mobile && which == Field::MobilePin);
        // isFieldShown() reads this back through isHidden(), which is right even before the window
        // appears.
        m_rows.at(i)->setVisible(shown);
    }
    // The mask row stays while the pattern is revealed, because it holds the button that hides it
    // again.
    m_cctvPattern.maskRow->setVisible(cctv);
    m_cctvPattern.field->setVisible(cctv && !isMasked(m_cctvPattern.maskKey));
    m_mobilePattern.maskRow->setVisible(mobile);
    m_mobilePattern.field->setVisible(mobile && !isMasked(m_mobilePattern.maskKey));
    const qreal side = m_compact ? 220 : 280;
    // Both are sized whether shown or not, so a field revealed later already has the right side.
    m_cctvPattern.field->setSide(side);
    m_mobilePattern.field->setSide(side);
    m_layout->setSpacing(m_compact ? ThemePalette::kSpaceSmall : ThemePalette::kSpaceMedium);
}

} // namespace erp

#include "moc_job_card_credential_input_fields.cpp"
