// The combo box: its lines, the drop-down and simple windows with their edit
// part, and the messages of the edit part.
#include "StdCtrls.h"

#include "StdCtrlsInternal.h"
#include "UiPrivate.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <memory>

// ---- TCustomComboBox ------------------------------------------------------

class TComboBoxStrings : public TItemStrings<TCustomComboBox> {
public:
    using TItemStrings::TItemStrings;
    // Removes the line from the strings, then lets the owner shift its selection and drop the
    // matching row from its window, so both lists stay the same length.
    void Delete(int Index) override {
        Remove(Index);
        FOwner->ItemRemoved(Index);
    }
};

namespace {

// Items of the owner-drawn styles are ItemHeight high.
class TItemHeightDelegate : public QStyledItemDelegate {
public:
    // Only the height is forced; the width is whatever Qt's own delegate asks for. For example,
    // with Height 20 a hint of 80x17 becomes 80x20.
    TItemHeightDelegate(int Height, QObject* Parent) : QStyledItemDelegate(Parent), FHeight(Height) {}
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), FHeight);
    }

private:
    int FHeight;
};

// Maps a Qt widget back to its control through FindControl. The cast yields null when the control
// found is not a combo box.
TCustomComboBox* ComboOf(QWidget* Widget) {
    return dynamic_cast<TCustomComboBox*>(FindControl(Widget));
}

} // namespace

// The edit part of either window. It keeps no limit of its own (see
// CodePoints): an input method's characters pass the control's WM_CHAR as
// typed ones and are cut to what MaxLength leaves, and the paste keys and
// the menu's Paste go through the control's WM_PASTE. As
// into the edit, text comes in through these ways only (and typing, which
// the control's WM_CHAR judges): no drops, no pasting of the selection by
// the middle button.
class TComboEditWidget : public QLineEdit {
public:
    explicit TComboEditWidget(QWidget* Parent) : QLineEdit(Parent) {
        setMaxLength(std::numeric_limits<int>::max());
        setAcceptDrops(false);
    }

protected:
    // A paste key goes to the control first. Only when PasteKeyToControl returns false does the
    // line edit handle the key itself.
    void keyPressEvent(QKeyEvent* Event) override {
        if (!PasteKeyToControl(ComboOf(parentWidget()), Event)) QLineEdit::keyPressEvent(Event);
    }
    // The menu is built afresh for each request and deleted when exec returns. Its Paste action
    // loses Qt's own connection and calls Paste instead, so a menu paste is cut to MaxLength like
    // a key paste.
    void contextMenuEvent(QContextMenuEvent* Event) override {
        std::unique_ptr<QMenu> menu(createStandardContextMenu());
        for (QAction* a : menu->actions()) {
            if (StandardActionName(a) != QLatin1String("edit-paste")) continue;
            QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
            QObject::connect(a, &QAction::triggered, this, [this] { Paste(); });
        }
        menu->exec(Event->globalPos());
    }
    // The cut uses Room at the moment of the commit, so a selection that the commit will replace
    // counts as free space.
    void inputMethodEvent(QInputMethodEvent* Event) override {
        TCustomComboBox* combo = ComboOf(parentWidget());
        CommitInputAsChars(
            combo, Event, [this](QInputMethodEvent* e) { QLineEdit::inputMethodEvent(e); },
            [combo](const QString& Text) { return FittingText(Text, combo->Room()); });
    }
    // The middle button's press and release are both accepted and dropped, so the line edit never
    // gets a middle-button click to act on.
    void mousePressEvent(QMouseEvent* Event) override {
        if (Event->button() == Qt::MiddleButton)
            Event->accept();
        else
            QLineEdit::mousePressEvent(Event);
    }
    void mouseReleaseEvent(QMouseEvent* Event) override {
        if (Event->button() == Qt::MiddleButton)
            Event->accept();
        else
            QLineEdit::mouseReleaseEvent(Event);
    }

private:
    // Goes through Perform(WM_PASTE) so that DefaultHandler's fitting paste runs. Nothing happens
    // when the parent is not a combo box.
    void Paste() {
        if (TCustomComboBox* combo = ComboOf(parentWidget()))
            GuardedCall(combo, [combo] { combo->Perform(WM_PASTE); });
    }
};

// The list of every style drops down below the field, left edges aligned,
// and above it only where the screen has no room below, as the platform's
// does. Qt's style would lay a list without an edit part over the field,
// the current item on it; and Qt hangs a list one pixel over the field's
// edge, where the platform's starts just past it.
class TListBelowStyle : public QProxyStyle {
public:
    // Wraps a fresh instance of the application's current style, found by name, so drawing matches
    // the rest of the application while only two answers change.
    TListBelowStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    // Only the popup hint is changed; every other hint falls through to the wrapped style.
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override {
        if (Hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
    QRect subControlRect(ComplexControl Control, const QStyleOptionComplex* Option, SubControl Sub,
                         const QWidget* Widget) const override {
        // The rectangle whose lower edge the list hangs from, or whose upper
        // edge it stands on.
        if (Control == CC_ComboBox && Sub == SC_ComboBoxListBoxPopup)
            return Option->rect.adjusted(0, -1, 0, 1);
        return QProxyStyle::subControlRect(Control, Option, Sub, Widget);
    }
};

// The window of the styles with a list that drops down. Dropping down
// tells the control first (CBN_DROPDOWN); the wheel leaves the selection
// of a closed box alone.
class TComboWidget : public QComboBox {
public:
    using QComboBox::QComboBox;
    // The control hears CBN_DROPDOWN first, which reaches Dispatch and OnDropDown. Because that
    // handler may destroy the control, ComboOf is asked again before the list opens. A widget with
    // no control opens its list without telling anyone.
    void showPopup() override {
        if (TCustomComboBox* combo = ComboOf(this)) {
            GuardedCall(combo, [&] { combo->Perform(WM_COMMAND, MakeWParam(0, CBN_DROPDOWN), 0); });
            if (!ComboOf(this)) return; // the control went away
        }
        QComboBox::showPopup();
    }

protected:
    // An ignored wheel event goes on to the parent widget instead of stepping through the items.
    void wheelEvent(QWheelEvent* Event) override { Event->ignore(); }
    // Coming in, the edit part's text is selected whole, however the focus came.
    void focusInEvent(QFocusEvent* Event) override {
        // The base handler runs first. Focus coming back from the popup list is the one reason
        // that leaves the selection alone.
        QComboBox::focusInEvent(Event);
        if (lineEdit() && Event->reason() != Qt::PopupFocusReason) lineEdit()->selectAll();
    }
};

// The window of the simple style: the edit part over a list that is always
// there. The window has the focus and hands keys to the edit part, except
// those that move through the list.
class TSimpleComboWidget : public QWidget {
public:
    // The window takes the focus. The edit part may be clicked, but its focus is proxied to the
    // window. The list never takes focus, so arrow keys always reach keyPressEvent below.
    explicit TSimpleComboWidget(QWidget* Parent) : QWidget(Parent) {
        setFocusPolicy(Qt::StrongFocus);
        Edit = new TComboEditWidget(this);
        Edit->setFocusPolicy(Qt::ClickFocus);
        Edit->setFocusProxy(this);
        List = new QListWidget(this);
        List->setFocusPolicy(Qt::NoFocus);
        List->setUniformItemSizes(true);
    }
    // Both children are created in the constructor and are read directly by TCustomComboBox.
    QLineEdit* Edit;
    QListWidget* List;

protected:
    // The edit part keeps its preferred height, capped at the window's height, and the list fills
    // the rest but never goes negative. With a window 100 high and an edit hint of 21, the list is
    // 79 high; with a window 15 high, the edit part is 15 and the list 0.
    void resizeEvent(QResizeEvent*) override {
        int edit = std::min(height(), Edit->sizeHint().height());
        Edit->setGeometry(0, 0, width(), edit);
        List->setGeometry(0, edit, width(), std::max(0, height() - edit));
    }
    void keyPressEvent(QKeyEvent* Event) override {
        // A page is the number of rows that fit the viewport, less one, and at least 1. For
        // example, a viewport of 160 with rows of 16 gives 9. The inner max guards a row height of
        // zero or less.
        int count = List->count(), row = List->currentRow();
        int page = std::max(1, List->viewport()->height() / std::max(1, List->sizeHintForRow(0)) - 1);
        int to;
        switch (Event->key()) {
        case Qt::Key_Up:
            to = row - 1;
            break;
        case Qt::Key_Down:
            to = row + 1;
            break;
        case Qt::Key_PageUp:
            to = row - page;
            break;
        case Qt::Key_PageDown:
            to = row + page;
            break;
        // Every other key goes to the edit part unchanged.
        default:
            Edit->event(Event);
            return;
        }
        // With no current row, each of the four keys picks the first row; otherwise the target is
        // clamped. With 5 rows, row 3 and a page of 9, PageDown gives 12, clamped to 4.
        // setCurrentRow emits currentRowChanged, which InitWidget routes to UserSelected. With an
        // empty list the key is still accepted but nothing moves.
        Event->accept();
        if (count > 0) List->setCurrentRow(std::clamp(row < 0 ? 0 : to, 0, count - 1));
    }
    // Key releases, focus changes and input-method events go to the edit part, so its cursor and
    // composition follow the window's focus.
    void keyReleaseEvent(QKeyEvent* Event) override { Edit->event(Event); }
    void focusInEvent(QFocusEvent* Event) override {
        Edit->event(Event);
        Edit->selectAll();
    }
    void focusOutEvent(QFocusEvent* Event) override { Edit->event(Event); }
    void inputMethodEvent(QInputMethodEvent* Event) override { Edit->event(Event); }
};

KV_PUBLISHED_ABSTRACT_METACLASS(TCustomComboBox, &TWinControl::ClassInfo())
KV_METACLASS(TComboBox, &TCustomComboBox::ClassInfo())

void TCustomComboBox::Publish(TPublisher<TCustomComboBox>& P) {
    // Color is stored only when it is not taken from the parent; its default matches what the
    // constructor sets.
    P.Prop("Color", &TControl::GetColor, &TControl::SetColor)
        .Default(clWindow)
        .Idents(&ColorIdents())
        .StoredIf([](const TCustomComboBox& c) { return !c.GetParentColor(); });
    P.Prop("DropDownCount", &TCustomComboBox::GetDropDownCount, &TCustomComboBox::SetDropDownCount)
        .Default(8);
    // This property reads FItemHeight directly, not GetItemHeight, so the stored value is the
    // owner-draw height even for styles that use the font's line height.
    P.Prop("ItemHeight", &TCustomComboBox::FItemHeight, &TCustomComboBox::SetItemHeight).Default(16);
    P.Prop("Items", &TCustomComboBox::GetItems, &TCustomComboBox::SetItems);
    P.Prop("MaxLength", &TCustomComboBox::GetMaxLength, &TCustomComboBox::SetMaxLength).Default(0);
    P.Prop("Sorted", &TCustomComboBox::GetSorted, &TCustomComboBox::SetSorted).Default(false);
    P.Prop("Style", &TCustomComboBox::GetStyle, &TCustomComboBox::SetStyle).Default(csDropDown);
    P.Prop("TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop).Default(true);
    P.Prop("Text", &TControl::GetText, &TControl::SetText);
    P.Prop("OnChange", &TCustomComboBox::OnChange, &TCustomComboBox::OnChange);
    P.Prop("OnDropDown", &TCustomComboBox::OnDropDown, &TCustomComboBox::OnDropDown);
}

// FItems gets this control as its owner, so the strings can call ItemInserted, ItemRemoved and the
// rest back. The size of 145 by 21 and clWindow are the defaults that Publish also names.
TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TComboBoxStrings>(this)) {
    ControlStyle >> csClickEvents >> csSetCaption;
    FColor = clWindow;
    SetTabStop(true);
    SetBounds(0, 0, 145, 21);
}

TCustomComboBox::~TCustomComboBox() {
    Destroying();
    DestroyHandle();
}

TStrings* TCustomComboBox::GetItems() const {
    return FItems.get();
}

void TCustomComboBox::SetItems(TStrings* Value) {
    FItems->Assign(Value);
}

// Goes through CB_SETCURSEL, so DefaultHandler checks the range: an index outside the lines leaves
// no selection and empty text. An equal value returns early without touching the window.
void TCustomComboBox::SetItemIndex(int Value) {
    if (Value == FItemIndex) return;
    Perform(CB_SETCURSEL, static_cast<WPARAM>(Value));
}

// A list style can show only a line, so its text is reset to the selected one before the window is
// rebuilt. For example, a drop-down box with "abc" typed and no selection ends up with empty text.
void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    if (IsListStyle()) FText = FItemIndex >= 0 ? FItems->Get(FItemIndex) : AnsiString();
    RecreateWnd();
}

// The value is stored as given, but Qt gets at least 1. Without a QComboBox (the simple style)
// only the field changes; InitWidget applies the value when the window is made.
void TCustomComboBox::SetDropDownCount(int Value) {
    if (Value == FDropDownCount) return;
    FDropDownCount = Value;
    if (QComboBox* c = Combo()) c->setMaxVisibleItems(std::max(1, Value));
}

void TCustomComboBox::SetMaxLength(int Value) {
    if (Value == FMaxLength) return;
    // A negative value is stored as 0, which Room reads as no limit.
    FMaxLength = std::max(0, Value); // the text stays as it is, however long
}

// Counts the code points still free once typing replaces the selection. With MaxLength 10 and
// "abcdefgh" (8) with "cd" selected, Room is 10-(8-2)=4. It is INT_MAX with no limit or no edit
// part, and 0 when the text is already longer than the limit.
int TCustomComboBox::Room() const {
    QLineEdit* e = EditPart();
    if (FMaxLength <= 0 || !e) return INT_MAX;
    return std::max(0, FMaxLength - (CodePoints(e->text()) - CodePoints(e->selectedText())));
}

// Turning Sorted on sorts the lines and rebuilds the window's list. Turning it off leaves the
// current order.
void TCustomComboBox::SetSorted(bool Value) {
    if (Value == FSorted) return;
    FSorted = Value;
    if (Value) {
        FItems->Sort();
        PushItems();
    }
}

int TCustomComboBox::GetItemHeight() const {
    // The owner-draw styles, csOwnerDrawFixed and those after it, use FItemHeight; the others take
    // the font's line height.
    return FStyle >= csOwnerDrawFixed ? FItemHeight : TextLineHeight(*GetFont());
}

void TCustomComboBox::SetItemHeight(int Value) {
    // Zero and negative values are ignored. Only the owner-draw styles rebuild the window, since
    // only they install the height delegate.
    if (Value <= 0 || Value == FItemHeight) return;
    FItemHeight = Value;
    if (FStyle >= csOwnerDrawFixed) RecreateWnd();
}

bool TCustomComboBox::GetDroppedDown() const {
    QComboBox* c = Combo();
    // Dropped down means the popup view is visible. The simple style has no QComboBox and always
    // reads false.
    return c && c->view() && c->view()->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool Value) {
    Perform(CB_SHOWDROPDOWN, Value ? 1 : 0);
}

int TCustomComboBox::GetSelStart() const {
    QLineEdit* e = EditPart();
    if (!e) return 0;
    // This is the selection's start, or the cursor when nothing is selected. It is 0 without an
    // edit part, which covers the list styles and a box with no window.
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

void TCustomComboBox::SetSelStart(int Value) {
    if (QLineEdit* e = EditPart()) e->setCursorPosition(Value);
}

int TCustomComboBox::GetSelLength() const {
    QLineEdit* e = EditPart();
    // This counts UTF-16 units of the QString, not the code points that Room counts.
    return e ? static_cast<int>(e->selectedText().size()) : 0;
}

void TCustomComboBox::SetSelLength(int Value) {
    // The selection is anchored at the current SelStart, so set SelStart first: SetSelStart(2)
    // then SetSelLength(3) selects positions 2 to 5.
    if (QLineEdit* e = EditPart()) e->setSelection(GetSelStart(), Value);
}

AnsiString TCustomComboBox::GetSelText() const {
    QLineEdit* e = EditPart();
    return e ? e->selectedText().toStdString() : AnsiString();
}

void TCustomComboBox::SelectAll() {
    if (QLineEdit* e = EditPart()) e->selectAll();
}

void TCustomComboBox::Clear() {
    // The lines go first and then the text, so the edit part ends up empty as well.
    FItems->Clear();
    SetText(AnsiString());
}

QComboBox* TCustomComboBox::Combo() const {
    // Null for the simple style. Other styles cast FWidget unchecked, so the result is null when
    // there is no window.
    return FStyle == csSimple ? nullptr : static_cast<QComboBox*>(FWidget);
}

QLineEdit* TCustomComboBox::EditPart() const {
    // Null with no window and for list styles. The simple style has its own edit part; the
    // drop-down's is the line edit installed in CreateWidget.
    if (!FWidget || IsListStyle()) return nullptr;
    if (FStyle == csSimple) return static_cast<TSimpleComboWidget*>(FWidget)->Edit;
    return Combo()->lineEdit();
}

bool TCustomComboBox::HasEditPart() const {
    return EditPart() != nullptr;
}

// Only three edit messages are served. The others, and any message when there is no edit part,
// give 0.
LRESULT TCustomComboBox::EditPerform(Cardinal Msg, WPARAM WParam, LPARAM) {
    QLineEdit* e = EditPart();
    if (!e) return 0;
    switch (Msg) {
    case EM_SETREADONLY:
        e->setReadOnly(WParam != 0);
        return 1;
    case EM_GETMODIFY:
        return e->isModified() ? 1 : 0;
    case EM_SETMODIFY:
        e->setModified(WParam != 0);
        return 0;
    default:
        return 0;
    }
}

void TCustomComboBox::Change() {
    // While loading, setting the stored Text and Items fires no OnChange.
    if (IsLoading()) return;
    if (OnChange) OnChange(this);
}

void TCustomComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

// -- The lines under the selection

void TCustomComboBox::ItemInserted(int Index) {
    // A selection at or after the new line moves down one, so it keeps naming the same line; with
    // index 2 selected, an insert at 1 makes it 3. Signals are blocked so that Qt's index change
    // does not reach UserSelected.
    if (FItemIndex >= Index) ++FItemIndex;
    if (QComboBox* c = Combo()) {
        QSignalBlocker block(c);
        c->insertItem(Index, Q(FItems->Get(Index)));
    } else if (FWidget) {
        static_cast<TSimpleComboWidget*>(FWidget)->List->insertItem(Index, Q(FItems->Get(Index)));
    }
    PushSelection();
}

void TCustomComboBox::ItemRemoved(int Index) {
    // Removing the selected line leaves no selection, and a list style loses its text. Removing a
    // line above the selection shifts it up: with index 4 selected, removing 1 makes it 3.
    if (FItemIndex == Index) {
        FItemIndex = -1;
        if (IsListStyle()) FText.clear();
    } else if (FItemIndex > Index) {
        --FItemIndex;
    }
    if (QComboBox* c = Combo()) {
        QSignalBlocker block(c);
        c->removeItem(Index);
    } else if (FWidget) {
        QSignalBlocker block(static_cast<TSimpleComboWidget*>(FWidget)->List);
        // takeItem hands the item over to the caller, which deletes it here.
        delete static_cast<TSimpleComboWidget*>(FWidget)->List->takeItem(Index);
    }
    PushSelection();
}

void TCustomComboBox::ItemChanged(int Index) {
    // In a list style, a change to the selected line also rewrites the text. The whole window list
    // is then rebuilt.
    if (Index == FItemIndex && IsListStyle()) FText = FItems->Get(Index);
    PushItems();
}

void TCustomComboBox::ItemsCleared() {
    FItemIndex = -1;
    if (IsListStyle()) FText.clear();
    PushItems();
}

// Rebuilds the window's list from FItems. FPushing makes the handlers connected in InitWidget
// ignore the signals fired by clear and addItems. The selection is then applied again, because
// clear drops it.
void TCustomComboBox::PushItems() {
    if (!FWidget) return;
    QStringList lines;
    for (int i = 0; i < FItems->GetCount(); ++i)
        lines << Q(FItems->Get(i));
    FPushing = true;
    if (QComboBox* c = Combo()) {
        c->clear();
        c->addItems(lines);
    } else {
        auto* list = static_cast<TSimpleComboWidget*>(FWidget)->List;
        list->clear();
        list->addItems(lines);
    }
    FPushing = false;
    PushSelection();
}

// Writes FItemIndex and FText to the window while FPushing is set. An index of -1 leaves Qt with
// no current item. The edit text is set only when it differs, so an equal text is not rewritten.
void TCustomComboBox::PushSelection() {
    if (!FWidget) return;
    FPushing = true;
    if (QComboBox* c = Combo()) {
        c->setCurrentIndex(FItemIndex);
        if (c->isEditable() && c->currentText() != Q(FText)) c->setEditText(Q(FText));
    } else {
        auto* w = static_cast<TSimpleComboWidget*>(FWidget);
        if (FItemIndex >= 0)
            w->List->setCurrentRow(FItemIndex);
        else {
            // The current row is reset and the selection cleared as well, so no row stays
            // highlighted.
            w->List->setCurrentRow(-1);
            w->List->clearSelection();
        }
        if (w->Edit->text() != Q(FText)) w->Edit->setText(Q(FText));
    }
    FPushing = false;
}

// -- What the user does

void TCustomComboBox::UserSelected(int Index) {
    // An index past the last line, or -1, means no selection. In that case FText keeps its old
    // value; otherwise it takes the picked line.
    if (FPushing) return;
    FItemIndex = Index < FItems->GetCount() ? Index : -1;
    if (FItemIndex >= 0) FText = FItems->Get(FItemIndex);
    if (FStyle == csSimple && FItemIndex >= 0) {
        // The simple style's edit part shows the picked line, as the drop-down's does.
        auto* w = static_cast<TSimpleComboWidget*>(FWidget);
        // FPushing is held around the write so the edit part's change is not taken as the user's.
        FPushing = true;
        w->Edit->setText(Q(FText));
        w->Edit->selectAll();
        FPushing = false;
    }
    // Goes through Perform so that Dispatch sets the text, then fires Click and Change.
    Perform(WM_COMMAND, MakeWParam(0, CBN_SELCHANGE), 0);
}

void TCustomComboBox::UserEdited(const AnsiString& Text) {
    // Typed text replaces FText but leaves FItemIndex as it was; CBN_EDITCHANGE then fires Change.
    if (FPushing) return;
    FText = Text;
    Perform(WM_COMMAND, MakeWParam(0, CBN_EDITCHANGE), 0);
}

// -- Messages

void TCustomComboBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_COMMAND:
        switch (HiWord(Message.WParam)) {
        // The order is fixed: the text takes the selected line first, then Click, then Change.
        case CBN_SELCHANGE:
            if (FItemIndex >= 0) SetText(FItems->Get(FItemIndex));
            Click();
            Change();
            break;
        case CBN_EDITCHANGE:
            Change();
            break;
        case CBN_DROPDOWN:
            DropDown();
            break;
        default:
            break;
        }
        break;
    case WM_GETDLGCODE:
        // The control keeps the arrow keys and characters for itself rather than leaving them to
        // dialog navigation.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        break;
    default:
        TWinControl::Dispatch(Message);
        break;
    }
}

void TCustomComboBox::DefaultHandler(TMessage& Message) {
    int count = FItems->GetCount();
    switch (Message.Msg) {
    case WM_CHAR:
        // A character that does not fit whole is not typed, quietly.
        if (static_cast<TKeyChar>(Message.WParam) >= 32 && Room() < 1) {
            Handled(Message);
            return;
        }
        break;
    case WM_PASTE:
        // A read-only edit part, or none at all, pastes nothing. In every case the base handler is
        // skipped.
        if (QLineEdit* e = EditPart(); e && !e->isReadOnly()) PasteFitting(e, Room());
        return;
    case CB_GETCOUNT:
        Message.Result = count;
        return;
    case CB_GETCURSEL:
        Message.Result = FItemIndex;
        return;
    case CB_SETCURSEL: {
        // Going through intptr_t turns a WPARAM made from -1 back into -1, which is out of range
        // and gives CB_ERR.
        auto index = static_cast<int>(static_cast<std::intptr_t>(Message.WParam));
        bool valid = index >= 0 && index < count;
        FItemIndex = valid ? index : -1;
        // Without a selection the edit part is emptied as well.
        FText = valid ? FItems->Get(index) : AnsiString();
        PushSelection();
        Message.Result = valid ? index : CB_ERR;
        return;
    }
    case CB_SHOWDROPDOWN:
        // Showing goes through TComboWidget::showPopup, so CBN_DROPDOWN fires first. The simple
        // style ignores the request but still answers 1.
        if (QComboBox* c = Combo()) {
            if (Message.WParam)
                c->showPopup();
            else
                c->hidePopup();
        }
        Message.Result = 1;
        return;
    case CB_GETDROPPEDSTATE:
        Message.Result = GetDroppedDown() ? 1 : 0;
        return;
    default:
        break;
    }
    TWinControl::DefaultHandler(Message);
}

void TCustomComboBox::TextChanged() {
    if (IsListStyle()) {
        // The text of a list is the selected line's.
        int index = FText.empty() ? -1 : FItems->IndexOf(FText);
        FItemIndex = index;
        FText = index >= 0 ? FItems->Get(index) : AnsiString();
    }
    PushSelection();
}

void TCustomComboBox::FontChanged() {
    TWinControl::FontChanged();
    // The simple window's edit part and list are given the font directly.
    if (FWidget && FStyle == csSimple) {
        auto* w = static_cast<TSimpleComboWidget*>(FWidget);
        w->Edit->setFont(GetFont()->ToQFont());
        w->List->setFont(GetFont()->ToQFont());
    }
}

// -- The window

QWidget* TCustomComboBox::CreateWidget(const TCreateParams& Params) {
    if (FStyle == csSimple) return new TControlWidget<TSimpleComboWidget>(this, Params.WndParent);
    auto* c = new TControlWidget<TComboWidget>(this, Params.WndParent);
    // One style object per widget, parented to that widget so it is deleted along with it.
    auto* style = new TListBelowStyle;
    c->setStyle(style);
    style->setParent(c);
    // Only csDropDown is editable; the list styles get no line edit at all.
    if (FStyle == csDropDown) {
        c->setEditable(true);
        // Our edit part in place of Qt's, with its palette.
        auto* edit = new TComboEditWidget(c);
        // The palette is copied from the combo box onto the new edit part.
        edit->setPalette(c->palette());
        c->setLineEdit(edit);
    }
    return c;
}

void TCustomComboBox::InitWidget() {
    TWinControl::InitWidget();
    QLineEdit* edit = EditPart();
    if (QComboBox* c = Combo()) {
        // The platform's combo boxes neither complete nor take typed lines into the list.
        c->setInsertPolicy(QComboBox::NoInsert);
        // The completer is turned off only when there is an edit part to complete in.
        if (edit) c->setCompleter(nullptr);
        c->setMaxVisibleItems(std::max(1, FDropDownCount));
        // The delegate is parented to the combo box, so it goes away with it.
        if (FStyle >= csOwnerDrawFixed) c->setItemDelegate(new TItemHeightDelegate(FItemHeight, c));
        // A user's pick reaches UserSelected only when no push is under way.
        QObject::connect(c, &QComboBox::currentIndexChanged, c, [this](int Index) {
            if (!FPushing) GuardedCall(this, [&] { UserSelected(Index); });
        });
    } else {
        auto* w = static_cast<TSimpleComboWidget*>(FWidget);
        w->List->setFont(GetFont()->ToQFont());
        QObject::connect(w->List, &QListWidget::currentRowChanged, w, [this](int Row) {
            // Row -1, which a cleared list reports, is not passed on as a pick.
            if (!FPushing && Row >= 0) GuardedCall(this, [&] { UserSelected(Row); });
        });
    }
    if (edit) {
        edit->setFont(GetFont()->ToQFont());
        // textEdited fires only for the user's edits, not for setText, so pushed text never
        // reaches UserEdited.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [this](const QString& Text) {
            GuardedCall(this, [&] { UserEdited(Text.toStdString()); });
        });
    }
    // The connections are made before the list is filled; FPushing keeps the fill from counting as
    // the user's choice.
    PushItems();
}
