// Where a message strip lands: whole inside a small dialog's reach, and
// clear of the buttons of the page that showed it.
#include "support/event_wait.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace erp {
namespace {

QRect onScreen(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

TEST(SnackBarPlacementTest, AMessageInASmallDialogIsShownWholeAndOverTheDialog)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    QDialog dialog(&window);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Payment Amount")));
    dialog.resize(260, 110);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    const QString text = QStringLiteral("Payment error: Bad state: The bill was changed by another user; reload it and "
                                        "enter the payment again. Nothing was saved.");
    SnackBar *bar = SnackBar::showError(&dialog, text);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(test::layoutSettled(bar));
    EXPECT_EQ(SnackBar::current(&dialog), bar);
    EXPECT_EQ(bar->text(), text);
    ASSERT_TRUE(bar->isVisible());

    // Every line of the message fits in the strip...
    auto *label = bar->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_GE(label->width(), 250);
    // ...and nothing of the strip is cut off by the dialog's edges.
    const QRect strip = onScreen(bar);
    if (!bar->isWindow()) {
        EXPECT_TRUE(onScreen(&dialog).contains(strip));
    }
    // It still reads as the dialog's message: over its lower part or just below.
    EXPECT_TRUE(strip.intersects(onScreen(&dialog)) || strip.top() >= onScreen(&dialog).bottom());
    EXPECT_LT(std::abs(strip.center().x() - onScreen(&dialog).center().x()), 2);
}

TEST(SnackBarPlacementTest, AMessageKeepsClearOfThePagesButtons)
{
    QWidget window;
    window.resize(900, 700);
    auto *page = new QWidget(&window);
    page->setGeometry(0, 0, 900, 700);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    QList<QPushButton *> buttons;
    for (const QString &text : {QStringLiteral("UPDATE JOB CARD"), QStringLiteral("PREVIEW JOB CARD"),
                                QStringLiteral("OPEN THIS JOB CARD"), QStringLiteral("PRINT JOB CARD")}) {
        auto *button = new QPushButton(text, page);
        button->setMinimumHeight(40);
        layout->addWidget(button);
        buttons.append(button);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    buttons.first()->setFocus();
    SnackBar *bar = SnackBar::showSuccess(page, QStringLiteral("Job Card JC-CCTV001 updated successfully."));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(test::layoutSettled(bar));
    for (const QPushButton *button : std::as_const(buttons))
        EXPECT_FALSE(bar->geometry().intersects(button->geometry())) << button->text().toStdString();
    EXPECT_GE(bar->geometry().top(), 0);
}

} // namespace
} // namespace erp
