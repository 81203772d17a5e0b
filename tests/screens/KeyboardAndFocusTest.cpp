// The window from the keyboard alone: where the focus goes, what Enter, Space, Escape and Alt+Left
// do, what shows the state of a row, and that nothing is out of reach in a small window.
#include "app/AppRoot.h"
#include "core/AppState.h"
#include "screens/home/HomeScreen.h"
#include "screens/home/ShopDialog.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/CriticalStockScreen.h"
#include "screens/stock/EntryPanel.h"
#include "screens/stock/ShopScreen.h"
#include "support/Fakes.h"
#include "support/GuiFixture.h"
#include "ui/BottomSheet.h"
#include "ui/Card.h"
#include "ui/PageStack.h"
#include "ui/TransientMessage.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTableView>

namespace {

QString shops(int count, const char* selected) {
    QStringList records;
    for (int i = 1; i <= count; ++i)
        records << QStringLiteral(R"({"id":"s%1","nom":"Boutique %1","ville":"Lyon"})").arg(i);
    return QStringLiteral(R"({"boutiques":[%1],"selectedBoutiqueId":"%2"})")
        .arg(records.join(u','), QString::fromLatin1(selected));
}

// The rectangle of `widget` in the window's coordinates.
QRect inWindow(const QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}
} // namespace

class KeyboardAndFocusTest : public GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        clock = std::make_unique<FakeClock>(*LocalDateTime::fromParts(2024, 5, 17, 14, 3, 22));
    }
    void TearDown() override {
        clock.reset();
        GuiFixture::TearDown();
    }
    void start(const QString& json) {
        startWith(json);
        root()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root()));
    }
    void startInShop() {
        start(shops(2, "s1"));
        ASSERT_TRUE(waitUntil([&] { return screen() && !screen()->currentList()->isLoading(); }));
    }

    ShopScreen* screen() const { return find<ShopScreen>("shopScreen"); }
    HomeScreen* home() const { return find<HomeScreen>("homeScreen"); }
    ArticleListView* list() const { return screen()->currentList(); }
    EntryPanel* panel() const { return list()->entryPanel(); }
    static QWidget* focused() { return QApplication::focusWidget(); }
    static QString focusedName() { return focused() ? focused()->objectName() : QString(); }
    // Presses `key` where the keyboard focus is, as a user would.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), static_cast<Qt::Key>(key), modifiers);
    }
    static void typeHere(const QString& text) {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClicks(focused(), text);
    }
    void openTab(Tab tab) {
        screen()->tabBar()->setCurrentIndex(tab);
        ASSERT_TRUE(waitUntil([&] { return !list()->isLoading(); }));
    }
    // Records a line from the keyboard: label, Tab, quantity, [Tab, minimum,] Tab, price, Enter.
    void record(const QString& label, const QString& quantity, const QString& price,
                const QString& minimum = {}) {
        const int before = list()->model()->rowCount();
        typeHere(label);
        press(Qt::Key_Tab);
        typeHere(quantity);
        press(Qt::Key_Tab);
        if (panel()->findChild<QWidget*>("minimumField")->isVisible()) {
            typeHere(minimum);
            press(Qt::Key_Tab);
        }
        typeHere(price);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == before + 1; }));
    }
    PageStack* pages() const { return root()->pages(); }
    // The shop dialog on screen (a closed one may wait for its deletion).
    ShopDialog* shownDialog() const {
        for (ShopDialog* dialog : root()->findChildren<ShopDialog*>("shopDialog"))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    CriticalStockScreen* criticalPage() const { return find<CriticalStockScreen>("criticalStockScreen"); }

    std::unique_ptr<FakeClock> clock;
};

TEST_F(KeyboardAndFocusTest, TheCursorIsWhereTypingStartsOnOpeningATabAndAfterASave) {
    startInShop();
    EXPECT_EQ(focusedName(), "labelSearch"); // "Articles" has no form: its label search
    const std::vector<std::pair<Tab, const char*>> cases{{Inventaires, "labelFieldEdit"},
                                                         {Achats, "labelFieldEdit"},
                                                         {Ventes, "labelFieldEdit"},
                                                         {Articles, "labelSearch"},
                                                         {Inventaires, "labelFieldEdit"}};
    for (const auto& [tab, expected] : cases) {
        openTab(tab);
        EXPECT_EQ(focusedName(), expected) << tab;
        EXPECT_TRUE(list()->isAncestorOf(focused())) << tab;
    }
    record("Riz", "20", "2", "25");
    EXPECT_EQ(focused(), panel()->labelEdit()); // ready for the next line
    record("Sel", "5", "1", "2");
    EXPECT_EQ(list()->model()->rowCount(), 2);
}

TEST_F(KeyboardAndFocusTest, EnterOnARowChangesItMarkedAndEscapeLeavesTheChange) {
    startInShop();
    openTab(Inventaires);
    record("Riz", "20", "2", "25");
    record("Sel", "5", "1", "2");
    QAbstractItemModelTester tester(list()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto* title = panel()->findChild<QLabel*>("formTitle");
    EXPECT_EQ(title->text(), "Ajouter un article");
    QTableView* table = list()->table();
    const int riz = list()->model()->data(list()->model()->index(0, 1), Qt::DisplayRole) == "Riz" ? 0 : 1;

    // From the table (Shift+Tab leads back to it from the label), Enter changes the current row.
    for (const int key : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
        table->setFocus();
        table->setCurrentIndex(list()->model()->index(riz, 1));
        press(Qt::Key_Return);
        ASSERT_TRUE(panel()->isModifying());
        EXPECT_EQ(title->text(), "Modifier « Riz »");
        EXPECT_EQ(focused(), panel()->labelEdit());
        EXPECT_EQ(list()->model()->data(list()->model()->index(riz, 1), Qt::BackgroundRole).value<QColor>(),
                  ArticleTableModel::markedColour());
        EXPECT_FALSE(list()->model()->data(list()->model()->index(1 - riz, 1), Qt::BackgroundRole).isValid());
        if (key == Qt::Key_Escape) {
            // Escape, from the field or from the table, leaves the change: nothing is written.
            table->setFocus();
            press(Qt::Key_Escape);
        } else {
            press(Qt::Key_Tab); // Tab selects the whole quantity: End keeps it
            press(Qt::Key_End);
            typeHere("2"); // quantity 202
            press(Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return !panel()->isModifying(); }));
        }
        EXPECT_FALSE(panel()->isModifying()) << key;
        EXPECT_EQ(title->text(), "Ajouter un article") << key;
        EXPECT_NE(list()->model()->data(list()->model()->index(riz, 1), Qt::BackgroundRole).value<QColor>(),
                  ArticleTableModel::markedColour())
            << key;
        EXPECT_EQ(focused(), panel()->labelEdit()) << key;
    }
    EXPECT_EQ(list()->model()->data(list()->model()->index(riz, 2), Qt::DisplayRole).toString(), "202");
    // Escape without a change going on does nothing.
    press(Qt::Key_Escape);
    EXPECT_FALSE(panel()->isModifying());
    EXPECT_EQ(list()->model()->rowCount(), 2);
}

TEST_F(KeyboardAndFocusTest, TheKeysOfAListAndItsCurrentRowMarkedWhole) {
    startInShop();
    openTab(Ventes);
    record("Riz", "3", "2");
    record("Sel", "12", "1");
    record("Thon", "7", "3");
    ArticleTableModel* model = list()->model();
    QTableView* table = list()->table();
    auto rowColours = [&](int row) {
        QList<QColor> colours;
        for (int c = 0; c < model->columnCount(); ++c)
            colours << model->data(model->index(row, c), Qt::BackgroundRole).value<QColor>();
        return colours;
    };
    // The whole row of the current cell is highlighted, and only it.
    table->setFocus();
    table->setCurrentIndex(model->index(0, 1));
    press(Qt::Key_Down);
    EXPECT_EQ(rowColours(1), QList<QColor>(model->columnCount(), ArticleTableModel::currentRowColour()));
    EXPECT_EQ(rowColours(0), QList<QColor>(model->columnCount(), QColor()));
    // A number's title stands over its numbers.
    for (int c = 0; c < model->columnCount(); ++c)
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                      Qt::AlignHorizontal_Mask,
                  StockColumns::isNumeric(model->columnKind(c)) ? Qt::AlignRight : Qt::AlignLeft)
            << c;
    // Ctrl+↓ / Ctrl+↑ sort by the current cell's column, down or up.
    table->setCurrentIndex(model->index(0, model->columnOf(ArticleTableModel::Quantity)));
    press(Qt::Key_Down, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !model->isSorting(); }));
    EXPECT_EQ(model->sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(model->lineAt(0).libelle, "Sel");
    press(Qt::Key_Up, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !model->isSorting() && model->sortOrder() == Qt::AscendingOrder; }));
    EXPECT_EQ(model->lineAt(0).libelle, "Riz");
    // Tab leaves the table rather than walking its cells.
    press(Qt::Key_Tab);
    EXPECT_FALSE(table->isAncestorOf(focused()) || focused() == table);
    // Escape empties the search that has the focus.
    auto* search = list()->findChild<QLineEdit*>("labelSearch");
    search->setFocus();
    typeHere("ri");
    ASSERT_EQ(model->rowCount(), 1);
    press(Qt::Key_Escape);
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(model->rowCount(), 3);
    // "Annuler" of a delete gives the focus back to the list, so that Enter stays in the shop.
    table->setFocus();
    table->setCurrentIndex(model->index(0, 1));
    press(Qt::Key_Delete);
    // The question on screen (one answered may wait for its deletion).
    auto question = [&]() -> QDialog* {
        for (QDialog* dialog : list()->findChildren<QDialog*>("confirmDeleteDialog"))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    };
    ASSERT_NE(question(), nullptr);
    click(question()->findChild<QPushButton*>("cancelDeleteButton"));
    ASSERT_TRUE(waitUntil([&] { return focused() == table && !question(); }));
    // Ctrl+Z puts a deleted line back while its message shows.
    press(Qt::Key_Delete);
    ASSERT_NE(question(), nullptr);
    click(question()->findChild<QPushButton*>("confirmDeleteButton"));
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 2; }));
    ASSERT_NE(TransientMessage::current(root()), nullptr);
    ASSERT_TRUE(waitUntil([&] { return focused() == table; })); // back on the list after the question
    press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 3; }));
}

TEST_F(KeyboardAndFocusTest, EnterAndSpacePressTheBarButtonsAndEscapeOrAltLeftComeBack) {
    startInShop();
    // Each key that presses a button, each key that leaves the critical page.
    const std::vector<std::pair<int, std::pair<int, Qt::KeyboardModifiers>>> cases{
        {Qt::Key_Return, {Qt::Key_Escape, Qt::NoModifier}},
        {Qt::Key_Enter, {Qt::Key_Left, Qt::AltModifier}},
        {Qt::Key_Space, {Qt::Key_Escape, Qt::NoModifier}}};
    auto* urgent = find<QPushButton>("urgentStockButton");
    for (const auto& [pressKey, backKey] : cases) {
        urgent->setFocus();
        press(pressKey);
        if (pressKey == Qt::Key_Space) // a button pressed by Space acts when the key comes up
            QTest::qWait(1);
        ASSERT_TRUE(waitUntil([&] { return criticalPage() && criticalPage()->isVisible(); })) << pressKey;
        EXPECT_EQ(focusedName(), "labelSearch") << pressKey;
        EXPECT_TRUE(criticalPage()->isAncestorOf(focused())) << pressKey;
        press(backKey.first, backKey.second);
        ASSERT_TRUE(waitUntil([&] { return pages()->count() == 1; })) << pressKey;
        EXPECT_EQ(focused(), urgent) << pressKey; // back where the user was
    }

    find<QPushButton>("backupButton")->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        auto* message = TransientMessage::current(root());
        return message && message->text().startsWith(QStringLiteral("Sauvegarde réussie"));
    }));

    find<QPushButton>("accountsButton")->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return home() != nullptr && !home()->isLoading(); }));
}

TEST_F(KeyboardAndFocusTest, ACriticalLabelIsRedBesideItsEmoji) {
    startInShop();
    openTab(Inventaires);
    record("Riz", "20", "2", "25"); // at or below its minimum: critical
    record("Sel", "50", "1", "2");
    openTab(Articles);
    ArticleTableModel* model = list()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const bool critical = model->index(row, model->columnOf(ArticleTableModel::Label)).data() == "Riz";
        for (const auto column : {ArticleTableModel::Status, ArticleTableModel::Label}) {
            const QVariant colour = model->index(row, model->columnOf(column)).data(Qt::ForegroundRole);
            if (critical)
                EXPECT_EQ(colour.value<QColor>(), ArticleTableModel::criticalColour())
                    << StockColumns::title(column).toStdString();
            else
                EXPECT_FALSE(colour.isValid()) << StockColumns::title(column).toStdString();
        }
    }
}

// In the smallest window, and in the window an 800 × 600 screen gives once its frame and title bar
// are drawn, every control is in reach: the form scrolls to the one that has the focus.
TEST_F(KeyboardAndFocusTest, EveryControlIsInReachInTheSmallestWindow) {
    startInShop();
    const QSize onSmallScreen = AppRoot::startSize(QSize(800, 600));
    EXPECT_LE(onSmallScreen.height(), 600 - 40); // a title bar and a frame fit around it
    EXPECT_LE(onSmallScreen.width(), 800);
    for (const QSize size : {AppRoot::kMinimumSize, onSmallScreen}) {
        root()->resize(size);
        QTest::qWait(1);
        EXPECT_EQ(root()->size(), size); // no screen holds the window larger
        const QRect window = root()->rect();
        for (const Tab tab : {Inventaires, Achats, Ventes, Articles}) {
            openTab(tab);
            QTest::qWait(1);
            for (const char* name :
                 {"labelSearch", "dateSearch", "articleTable", "saveButton", "labelFieldEdit",
                  "quantityFieldEdit", "priceFieldEdit", "shownTotals", "exportButton"}) {
                const QString objectName = QString::fromLatin1(name);
                auto* widget = root()->findChild<QWidget*>(objectName);
                if (tab == Articles && (objectName.endsWith(QStringLiteral("FieldEdit")) ||
                                        objectName == QStringLiteral("saveButton")))
                    continue; // no form there
                ASSERT_NE(widget, nullptr) << name;
                // A field of the form is brought into view as the focus brings it.
                if (auto* scroll = root()->findChild<QScrollArea*>("entryPanelScroll");
                    scroll && scroll->isVisible() && scroll->isAncestorOf(widget))
                    scroll->ensureWidgetVisible(widget);
                EXPECT_TRUE(widget->isVisible()) << name << " " << tab;
                EXPECT_TRUE(window.contains(inWindow(widget))) << name << " " << tab << " " << size.height();
            }
            // The table leaves room for the totals under it, and the form's fields do not overlap.
            if (panel()) {
                const QRect quantity = inWindow(panel()->findChild<QWidget*>("quantityField"));
                const QRect price = inWindow(panel()->findChild<QWidget*>("priceField"));
                EXPECT_FALSE(quantity.intersects(price));
            }
        }
    }
    EXPECT_LE(root()->minimumSizeHint().height(), AppRoot::kMinimumSize.height());
    EXPECT_EQ(AppRoot::startSize(QSize(1366, 768)), QSize(1280, 720));
    EXPECT_EQ(AppRoot::startSize(QSize(1920, 1080)), QSize(1280, 800));
    EXPECT_EQ(AppRoot::startSize(QSize(640, 480)), AppRoot::kMinimumSize);
}

TEST_F(KeyboardAndFocusTest, AMessageNeverCoversTheFormsButtons) {
    startInShop();
    root()->resize(AppRoot::kMinimumSize);
    openTab(Ventes);
    QTest::qWait(1);
    TransientMessage::show(root(),
                           QStringLiteral("Un message assez long pour couvrir la moitié de la fenêtre"));
    auto* message = TransientMessage::current(root());
    ASSERT_NE(message, nullptr);
    auto* save = panel()->findChild<QWidget*>("saveButton");
    EXPECT_FALSE(inWindow(message).intersects(inWindow(save)));
    // Also when the form comes after the message (another tab), and in modify mode.
    openTab(Inventaires);
    record("Riz", "20", "2", "25");
    list()->table()->setFocus();
    list()->table()->setCurrentIndex(list()->model()->index(0, 1));
    press(Qt::Key_Return);
    TransientMessage::show(root(), QStringLiteral("Un autre message, assez long lui aussi, pour voir"));
    openTab(Achats);
    openTab(Inventaires);
    QTest::qWait(10);
    message = TransientMessage::current(root());
    ASSERT_NE(message, nullptr);
    for (const char* name : {"saveButton", "cancelButton"}) {
        auto* button = panel()->findChild<QWidget*>(QString::fromLatin1(name));
        if (button->isVisible()) {
            EXPECT_FALSE(inWindow(message).intersects(inWindow(button))) << name;
        }
    }
    // Over every page pushed on the window.
    find<QPushButton>("urgentStockButton")->click();
    ASSERT_NE(criticalPage(), nullptr);
    QTest::qWait(1);
    EXPECT_EQ(root()->children().last(), message);
}

TEST_F(KeyboardAndFocusTest, ThirtyShopsAreAllInReachFromTheKeyboard) {
    start(shops(30, "0"));
    ASSERT_TRUE(waitUntil([&] { return home() && !home()->isLoading(); }));
    root()->resize(AppRoot::kMinimumSize);
    QTest::qWait(1);
    EXPECT_EQ(root()->size(), AppRoot::kMinimumSize);
    QList<Card*> cards;
    for (Card* card : home()->findChild<QWidget*>("shopArea")->findChildren<Card*>())
        if (!card->isHidden())
            cards << card;
    ASSERT_EQ(cards.size(), 30);
    // The chooser opens with the first card focused, its focus drawn.
    EXPECT_EQ(focused(), cards.first());
    auto* scroll = home()->findChild<QScrollArea*>("homeScroll");
    ASSERT_NE(scroll, nullptr);
    const QRect viewport(QPoint(0, 0), scroll->viewport()->size());
    auto shown = [&](QWidget* card) {
        return viewport.contains(QRect(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size()));
    };
    EXPECT_FALSE(shown(cards.last()));
    // The arrows and Tab walk the cards; each card reached scrolls into view.
    for (int i = 1; i < 30; ++i) {
        press(i % 2 ? Qt::Key_Right : Qt::Key_Tab);
        ASSERT_EQ(focused(), cards[i]) << i;
        EXPECT_TRUE(shown(cards[i])) << i;
    }
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen() != nullptr; }));
    EXPECT_EQ(AppState::instance().selectedBoutiqueId.value(), QStringLiteral("s30"));
    ASSERT_TRUE(waitUntil([&] { return focusedName() == QStringLiteral("labelSearch"); }));
}

TEST_F(KeyboardAndFocusTest, TheShopMenuAndItsDialogFromTheKeyboard) {
    start(shops(2, "0"));
    ASSERT_TRUE(waitUntil([&] { return home() && !home()->isLoading(); }));
    press(Qt::Key_F10, Qt::ShiftModifier); // on the first card: its menu
    auto* sheet = root()->findChild<BottomSheet*>("bottomSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("sheetTitle")->text(), "Boutique 1");
    EXPECT_EQ(focusedName(), "editEntry");
    press(Qt::Key_Return); // "Modifier"
    ASSERT_TRUE(waitUntil([&] { return shownDialog() != nullptr; }));
    QPointer<ShopDialog> dialog = shownDialog(); // it deletes itself once closed
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog.data(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return root()->findChild<BottomSheet*>("bottomSheet") == nullptr; }));
    // Escape closes the menu itself too.
    root()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root()));
    QList<Card*> cards = home()->findChild<QWidget*>("shopArea")->findChildren<Card*>();
    cards.first()->setFocus();
    press(Qt::Key_Menu);
    ASSERT_NE(root()->findChild<BottomSheet*>("bottomSheet"), nullptr);
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return root()->findChild<BottomSheet*>("bottomSheet") == nullptr; }));

    // A shop added, then one renamed: the keyboard is on its card, ready to open it.
    for (const bool adding : {true, false}) {
        if (adding) {
            find<QPushButton>("addShopButton")->setFocus();
            press(Qt::Key_Return);
        } else {
            home()->openEditDialog(home()->shops().front());
        }
        ASSERT_TRUE(waitUntil([&] { return shownDialog() != nullptr; }));
        QPointer<ShopDialog> shopDialog = shownDialog();
        auto* name = shopDialog->findChild<QLineEdit*>("nameEdit");
        name->setText(adding ? QStringLiteral("Nouvelle") : QStringLiteral("Renommée"));
        QTest::keyClick(name, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !shopDialog || !shopDialog->isVisible(); }));
        QTest::qWait(1);
        Card* focusedCard = qobject_cast<Card*>(root()->focusWidget());
        ASSERT_NE(focusedCard, nullptr) << adding;
        EXPECT_EQ(focusedCard->accessibleName(), adding ? "Nouvelle" : "Renommée");
    }
}

TEST_F(KeyboardAndFocusTest, TheShortcutsWorkFromInsideAField) {
    startInShop();
    openTab(Achats);
    ASSERT_EQ(focusedName(), "labelFieldEdit"); // a line edit keeps many keys for itself
    struct Case {
        QKeyCombination keys;
        std::function<bool()> done;
    };
    const std::vector<Case> cases{
        {Qt::CTRL | Qt::Key_4, [&] { return screen()->tabBar()->currentIndex() == Ventes; }},
        {Qt::CTRL | Qt::Key_F, [&] { return focusedName() == "labelSearch"; }},
        {Qt::CTRL | Qt::Key_N, [&] { return focusedName() == "labelFieldEdit"; }},
        {Qt::CTRL | Qt::Key_2, [&] { return screen()->tabBar()->currentIndex() == Inventaires; }},
        {Qt::ALT | Qt::Key_U, [&] { return criticalPage() && criticalPage()->isVisible(); }},
        {Qt::Key_Escape, [&] { return pages()->count() == 1 && focusedName() == "labelFieldEdit"; }},
        {Qt::ALT | Qt::Key_S,
         [&] {
             auto* message = TransientMessage::current(root());
             return message && message->text().startsWith(QStringLiteral("Sauvegarde réussie"));
         }},
        {Qt::ALT | Qt::Key_Home, [&] { return home() != nullptr; }},
    };
    for (const Case& c : cases) {
        press(c.keys.key(), c.keys.keyboardModifiers());
        EXPECT_TRUE(waitUntil(c.done)) << QKeySequence(c.keys).toString().toStdString() << " "
                                       << pages()->count() << " " << focusedName().toStdString();
    }
}
