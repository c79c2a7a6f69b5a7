# The architecture page check on small trees: it passes a page whose paths,
# classes and members are in the tree, and fails one naming a path, a class or
# a member that is not, or a heading a formatter broke.
#   cmake -DSUPPORT=<tests/support> -DWORK=<scratch folder> -P architecture_page_check_test.cmake
include("${SUPPORT}/tree_check_cases.cmake")
set(check "${SUPPORT}/architecture_page_check.cmake")
set(tree
    "database/sales/customer_document_store.h"
    "class CustomerDocumentStore {
public:
    CustomerDocumentResult saveSale(const Customer &customer)
}"
    "widgets/load_state.h" "class LoadState : public QStackedWidget {
}"
    "widgets/card_list.h" "template <class Row> class CardList {
}")

tree_check_case(NAME "a page that names what is there" CHECK "${check}" WORK "${WORK}" EXPECT pass
    FILES ${tree}
    PAGE "# Architecture
A bill is saved by `CustomerDocumentStore::saveSale` (src/database/sales/customer_document_store.h).
A page loads in a `LoadState` and lists in a `CardList`, on a `QStackedWidget` under `ERP_UI_BENCHES`.
```
src/not/checked/inside/a/fence.h
```")

tree_check_case(NAME "a page that names a missing path" CHECK "${check}" WORK "${WORK}"
    EXPECT "line 2: src/database/sales/sale_store.h does not exist"
    FILES ${tree}
    PAGE "# Architecture
A bill is saved in src/database/sales/sale_store.h.")

tree_check_case(NAME "a page that names a missing member" CHECK "${check}" WORK "${WORK}"
    EXPECT "CustomerDocumentStore::postSale is declared in no header of src/"
    FILES ${tree}
    PAGE "# Architecture
A bill is saved by `CustomerDocumentStore::postSale`.")

tree_check_case(NAME "a page that names a renamed class" CHECK "${check}" WORK "${WORK}"
    EXPECT "LoadingState is declared in no header"
    FILES ${tree}
    PAGE "# Architecture
A page loads in a `LoadingState`.")

tree_check_case(NAME "a page with a broken heading" CHECK "${check}" WORK "${WORK}"
    EXPECT "line 2: heading without a space after its hashes: ##Where is it"
    FILES ${tree}
    PAGE "# Architecture
##Where is it")

tree_check_report()
