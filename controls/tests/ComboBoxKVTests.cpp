// The library's combo box and drive combo box, driven through keys and the mouse.
#define QTEST_QPA_MOUSE_HANDLING
#include "ComboBoxKV.h"
#include "DriveComboBoxKV.h"
#include "UiTestEnv.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QListWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets a 300×200 form holding one combo box with four lines, the empty one at index 1;
// Changes collects the text at every OnChange and Pressed every key that reaches OnKeyPress, so
// tests can count both.
struct ComboBoxKV : ::testing::Test {
    ComboBoxKV() {
        Form->SetBounds(100, 100, 300, 200);
        Combo->SetParent(Form.get());
        Combo->SetBounds(10, 10, 150, 21);
        // The empty second line is what Space and Delete choose in the list styles; the Space and
        // Delete test deletes it to check the case without one.
        for (const char* s : {"one", "", "two", "three"})
            Combo->GetItems()->Add(s);
        Combo->OnChange = [this](TObject*) { Changes.push_back(Combo->GetText()); };
        Combo->OnKeyPress = [this](TObject*, TKeyChar& Key) { Pressed.push_back(Key); };
        Form->Show();
        // Keyboard focus only goes to the active window, so without this SetFocus and the key
        // clicks would not reach the combo.
        QApplication::setActiveWindow(Form->GetHandle());
    }
    ~ComboBoxKV() override { Form->Hide(); }
    QComboBox* Box() { return static_cast<QComboBox*>(Combo->GetHandle()); }
    void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) {
        QTest::keyClick(Combo->GetHandle(), K, M);
    }
    // Opens the list with the mouse and clicks a line in it.
    void Pick(int Row) {
        // Six pixels in from the right edge, halfway down, lies on the arrow whatever the box's
        // width.
        QTest::mouseClick(Box(), Qt::LeftButton, {},
                          QPoint(Box()->width() - 6, Box()->height() / 2)); // the arrow
        QAbstractItemView* view = Box()->view();
        // An ASSERT in this helper only returns from Pick; the calling test still runs its own
        // checks afterwards.
        ASSERT_TRUE(view->isVisible());
        QRect r = view->visualRect(view->model()->index(Row, 0));
        // Across the line to its middle, as a hand moves: the list opens
        // where it opened before, and a move to where the mouse is already
        // is no move.
        QTest::mouseMove(view->viewport(), r.topLeft() + QPoint(2, 2));
        QTest::mouseMove(view->viewport(), r.center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents(); // the posted close
    }
    // Form is declared before Combo so that it exists when Combo's initializer passes it as owner;
    // the form, not the fixture, then deletes the combo.
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TComboBoxKV* Combo = new TComboBoxKV(Form.get());
    std::vector<AnsiString> Changes;
    std::vector<TKeyChar> Pressed;
};

// The cancel button counts its clicks, showing that Escape still reaches the form while typing,
// arrows, Alt+Down and Delete leave text, index, list and Modified untouched.
TEST_F(ComboBoxKV, ReadOnlyDropDownRefusesTypingAndArrowsButPassesEscape) {
    Combo->SetItemIndex(0);
    Combo->SetReadOnly(true);
    auto* cancel = new TButton(Form.get());
    cancel->SetParent(Form.get());
    cancel->SetBounds(10, 100, 75, 25);
    cancel->SetCancel(true);
    int cancelled = 0;
    cancel->OnClick = [&](TObject*) { ++cancelled; };
    Combo->SetFocus();
    QTest::keyClicks(Combo->GetHandle(), "xy");
    Key(Qt::Key_Down);
    Key(Qt::Key_Down, Qt::AltModifier);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Combo->GetText(), "one");
    EXPECT_EQ(Combo->GetItemIndex(), 0);
    EXPECT_FALSE(Combo->GetDroppedDown());
    EXPECT_FALSE(Combo->GetModified());
    EXPECT_TRUE(Changes.empty());
    Key(Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    // Tab still moves on.
    Key(Qt::Key_Tab);
    EXPECT_TRUE(cancel->Focused());
    // Switched back, the edit part takes typing again.
    Combo->SetReadOnly(false);
    Combo->SetFocus();
    QTest::keyClicks(Combo->GetHandle(), "z");
    EXPECT_EQ(Combo->GetText(), "z");
}

// Per style, the read-only picks add nothing to Changes and the writable pick adds "three" once,
// which is why the two styles end with exactly {"three", "three"}.
TEST_F(ComboBoxKV, ReadOnlyPutsThePreviousLineBackAfterAPick) {
    for (TComboBoxStyle style : {csDropDown, csDropDownList}) {
        Combo->SetStyle(style);
        Combo->SetItemIndex(2);
        Combo->SetReadOnly(true);
        Pick(3);
        EXPECT_EQ(Combo->GetItemIndex(), 2) << style;
        EXPECT_EQ(Combo->GetText(), "two") << style;
        EXPECT_EQ(Box()->currentIndex(), 2) << style;
        EXPECT_FALSE(Combo->GetDroppedDown()) << style;
        EXPECT_FALSE(Combo->GetModified()) << style;
        // With nothing selected when it dropped down, a pick leaves nothing selected.
        Combo->SetItemIndex(-1);
        Pick(0);
        EXPECT_EQ(Combo->GetItemIndex(), -1) << style;
        Combo->SetReadOnly(false);
        Pick(3);
        EXPECT_EQ(Combo->GetText(), "three") << style;
        EXPECT_TRUE(Combo->GetModified()) << style;
        // Cleared here so that the next style's read-only checks start from an unmodified box.
        Combo->SetModified(false);
    }
    EXPECT_EQ(Changes, (std::vector<AnsiString>{"three", "three"}));
}

TEST_F(ComboBoxKV, ReadOnlySimpleStyleDropsThePicksNotice) {
    Combo->SetStyle(csSimple);
    Combo->SetHeight(100);
    Combo->SetItemIndex(0);
    Combo->SetReadOnly(true);
    auto* list = Combo->GetHandle()->findChild<QListWidget*>();
    ASSERT_TRUE(list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(3)).center());
    EXPECT_TRUE(Changes.empty());
    EXPECT_FALSE(Combo->GetModified());
    Combo->SetFocus();
    QTest::keyClicks(Combo->GetHandle(), "q");
    // The text may still be "one" or anything else; the check only requires that no 'q' got in.
    EXPECT_FALSE(Combo->GetText().find('q') != AnsiString::npos);
}

TEST_F(ComboBoxKV, SpaceAndDeleteChooseTheEmptyLineInListStyles) {
    for (TComboBoxStyle style : {csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable}) {
        Combo->SetStyle(style);
        Combo->SetItemIndex(0);
        Combo->SetModified(false);
        Changes.clear();
        Pressed.clear();
        Combo->SetFocus();
        Key(Qt::Key_Space);
        EXPECT_EQ(Combo->GetItemIndex(), 1) << style;
        EXPECT_TRUE(Combo->GetModified()) << style;
        EXPECT_EQ(Changes, (std::vector<AnsiString>{""})) << style;
        Key(Qt::Key_Space); // already there: nothing more
        Combo->SetItemIndex(3);
        Key(Qt::Key_Delete);
        EXPECT_EQ(Combo->GetItemIndex(), 1) << style;
        EXPECT_EQ(Changes.size(), 2u) << style;
        EXPECT_EQ(Pressed, (std::vector<TKeyChar>{' ', ' ', ' '})) << style; // Delete comes as a space
        EXPECT_FALSE(Combo->GetDroppedDown()) << style;
    }
    // Without an empty line Space and Delete do nothing.
    Combo->GetItems()->Delete(1);
    Combo->SetItemIndex(0);
    Changes.clear();
    Key(Qt::Key_Space);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Combo->GetItemIndex(), 0);
    EXPECT_TRUE(Changes.empty());
    // In the edit styles they edit as usual.
    Combo->SetStyle(csDropDown);
    Combo->SetFocus();
    Combo->SetText("ab");
    // Caret at 2 is the end of "ab", so the space is appended rather than replacing anything.
    Combo->SetSelStart(2);
    Key(Qt::Key_Space);
    EXPECT_EQ(Combo->GetText(), "ab ");
}

TEST_F(ComboBoxKV, ModifiedComesFromPicksAndTypingAndClearsForBoth) {
    EXPECT_FALSE(Combo->GetModified());
    Combo->SetFocus();
    QTest::keyClicks(Combo->GetHandle(), "t");
    EXPECT_TRUE(Combo->GetModified()); // the edit part's own flag
    Combo->SetModified(false);
    EXPECT_FALSE(Combo->GetModified());
    // EM_GETMODIFY asks the edit part directly, so this checks that clearing Modified also clears
    // the edit part's own flag.
    EXPECT_EQ(Combo->EditPerform(EM_GETMODIFY), 0);
    Key(Qt::Key_Down); // a pick
    EXPECT_TRUE(Combo->GetModified());
    Combo->SetModified(false);
    // Changes by code, whether index or text, must not count as a user's modification.
    Combo->SetItemIndex(3); // by code
    Combo->SetText("other");
    EXPECT_FALSE(Combo->GetModified());
}

// Every style's list drops down below its field, left edges aligned, and
// above it only where the screen has no room below; opened by the mouse on
// the arrow or by Alt+Down alike.
TEST(ComboBoxKVList, DropsDownBelowTheFieldOrAboveWhereTheScreenEndsBelow) {
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    TForm form(nullptr);
    std::vector<std::pair<const char*, TCustomComboBox*>> boxes;
    for (TComboBoxStyle style : {csDropDown, csDropDownList, csOwnerDrawFixed}) {
        auto* box = new TComboBoxKV(&form);
        box->SetParent(&form);
        box->SetStyle(style);
        // Each box sits 30 pixels below the previous one, at 10, 40 and 70; the drive box follows
        // at 100.
        box->SetBounds(10, 10 + 30 * static_cast<int>(boxes.size()), 150, 21);
        for (const char* s : {"eins", "zwei", "drei", "vier", "fünf", "sechs"})
            box->GetItems()->Add(s);
        box->SetItemIndex(2); // Qt's style would lay this line over the field
        boxes.push_back({style == csDropDown       ? "drop-down"
                         : style == csDropDownList ? "drop-down list"
                                                   : "owner-drawn",
                         box});
    }
    auto* drives = new TDriveComboBoxKV(&form);
    drives->SetParent(&form);
    drives->SetBounds(10, 100, 150, 21);
    boxes.push_back({"drive combo box", drives});
    // At the screen's top every list fits below; at its foot the fields are
    // less than two lines above the edge.
    for (int top : {0, screen.height() - 160}) {
        form.SetBounds(100, top, 300, 150);
        form.Show();
        QApplication::setActiveWindow(form.GetHandle());
        for (auto& [name, box] : boxes) {
            for (bool mouse : {true, false}) {
                SCOPED_TRACE(std::string(name) + (mouse ? ", the mouse" : ", Alt+Down") +
                             (top ? ", at the screen's foot" : ""));
                auto* combo = static_cast<QComboBox*>(box->GetHandle());
                box->SetFocus();
                if (mouse)
                    QTest::mouseClick(combo, Qt::LeftButton, {},
                                      QPoint(combo->width() - 6, combo->height() / 2));
                else
                    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
                ASSERT_TRUE(box->GetDroppedDown());
                QRect field(combo->mapToGlobal(QPoint(0, 0)), combo->size());
                QRect list = combo->view()->window()->geometry();
                EXPECT_EQ(list.left(), field.left());
                EXPECT_GE(list.width(), field.width());
                // QRect's bottom() is top + height − 1, so a field at y 10 and 21 high has bottom
                // 30 and a list dropped below must start at 31; above, the list's last row is the
                // one just over the field.
                if (top == 0 || list.height() <= screen.bottom() - field.bottom())
                    EXPECT_EQ(list.top(), field.bottom() + 1);
                else
                    EXPECT_EQ(list.bottom(), field.top() - 1);
                EXPECT_TRUE(screen.contains(list));
                // The list is closed and its events handled so that the next box or way of opening
                // starts with nothing dropped down.
                box->SetDroppedDown(false);
                QApplication::processEvents();
            }
        }
        form.Hide();
    }
}

// Both Register functions must put their class on the page "KV"; the check looks each class up in
// the palette's list for that page.
TEST(ComboBoxKVPalette, ComboAndDriveComboAreOnThePageKV) {
    Comboboxkv::Register();
    Drivecomboboxkv::Register();
    auto classes = GetPaletteClasses("KV");
    for (TComponentClass c : {&TComboBoxKV::ClassInfo(), &TDriveComboBoxKV::ClassInfo()})
        EXPECT_NE(std::find(classes.begin(), classes.end(), c), classes.end()) << c->GetName();
}

TEST(DriveComboBoxKV, ListsTheVolumesAsItsBaseDoes) {
    TForm form(nullptr);
    auto* drives = new TDriveComboBoxKV(&form);
    drives->SetParent(&form);
    // Creating the window first is what lets the box fill its list of volumes before it is read.
    drives->HandleNeeded();
    EXPECT_GT(drives->GetItems()->GetCount(), 0);
    EXPECT_FALSE(drives->GetDrive().empty());
    // The shown text starts with the drive string itself, as the base class writes it.
    EXPECT_EQ(drives->GetText().substr(0, drives->GetDrive().size()), drives->GetDrive());
}

} // namespace
