// The main window: its form, start-up state, settings, sample database,
// opening and closing, errors, and shutting down.
#include "CaptionFit.h"
#include "Frm_dbsettings.h"
#include "MainWindowFixture.h"
#include "Unt_settings.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest/QTest>

#include <filesystem>

namespace {

using IBTest::ServerUnavailableReason;
using IBTest::TRoute;
using IBTest::TTestDatabase;

// The seven controls that work only while the database is open.
std::vector<TControl*> OpenOnly(TFrmMain& W) {
    // The group that ExpectState requires to follow the open state. A control added to the
    // open-only set must be listed here, or the state checks miss it.
    return {W.EdtSearch,     W.BtnGetBM,  W.BtnGotoBM,  W.BtnRefreshActive,
            W.BtnRefreshAll, W.BtnCommit, W.BtnRollback};
}
// The four buttons of the sort group, in the order of their tags: 1, -1, 2, -2.
std::vector<TSpeedButton*> SortButtons(TFrmMain& W) {
    return {W.BtnSortIdAsc, W.BtnSortIdDesc, W.BtnSortDescrAsc, W.BtnSortDescrDesc};
}

// The buttons and the search box as the closed or the open state shows them.
void ExpectState(TFrmMain& W, bool Open) {
    // The open/close button's caption is the visible sign of the state: "Close" while open, "Open"
    // while closed.
    EXPECT_EQ(W.BtnOpenClose->GetCaption(), Open ? "Close" : "Open");
    // Settings and Create DB are the inverse of the open-only group: they are usable only while
    // closed.
    EXPECT_EQ(W.BtnSettings->GetEnabled(), !Open);
    EXPECT_EQ(W.BtnCreateDb->GetEnabled(), !Open);
    // The control's name is streamed into the failure, so a mismatch names the control and not
    // only the loop position.
    for (TControl* c : OpenOnly(W))
        EXPECT_EQ(c->GetEnabled(), Open) << c->GetName();
    // The filter and sort buttons work in both states.
    EXPECT_TRUE(W.BtnClientFilter->GetEnabled());
    EXPECT_TRUE(W.BtnServerFilter->GetEnabled());
    for (TSpeedButton* b : SortButtons(W))
        EXPECT_TRUE(b->GetEnabled()) << b->GetName();
    // The dataset's Active flag must track the buttons, so a window that shows "Close" over a
    // closed dataset fails here.
    EXPECT_EQ(W.DataSet->GetActive(), Open);
}

// Checks the design-time values of the form and its data components on a freshly shown window,
// before any database is chosen.
TEST_F(MainWindowTest, StartsClosedWithTheComponentsSetUp) {
    TFrmMain& w = *Win;
    ExpectState(w, false);
    EXPECT_FALSE(w.Db->GetConnected());
    EXPECT_EQ(w.GetHeldBookmark(), nullptr);
    EXPECT_TRUE(w.BtnSortIdAsc->GetDown());
    EXPECT_EQ(w.EdtSearch->GetText(), "");
    ASSERT_NE(Settings, nullptr);
    // Settings is a global that the window sets up. It reads the fixture program's ini file, which
    // later tests inspect through Program.IniText.
    EXPECT_EQ(Settings->GetIniFileName(), Program.IniFile());

    EXPECT_EQ(w.Db->GetSQLDialect(), 3);
    EXPECT_FALSE(w.Db->GetLoginPrompt());
    EXPECT_FALSE(w.Db->GetAllowStreamedConnected());
    EXPECT_EQ(w.Db->GetIdleTimer(), 0);
    EXPECT_EQ(w.Db->GetDefaultTransaction(), w.Tr);
    EXPECT_FALSE(w.Tr->GetActive());
    EXPECT_EQ(w.Tr->GetDefaultDatabase(), w.Db);
    EXPECT_EQ(w.Tr->GetDefaultAction(), TARollback);
    EXPECT_EQ(w.Tr->GetAutoStopAction(), saNone);
    // The string list's text ends every line with CR LF, the last one included, so the expected
    // text does as well.
    EXPECT_EQ(w.Tr->GetParams()->GetText(), "read_committed\r\nnowait\r\n");
    EXPECT_EQ(w.DataSrc->GetDataSet(), w.DataSet);
    EXPECT_EQ(w.IBSQL->GetDatabase(), w.Db);
    EXPECT_EQ(w.IBSQL->GetTransaction(), w.Tr);
    EXPECT_TRUE(w.IBSQL->GetParamCheck());
    EXPECT_EQ(w.DbGrid->GetDataSource(), w.DataSrc);
    EXPECT_EQ(w.Nav->GetDataSource(), w.DataSrc);

    TIBRowvaneKV& ds = *w.DataSet;
    EXPECT_EQ(ds.GetDatabase(), w.Db);
    EXPECT_EQ(ds.GetTransaction(), w.Tr);
    EXPECT_EQ(ds.GetSelectSQL()->GetText(), "SELECT * FROM ITEM\r\n");
    EXPECT_EQ(ds.GetKeyColumns(), "ID");
    // Each line is an order item id and its field. The sort buttons' tags 1, -1, 2 and -2 are the
    // ids the dataset is set to, as EachSortButtonChoosesItsOrderItem checks.
    EXPECT_EQ(ds.GetOrderItems()->GetText(), "1;ID\r\n2;DESCRIPTION\r\n");
    EXPECT_EQ(ds.GetOrderItemId(), 1);
    EXPECT_TRUE(ds.GetPessimisticLocking());
    EXPECT_TRUE(ds.GetRefreshBeforeEdit());
    EXPECT_EQ(ds.GetGeneratorFields()->GetText(), "ID;GEN_ITEM_ID;1\r\n");
    // Event handlers are compared by their method name, so renaming a handler on the form breaks
    // this check.
    EXPECT_EQ(GetMethodRef(ds.OnCalcFields).Name, "DataSetCalcFields");
    EXPECT_EQ(GetMethodRef(ds.GetOnFilterRecord()).Name, "DataSetFilterRecord");
    EXPECT_FALSE(ds.GetFiltered());

    // The persistent fields, in order, with their settings.
    ASSERT_EQ(ds.GetFieldCount(), 5);
    // The two arrays run in parallel with the field positions 0 to 4.
    const TField* fields[] = {w.DataSetID, w.DataSetDESCRIPTION, w.DataSetQUANTITY, w.DataSetPRICE,
                              w.DataSetSUM};
    const char* names[] = {"ID", "DESCRIPTION", "QUANTITY", "PRICE", "SUM"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ds.GetFields()->GetField(i), fields[i]) << i;
        EXPECT_EQ(ds.GetFields()->GetField(i)->GetFieldName(), names[i]);
        // Because the form owns them, the fields are persistent ones created with it, not fields
        // the dataset makes when it opens.
        EXPECT_EQ(ds.GetFields()->GetField(i)->GetOwner(), &w);
    }
    EXPECT_TRUE(w.DataSetID->GetRequired());
    EXPECT_TRUE(w.DataSetDESCRIPTION->GetRequired());
    EXPECT_EQ(w.DataSetDESCRIPTION->GetSize(), 30);
    // QUANTITY and PRICE share the same BCD settings, and both are optional.
    for (TIBBCDField* f : {w.DataSetQUANTITY, w.DataSetPRICE}) {
        EXPECT_FALSE(f->GetRequired());
        EXPECT_EQ(f->GetPrecision(), 10);
        EXPECT_EQ(f->GetSize(), 2);
    }
    // SUM is filled by OnCalcFields (DataSetCalcFields), not read from a table column.
    EXPECT_EQ(w.DataSetSUM->GetFieldKind(), fkCalculated);
    // The cast gives null, so SUM is a field class other than TIBBCDField, even though the other
    // two numeric fields are of that class.
    EXPECT_EQ(dynamic_cast<TIBBCDField*>(w.DataSetSUM), nullptr); // the framework's own BCD field

    // The application's hints wrap at 180 pixels.
    ASSERT_TRUE(Application->OnShowHint);
    // The hint handler is called directly with a width of 1000. This shows that it overwrites the
    // width with 180 and leaves the text and the show flag alone.
    AnsiString hint = "a hint";
    bool show = true;
    THintInfo info;
    info.HintMaxWidth = 1000;
    Application->OnShowHint(hint, show, info);
    EXPECT_EQ(info.HintMaxWidth, 180);
    EXPECT_TRUE(show);
    EXPECT_EQ(hint, "a hint");
}

// Compares the form with its designed layout: sizes, font, panel bounds, captions, handlers,
// toggle groups and glyphs.
TEST_F(MainWindowTest, TheFormHasTheLayoutOfItsDescription) {
    TFrmMain& w = *Win;
    EXPECT_EQ(w.GetCaption(), "IBRowvane Demo");
    EXPECT_EQ(w.GetWidth(), 619);
    EXPECT_EQ(w.GetHeight(), 431);
    EXPECT_EQ(w.GetConstraints()->GetMinWidth(), 619);
    EXPECT_EQ(w.GetConstraints()->GetMinHeight(), 431);
    EXPECT_EQ(w.GetFont()->GetName(), "MS Sans Serif");
    EXPECT_EQ(w.GetFont()->GetHeight(), -11);
    EXPECT_EQ(w.PnlMain->GetAlign(), alClient);
    EXPECT_EQ(w.PnlMain->GetBevelInner(), bvLowered);
    EXPECT_EQ(w.PnlMain->GetBevelOuter(), bvNone);
    EXPECT_EQ(w.DbGrid->GetAlign(), alClient);
    // The grid shows all the sample rows at once, and one more.
    EXPECT_GE(w.DbGrid->GetVisibleRowCount(), static_cast<int>(SampleRows.size()) + 1);

    // Only the grid's panel is anchored on all four sides, so it alone grows in both directions.
    const TAnchors all{akLeft, akTop, akRight, akBottom};
    struct Panel {
        TControl* Inside;
        QRect Bounds;
        TAnchors Anchors;
    };
    // Each control sits alone in a panel of PnlMain, and the rectangles tile the form. The grid
    // panel spans x 1 to 495 and y 1 to 309, so the right column starts at x 495 and the bottom
    // rows at y 309 and 309 + 46 = 355.
    const Panel panels[] = {
        {w.DbGrid, QRect(1, 1, 494, 308), all},
        {w.BtnGetBM, QRect(495, 1, 115, 77), {akTop, akRight}},
        {w.BtnRefreshActive, QRect(495, 78, 115, 77), {akTop, akRight}},
        {w.BtnCommit, QRect(495, 155, 115, 77), {akTop, akRight}},
        {w.BtnClientFilter, QRect(495, 232, 115, 77), {akTop, akRight}},
        {w.Nav, QRect(1, 309, 312, 46), {akLeft, akBottom}},
        {w.BtnSortIdAsc, QRect(313, 309, 297, 46), {akLeft, akRight, akBottom}},
        {w.BtnSettings, QRect(1, 355, 312, 48), {akLeft, akBottom}},
        {w.EdtSearch, QRect(313, 355, 297, 48), {akLeft, akRight, akBottom}},
    };
    // A failed ASSERT ends the test here, and the static_cast to TPanel below relies on that.
    for (const Panel& p : panels) {
        TWinControl* panel = p.Inside->GetParent();
        ASSERT_NE(dynamic_cast<TPanel*>(panel), nullptr) << p.Inside->GetName();
        EXPECT_EQ(panel->GetParent(), w.PnlMain) << p.Inside->GetName();
        EXPECT_EQ(panel->GetBoundsRect(), p.Bounds) << p.Inside->GetName();
        EXPECT_EQ(panel->GetAnchors(), p.Anchors) << p.Inside->GetName();
        EXPECT_EQ(static_cast<TPanel*>(panel)->GetBevelOuter(), bvNone) << p.Inside->GetName();
    }
    // The empty panel that fills the right column as the form grows.
    bool filler = false;
    // The filler is found by its bounds alone: x 495 and y 309, just below the four right panels
    // (1 + 4 × 77 = 309), with width 115 and height 0.
    for (int i = 0; i < w.PnlMain->GetControlCount(); ++i) {
        auto* c = dynamic_cast<TPanel*>(w.PnlMain->GetControl(i));
        if (c && c->GetBoundsRect() == QRect(495, 309, 115, 0)) {
            filler = true;
            EXPECT_EQ(c->GetControlCount(), 0);
            // Anchored top, right and bottom, it takes up the growth in height while the four
            // panels above it keep their size.
            EXPECT_EQ(c->GetAnchors(), (TAnchors{akTop, akRight, akBottom}));
        }
    }
    EXPECT_TRUE(filler);

    struct Place {
        TControl* Control;
        QRect Bounds;
        const char* Caption;
    };
    // These bounds are relative to each control's own panel. In the right column, the upper button
    // of a pair sits at y 9 and the lower one at y 41.
    const Place places[] = {
        {w.BtnGetBM, QRect(13, 9, 89, 27), "Get Bookmark"},
        {w.BtnGotoBM, QRect(13, 41, 89, 27), "Goto Bookmark"},
        {w.BtnRefreshActive, QRect(13, 9, 89, 27), "Refresh Active"},
        {w.BtnRefreshAll, QRect(13, 41, 89, 27), "Refresh All"},
        {w.BtnCommit, QRect(13, 9, 89, 27), "Commit + Start"},
        {w.BtnRollback, QRect(13, 41, 89, 27), "Rollback + Start"},
        {w.BtnClientFilter, QRect(13, 9, 89, 27), "Client Filter"},
        {w.BtnServerFilter, QRect(13, 41, 89, 27), "Server Filter"},
        {w.Nav, QRect(10, 10, 290, 27), ""},
        {w.BtnSortIdAsc, QRect(10, 11, 62, 27), "ID"},
        {w.BtnSortIdDesc, QRect(81, 11, 62, 27), "ID"},
        {w.BtnSortDescrAsc, QRect(151, 11, 62, 27), "Descr."},
        {w.BtnSortDescrDesc, QRect(222, 11, 62, 27), "Descr."},
        {w.BtnSettings, QRect(10, 11, 89, 27), "DB Settings"},
        {w.BtnCreateDb, QRect(111, 11, 89, 27), "Create DB"},
        {w.BtnOpenClose, QRect(211, 11, 89, 27), "Open"},
        {w.TxtSearch, QRect(12, 16, 42, 17), "&Search :"},
        {w.EdtSearch, QRect(56, 14, 228, 21), ""},
    };
    for (const Place& p : places) {
        EXPECT_EQ(p.Control->GetBoundsRect(), p.Bounds) << p.Control->GetName();
        EXPECT_EQ(p.Control->GetCaption(), p.Caption) << p.Control->GetName();
    }
    EXPECT_EQ(w.EdtSearch->GetAnchors(), (TAnchors{akLeft, akTop, akRight}));
    // The label's FocusControl makes the "&Search :" accelerator, Alt+S, move focus into the
    // search box; OpenConnectsWithTheSettingsAndCloseDisconnects presses it.
    EXPECT_EQ(w.TxtSearch->GetFocusControl(), w.EdtSearch);
    EXPECT_EQ(w.TxtSearch->GetParent(), w.EdtSearch->GetParent());
    EXPECT_EQ(GetMethodRef(w.EdtSearch->OnChange).Name, "EdtSearchChange");
    EXPECT_EQ(GetMethodRef(w.EdtSearch->OnExit).Name, "EdtSearchExit");

    // Each button to its handler; the four sort buttons share one.
    struct Handler {
        TControl* Button;
        const char* Name;
    };
    // Every button is listed, and the four sort buttons carry the same handler name,
    // BtnSortGenericGlick.
    const Handler handlers[] = {
        {w.BtnSettings, "BtnSettingsClick"},
        {w.BtnCreateDb, "BtnCreateDbClick"},
        {w.BtnOpenClose, "BtnOpenCloseClick"},
        {w.BtnGetBM, "BtnGetBMClick"},
        {w.BtnGotoBM, "BtnGotoBMClick"},
        {w.BtnRefreshActive, "BtnRefreshActiveClick"},
        {w.BtnRefreshAll, "BtnRefreshAllClick"},
        {w.BtnCommit, "BtnCommitClick"},
        {w.BtnRollback, "BtnRollbackClick"},
        {w.BtnClientFilter, "BtnClientFilterClick"},
        {w.BtnServerFilter, "BtnServerFilterClick"},
        {w.BtnSortIdAsc, "BtnSortGenericGlick"},
        {w.BtnSortIdDesc, "BtnSortGenericGlick"},
        {w.BtnSortDescrAsc, "BtnSortGenericGlick"},
        {w.BtnSortDescrDesc, "BtnSortGenericGlick"},
    };
    for (const Handler& h : handlers)
        EXPECT_EQ(GetMethodRef(h.Button->OnClick).Name, h.Name) << h.Button->GetName();

    // Toggles: three independent on/off buttons, and the sort group of four.
    struct Toggle {
        TSpeedButton* Button;
        int Group;
        bool AllUp;
        int Tag;
    };
    // GroupIndex 0 is a plain button. A nonzero group with AllowAllUp lets a button toggle on and
    // off. The sort group of four has AllowAllUp false, so one of them stays down. BtnGetBM and
    // BtnClientFilter share group 1 but sit in different panels.
    const Toggle toggles[] = {
        {w.BtnGetBM, 1, true, 0},         {w.BtnClientFilter, 1, true, 0},    {w.BtnServerFilter, 2, true, 0},
        {w.BtnGotoBM, 0, false, 0},       {w.BtnSortIdAsc, 1, false, 1},      {w.BtnSortIdDesc, 1, false, -1},
        {w.BtnSortDescrAsc, 1, false, 2}, {w.BtnSortDescrDesc, 1, false, -2},
    };
    for (const Toggle& t : toggles) {
        EXPECT_EQ(t.Button->GetGroupIndex(), t.Group) << t.Button->GetName();
        EXPECT_EQ(t.Button->GetAllowAllUp(), t.AllUp) << t.Button->GetName();
        EXPECT_EQ(t.Button->GetTag(), t.Tag) << t.Button->GetName();
    }

    // The sort glyphs: a triangle up or down right of the caption, with a disabled image.
    for (TSpeedButton* b : SortButtons(w)) {
        // SCOPED_TRACE tags every failure in this pass with the button's name.
        SCOPED_TRACE(b->GetName());
        EXPECT_EQ(b->GetLayout(), blGlyphRight);
        // The bitmap holds two glyphs: image 0 is the normal one and image 1 the disabled one.
        EXPECT_EQ(b->GetNumGlyphs(), 2);
        QImage up = b->GlyphImage(0), disabled = b->GlyphImage(1);
        ASSERT_EQ(up.size(), QSize(16, 11));
        ASSERT_EQ(disabled.size(), QSize(16, 11));
        // A positive tag marks an ascending button, whose triangle points up. Tags 1 and 2 point
        // up; -1 and -2 point down.
        bool pointsUp = b->GetTag() > 0;
        // The base of the triangle is a wide row, its tip a single pixel.
        int baseRow = pointsUp ? 7 : 3, tipRow = pointsUp ? 3 : 7;
        // Column 3 lies only on the wide base. It is opaque and dark (grey below 60) there, and
        // transparent on the tip row, where only column 7 is drawn.
        EXPECT_GT(qAlpha(up.pixel(3, baseRow)), 0);
        EXPECT_LT(qGray(up.pixel(3, baseRow)), 60);
        EXPECT_EQ(qAlpha(up.pixel(3, tipRow)), 0); // transparent around it
        EXPECT_GT(qAlpha(up.pixel(7, tipRow)), 0);
        // The bottom-left corner stays transparent in either direction.
        EXPECT_EQ(qAlpha(up.pixel(0, 10)), 0);
        EXPECT_GT(qAlpha(disabled.pixel(3, baseRow)), 0);
        // The disabled image has the same shape, but lighter: grey above 60.
        EXPECT_GT(qGray(disabled.pixel(3, baseRow)), 60); // greyed out
    }
}

// The forms were laid out for a narrow 8-point font; the font that stands
// in for it must let every caption of both windows show whole.
TEST_F(MainWindowTest, EveryCaptionOfBothWindowsShowsWhole) {
    // CaptionsThatDoNotFit returns the names of controls whose captions are cut, so an empty
    // vector means all fit.
    EXPECT_EQ(CaptionsThatDoNotFit(*Win), std::vector<std::string>{});
    // The open state's captions are set by hand on an inactive dataset, so the longest captions
    // are measured without opening a database.
    Win->DataSet->SetActive(false);
    // The states change captions and glyphs: "Close", and the down sort button.
    Win->BtnOpenClose->SetCaption("Close");
    Win->BtnSortDescrDesc->SetDown(true);
    EXPECT_EQ(CaptionsThatDoNotFit(*Win), std::vector<std::string>{});
    // The settings dialog is measured too, in both states of its Remember box.
    WithSettingsDialog([](TFrmDbSettings& D) {
        EXPECT_EQ(CaptionsThatDoNotFit(D), std::vector<std::string>{});
        D.ChkRemember->SetChecked(true);
        EXPECT_EQ(CaptionsThatDoNotFit(D), std::vector<std::string>{});
    });
}

// Six buttons carry hints, and each must show and wrap its hint; six other controls must show
// none.
TEST_F(MainWindowTest, OnlyTheSixButtonsWithHintsShowThem) {
    struct Hint {
        TControl* Button;
        const char* Text;
    };
    const Hint hints[] = {
        {Win->BtnRefreshActive, "Refreshes the active record only"},
        {Win->BtnRefreshAll, "Refreshes the whole dataset"},
        {Win->BtnCommit, "Commit the current transaction (hard commit) and restarts it"},
        {Win->BtnRollback, "Rolls back the current transaction and restarts it"},
        {Win->BtnClientFilter, "Activates a clientside filter (shows only records with even ID)"},
        {Win->BtnServerFilter, "Activates a serverside filter (shows only records with QUANTITY greater 5)"},
    };
    for (const Hint& h : hints) {
        EXPECT_EQ(h.Button->GetHint(), h.Text);
        // The hint is raised at a point inside the control, converted to screen coordinates as a
        // mouse would give it.
        Application->ActivateHint(h.Button, h.Button->ClientToScreen(QPoint(5, 5)));
        AnsiString shown = Application->GetHintText();
        EXPECT_FALSE(shown.empty()) << h.Button->GetName();
        // Long hints wrap (at 180 pixels); the words stay.
        EXPECT_EQ(StringReplaceAll(shown, "\n", " "), h.Text);
        // Hints longer than 40 characters are expected to be wider than 180 pixels, so they must
        // break. "Refreshes the whole dataset", at 27 characters, is not checked for a break.
        if (AnsiString(h.Text).size() > 40) {
            EXPECT_NE(shown.find('\n'), AnsiString::npos) << h.Text;
        }
    }
    // Controls without a hint show an empty hint text, whether they are buttons, the search box or
    // the grid.
    for (TControl* c : {static_cast<TControl*>(Win->BtnGetBM), static_cast<TControl*>(Win->BtnGotoBM),
                        static_cast<TControl*>(Win->BtnSettings), static_cast<TControl*>(Win->BtnSortIdAsc),
                        static_cast<TControl*>(Win->EdtSearch), static_cast<TControl*>(Win->DbGrid)}) {
        Application->ActivateHint(c, c->ClientToScreen(QPoint(5, 5)));
        EXPECT_EQ(Application->GetHintText(), "") << c->GetName();
    }
    // The hint is cancelled so that it does not stay up into the next test.
    Application->CancelHint();
}

// The form grows by 100 pixels each way. The grid panel goes from 494×308 to 594×408, the right
// column moves from x 495 to 595, and the bottom rows from y 309 to 409. The sort panel and search
// box are anchored left and right, so they widen by 100: 297 to 397 and 228 to 328.
TEST_F(MainWindowTest, AGrowingFormMovesTheRightAndBottomPanels) {
    Win->SetBounds(Win->GetLeft(), Win->GetTop(), 719, 531);
    EXPECT_EQ(Win->DbGrid->GetParent()->GetBoundsRect(), QRect(1, 1, 594, 408));
    EXPECT_EQ(Win->BtnGetBM->GetParent()->GetBoundsRect(), QRect(595, 1, 115, 77));
    EXPECT_EQ(Win->Nav->GetParent()->GetBoundsRect(), QRect(1, 409, 312, 46));
    EXPECT_EQ(Win->BtnSortIdAsc->GetParent()->GetBoundsRect(), QRect(313, 409, 397, 46));
    EXPECT_EQ(Win->EdtSearch->GetBoundsRect(), QRect(56, 14, 328, 21));
    // Not smaller than designed.
    Win->SetBounds(Win->GetLeft(), Win->GetTop(), 400, 300);
    EXPECT_EQ(Win->GetWidth(), 619);
    EXPECT_EQ(Win->GetHeight(), 431);
}

// Settings confirmed with Remember are written to the ini file and read again by the next window's
// constructor.
TEST_F(MainWindowTest, SettingsConfirmedWithRememberAreSavedForTheNextRun) {
    WithSettingsDialog([&](TFrmDbSettings& d) {
        EXPECT_EQ(d.GetOwner(), Win.get());
        EXPECT_EQ(d.EdtDatabase->GetText(), "");
        d.EdtDatabase->SetText(Path);
        d.EdtUsername->SetText("SYSDBA");
        d.EdtPassword->SetText("masterkey");
        // A click toggles the box, so it is clicked only when unchecked; this leaves it checked
        // whatever its default.
        if (!d.ChkRemember->GetChecked()) Click(d.ChkRemember);
        Click(d.BtnOK);
    });
    EXPECT_EQ(Settings->GetConnectString(), Path);
    // The ini text as written, with the key spelled Remeber and an empty Server for a local path.
    EXPECT_EQ(Program.IniText(), "[Database Settings]\nRemeber=1\nServer=\nDatabase=" + Path +
                                     "\nUsername=SYSDBA\nPassword=masterkey\n");
    // The next run opens with them.
    Win.reset();
    // Destroying the window clears the global Settings, so the next window must create its own.
    EXPECT_EQ(Settings, nullptr);
    Win = std::make_unique<TFrmMain>(nullptr);
    Win->Show();
    EXPECT_EQ(Settings->GetDatabase(), Path);
    // The file at Path does not exist yet, so the sample database is created before it is opened.
    CreateDb();
    Open();
    EXPECT_EQ(Win->Db->GetDatabaseName(), Path);
}

// Without Remember, the settings reach this run's connection, but only the flag goes to the ini
// file, so a new window starts with no database.
TEST_F(MainWindowTest, SettingsConfirmedWithoutRememberServeThisRunOnly) {
    WithSettingsDialog([&](TFrmDbSettings& d) {
        d.EdtDatabase->SetText(Path);
        d.EdtUsername->SetText("SYSDBA");
        d.EdtPassword->SetText("masterkey");
        Click(d.BtnOK);
    });
    EXPECT_EQ(Program.IniText(), "[Database Settings]\nRemeber=0\n");
    CreateDb();
    Open();
    EXPECT_EQ(Win->Db->GetDatabaseName(), Path);
    // Closes the connection before the window is destroyed and replaced.
    Click(Win->BtnOpenClose);
    Win.reset();
    Win = std::make_unique<TFrmMain>(nullptr);
    // The new window read Remeber=0 and took no database from the ini file.
    EXPECT_EQ(Settings->GetDatabase(), "");
}

TEST_F(MainWindowTest, CancelledSettingsChangeNothing) {
    UseDatabase(Path);
    WithSettingsDialog([&](TFrmDbSettings& d) {
        // The dialog opens on the settings this run holds, here the path that UseDatabase set.
        EXPECT_EQ(d.EdtDatabase->GetText(), Path); // shows what this run holds
        d.EdtDatabase->SetText("/elsewhere.fdb");
        if (!d.ChkRemember->GetChecked()) Click(d.ChkRemember);
        Click(d.BtnCancel);
    });
    EXPECT_EQ(Settings->GetDatabase(), Path);
    EXPECT_FALSE(Settings->GetRemember());
    // Even with Remember checked in the dialog, Cancel keeps the run's settings and leaves the ini
    // text empty.
    EXPECT_EQ(Program.IniText(), "");
}

TEST_F(MainWindowTest, CreateDbMakesTheSampleDatabaseAndTheWindowStaysClosed) {
    UseDatabase(Path);
    CreateDb();
    EXPECT_TRUE(std::filesystem::exists(Path));
    EXPECT_FALSE(Win->Db->GetConnected());
    EXPECT_FALSE(Win->Tr->GetInTransaction());
    ExpectState(*Win, false);
    // A separate connection checks the new file; it is released before the window opens the
    // database.
    auto db = Attach();
    // Rows gives each row as a string, and the new ITEM table holds none.
    EXPECT_EQ(Rows(*db, "SELECT COUNT(*) FROM ITEM"), std::vector<AnsiString>{"0"});
    db.reset();
    // Open then shows the empty table.
    Open();
    EXPECT_TRUE(Win->DataSet->IsEmpty());
    // Opening an empty table gives an empty dataset and no grid rows, without an error.
    EXPECT_EQ(Win->DbGrid->GetRowCount(), 0);
    EXPECT_TRUE(ErrorTexts().empty());
}

TEST_F(MainWindowTest, CreateDbOnAnExistingDatabaseIsAnErrorAndChangesNothing) {
    UseDatabase(Path);
    CreateDb();
    {
        auto db = Attach();
        Exec(*db, "INSERT INTO ITEM (DESCRIPTION) VALUES ('kept')");
    }
    // The second Create DB must fail with exactly one error, leaving the window closed and the
    // database with its row.
    Click(Win->BtnCreateDb);
    ASSERT_EQ(ErrorTexts().size(), 1u);
    EXPECT_FALSE(Win->Db->GetConnected());
    ExpectState(*Win, false);
    // Still usable: the database opens, with its row.
    Open();
    // RowsInWindow joins columns with "|". The row inserted without an ID reads back with ID 1.
    EXPECT_EQ(RowsInWindow("SELECT ID, DESCRIPTION FROM ITEM"), std::vector<AnsiString>{"1|kept"});
}

TEST_F(MainWindowTest, OpenConnectsWithTheSettingsAndCloseDisconnects) {
    // The embedded engine accepts any password, so an arbitrary one still connects and appears in
    // the connection parameters.
    UseDatabase(Path, "any password will do");
    CreateDb();
    Open();
    TFrmMain& w = *Win;
    ExpectState(w, true);
    EXPECT_TRUE(w.Db->GetConnected());
    EXPECT_EQ(w.Db->GetDatabaseName(), Path);
    // The settings become connection parameters: user, password, and lc_ctype=UTF8 for the
    // connection's character set.
    EXPECT_EQ(w.Db->GetParams()->GetText(),
              "USER_NAME=SYSDBA\r\nPASSWORD=any password will do\r\nlc_ctype=UTF8\r\n");
    EXPECT_TRUE(w.Tr->GetInTransaction());

    // Alt+S goes to the search box.
    w.DbGrid->SetFocus();
    // The key goes to the grid's native handle, so the accelerator is resolved as for a real
    // keypress.
    QTest::keyClick(w.DbGrid->GetHandle(), Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(w.EdtSearch->Focused());

    // Filter and sort buttons keep their states across closing and opening.
    Click(w.BtnClientFilter);
    Click(w.BtnSortDescrDesc);
    Click(w.BtnOpenClose);
    ExpectState(w, false);
    EXPECT_FALSE(w.Db->GetConnected());
    EXPECT_FALSE(w.Tr->GetInTransaction());
    EXPECT_TRUE(w.BtnClientFilter->GetDown());
    EXPECT_TRUE(w.BtnSortDescrDesc->GetDown());
    Open();
    ExpectState(w, true);
    EXPECT_TRUE(w.DataSet->GetFiltered());
    // The down BtnSortDescrDesc has tag -2, which Open applies as the order item.
    EXPECT_EQ(w.DataSet->GetOrderItemId(), -2);
    EXPECT_TRUE(ErrorTexts().empty());
}

TEST_F(MainWindowTest, AMissingDatabaseIsShownAndTheWindowStaysUsable) {
    UseDatabase(Data.Path() + "/missing.fdb");
    Click(Win->BtnOpenClose);
    ASSERT_EQ(ErrorTexts().size(), 1u);
    // The single error must name the file that could not be opened.
    EXPECT_NE(ErrorTexts()[0].find("missing.fdb"), std::string::npos) << ErrorTexts()[0];
    EXPECT_FALSE(Win->Db->GetConnected());
    ExpectState(*Win, false);
    // The user corrects the settings and goes on.
    UseDatabase(Path);
    // New settings, Create DB and Open then work in the same run.
    CreateDb();
    Open();
    ExpectState(*Win, true);
}

// The database connects but the dataset cannot open on it (ITEM has no ID):
// the connection goes again, so settings, Create DB and Open work on.
TEST_F(MainWindowTest, ADatasetThatCannotOpenLeavesTheDatabaseDisconnected) {
    // A database whose ITEM table lacks the ID key column that the dataset is set up with.
    TTestDatabase noKey(TRoute::Embedded, "nokey.fdb");
    noKey.Execute({"CREATE TABLE ITEM (DESCRIPTION VARCHAR(30) NOT NULL)"});
    UseDatabase(noKey.GetFilePath(), noKey.GetPassword());
    Click(Win->BtnOpenClose);
    ASSERT_EQ(ErrorTexts().size(), 1u);
    EXPECT_NE(ErrorTexts()[0].find("ID"), std::string::npos) << ErrorTexts()[0];
    // The connection made before the dataset failed is gone again, and no transaction is left.
    EXPECT_FALSE(Win->Db->GetConnected());
    EXPECT_FALSE(Win->Tr->GetInTransaction());
    ExpectState(*Win, false);

    UseDatabase(Path);
    CreateDb();
    Open();
    ExpectState(*Win, true);
    // Still one error: the steps after the failure add none.
    EXPECT_EQ(ErrorTexts().size(), 1u);
}

TEST_F(MainWindowTest, AWrongPasswordIsShownAndTheWindowStaysUsable) {
    // The embedded engine takes any password: this needs the test server.
    AnsiString unavailable = ServerUnavailableReason();
    // GTEST_SKIP marks the test as skipped, with the reason, when no test server is available.
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    TTestDatabase server(TRoute::Server, "demo.fdb");
    server.Execute({"CREATE TABLE ITEM (ID INTEGER NOT NULL PRIMARY KEY, DESCRIPTION VARCHAR(30) NOT NULL, "
                    "QUANTITY NUMERIC(5,2), PRICE NUMERIC(8,2))"});
    // The settings hold server and path apart: host (or host/port) before the first colon.
    const AnsiString& name = server.GetDatabaseName();
    // The database name is split at its first colon. For example, "dbhost:/srv/demo.fdb" gives
    // host "dbhost" and path "/srv/demo.fdb".
    size_t colon = name.find(':');
    AnsiString host = name.substr(0, colon), path = name.substr(colon + 1);
    // With the wrong password the server refuses, giving one error and a closed window.
    UseDatabase(path, "wrong", host);
    Click(Win->BtnOpenClose);
    ASSERT_EQ(ErrorTexts().size(), 1u);
    EXPECT_FALSE(Win->Db->GetConnected());
    ExpectState(*Win, false);
    UseDatabase(path, server.GetPassword(), host);
    Open();
    // The window joins server and path again with a colon, giving back the server's database name.
    EXPECT_EQ(Win->Db->GetDatabaseName(), host + ":" + path);
    ExpectState(*Win, true);
    // Closes before the test ends, so the server database is not left attached.
    Click(Win->BtnOpenClose);
}

TEST_F(MainWindowTest, ShuttingDownWhileOpenClosesTheDatasetThenTheDatabase) {
    UseDatabase(Path);
    CreateDb();
    Open();
    std::vector<std::string> events;
    // The two hooks record the order of the shutdown steps.
    Win->DataSet->AfterClose = [&](TDataSet*) { events.push_back("dataset closed"); };
    Win->Db->AfterDisconnect = [&](TObject*) { events.push_back("database disconnected"); };
    // A row written in the window's transaction and not committed.
    Win->IBSQL->GetSQL()->SetText("INSERT INTO ITEM (DESCRIPTION) VALUES ('uncommitted')");
    Win->IBSQL->ExecQuery();
    // Destroying the open window must close the dataset before disconnecting, clear Settings and
    // the hint handler, and show no error.
    Win.reset();
    EXPECT_EQ(events, (std::vector<std::string>{"dataset closed", "database disconnected"}));
    EXPECT_EQ(Settings, nullptr);
    EXPECT_FALSE(Application->OnShowHint);
    EXPECT_TRUE(ErrorTexts().empty());
    // The transaction's default action rolled it back.
    auto db = Attach();
    // A fresh connection sees no rows: the transaction's default action, TARollback, discarded the
    // insert.
    EXPECT_EQ(Rows(*db, "SELECT COUNT(*) FROM ITEM"), std::vector<AnsiString>{"0"});
}

TEST_F(MainWindowTest, ASecondMainWindowIsRefusedAndTheFirstKeepsItsSettings) {
    TSettings* first = Settings;
    // The constructor throws for a second window, and the throw must not touch the first window's
    // Settings or hint handler.
    EXPECT_THROW(TFrmMain second(nullptr), Exception);
    EXPECT_EQ(Settings, first);
    // The first window's hint handler stays in place.
    ASSERT_TRUE(Application->OnShowHint);
    // Data in the method reference is the object it is bound to, so the handler still belongs to
    // the first window.
    EXPECT_EQ(GetMethodRef(Application->OnShowHint).Data, Win.get());
}

TEST_F(MainWindowTest, CommitAndRollbackEndTheTransactionAndStartANewOne) {
    UseDatabase(Path);
    CreateDb();
    Open();
    int refreshes = 0;
    // Counts dataset refreshes to tell commit from rollback.
    Win->DataSet->AfterRefresh = [&](TDataSet*) { ++refreshes; };
    auto insert = [&](const char* Description) {
        Win->IBSQL->GetSQL()->SetText(AnsiString("INSERT INTO ITEM (DESCRIPTION) VALUES ('") + Description +
                                      "')");
        Win->IBSQL->ExecQuery();
    };
    auto other = Attach();

    insert("committed");
    // Another connection cannot see the row before the commit.
    EXPECT_EQ(Rows(*other, "SELECT COUNT(*) FROM ITEM"), std::vector<AnsiString>{"0"});
    Click(Win->BtnCommit);
    // After Commit + Start, a new transaction is running and the dataset stays open.
    EXPECT_TRUE(Win->Tr->GetInTransaction());
    EXPECT_TRUE(Win->DataSet->GetActive());
    EXPECT_EQ(refreshes, 0); // commit does not refresh
    EXPECT_EQ(Rows(*other, "SELECT DESCRIPTION FROM ITEM"), std::vector<AnsiString>{"committed"});

    insert("rolled back");
    Click(Win->BtnRollback);
    EXPECT_TRUE(Win->Tr->GetInTransaction());
    EXPECT_TRUE(Win->DataSet->GetActive());
    // Rollback + Start refreshes the dataset exactly once.
    EXPECT_EQ(refreshes, 1); // rollback does
    // Read through the window's new transaction: the rolled-back row is gone and the committed one
    // stays.
    EXPECT_EQ(RowsInWindow("SELECT DESCRIPTION FROM ITEM"), std::vector<AnsiString>{"committed"});
    EXPECT_TRUE(ErrorTexts().empty());
}

TEST_F(MainWindowTest, EachSortButtonChoosesItsOrderItem) {
    struct Case {
        TSpeedButton* Button;
        int Id;
    };
    // BtnSortIdAsc is down at start, so the cases begin with BtnSortIdDesc and end on
    // BtnSortIdAsc; each click therefore moves the down state to a different button.
    const Case cases[] = {{Win->BtnSortIdDesc, -1},
                          {Win->BtnSortDescrAsc, 2},
                          {Win->BtnSortDescrDesc, -2},
                          {Win->BtnSortIdAsc, 1}};
    auto run = [&] {
        for (const Case& c : cases) {
            Click(c.Button);
            EXPECT_EQ(Win->DataSet->GetOrderItemId(), c.Id) << c.Button->GetName();
            // After each click, only the clicked button is down.
            for (TSpeedButton* b : SortButtons(*Win))
                EXPECT_EQ(b->GetDown(), b == c.Button) << b->GetName();
        }
        // Exactly one stays down: a click on it keeps it down.
        Click(Win->BtnSortIdAsc);
        EXPECT_TRUE(Win->BtnSortIdAsc->GetDown());
        EXPECT_EQ(Win->DataSet->GetOrderItemId(), 1);
    };
    // The buttons set the order item even while closed; the same run is then repeated while open.
    run(); // closed
    UseDatabase(Path);
    CreateDb();
    Open();
    run(); // open
    EXPECT_TRUE(ErrorTexts().empty());
}

// The filter button switches Filtered while the window is closed, with no error.
TEST_F(MainWindowTest, TheClientFilterButtonSwitchesTheDatasetsFilter) {
    Click(Win->BtnClientFilter);
    EXPECT_TRUE(Win->BtnClientFilter->GetDown());
    EXPECT_TRUE(Win->DataSet->GetFiltered());
    // Independent of the bookmark button, which shares its group number in another panel.
    EXPECT_FALSE(Win->BtnGetBM->GetDown());
    Click(Win->BtnClientFilter);
    EXPECT_FALSE(Win->BtnClientFilter->GetDown());
    EXPECT_FALSE(Win->DataSet->GetFiltered());
    EXPECT_TRUE(ErrorTexts().empty());
}

TEST_F(MainWindowTest, GotoBookmarkWithoutABookmarkDoesNothing) {
    UseDatabase(Path);
    CreateDb();
    Open();
    int scrolls = 0;
    // BeforeScroll counts any move that the Goto button makes.
    Win->DataSet->BeforeScroll = [&](TDataSet*) { ++scrolls; };
    Click(Win->BtnGotoBM);
    // With no bookmark held, Goto Bookmark moves nowhere and shows no error.
    EXPECT_EQ(scrolls, 0);
    EXPECT_TRUE(ErrorTexts().empty());
    // On an empty table there is nothing to take a bookmark of.
    Click(Win->BtnGetBM);
    // The button goes down, yet on an empty table no bookmark is held.
    EXPECT_TRUE(Win->BtnGetBM->GetDown());
    EXPECT_EQ(Win->GetHeldBookmark(), nullptr);
    Click(Win->BtnGetBM);
    // A second click lets the button up, still without an error.
    EXPECT_FALSE(Win->BtnGetBM->GetDown());
    EXPECT_TRUE(ErrorTexts().empty());
}

TEST_F(MainWindowTest, TheSearchShowsAFailedPostOfAPendingEditAndKeepsTheEdit) {
    UseDatabase(Path);
    CreateDb();
    Open();
    // A new row without its required DESCRIPTION: its post cannot succeed.
    Click(Win->Nav->GetButton(nbInsert));
    ASSERT_EQ(Win->DataSet->GetState(), dsInsert);
    Win->DataSetQUANTITY->SetAsString("2");
    Win->EdtSearch->SetFocus();
    // Typing into the search box has it post the pending row first, and that post fails.
    Type("1");
    // Shown, not swallowed with the search's own errors; the edit is still there.
    ASSERT_EQ(ErrorTexts().size(), 1u);
    // The failure shows as one error. The dataset stays in insert mode with QUANTITY kept, and
    // nothing reached the table.
    EXPECT_EQ(Win->DataSet->GetState(), dsInsert);
    EXPECT_EQ(Win->DataSetQUANTITY->GetAsString(), "2");
    EXPECT_EQ(RowsInWindow("SELECT COUNT(*) FROM ITEM"), std::vector<AnsiString>{"0"});
    // Cancel takes the dataset from insert mode back to browse.
    Click(Win->Nav->GetButton(nbCancel));
    EXPECT_EQ(Win->DataSet->GetState(), dsBrowse);
}

// ---------------------------------------------------------------------------
// The product of two currency values

TEST(CurrencyProductTest, MultipliesExactlyWithTruncationTowardZero) {
    struct Case {
        Int64 A, B, Product; // raw values, scaled by 10000
    };
    // Multiplying two raws scales by 10000 twice, so the product is divided by 10000 once. For
    // example, 15000 × 22500 = 337500000, which gives 33750, that is 3.375.
    const Case cases[] = {
        {15000, 22500, 33750},   // 1.50 x 2.25 = 3.375
        {-15000, 22500, -33750}, // signs
        {0, 22500, 0},           // a missing value reads as 0
        {1, 5000, 0},            // 0.0001 x 0.5 = 0.00005, cut
        {-1, 5000, 0},           // toward zero, not down to -0.0001
        {-3, 5000, -1},          // -0.00015 -> -0.0001
        // 999999.99 x 99999999.99: the scaled product needs more than 64 bits, the result does not.
        {9999999900, 999999999900, 999999989900000001},
    };
    // Last case: 9999999900 × 999999999900 = 10^22 − 10^14 − 10^12 + 10^4, which is above Int64's
    // limit of about 9.2 × 10^18. Divided by 10000 it is 999999989900000001, which fits.
    for (const Case& c : cases)
        EXPECT_EQ(CurrencyProduct(Currency::FromRaw(c.A), Currency::FromRaw(c.B)).Raw(), c.Product)
            << c.A << " x " << c.B;
}

TEST(CurrencyProductTest, AResultOutsideTheCurrencyRangeRaises) {
    // big holds the largest raw value that Int64 allows.
    Currency big = Currency::FromRaw(std::numeric_limits<Int64>::max());
    // Multiplying by 2.0 (raw 20000) or -2.0 goes out of range in either sign and raises
    // ERangeError.
    EXPECT_THROW(CurrencyProduct(big, Currency::FromRaw(20000)), ERangeError);
    EXPECT_THROW(CurrencyProduct(big, Currency::FromRaw(-20000)), ERangeError);
    // Multiplying by raw 10000, that is 1.0, returns big unchanged without raising.
    EXPECT_EQ(CurrencyProduct(big, Currency::FromRaw(10000)), big);
}

} // namespace
