/*
 * Implements forms, the screen and the application object on top of Qt widgets. A form keeps its
 * outer bounds (frame plus caption, fixed per border style) in the control while its Qt top-level
 * widget holds only the client area, so UpdateWidgetBounds and WindowMovedOrResized convert
 * between the two in opposite directions. Each form adds itself to Screen's list in its
 * constructor and removes itself in its destructor. TApplication creates the Qt application when
 * none exists, runs the event loop and routes exceptions that escape handlers to HandleException.
 * ShowModal runs a nested QEventLoop that SetModalResult quits, and Release defers deletion to a
 * zero-delay timer that the destructor can cancel.
 */
#include "Forms.h"

#include "Buttons.h"
#include "ComCtrls.h"
#include "DBCtrls.h"
#include "DBGrids.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "FileCtrl.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "UiPrivate.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QLocale>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

// Set by the TApplication constructor and the first TScreen constructor; each destructor clears
// its own pointer again.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// Receiver of the key event now being delivered; nested deliveries restore the outer one, so it is
// null outside any key delivery.
QObject* GFirstKeyReceiver = nullptr;

// The Qt application: notes the first receiver of each key event, and
// keeps exceptions that slipped past a handler's guard out of Qt.
class TQtApplication : public QApplication {
public:
    TQtApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    // Every event passes here. Mouse presses are noted before delivery. For key events the
    // receiver is recorded for the length of the delivery and the saved value is put back
    // afterwards, so a key sent from inside another key's handler does not leave its receiver
    // behind. An exception that escapes delivery is handed to HandleException from inside the
    // catch, where std::current_exception still sees it; notify then returns false.
    bool notify(QObject* Receiver, QEvent* Event) override {
        bool key = Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease;
        if (Event->type() == QEvent::MouseButtonPress)
            NoteMousePress(static_cast<QMouseEvent*>(Event)->globalPosition().toPoint());
        QObject* saved = GFirstKeyReceiver;
        if (key) GFirstKeyReceiver = Receiver;
        bool result = false;
        try {
            result = QApplication::notify(Receiver, Event);
        } catch (...) {
            if (Application) Application->HandleException(nullptr);
        }
        if (key) GFirstKeyReceiver = saved;
        return result;
    }
};

// Forms waiting for the deletion that Release scheduled. The destructor erases its entry, so a
// form deleted some other way before the timer fires is not deleted a second time.
std::set<TCustomForm*>& ReleasedForms() {
    static std::set<TCustomForm*> forms;
    return forms;
}

// Qt wants a private runtime folder. Where the session names none (a root
// shell, xvfb-run) it takes <temp>/runtime-<user> and says so on every start;
// the program names that same folder itself, made private, and Qt is quiet.
// A folder that cannot be had is left for Qt to report.
void ProvideRuntimeFolder() {
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    // An empty value counts as unset.
    if (set && *set) return;
    uid_t uid = ::geteuid();
    const passwd* user = ::getpwuid(uid);
    AnsiString folder = QDir::tempPath().toStdString() + "/runtime-" +
                        (user ? AnsiString(user->pw_name) : IntToStr(static_cast<Int64>(uid)));
    // The variable is set only when the folder could be made private; otherwise Qt falls back on
    // its own choice and warns.
    if (MakePrivateFolder(folder)) ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

} // namespace

// Null when no key event is being delivered.
QObject* FirstKeyReceiver() {
    return GFirstKeyReceiver;
}

const TIdentMap& ModalResultIdents() {
    static const TIdentMap map = {{mrNone, "mrNone"},   {mrOk, "mrOk"},       {mrCancel, "mrCancel"},
                                  {mrAbort, "mrAbort"}, {mrRetry, "mrRetry"}, {mrIgnore, "mrIgnore"},
                                  {mrYes, "mrYes"},     {mrNo, "mrNo"},       {mrAll, "mrAll"}};
    return map;
}

// Splits at the first '|' only: "Save|Saves the file" gives "Save"; without a bar the whole text
// is returned.
AnsiString GetShortHint(const AnsiString& Hint) {
    size_t bar = Hint.find('|');
    return bar == AnsiString::npos ? Hint : Hint.substr(0, bar);
}

// "a|b|c" gives "b|c"; without a bar the whole hint serves as both the short and the long text.
AnsiString GetLongHint(const AnsiString& Hint) {
    size_t bar = Hint.find('|');
    return bar == AnsiString::npos ? Hint : Hint.substr(bar + 1);
}

// ---- TCustomForm ----------------------------------------------------------

KV_PUBLISHED_METACLASS(TCustomForm, &TWinControl::ClassInfo())
KV_METACLASS(TForm, &TCustomForm::ClassInfo())

void TCustomForm::Publish(TPublisher<TCustomForm>& P) {
    // A form stores its client size; the outer size follows from the border.
    P.Prop("Width", &TControl::GetWidth, &TControl::SetWidth).NoDefault().Stored(false);
    // Not stored, so a form text holds only ClientWidth/ClientHeight and the outer size follows
    // from the border style on reading.
    P.Prop("Height", &TControl::GetHeight, &TControl::SetHeight).NoDefault().Stored(false);
    P.Prop("ActiveControl", &TCustomForm::GetActiveControl, &TCustomForm::SetActiveControl);
    P.Prop("BorderIcons", &TCustomForm::GetBorderIcons, &TCustomForm::SetBorderIcons)
        .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
    P.Prop("BorderStyle", &TCustomForm::GetBorderStyle, &TCustomForm::SetBorderStyle).Default(bsSizeable);
    P.Prop("Caption", &TControl::GetText, &TControl::SetText);
    P.Prop("ClientHeight", &TControl::GetClientHeight, &TControl::SetClientHeight).NoDefault();
    P.Prop("ClientWidth", &TControl::GetClientWidth, &TControl::SetClientWidth).NoDefault();
    P.Prop("KeyPreview", &TCustomForm::GetKeyPreview, &TCustomForm::SetKeyPreview).Default(false);
    P.Prop("Position", &TCustomForm::GetPosition, &TCustomForm::SetPosition).Default(poDesigned);
    P.Prop("Visible", &TControl::GetVisible, &TCustomForm::SetVisible).Default(false);
    // Written by other designers; kept so their texts read.
    P.Prop("OldCreateOrder", &TCustomForm::FOldCreateOrder, &TCustomForm::FOldCreateOrder).Stored(false);
    P.Prop("PixelsPerInch", &TCustomForm::FPixelsPerInch, &TCustomForm::FPixelsPerInch).Stored(false);
    P.Prop("TextHeight", &TCustomForm::FTextHeight, &TCustomForm::FTextHeight).Stored(false);
    P.Prop("OnClose", &TCustomForm::OnClose, &TCustomForm::OnClose);
    P.Prop("OnCloseQuery", &TCustomForm::OnCloseQuery, &TCustomForm::OnCloseQuery);
    P.Prop("OnCreate", &TCustomForm::OnCreate, &TCustomForm::OnCreate);
    P.Prop("OnDestroy", &TCustomForm::OnDestroy, &TCustomForm::OnDestroy);
    P.Prop("OnHide", &TCustomForm::OnHide, &TCustomForm::OnHide);
    P.Prop("OnShow", &TCustomForm::OnShow, &TCustomForm::OnShow);
}

// The canvas repaints the widget after each drawing. The default client area is 320x240; with
// bsSizeable (frame 4, caption 19) the outer size is 328x267.
TCustomForm::TCustomForm(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {
    FCanvas->OnDrawn = [this] {
        if (GetWidget()) GetWidget()->update();
    };
    FCanvas->GetFont()->Assign(GetFont());
    // The base setter, so neither OnShow nor OnHide fires and the IsLoading check is bypassed
    // during construction.
    TControl::SetVisible(false);
    SetBounds(0, 0, 320 + 2 * FrameWidth(), 240 + 2 * FrameWidth() + CaptionHeight());
    if (Screen) Screen->FForms.push_back(this);
}

TCustomForm::~TCustomForm() {
    // A handler that is a method of this form belongs to a derived class
    // whose part of the object is gone by now: it ran in BeforeDestruction
    // or it does not run.
    if (!FDestroyFired && OnDestroy && GetMethodRef(OnDestroy).Data != this) BeforeDestruction();
    // Cancels a pending Release so its timer skips the delete.
    ReleasedForms().erase(this);
    if (Screen) {
        auto& forms = Screen->FForms;
        forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    }
    // Run, Close and PlaceWindow read the main form, so the pointer must not outlive it.
    if (Application && Application->FMainForm == this) Application->FMainForm = nullptr;
    FActiveControl = nullptr;
}

// FDestroyFired makes OnDestroy fire at most once, whether the derived destructor or ~TCustomForm
// calls this.
void TCustomForm::BeforeDestruction() {
    if (FDestroyFired) return;
    FDestroyFired = true;
    if (OnDestroy) OnDestroy(this);
}

// ReadComponentRes routes Visible through SetVisible while loading, which only records it in
// FShowWhenCreated; so OnCreate always runs before the form becomes visible.
void TCustomForm::InitForm(const TMetaClass& Class) {
    FShowWhenCreated = false;
    ReadComponentRes(this, Class);
    DoCreate();
    if (FShowWhenCreated) Show();
}

void TCustomForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}
void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& Action) {
    if (OnClose) OnClose(this, Action);
}

// bsDialog, bsSingle and bsToolWindow take the default of 3 pixels.
int TCustomForm::FrameWidth() const {
    switch (FBorderStyle) {
    case bsNone:
        return 0;
    case bsSizeable:
    case bsSizeToolWin:
        return 4;
    default:
        return 3;
    }
}

int TCustomForm::CaptionHeight() const {
    // A captionless form has no title bar at all, whatever its border style.
    if (FCaptionless) return 0;
    switch (FBorderStyle) {
    case bsNone:
        return 0;
    case bsToolWindow:
    case bsSizeToolWin:
        return 15;
    default:
        return 19;
    }
}

// Frame pixels the form paints inside its own frameless widget; zero unless captionless.
int TCustomForm::DrawnFrame() const {
    return FCaptionless ? FrameWidth() : 0;
}

void TCustomForm::FrameChanged() {
    // Captionless only once a widget exists, its window style lacks WS_CAPTION and the style is
    // not bsNone.
    bool captionless = GetWidget() && !(FWindowStyle & WS_CAPTION) && FBorderStyle != bsNone;
    if (captionless == FCaptionless) return;
    // As on the platform the window keeps its size: the client area takes
    // the caption's room, or gives it back.
    FCaptionless = captionless;
    // E.g. a bsSizeable form of 328x267 keeps that size and its client area grows from 320x240 to
    // 320x259; WM_SIZE reports the new client size before the controls are aligned again.
    ApplyWindowFlags();
    TWinControl::FrameChanged();
    Perform(WM_SIZE, 0, MakeLParam(GetClientWidth(), GetClientHeight()));
    AlignControls();
}

void TCustomForm::Paint(QPainter& Painter) {
    // The raised edge covers the whole widget, and the canvas surface is drawn inside it at
    // ClientOffset.
    if (DrawnFrame() > 0) {
        TRect r = Bounds(0, 0, GetWidth(), GetHeight());
        DrawEdge(Painter, r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    }
    FCanvas->ShowSurface(Painter, ClientOffset());
}

int TCustomForm::GetClientWidth() const {
    // Clamped at 0 so an outer size smaller than the frame never yields a negative client size.
    return std::max(0, GetWidth() - 2 * FrameWidth());
}
int TCustomForm::GetClientHeight() const {
    return std::max(0, GetHeight() - 2 * FrameWidth() - CaptionHeight());
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    if (Value == FBorderStyle) return;
    // The client area stays; the outer size follows the new frame.
    int cw = GetClientWidth(), ch = GetClientHeight();
    FBorderStyle = Value;
    SetBounds(GetLeft(), GetTop(), cw + 2 * FrameWidth(), ch + 2 * FrameWidth() + CaptionHeight());
    ApplyWindowFlags();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
    if (Value == FBorderIcons) return;
    FBorderIcons = Value;
    ApplyWindowFlags();
}

void TCustomForm::SetModalResult(TModalResult Value) {
    FModalResult = Value;
    // Only a modal form with a non-zero result quits its loop; ShowModal then asks CloseModal. On
    // a non-modal form the value is only stored.
    if (FModal && Value != mrNone && FModalLoop) FModalLoop->quit();
}

void TCustomForm::SetActiveControl(TWinControl* Value) {
    if (Value == FActiveControl) return;
    // Throws when Value belongs to another form. FreeNotification lets Notification clear the
    // pointer when the control is destroyed; focus moves only when the form is loaded, visible and
    // the control can take it.
    if (Value && GetParentForm(Value) != this)
        throw EInvalidOperation("Control " + Value->GetName() + " is not on form " + GetName());
    FActiveControl = Value;
    if (Value) Value->FreeNotification(this);
    if (!IsLoading() && Value && GetWidget() && GetWidget()->isVisible() && Value->CanFocus())
        Value->SetFocus();
}

void TCustomForm::FocusChanged(TControl* Control) {
    auto* w = dynamic_cast<TWinControl*>(Control);
    // The form itself and controls on other forms leave FActiveControl unchanged.
    if (w && w != this && GetParentForm(w) == this) {
        FActiveControl = w;
        w->FreeNotification(this);
    }
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FActiveControl) FActiveControl = nullptr;
}

void TCustomForm::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    // A form is always a parentless top-level window; caption, thick frame and system menu bits
    // follow the border style and icons, and FrameChanged later tests WS_CAPTION.
    Params.Style &= ~(WS_CHILD | WS_VISIBLE);
    Params.WndParent = nullptr;
    if (FBorderStyle != bsNone) Params.Style |= WS_CAPTION;
    if (FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin) Params.Style |= WS_THICKFRAME;
    if (FBorderIcons.Contains(biSystemMenu)) Params.Style |= WS_SYSMENU;
    if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) Params.ExStyle |= WS_EX_TOOLWINDOW;
    if (FBorderIcons.Contains(biHelp)) Params.ExStyle |= WS_EX_CONTEXTHELP;
}

QWidget* TCustomForm::CreateWidget(const TCreateParams&) {
    return new TControlWidget<QWidget>(this, nullptr);
}

void TCustomForm::ApplyWindowFlags() {
    QWidget* w = GetWidget();
    if (!w) return;
    Qt::WindowFlags f = Qt::Window;
    // A captionless form is treated as bsNone so Qt draws no decorations and the form draws its
    // own frame.
    switch (FCaptionless ? bsNone : FBorderStyle) {
    case bsNone:
        f |= Qt::FramelessWindowHint;
        break;
    case bsDialog:
        f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        f = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    default:
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    }
    if (FBorderIcons.Contains(biSystemMenu)) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Dialog and tool styles never get minimize or maximize buttons; maximize also needs
    // bsSizeable.
    if (FBorderStyle != bsDialog && FBorderStyle != bsToolWindow && FBorderStyle != bsSizeToolWin) {
        if (FBorderIcons.Contains(biMinimize)) f |= Qt::WindowMinimizeButtonHint;
        if (FBorderIcons.Contains(biMaximize) && FBorderStyle == bsSizeable)
            f |= Qt::WindowMaximizeButtonHint;
    }
    if (FBorderIcons.Contains(biHelp)) f |= Qt::WindowContextHelpButtonHint;
    bool visible = w->isVisible();
    // Qt hides a widget whose window flags change, hence the visibility saved above and the show
    // below; the sizes are set again for the new flags.
    w->setWindowFlags(f);
    UpdateWidgetBounds();
    if (visible) w->show();
}

void TCustomForm::InitWidget() {
    bool hadCaption = !FCaptionless;
    // Reset so that, if the old window was captionless, the caption's room is taken back and the
    // controls are realigned below.
    FCaptionless = false; // a new window has the style CreateParams gives it
    TWinControl::InitWidget();
    ApplyWindowFlags();
    GetWidget()->setWindowTitle(QString::fromStdString(GetText()));
    if (!hadCaption) AlignControls();
}

void TCustomForm::UpdateWidgetBounds() {
    QWidget* w = GetWidget();
    if (!w) return;
    // The widget holds the client area plus any frame the form draws itself.
    int inset = DrawnFrame(); // a frame the framework draws is part of the widget
    QSize client(GetClientWidth() + 2 * inset, GetClientHeight() + 2 * inset);
    bool fixed = FBorderStyle == bsDialog || FBorderStyle == bsSingle || FBorderStyle == bsToolWindow ||
                 FBorderStyle == bsNone;
    // Fixed styles get a fixed size; the rest convert outer constraints to widget sizes, e.g.
    // bsSizeable with MinWidth 200 and MinHeight 150 gives a widget minimum of 192x123, and a
    // maximum of 0 means unbounded.
    if (fixed) {
        w->setFixedSize(client);
    } else {
        TSizeConstraints* c = GetConstraints();
        int fw = 2 * (FrameWidth() - inset), fh = 2 * (FrameWidth() - inset) + CaptionHeight();
        w->setMinimumSize(std::max(0, c->GetMinWidth() - fw), std::max(0, c->GetMinHeight() - fh));
        w->setMaximumSize(c->GetMaxWidth() > 0 ? c->GetMaxWidth() - fw : QWIDGETSIZE_MAX,
                          c->GetMaxHeight() > 0 ? c->GetMaxHeight() - fh : QWIDGETSIZE_MAX);
        w->resize(client);
    }
    w->move(GetLeft(), GetTop());
}

void TCustomForm::WindowMovedOrResized() {
    QWidget* w = GetWidget();
    if (!w) return;
    QSize s = w->size();
    // Back from widget size to outer size: a bsSizeable widget of 320x240 gives 328x267. SetBounds
    // is called only when position or size differ.
    int frame = 2 * (FrameWidth() - DrawnFrame());
    int width = s.width() + frame, height = s.height() + frame + CaptionHeight();
    QPoint pos = w->pos();
    if (width != GetWidth() || height != GetHeight() || pos.x() != GetLeft() || pos.y() != GetTop())
        SetBounds(pos.x(), pos.y(), width, height);
}

void TCustomForm::TextChanged() {
    if (GetWidget()) GetWidget()->setWindowTitle(QString::fromStdString(GetText()));
}

void TCustomForm::PlaceWindow() {
    // Placement happens once per form, on first showing; positions other than the centred ones
    // keep the bounds as they are.
    if (FPlaced) return;
    FPlaced = true;
    QRect area;
    switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
        if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
        break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        TCustomForm* other = FPosition == poOwnerFormCenter
                                 ? dynamic_cast<TCustomForm*>(GetOwner())
                                 : (Application ? Application->GetMainForm() : nullptr);
        // Falls back on the screen when the owner is not a form, no main form exists or the form
        // would centre on itself.
        if (other && other != this)
            area = QRect(other->GetLeft(), other->GetTop(), other->GetWidth(), other->GetHeight());
        else if (QScreen* s = QGuiApplication::primaryScreen())
            area = s->availableGeometry();
        break;
    }
    default:
        return;
    }
    // Null when there is no primary screen; the bounds stay as they are.
    if (area.isNull()) return;
    // E.g. an available area of 1920x1040 at 0,0 and a 328x267 form give left 796, top 386.
    SetBounds(area.left() + (area.width() - GetWidth()) / 2, area.top() + (area.height() - GetHeight()) / 2,
              GetWidth(), GetHeight());
}

void TCustomForm::SetVisible(bool Value) {
    if (IsLoading()) {
        // Only recorded while reading the form description.
        FShowWhenCreated = Value; // InitForm shows the form after OnCreate
        return;
    }
    if (Value == GetVisible()) return;
    if (Value) {
        // OnShow fires before the widget exists or is placed, so a handler can still change bounds
        // and Position.
        DoShow();
        HandleNeeded();
        PlaceWindow();
        TControl::SetVisible(true);
        // Raising is skipped on the offscreen platform.
        if (QGuiApplication::platformName() != "offscreen") GetWidget()->raise();
        GetWidget()->activateWindow();
        if (FActiveControl && FActiveControl->CanFocus()) FActiveControl->SetFocus();
    } else {
        TControl::SetVisible(false);
        // OnHide fires after the widget is hidden.
        DoHide();
    }
}

bool TCustomForm::CloseQuery() {
    // Closing is allowed unless OnCloseQuery clears the flag.
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    // A modal form only sets mrCancel; CloseQuery and OnClose run later in CloseModal, from
    // ShowModal's loop.
    if (FModal) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) return;
    // Closing the main form ends the application whatever action OnClose chose, except caNone.
    if (Application && Application->GetMainForm() == this) {
        Application->Terminate();
        return;
    }
    // caHide and caMinimize both just hide.
    if (action == caFree)
        Release();
    else
        Hide();
}

// A veto resets the result to mrNone so ShowModal keeps waiting; caFree releases the form, which
// still returns its result.
bool TCustomForm::CloseModal() {
    TCloseAction action = caHide;
    if (!CloseQuery())
        action = caNone;
    else
        DoClose(action);
    if (action == caNone) {
        FModalResult = mrNone;
        return false;
    }
    if (action == caFree) Release();
    return true;
}

int TCustomForm::ShowModal() {
    // Also rejects a second ShowModal on a form already in a modal loop.
    if (GetVisible() || FModal) throw EInvalidOperation("Cannot make a visible window modal");
    FModalResult = mrNone;
    FModal = true;
    QEventLoop loop;
    try {
        HandleNeeded();
        GetWidget()->setWindowModality(Qt::ApplicationModal);
        Show();
        // Set only after Show, so a result set in OnShow is stored without quitting; the loop
        // below finds it and skips exec.
        FModalLoop = &loop;
        for (;;) {
            if (FModalResult == mrNone && !(Application && Application->GetTerminated())) loop.exec();
            // Terminate during the modal loop ends it without CloseModal; a missing result becomes
            // mrCancel.
            if (Application && Application->GetTerminated()) {
                if (FModalResult == mrNone) FModalResult = mrCancel;
                break;
            }
            if (FModalResult != mrNone && CloseModal()) break;
        }
    } catch (...) {
        // The flags are reset so later calls can show the form again; the form itself stays shown.
        FModalLoop = nullptr;
        FModal = false;
        throw;
    }
    FModalLoop = nullptr;
    FModal = false;
    Hide();
    if (GetWidget()) GetWidget()->setWindowModality(Qt::NonModal);
    return FModalResult;
}

void TCustomForm::Release() {
    // The zero-delay timer runs after the events in progress. Repeated Release calls insert the
    // form once, and only the first timer to find it deletes it, because erase returns 0
    // afterwards.
    ReleasedForms().insert(this);
    TCustomForm* self = this;
    QTimer::singleShot(0, qApp, [self] {
        if (ReleasedForms().erase(self)) delete self;
    });
}

void TCustomForm::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    // The window's close box goes the same way as Close.
    case WM_CLOSE:
        WMClose(Message);
        break;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
        CMDialogKey(Message);
        break;
    default:
        TWinControl::Dispatch(Message);
        break;
    }
}

void TCustomForm::WMClose(TMessage&) {
    Close();
}

// Offers the key depth first: each visible control before its own children, in control order; 0
// means no control took it.
void TCustomForm::CMDialogKey(TMessage& Message) {
    // Offer the key to every control of the form; the first that wants it ends the search.
    std::function<LRESULT(TWinControl*)> offer = [&](TWinControl* parent) -> LRESULT {
        for (int i = 0; i < parent->GetControlCount(); ++i) {
            TControl* c = parent->GetControl(i);
            if (!c->GetVisible()) continue;
            if (LRESULT r = c->Perform(Message.Msg, Message.WParam, Message.LParam)) return r;
            if (auto* w = dynamic_cast<TWinControl*>(c))
                if (LRESULT r = offer(w)) return r;
        }
        return 0;
    };
    Message.Result = offer(this);
}

// ---- TScreen --------------------------------------------------------------

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
    // Only the first screen object becomes the global one; the destructor clears the global only
    // if it is that one.
    if (!::Screen) ::Screen = this;
}

TScreen::~TScreen() {
    if (::Screen == this) ::Screen = nullptr;
}

int TScreen::GetWidth() const {
    QScreen* s = QGuiApplication::primaryScreen();
    // 0 when Qt has no primary screen.
    return s ? s->geometry().width() : 0;
}

int TScreen::GetHeight() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

TCustomForm* TScreen::GetForm(int Index) const {
    // The list is in creation order, since each form appends itself in its constructor.
    if (Index < 0 || Index >= GetFormCount()) ListIndexError(Index);
    return FForms[static_cast<size_t>(Index)];
}

TCustomForm* TScreen::GetActiveForm() const {
    // Null when the active Qt window belongs to no form.
    QWidget* active = QApplication::activeWindow();
    for (TCustomForm* f : FForms)
        if (f->GetWidget() && f->GetWidget() == active) return f;
    return nullptr;
}

TWinControl* TScreen::GetActiveControl() const {
    TCustomForm* f = GetActiveForm();
    return f ? f->GetActiveControl() : nullptr;
}

void TScreen::SetCursor(TCursor Value) {
    if (Value == FCursor) return;
    // At most one override cursor is pushed by this object: the previous one is popped before a
    // new one is set. crHourGlass gives the wait cursor, any other non-default value the arrow,
    // crDefault none.
    if (FCursor != crDefault) QApplication::restoreOverrideCursor();
    FCursor = Value;
    if (Value == crHourGlass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (Value != crDefault)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
}

// ---- TApplication ---------------------------------------------------------

namespace {
// Static storage, since QApplication keeps references to argc and argv for its lifetime.
int DefaultArgc = 1;
char DefaultName[] = "kvapp";
char* DefaultArgv[] = {DefaultName, nullptr};
} // namespace

TApplication::TApplication() : TApplication(DefaultArgc, DefaultArgv) {}

// Turns Qt's changes of the application state into WM_ACTIVATEAPP for the
// main window's hooks.
class TApplication::TStateWatcher : public QObject {
public:
    explicit TStateWatcher(TApplication* App) : FApp(App) {
        // The starting state, so only real changes produce WM_ACTIVATEAPP.
        FActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
        QApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched == QApplication::instance() && Event->type() == QEvent::ApplicationStateChange) {
            bool active = static_cast<QApplicationStateChangeEvent*>(Event)->applicationState() ==
                          Qt::ApplicationActive;
            if (active != FActive) {
                FActive = active;
                TMessage m;
                m.Msg = WM_ACTIVATEAPP;
                m.WParam = active ? 1 : 0;
                GuardedCall(FApp, [&] { FApp->MainWindowMessage(m); });
            }
        }
        // The event always goes on to other filters and to its receiver.
        return false;
    }

private:
    TApplication* FApp;
    bool FActive;
};

TApplication::TApplication(int& Argc, char** Argv) : TComponent(nullptr) {
    // A second application object is refused.
    if (Application) throw EInvalidOperation("An application object exists already");
    if (!QApplication::instance()) {
        // The runtime folder is settled before Qt starts, and an existing Qt application is used
        // as it is.
        ProvideRuntimeFolder();
        FQtApp = std::make_unique<TQtApplication>(Argc, Argv);
    }
    // Closing windows never ends the loop; only Terminate or the main form's Close does.
    QApplication::setQuitOnLastWindowClosed(false);
    LoadQtTranslation();
    // Set before the watcher and TScreen, which refer to it; the screen is owned by the
    // application and goes with its components.
    Application = this;
    FStateWatcher = std::make_unique<TStateWatcher>(this);
    new TScreen(this);
    RegisterControlClasses();
}

TApplication::~TApplication() {
    // Forms go while Qt is still there.
    DestroyComponents();
    // Forms and the screen are gone by now, so no hook or watcher is called from their
    // destruction.
    FHooks.clear();
    FStateWatcher.reset();
    FreeDesktopWindow();
    Application = nullptr;
    FQtTranslation.reset(); // it leaves Qt's list of translations on its way
    FQtApp.reset();
}

void TApplication::LoadQtTranslation() {
    // QLocale() is the user's locale (LC_ALL, LC_MESSAGES, LANG) unless the
    // program set another; the files are Qt's own, where Qt looks for them.
    auto translation = std::make_unique<QTranslator>();
    // On a failed load or install nothing is kept and Qt shows its untranslated texts.
    if (!translation->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    if (QCoreApplication::installTranslator(translation.get())) FQtTranslation = std::move(translation);
}

void TApplication::HookMainWindow(const void* Owner, TWindowHook Hook) {
    // One hook per owner: installing again replaces the old hook and moves it to the end of the
    // order.
    UnhookMainWindow(Owner);
    FHooks.push_back({Owner, std::move(Hook)});
}

void TApplication::UnhookMainWindow(const void* Owner) {
    std::erase_if(FHooks, [Owner](const TMainWindowHook& h) { return h.Owner == Owner; });
}

bool TApplication::MainWindowMessage(TMessage& Message) {
    // A hook may unhook itself or others while it runs.
    std::vector<const void*> owners;
    // The owners are taken first and each looked up again, so hooks removed while the message runs
    // are skipped and hooks added meanwhile are not asked this time.
    for (const TMainWindowHook& h : FHooks)
        owners.push_back(h.Owner);
    for (const void* owner : owners) {
        auto it = std::find_if(FHooks.begin(), FHooks.end(),
                               [owner](const TMainWindowHook& h) { return h.Owner == owner; });
        if (it == FHooks.end()) continue;
        // A copy, so the hook survives removing itself while it runs.
        TWindowHook hook = it->Hook;
        if (hook(Message)) return true;
    }
    return false;
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Clears the main form when it is destroyed while owned elsewhere.
    if (Operation == opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

void TApplication::Run() {
    if (FMainForm) GuardedCall(this, [this] { FMainForm->Show(); });
    // Terminate called before Run skips the loop altogether.
    if (!FTerminated) QApplication::exec();
    FTerminated = true;
}

void TApplication::Terminate() {
    FTerminated = true;
    // Exit code 0 ends QApplication::exec.
    QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleMessage() {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TApplication::HandleException(TObject* Sender) {
    std::exception_ptr p = std::current_exception();
    // Called outside a catch block this does nothing.
    if (!p) return;
    auto deliver = [&](const std::exception& e) {
        try {
            if (OnException)
                OnException(Sender, e);
            else
                ShowException(e);
        } catch (const std::exception& again) {
            std::fprintf(stderr, "Exception in exception handler: %s\n", again.what());
        } catch (...) {
            std::fprintf(stderr, "Exception in exception handler\n");
        }
    };
    try {
        std::rethrow_exception(p);
    } catch (const std::exception& e) {
        deliver(e);
    } catch (...) {
        // Exceptions not derived from std::exception are reported with a generic text.
        deliver(Exception("Unknown exception"));
    }
}

void TApplication::ShowException(const std::exception& E) {
    AnsiString msg = E.what();
    // A period is added when the last byte sorts after '.': "Disk full" becomes "Disk full.",
    // while "Done." and "Done!" stay as they are.
    if (!msg.empty() && static_cast<unsigned char>(msg.back()) > '.') msg += '.';
    // Through the message box function, so that tests can answer it.
    MessageDlg(msg, mtError, {mbOK}, 0);
}

void TApplication::SetShowHint(bool Value) {
    FShowHint = Value;
    // Turning hints off also hides the one on show.
    if (!Value) CancelHint();
}

namespace {

// Breaks Text into lines no wider than MaxWidth pixels, at blanks.
QString WrapHint(const QString& Text, int MaxWidth, const QFontMetrics& Metrics) {
    // A width of 0 or less leaves the text unwrapped. Each line is filled greedily word by word; a
    // word wider than the limit stands alone unbroken, runs of blanks collapse and an empty
    // paragraph stays as an empty line.
    if (MaxWidth <= 0) return Text;
    QStringList out;
    for (const QString& paragraph : Text.split('\n')) {
        QString line;
        for (const QString& word : paragraph.split(' ', Qt::SkipEmptyParts)) {
            QString candidate = line.isEmpty() ? word : line + ' ' + word;
            if (!line.isEmpty() && Metrics.horizontalAdvance(candidate) > MaxWidth) {
                out << line;
                line = word;
            } else {
                line = candidate;
            }
        }
        out << line;
    }
    return out.join('\n');
}

} // namespace

void TApplication::ActivateHint(TControl* Control, QPoint CursorPos) {
    // Without the application or control flag, or without a widget, any hint on show is hidden
    // instead.
    if (!FShowHint || !Control || !Control->GetShowHint() || !Control->GetWidget()) {
        CancelHint();
        return;
    }
    THintInfo info;
    info.HintControl = Control;
    info.CursorPos = Control->ScreenToClient(CursorPos);
    info.CursorRect = Control->GetClientRect();
    // 16 pixels below the cursor, in screen coordinates; lines wrap at the screen's width.
    info.HintPos = CursorPos + QPoint(0, 16);
    info.HintMaxWidth = Screen ? Screen->GetWidth() : 0;
    info.HideTimeout = FHintHidePause;
    info.HintStr = GetShortHint(Control->GetHint());
    bool canShow = !info.HintStr.empty();
    // The control vetoes with a non-zero CM_HINTSHOW result; OnShowHint is asked only when nothing
    // has vetoed yet, and may edit the text, the position or the timeout.
    if (canShow && Control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) != 0) canShow = false;
    if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
    if (!canShow || info.HintStr.empty()) {
        CancelHint();
        return;
    }
    QString text =
        WrapHint(QString::fromStdString(info.HintStr), info.HintMaxWidth, QFontMetrics(QToolTip::font()));
    // GetHintText returns the wrapped text, not HintStr as the control gave it.
    FHintText = text.toStdString();
    QToolTip::showText(info.HintPos, text, Control->GetWidget(), QRect(), info.HideTimeout);
}

void TApplication::CancelHint() {
    FHintText.clear();
    QToolTip::hideText();
}

namespace {
std::function<void(unsigned)>& BeepHook() {
    // Empty until SetBeepHook installs one.
    static std::function<void(unsigned)> hook;
    return hook;
}
} // namespace

void MessageBeep(unsigned Type) {
    // The hook gets Type; Qt's beep ignores it, and without a Qt application there is no sound.
    if (BeepHook())
        BeepHook()(Type);
    else if (QApplication::instance())
        QApplication::beep();
}

void SetBeepHook(std::function<void(unsigned Type)> Hook) {
    BeepHook() = std::move(Hook);
}

// Makes these classes findable by name when form descriptions are read.
void RegisterControlClasses() {
    for (TComponentClass c :
         {&TForm::ClassInfo(), &TPanel::ClassInfo(), &TButton::ClassInfo(), &TEdit::ClassInfo(),
          &TMemo::ClassInfo(), &TCheckBox::ClassInfo(), &TLabel::ClassInfo(), &TStaticText::ClassInfo(),
          &TSpeedButton::ClassInfo(), &TTimer::ClassInfo(), &TDBGrid::ClassInfo(), &TDBNavigator::ClassInfo(),
          &TListBox::ClassInfo(), &TComboBox::ClassInfo(), &TDriveComboBox::ClassInfo()})
        RegisterClass(c);
    // Rich edit, up-down and menus
    for (TComponentClass c :
         {&TRichEdit::ClassInfo(), &TUpDown::ClassInfo(), &TPopupMenu::ClassInfo(), &TMenuItem::ClassInfo()})
        RegisterClass(c);
}
