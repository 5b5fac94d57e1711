// The memo and the edit messages, files dropped on a window, the locale's
// separators.
#include "Clipbrd.h"
#include "ComCtrls.h"
#include "FormatSettings.h"
#include "ShellAPI.h"
#include "StdCtrls.h"
#include "UiTestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QUrl>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Fixture for the memo tests: a shown 400 by 300 form holding the memo M at 10,10 with 200 by 100
// pixels, and a second edit below it, so Tab has somewhere to move the focus.
struct Memo : ::testing::Test {
    Memo() {
        Form->SetBounds(0, 0, 400, 300);
        M->SetParent(Form.get());
        M->SetBounds(10, 10, 200, 100);
        Other->SetParent(Form.get());
        Other->SetBounds(10, 150, 100, 21);
        Form->Show();
        // The form is made the active window so that SetFocus, typed keys and the Focused checks
        // act on a window that can hold the focus.
        QApplication::setActiveWindow(Form->GetHandle());
    }
    // The form is hidden before the unique pointer destroys it; M and Other are created with the
    // form as owner and get no delete of their own.
    ~Memo() override { Form->Hide(); }
    // Casts the memo's current window; call it again after anything that gives the memo a new
    // window, as SetWordWrap does, rather than keeping the pointer.
    QPlainTextEdit* W() { return static_cast<QPlainTextEdit*>(M->GetHandle()); }
    // Goes through Perform, so a message takes the same path through the control as one sent by
    // code.
    LRESULT Send(Cardinal Msg, WPARAM WParam = 0, LPARAM LParam = 0) {
        return M->Perform(Msg, WParam, LParam);
    }
    // EM_POSFROMCHAR packs x in the low word and y in the high word; each is read as a signed
    // 16-bit value, so a result of 0xFFFF0005 gives the point (5, -1), and the -1 answer for a
    // position past the text gives (-1, -1).
    QPoint PosFromChar(int Pos) {
        auto r = static_cast<std::uintptr_t>(Send(EM_POSFROMCHAR, static_cast<WPARAM>(Pos)));
        return QPoint(static_cast<std::int16_t>(LoWord(r)), static_cast<std::int16_t>(HiWord(r)));
    }
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TMemo* M = new TMemo(Form.get());
    TEdit* Other = new TEdit(Form.get());
};

TEST_F(Memo, LinesAreTheTextsLines) {
    // The strings object is a live view of the text: each Add, Insert, Put and Delete below
    // changes the memo at once.
    TStrings* lines = M->GetLines();
    lines->Add("one");
    lines->Add("two");
    // Lines are joined by CR LF with no break after the last one.
    EXPECT_EQ(M->GetText(), "one\r\ntwo");
    lines->Insert(0, "zero");
    // Traced: after Insert(0) the lines are zero, one, two; index 3 equals the count, so Insert(3)
    // appends; Put(1) then overwrites one.
    lines->Insert(3, "three");
    lines->Put(1, "ONE");
    EXPECT_EQ(M->GetText(), "zero\r\nONE\r\ntwo\r\nthree");
    lines->Delete(3); // the last line takes the break before it along
    lines->Delete(0);
    EXPECT_EQ(M->GetText(), "ONE\r\ntwo");
    // The Qt window stores the same two lines with a bare LF between them.
    EXPECT_EQ(W()->toPlainText(), "ONE\ntwo");
    // Only indexes 0 and 1 exist after the deletes, so reading index 2 throws.
    EXPECT_THROW(lines->Get(2), EStringListError);

    // A break that ends the text opens no line; a line added goes after it.
    struct Case {
        const char* Text;
        int Count;
        const char* AfterAdd;
    };
    // A lone LF and a lone CR each open a line, and every break reads back as CR LF; the empty
    // text has no lines, so the first Add needs no break before it.
    for (const Case& c : {Case{"", 0, "x"}, Case{"a\r\n", 1, "a\r\nx"}, Case{"\r\n", 1, "\r\nx"},
                          Case{"a\nb\rc", 3, "a\r\nb\r\nc\r\nx"}}) {
        M->SetText(c.Text);
        EXPECT_EQ(lines->GetCount(), c.Count) << c.Text;
        lines->Add("x");
        EXPECT_EQ(M->GetText(), c.AfterAdd) << c.Text;
    }
}

// Every kind of line break is one break: CR LF in the control, LF in the
// window and on the clipboard; the rich edit's paragraphs alike.
TEST_F(Memo, EveryKindOfLineBreakIsOneBreak) {
    struct Case {
        const char* Text;
        const char* Lf;
    };
    // Each case pairs the text set with the text as the Qt window holds it; CR CR LF and LF CR are
    // two breaks each, not one.
    const Case cases[] = {{"a\r\nb", "a\nb"},         {"a\rb", "a\nb"},     {"a\nb", "a\nb"},
                          {"a\r\r\nb", "a\n\nb"},     {"a\n\rb", "a\n\nb"}, {"\r", "\n"},
                          {"\r\n\r\n", "\n\n"},      {"a\r", "a\n"},      {"no break", "no break"}};
    TRichEdit rich(Form.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        QString lf = QString::fromUtf8(c.Lf);
        // The CR LF form expected from the framework is derived from the LF form by widening each
        // LF, e.g. "a\n\nb" becomes "a\r\n\r\nb".
        AnsiString crLf = lf.replace("\n", "\r\n").toStdString();
        M->SetText(c.Text);
        EXPECT_EQ(W()->toPlainText(), c.Lf);
        EXPECT_EQ(M->GetText(), crLf);
        // Text put on the clipboard by the framework reaches the system clipboard with LF breaks
        // and reads back through the framework with CR LF.
        Clipboard().SetAsText(c.Text);
        EXPECT_EQ(QApplication::clipboard()->text(), c.Lf);
        EXPECT_EQ(Clipboard().GetAsText(), crLf);
        QApplication::clipboard()->setText(c.Text); // as another program put it there
        EXPECT_EQ(Clipboard().GetAsText(), crLf);
        // The rich edit, created once for all cases, normalises the breaks the same way.
        rich.SetText(c.Text);
        EXPECT_EQ(rich.GetText(), crLf);
    }
}

TEST_F(Memo, PositionsCountCharactersAndLineBreaksAsTwo) {
    // Positions in this text: a at 0, ä at 1, CR at 2, LF at 3, b at 4, five in all.
    M->SetText("aä\r\nb"); // a, ä, CR LF, b
    EXPECT_EQ(Send(WM_GETTEXTLENGTH), 5);
    M->SetSelStart(4);
    M->SetSelLength(1);
    EXPECT_EQ(M->GetSelText(), "b");
    // Position 4 of the framework maps to 3 in the Qt document.
    EXPECT_EQ(W()->textCursor().selectionStart(), 3); // Qt counts the break once
    M->SetSelStart(1);
    M->SetSelLength(2);
    // The selection from 1 to 3 ends between CR and LF, and its text holds no part of the break.
    EXPECT_EQ(M->GetSelText(), "ä");
    EXPECT_EQ(Send(EM_LINEFROMCHAR, 4), 1);
    EXPECT_EQ(Send(EM_LINEFROMCHAR, static_cast<WPARAM>(-1)), 0); // the selection's line
    // a and ä share a line and ä lies to the right; b starts the next line, lower down, at the
    // same x as a.
    EXPECT_EQ(PosFromChar(0).y(), PosFromChar(1).y());
    EXPECT_GT(PosFromChar(1).x(), PosFromChar(0).x());
    EXPECT_GT(PosFromChar(4).y(), PosFromChar(0).y());
    EXPECT_EQ(PosFromChar(4).x(), PosFromChar(0).x());
    EXPECT_EQ(Send(EM_POSFROMCHAR, 5), -1); // nothing after the last character
}

TEST_F(Memo, ReplaceSelUndoModifyAndReadOnly) {
    M->SetText("hello");
    // Text set by code leaves the modify flag at 0.
    EXPECT_EQ(Send(EM_GETMODIFY), 0);
    M->SetSelStart(0);
    M->SetSelLength(4);
    int changes = 0;
    M->OnChange = [&](TObject*) { ++changes; };
    // WParam 1 makes the replacement undoable; the selection "hell" becomes "J", leaving "Jo",
    // with one OnChange and the modify flag set.
    Send(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>("J"));
    EXPECT_EQ(M->GetText(), "Jo");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Send(EM_GETMODIFY), 1);
    EXPECT_EQ(Send(EM_CANUNDO), 1);
    // The undo brings back "hello"; the modify flag is then cleared by message, and GetModified
    // reads the same flag.
    Send(EM_UNDO);
    EXPECT_EQ(M->GetText(), "hello");
    Send(EM_SETMODIFY, 0);
    EXPECT_FALSE(M->GetModified());

    // Caret at the end, position 5; the two replacements below append "!" and "?".
    M->SetSelStart(5);
    Send(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("!")); // cannot be undone
    EXPECT_EQ(Send(EM_CANUNDO), 0);
    // Only this replacement, made with WParam 1, can be undone, until the undo buffer is emptied.
    Send(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>("?"));
    EXPECT_EQ(Send(EM_CANUNDO), 1);
    Send(EM_EMPTYUNDOBUFFER);
    EXPECT_EQ(Send(EM_CANUNDO), 0);

    // EM_SETREADONLY answers 1 and sets both the control's property and the Qt window's flag.
    EXPECT_EQ(Send(EM_SETREADONLY, 1), 1);
    EXPECT_TRUE(M->GetReadOnly());
    EXPECT_TRUE(W()->isReadOnly());
    M->SetFocus();
    // Typed keys do nothing in the read-only memo; the text keeps "hello!?".
    QTest::keyClicks(W(), "xy");
    EXPECT_EQ(M->GetText(), "hello!?");
    // Code still writes into a read-only edit; text set by code is unmodified.
    M->SetText("new");
    EXPECT_FALSE(M->GetModified());
}

TEST_F(Memo, ClipboardMessages) {
    M->SetText("cut me");
    M->SetSelStart(0);
    M->SetSelLength(4);
    // WM_CUT moves the four selected characters "cut " to the clipboard, leaving "me".
    Send(WM_CUT);
    EXPECT_EQ(Clipboard().GetAsText(), "cut ");
    EXPECT_EQ(M->GetText(), "me");
    M->SetSelStart(2);
    Clipboard().SetAsText(" and\r\nyou");
    // The pasted text goes in at the caret after "me" with its CR LF kept.
    Send(WM_PASTE);
    EXPECT_EQ(M->GetText(), "me and\r\nyou");
    M->SetSelStart(0);
    M->SetSelLength(2);
    // WM_CLEAR deletes "me" without touching the clipboard and leaves nothing selected.
    Send(WM_CLEAR);
    Send(WM_COPY); // nothing selected: the clipboard stays
    EXPECT_EQ(M->GetText(), " and\r\nyou");
    EXPECT_EQ(Clipboard().GetAsText(), " and\r\nyou");
    // Read-only, paste and cut change nothing; the text keeps its last value.
    M->SetReadOnly(true);
    Send(WM_PASTE);
    Send(WM_CUT);
    EXPECT_EQ(M->GetText(), " and\r\nyou");
}

// An edit that counts the clipboard messages reaching its message map.
class TCountingMemo : public TMemo {
public:
    using TMemo::TMemo;
    // The clipboard messages in the order they arrive.
    std::vector<Cardinal> Seen;

protected:
    // Records the message and then hands every message on, so the memo still acts on it.
    void Dispatch(TMessage& Message) override {
        if (Message.Msg == WM_PASTE || Message.Msg == WM_CUT || Message.Msg == WM_COPY)
            Seen.push_back(Message.Msg);
        TMemo::Dispatch(Message);
    }
};

TEST_F(Memo, EveryClipboardKeyGoesThroughTheMessages) {
    // Owned and parented by the form, so it goes with the form.
    auto* m = new TCountingMemo(Form.get());
    m->SetParent(Form.get());
    m->SetText("abc");
    m->SetFocus();
    m->SelectAll();
    QWidget* w = m->GetHandle();
    // Traced: Ctrl+Insert copies "abc", Shift+Delete cuts it and leaves an empty text, and
    // Shift+Insert and Ctrl+V each paste "abc" back; each key arrives as its message and the text
    // ends "abcabc".
    QTest::keyClick(w, Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete, Qt::ShiftModifier);
    QTest::keyClick(w, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m->Seen, (std::vector<Cardinal>{WM_COPY, WM_CUT, WM_PASTE, WM_PASTE}));
    EXPECT_EQ(m->GetText(), "abcabc");
}

TEST_F(Memo, ReturnsAndTabsOnlyWhenWanted) {
    M->SetFocus();
    QTest::keyClicks(W(), "a");
    QTest::keyClick(W(), Qt::Key_Return);
    QTest::keyClicks(W(), "b");
    // Return puts one CR LF break into the text, giving two lines.
    EXPECT_EQ(M->GetText(), "a\r\nb");
    EXPECT_EQ(M->GetLines()->GetCount(), 2);
    // With WantReturns off, Return inserts nothing; the text is unchanged.
    M->SetWantReturns(false);
    QTest::keyClick(W(), Qt::Key_Return);
    EXPECT_EQ(M->GetText(), "a\r\nb");

    QTest::keyClick(W(), Qt::Key_Tab); // not wanted: the focus moves on
    EXPECT_TRUE(Other->Focused());
    M->SetFocus();
    // With WantTabs on, Tab is inserted as a character and the focus stays.
    M->SetWantTabs(true);
    QTest::keyClick(W(), Qt::Key_Tab);
    EXPECT_TRUE(M->Focused());
    EXPECT_EQ(M->GetText(), "a\r\nb\t");
}

TEST_F(Memo, MaxLengthCountsLineBreaksAsTwo) {
    // The limit counts CR LF as two: "ab" takes 2, Return takes 2 and "c" the fifth position, so
    // "de" is refused.
    M->SetMaxLength(5);
    M->SetFocus();
    QTest::keyClicks(W(), "ab");
    QTest::keyClick(W(), Qt::Key_Return);
    QTest::keyClicks(W(), "cde");
    EXPECT_EQ(M->GetText(), "ab\r\nc");
    M->SelectAll();
    // The paste replaces the whole selection and is cut to its first five characters.
    Clipboard().SetAsText("123456");
    Send(WM_PASTE);
    EXPECT_EQ(M->GetText(), "12345");
    M->SetText("longer than five"); // code is not limited
    EXPECT_EQ(M->GetText(), "longer than five");
}

// As in the single-line window, on every way in; a line break is two
// positions and goes in whole or not at all.
TEST_F(Memo, MaxLengthNeverSplitsACharacterOrALineBreak) {
    using enum TTextWay;
    // Each case names the way the input enters, the limit, the starting text, the input and the
    // text expected; e.g. a menu paste of emoji, break, emoji after "ab" with a limit of 5 keeps
    // "ab", the emoji and the break (2 + 1 + 2 = 5) and drops the second emoji, while a typed CR
    // after "ab" with a limit of 5 becomes CR LF and leaves room for "ü".
    const TLimitCase cases[] = { // the caret at the end of Before
        {Typed, 4, "ab", "😀\r", "ab😀"},
        {Typed, 5, "ab", "\rü", "ab\r\nü"},
        {Composed, 4, "ab", "😀ä😀", "ab😀ä"},
        {CtrlV, 4, "a\r\n", "😀😀", "a\r\n😀"},
        {CtrlV, 4, "ab", "x\r\ny", "abx"},
        {ShiftInsert, 6, "ab", "😀\r\n😀", "ab😀\r\n😀"},
        {MenuPaste, 5, "ab", "😀\r\n😀", "ab😀\r\n"},
        {SelText, 3, "", "ä😀ö\r\n", "ä😀ö"},
    };
    // The focus is set once, before the cases, for the ways that type or paste with keys.
    M->SetFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input);
        M->SetText(c.Before);
        M->SetMaxLength(c.MaxLength);
        // The caret goes to the end of the starting text, its length asked by message.
        M->SetSelStart(static_cast<int>(Send(WM_GETTEXTLENGTH)));
        EnterText(M, c.By, c.Input);
        EXPECT_EQ(M->GetText(), c.After);
        // The Qt window, widened back to CR LF, must hold the same text as the control.
        EXPECT_EQ(W()->toPlainText().replace('\n', "\r\n").toStdString(), c.After);
    }
}

// A read-only window, one line or several, is read with the keys and the
// mouse: they move the caret and the selection; only the text stays.
TEST_F(Memo, ReadOnlyWindowsMoveCaretAndSelectionWithKeysAndMouse) {
    // A read-only single-line edit beside the memo, owned by the form.
    auto* edit = new TEdit(Form.get());
    edit->SetParent(Form.get());
    edit->SetBounds(220, 10, 150, 21);
    edit->SetText("Müller");
    edit->SetReadOnly(true);
    // Positions: eins 0 to 3, break 4 and 5, zwei 6 to 9, break 10 and 11, drei 12 to 15, end 16;
    // e.g. Ctrl+End, Home and Shift+Up go from 12 to 6 and select the six positions between.
    M->SetText("eins\r\nzwei\r\ndrei");
    M->SetReadOnly(true);
    using Keys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
    const auto none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    struct Case {
        const char* Name;
        bool Memo;
        Keys Press;
        int SelStart, SelLength;
    } cases[] = {
        {"edit End", false, {{Qt::Key_End, none}}, 6, 0},
        {"edit Home, Shift+Right twice",
         false,
         {{Qt::Key_End, none}, {Qt::Key_Home, none}, {Qt::Key_Right, shift}, {Qt::Key_Right, shift}},
         0,
         2},
        {"memo End", true, {{Qt::Key_End, none}}, 4, 0},
        {"memo Ctrl+End", true, {{Qt::Key_End, ctrl}}, 16, 0},
        {"memo Ctrl+End, Ctrl+Home", true, {{Qt::Key_End, ctrl}, {Qt::Key_Home, ctrl}}, 0, 0},
        {"memo Down, Right", true, {{Qt::Key_Home, ctrl}, {Qt::Key_Down, none}, {Qt::Key_Right, none}}, 7, 0},
        {"memo Ctrl+End, Shift+Home", true, {{Qt::Key_End, ctrl}, {Qt::Key_Home, shift}}, 12, 4},
        {"memo Ctrl+End, Home, Shift+Up",
         true,
         {{Qt::Key_End, ctrl}, {Qt::Key_Home, none}, {Qt::Key_Up, shift}},
         6,
         6},
        {"memo Ctrl+End, Left", true, {{Qt::Key_End, ctrl}, {Qt::Key_Left, none}}, 15, 0},
        {"memo PageDown", true, {{Qt::Key_Home, ctrl}, {Qt::Key_PageDown, none}}, 12, 0},
        {"memo Ctrl+End, Home, PageUp",
         true,
         {{Qt::Key_End, ctrl}, {Qt::Key_Home, none}, {Qt::Key_PageUp, none}},
         0,
         0},
        {"memo Shift+Ctrl+End", true, {{Qt::Key_Home, ctrl}, {Qt::Key_End, shift | ctrl}}, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cast so both arms of the conditional have the common base type.
        TCustomEdit* target = c.Memo ? static_cast<TCustomEdit*>(M) : edit;
        target->SetFocus();
        // Each case starts with the caret at 0 and nothing selected.
        target->SetSelStart(0);
        target->SetSelLength(0);
        for (const auto& [key, modifiers] : c.Press)
            QTest::keyClick(target->GetHandle(), key, modifiers);
        EXPECT_EQ(target->GetSelStart(), c.SelStart);
        EXPECT_EQ(target->GetSelLength(), c.SelLength);
        // Typing x and Delete after each case must leave the text alone, as checked after the
        // loop.
        QTest::keyClicks(target->GetHandle(), "x");
        QTest::keyClick(target->GetHandle(), Qt::Key_Delete);
    }
    EXPECT_EQ(M->GetText(), "eins\r\nzwei\r\ndrei");
    EXPECT_EQ(edit->GetText(), "Müller");
    // The mouse places the caret; Shift and a click select up to it.
    M->SetFocus();
    QWidget* viewport = W()->viewport();
    // Maps a character position to a viewport point 1 pixel right of and 3 pixels below the
    // character's top left corner, so the click lands inside that character.
    auto at = [&](int Pos) { return viewport->mapFrom(W(), PosFromChar(Pos) + QPoint(1, 3)); };
    // Position 8 is the e of zwei; a plain click puts the caret there.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at(8));
    EXPECT_EQ(M->GetSelStart(), 8);
    EXPECT_EQ(M->GetSelLength(), 0);
    // Shift and a click at 14, the e of drei, select from 8 to 14.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at(14));
    EXPECT_EQ(M->GetSelStart(), 8);
    EXPECT_EQ(M->GetSelText(), "ei\r\ndr");
    // Editable again, the window takes text where the keys left the caret.
    M->SetReadOnly(false);
    // Ctrl+End moves to 16, where the "!" goes.
    QTest::keyClick(W(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(W(), "!");
    EXPECT_EQ(M->GetText(), "eins\r\nzwei\r\ndrei!");
}

TEST_F(Memo, NewWindowKeepsTextSelectionAndState) {
    M->SetText("line one\r\nline two");
    // The selection 5 to 13 covers "one", the CR LF and "lin"; it, the modify flag and read-only
    // must survive the new window.
    M->SetSelStart(5);
    M->SetSelLength(8);
    M->SetModified(true);
    M->SetReadOnly(true);
    QWidget* old = M->GetHandle();
    M->SetWordWrap(false); // a new window
    EXPECT_NE(M->GetHandle(), old);
    EXPECT_EQ(W()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(W()->toPlainText(), "line one\nline two");
    EXPECT_EQ(M->GetSelStart(), 5);
    EXPECT_EQ(M->GetSelText(), "one\r\nlin");
    EXPECT_TRUE(M->GetModified());
    EXPECT_TRUE(W()->isReadOnly());
}

TEST_F(Memo, FormattingRectangleHoldsTheText) {
    M->SetText(
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX XXXXXXXXXXXXXXXXX XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX");
    int cw = M->GetClientWidth(), ch = M->GetClientHeight();
    // 200 minus a 2-pixel edge on each side.
    EXPECT_EQ(cw, 200 - 4); // inside the sunken edge
    EXPECT_EQ(ch, 100 - 4);
    // A rectangle 30 pixels in from the left and 20 from the top of the client area, ending at
    // 155, 65 for the 196 by 96 client.
    QRect want(QPoint(30, 20), QPoint(cw - 41, ch - 31));
    Send(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&want));
    QRect got;
    Send(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got, want);
    // The first character is drawn at the rectangle's top left.
    EXPECT_EQ(PosFromChar(0), want.topLeft());
    // Every dark pixel of the text lies inside the rectangle (client
    // coordinates start inside the 2-pixel edge).
    QImage shot = W()->grab().toImage();
    // The grabbed image includes the 2-pixel edge, so the client rectangle is shifted by 2 to
    // match image coordinates.
    QRect inside = want.translated(2, 2);
    int dark = 0;
    // The loops skip the edge, whose dark pixels are no text.
    for (int y = 2; y < shot.height() - 2; ++y)
        for (int x = 2; x < shot.width() - 2; ++x)
            if (qGray(shot.pixel(x, y)) < 128) {
                ++dark;
                EXPECT_TRUE(inside.contains(x, y)) << x << "," << y;
            }
    // More than 100 dark pixels show that text was drawn at all, so the containment check had
    // something to test.
    EXPECT_GT(dark, 100);
    // Left and right margins alone.
    Send(EM_SETMARGINS, EC_LEFTMARGIN, MakeLParam(7, 99));
    Send(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.left(), 7);
    EXPECT_EQ(got.right(), want.right());
}

TEST_F(Memo, TabCharactersLandOnTheStops) {
    M->SetText("\tA\tB\tC");
    // The rectangle fills the client area so the text begins at x 0 and positions are tab
    // distances.
    QRect full(0, 0, M->GetClientWidth(), M->GetClientHeight());
    Send(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&full));
    // A count of 0 restores the default stops.
    Send(EM_SETTABSTOPS, 0, 0);
    int every32 = PosFromChar(1).x(); // the default: every 32 dialog units
    EXPECT_GT(every32, 0);
    // Character 1 is A after the first tab and character 3 is B after the second, at twice the
    // distance.
    EXPECT_EQ(PosFromChar(3).x(), 2 * every32);
    const int stops[] = {16, 40, 64};
    // Stops in dialog units: A at 16, half of 32; B at 40, five quarters of 32; C at 64, twice 32.
    EXPECT_EQ(Send(EM_SETTABSTOPS, 3, reinterpret_cast<LPARAM>(stops)), 1);
    EXPECT_EQ(PosFromChar(1).x() * 2, every32);
    EXPECT_EQ(PosFromChar(3).x() * 4, every32 * 5);
    EXPECT_EQ(PosFromChar(5).x(), every32 * 2);
    const int one[] = {8};
    // A single value sets stops every 8 units: C after three tabs lands at 24, three quarters of
    // 32.
    Send(EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(one)); // one value: every 8
    EXPECT_EQ(PosFromChar(5).x() * 4, every32 * 3);
}

TEST_F(Memo, AlignmentAndScrollBars) {
    M->SetText("x");
    // The x of the left-aligned character, used as the margin on the left.
    int left = PosFromChar(0).x();
    M->SetAlignment(taRightJustify);
    // Right-aligned, the character moves beyond 150 in a 196-pixel client area.
    EXPECT_GT(PosFromChar(0).x(), 150);
    M->SetAlignment(taCenter);
    // Centred, it lands within 10 pixels of half of what remains after the left margin.
    EXPECT_NEAR(PosFromChar(0).x(), (M->GetClientWidth() - left) / 2, 10);
    int width = M->GetClientWidth();
    // The vertical bar is always shown and takes its width from the client area; the height stays
    // 96.
    M->SetScrollBars(ssVertical);
    EXPECT_EQ(W()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_LT(M->GetClientWidth(), width);
    EXPECT_EQ(M->GetClientHeight(), 100 - 4);
}

TEST_F(Memo, TypedCharactersAndTextByCode) {
    // Shift+Return gives a line break like Return.
    M->SetFocus();
    QTest::keyClicks(W(), "a");
    QTest::keyClick(W(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(W(), "b");
    EXPECT_EQ(M->GetText(), "a\r\nb");
    EXPECT_EQ(M->GetLines()->GetCount(), 2);
    // a, CR, LF, b: the break counts as two positions.
    EXPECT_EQ(Send(WM_GETTEXTLENGTH), 4);
}

// ---- Single-line windows --------------------------------------------------

TEST(Edit, PasswordCharacterIsShownAsGiven) {
    TForm form(nullptr);
    auto* e = new TEdit(&form);
    e->SetParent(&form);
    e->SetText("abc");
    // The chosen character is shown for each typed one; 0 turns the masking off.
    e->SetPasswordChar('#');
    form.Show();
    auto* w = static_cast<QLineEdit*>(e->GetHandle());
    EXPECT_EQ(w->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->displayText(), "###");
    e->SetPasswordChar('*');
    EXPECT_EQ(w->displayText(), "***");
    e->SetPasswordChar(0);
    EXPECT_EQ(w->displayText(), "abc");
    // Margins and positions in the single-line window.
    e->Perform(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MakeLParam(6, 9));
    EXPECT_EQ(w->textMargins(), QMargins(6, 0, 9, 0));
    // Reads the x from the low word, signed.
    auto pos = [&](int i) {
        return static_cast<std::int16_t>(LoWord(static_cast<std::uintptr_t>(e->Perform(EM_POSFROMCHAR, i))));
    };
    EXPECT_LT(pos(0), pos(1));
    // Position 3 is after the last character of "abc", so there is no point.
    EXPECT_EQ(e->Perform(EM_POSFROMCHAR, 3), -1);
    EXPECT_EQ(e->Perform(EM_SETTABSTOPS, 0, 0), 0); // no tab stops in a single line
    form.Hide();
}

// ---- Dropped files --------------------------------------------------------

// A memo that records the files of each drop.
class TDropMemo : public TMemo {
public:
    using TMemo::TMemo;
    // One list of file names for each WM_DROPFILES received, in order.
    std::vector<std::vector<AnsiString>> Drops;
    // Whether the handler releases the drop itself with DragFinish.
    bool Finish = true;

protected:
    void Dispatch(TMessage& Message) override {
        // Every other message takes the memo's usual path.
        if (Message.Msg != WM_DROPFILES) return TMemo::Dispatch(Message);
        auto drop = reinterpret_cast<HDROP>(Message.WParam);
        std::vector<AnsiString> files;
        // Passing 0xFFFFFFFF asks for the number of files, asked again on each round.
        for (Cardinal i = 0; i < DragQueryFile(drop, 0xFFFFFFFFu, nullptr); ++i) {
            AnsiString f;
            // The answer is the name's length, which must match the string written.
            Cardinal length = DragQueryFile(drop, i, &f);
            EXPECT_EQ(length, f.size());
            files.push_back(f);
        }
        // An index past the last file answers 0.
        EXPECT_EQ(DragQueryFile(drop, static_cast<Cardinal>(files.size()), nullptr), 0u);
        Drops.push_back(files);
        if (Finish) {
            // After DragFinish the same handle counts no files.
            DragFinish(drop);
            EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFFu, nullptr), 0u);
        }
    }
};

TEST_F(Memo, DroppedFilesReachARegisteredWindowWhole) {
    auto* m = new TDropMemo(Form.get());
    m->SetParent(Form.get());
    QList<QUrl> urls{QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/ä.txt")};
    // The window has not been registered with DragAcceptFiles, so the drop is refused.
    EXPECT_FALSE(DropOnControl(m, urls)); // not registered
    DragAcceptFiles(m->GetHandle(), true);
    EXPECT_TRUE(DropOnControl(m, urls));
    // A path of more than 300 characters must arrive whole.
    std::string longPath = "/tmp/" + std::string(300, 'x') + "/file";
    m->Finish = false; // the framework releases it then
    EXPECT_TRUE(DropOnControl(m, {QUrl::fromLocalFile(QString::fromStdString(longPath))}));
    // Only the two accepted drops were recorded.
    ASSERT_EQ(m->Drops.size(), 2u);
    EXPECT_EQ(m->Drops[0], (std::vector<AnsiString>{"/tmp/a b.txt", "/tmp/ä.txt"}));
    EXPECT_EQ(m->Drops[1], (std::vector<AnsiString>{longPath}));
    // Only local files: no text, no remote addresses, and nothing typed in.
    EXPECT_FALSE(DropOnControl(m, {}, "some text"));
    EXPECT_FALSE(DropOnControl(m, {QUrl("http://example.org/x")}));
    EXPECT_EQ(m->GetText(), "");
    // A new window starts unregistered; withdrawing works as well.
    m->RecreateWnd();
    EXPECT_FALSE(DropOnControl(m, urls));
    DragAcceptFiles(m->GetHandle(), true);
    // Registering and then withdrawing leaves the window refusing drops; no third drop was
    // recorded.
    DragAcceptFiles(m->GetHandle(), false);
    EXPECT_FALSE(DropOnControl(m, urls));
    EXPECT_EQ(m->Drops.size(), 2u);
}

// ---- Locale ----------------------------------------------------------------

TEST(Locale, SeparatorsOfALocale) {
    struct Case {
        const char* Locale;
        const char *Decimal, *Thousand, *Date, *Time;
    };
    // Each case lists the decimal, thousand, date and time separators expected for the named
    // locale.
    for (const Case& c : {Case{"de_DE", ",", ".", ".", ":"}, Case{"en_US", ".", ",", "/", ":"},
                          Case{"nl_NL", ",", ".", "-", ":"}, Case{"fi_FI", ",", "\xC2\xA0", ".", "."},
                          Case{"fr_FR", ",", "\xE2\x80\xAF", "/", ":"}}) {
        TFormatSettings s = GetLocaleFormatSettings(c.Locale);
        EXPECT_EQ(s.DecimalSeparator, c.Decimal) << c.Locale;
        EXPECT_EQ(s.ThousandSeparator, c.Thousand) << c.Locale;
        EXPECT_EQ(s.DateSeparator, c.Date) << c.Locale;
        EXPECT_EQ(s.TimeSeparator, c.Time) << c.Locale;
    }
    // The program's settings start as the user's and may be changed.
    TFormatSettings saved = FormatSettings();
    EXPECT_EQ(saved.DecimalSeparator, GetLocaleFormatSettings().DecimalSeparator);
    // FormatSettings returns a reference, so the assignment changes the program's settings.
    FormatSettings().DecimalSeparator = "!";
    EXPECT_EQ(FormatSettings().DecimalSeparator, "!");
    FormatSettings() = saved;
}

} // namespace
