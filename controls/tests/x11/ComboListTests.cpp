// Where the combo boxes' lists drop down on an X server with a window
// manager: below the field, left edges aligned, or above it at the
// screen's foot, where the window manager placed the form.
#include "ComboBoxKV.h"
#include "DriveComboBoxKV.h"
#include "Forms.h"
#include "XTestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Runs twice, with the form near the screen's top and then near its foot; in each pass every box
// is opened by a click and its list's position is checked against the field.
TEST(XComboList, DropsDownBelowTheFieldOrAboveAtTheScreensFoot) {
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (bool foot : {false, true}) {
        TForm form(nullptr);
        std::vector<std::pair<std::string, TCustomComboBox*>> boxes;
        for (TComboBoxStyle style : {csDropDown, csDropDownList}) {
            auto* box = new TComboBoxKV(&form);
            box->SetParent(&form);
            box->SetStyle(style);
            // Each box sits 30 pixels below the one before it, so the two styled boxes land at y
            // 10 and 40, and the drive box at 70.
            box->SetBounds(10, 10 + 30 * static_cast<int>(boxes.size()), 150, 21);
            for (const char* s : {"eins", "zwei", "drei", "vier", "fünf", "sechs"})
                box->GetItems()->Add(s);
            box->SetItemIndex(3);
            boxes.push_back({style == csDropDown ? "drop-down" : "drop-down list", box});
        }
        auto* drives = new TDriveComboBoxKV(&form);
        drives->SetParent(&form);
        drives->SetBounds(10, 70, 150, 21);
        boxes.push_back({"drive combo box", drives});
        // At the foot the form's top is 100 pixels above the screen's bottom.
        form.SetBounds(100, foot ? screen.bottom() - 100 : screen.top() + 50, 300, 100);
        form.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.GetWidget()));
        for (auto& [name, box] : boxes) {
            SCOPED_TRACE(name + (foot ? " at the screen's foot" : ""));
            auto* combo = static_cast<QComboBox*>(box->GetHandle());
            // Clicks 6 pixels in from the field's right edge, on the arrow, to drop the list down.
            QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 6, combo->height() / 2));
            // The list's top-level window is measured, so its geometry is in screen coordinates
            // like the mapped field.
            QWidget* list = combo->view()->window();
            ASSERT_TRUE(WaitFor([&] { return list->isVisible(); }));
            QRect field(combo->mapToGlobal(QPoint(0, 0)), combo->size());
            QRect at = list->geometry();
            EXPECT_EQ(at.left(), field.left());
            // Below is expected when the list's height fits between the field's bottom and the
            // screen's bottom; otherwise the list must end one pixel above the field.
            bool below = at.height() <= screen.bottom() - field.bottom();
            if (below)
                EXPECT_EQ(at.top(), field.bottom() + 1);
            else
                EXPECT_EQ(at.bottom(), field.top() - 1);
            // At the foot the lists with six lines have no room below.
            EXPECT_TRUE(below || foot);
            // At the foot, only the drive combo box may still drop down below.
            EXPECT_TRUE(!below || !foot || box == drives);
            // Waiting until the list is hidden means the next box is clicked with no list open.
            box->SetDroppedDown(false);
            EXPECT_TRUE(WaitFor([&] { return !list->isVisible(); }));
        }
        form.Hide();
    }
}

} // namespace
