/*
 * Gives the inventory tests a product table to fill, a page shown over it and helpers that work
 * the page with real mouse and key events. Products are added before open, which returns once the
 * first load has settled; clickCard, rowOf and the other page helpers need that page. listedNames
 * tells what the page shows, while stored reads the database, so a test can compare the two. The
 * session and database come from the base fixture.
 */
#pragma once

#include "models/products/product.h"
#include "pages/inventory/inventory_page.h"
#include "pages/inventory/product_card.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/live_refresh_wait.h"
#include "support/modal_dialog_driver.h"
#include "support/session_fixture.h"
#include "support/test_writes.h"
#include "widgets/card_list.h"
#include "widgets/paged_table_model.h"
#include "widgets/snack_bar.h"

#include <QListView>
#include <QTest>

#include <memory>

namespace erp::test {

// The Product / Item page over the program's database, shown offscreen, with
// products written as the stores leave them.
class InventoryPageFixture : public SessionFixture {
protected:
    // Designated initializers must follow this order of members, so moving one breaks the tests
    // that name it.
    struct Spec {
        const char *name;
        qint64 stock = 0;
        qint64 minimum = 0;
        // A QVariant, so that a test can pass QVariant() for no value as well as text.
        QVariant category = QString();
        const char *barcode = "";
        const char *unit = "NOS";
        double salePrice = 0.0;
    };

    // The page was built on the base fixture's session and database, so it goes first; left to the
    // member's destructor it would outlive their tear down.
    void TearDown() override
    {
        page.reset();
        SessionFixture::TearDown();
    }

    qint64 addProduct(const Spec &spec)
    {
        return insert(*db, QStringLiteral("products"),
                      {{QStringLiteral("name"), QString::fromUtf8(spec.name)},
                       {QStringLiteral("stock"), spec.stock},
                       {QStringLiteral("minimum_stock"), spec.minimum},
                       {QStringLiteral("category"), spec.category},
                       {QStringLiteral("barcode"), QString::fromUtf8(spec.barcode)},
                       {QStringLiteral("unit"), QString::fromUtf8(spec.unit)},
                       {QStringLiteral("sale_price"), spec.salePrice}});
    }

    Product stored(qint64 id)
    {
        return Product::fromMap(db->rawQuery(QStringLiteral("SELECT * FROM products WHERE id = ?"), {id}).value(0));
    }

    // May be called again within a test. The new page is built before the old one is destroyed,
    // and pointers to the old page or its model are invalid afterwards.
    InventoryPage *open(const QString &filter = QStringLiteral("Total Products"),
                        std::optional<QString> category = std::nullopt, bool openAdd = false)
    {
        page = std::make_unique<InventoryPage>(*session, *db, nullptr, nullptr, filter, std::move(category), openAdd);
        page->resize(1100, 760);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        // The first load runs once the page is on screen.
        EXPECT_TRUE(liveRefreshSettled(page.get()));
        return page.get();
    }

    QStringList listedNames() const
    {
        QStringList names;
        for (int row = 0; row < page->model()->rowCount(); ++row)
            names << page->model()->rowAt(row).value(QStringLiteral("name")).toString();
        return names;
    }

    // The search typed so far has been read and its answer shown.
    void waitForSearch() const
    {
        ASSERT_TRUE(eventually([this] { return !page->isSearching(); })) << "the search was never answered";
        ASSERT_TRUE(drainEvents());
    }

    // Gives -1 for a name that is not listed, and the first row when several share it.
    int rowOf(const QString &name) const { return static_cast<int>(listedNames().indexOf(name)); }

    // A click on a card as the user gives it: on "Adjust" or anywhere else.
    void clickCard(const QString &name, ProductCard::Action action = ProductCard::Action::Details)
    {
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        auto *list = test::child<QListView>(page.get(), "product-list");
        ASSERT_NE(list, nullptr);
        const QRect card = page->cardRect(row);
        // Adjust has a rectangle of its own; Details uses a point near the card's top left corner.
        const QPoint at = action == ProductCard::Action::Adjust
                              ? page->findChild<CardList *>()->actionRect(row, static_cast<int>(action)).center()
                              : card.topLeft() + QPoint(60, 20);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    static QString snackText(QWidget *anchor)
    {
        SnackBar *bar = SnackBar::current(anchor);
        return bar ? bar->text() : QString();
    }

    // Returns a value, so it cannot use ASSERT: a missing child fails the test but still comes
    // back as null.
    template <typename T> static T *child(QObject *parent, const char *name)
    {
        T *found = parent->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << "no child named " << name;
        return found;
    }

    static void typeInto(QWidget *field, const QString &text)
    {
        // Selects and deletes the old text, then types key by key, so a field that reacts to edits
        // sees each step.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }

    std::unique_ptr<InventoryPage> page;
};

} // namespace erp::test
