// The field definitions, the field base class and the field list; the
// field classes' registration by name. Each family of fields has its own
// file: DBFieldsString.cpp, DBFieldsNumeric.cpp, DBFieldsDateTime.cpp and
// DBFieldsBlob.cpp.
#include "DBFields.h"

#include "DB.h"

#include <array>
#include <cassert>
#include <cstring>

using namespace Dbconsts;

// Implements the field definitions, the field base class, the field list and the registration of
// the field classes by name. TFieldDefs owns its TFieldDef items, and CreateField turns one of
// them into a TField of the class the dataset gives for its type, then joins that field to the
// dataset. A TField reads and writes its column only through its dataset's GetFieldData and
// SetFieldData, except while Validate runs: then GetData and GetDataSetValue answer from the
// buffer being validated. A field read from form text inside a dataset waits in FStreamedDataSet
// until both its parent and its name are known, then joins through SetDataSet. The base class's
// As... accessors raise an access error, apart from GetAsString and the currency pair.
KV_PUBLISHED_ABSTRACT_METACLASS(TField, nullptr)

// ---- Published properties -------------------------------------------------

void TField::Publish(TPublisher<TField>& P) {
    P.Prop("DisplayLabel", &TField::GetDisplayLabel, &TField::SetDisplayLabel);
    // Stored only when set explicitly; GetDisplayWidth otherwise computes GetDefaultWidth, so
    // writing that computed value would freeze it.
    P.Prop("DisplayWidth", &TField::GetDisplayWidth, &TField::SetDisplayWidth)
        .NoDefault()
        .StoredIf([](const TField& f) { return f.FDisplayWidth > 0; });
    // The kind before the name: form text written by others puts it first too.
    P.Prop("FieldKind", &TField::GetFieldKind, &TField::SetFieldKind).Default(fkData);
    P.Prop("FieldName", &TField::GetFieldName, &TField::SetFieldName);
    // Older texts say Calculated = True instead of the kind.
    P.Prop("Calculated", &TField::GetCalculated, &TField::SetCalculated).Stored(false);
    P.Prop("ReadOnly", &TField::GetReadOnly, &TField::SetReadOnly).Default(false);
    P.Prop("Required", &TField::GetRequired, &TField::SetRequired).Default(false);
    P.Prop("Visible", &TField::GetVisible, &TField::SetVisible).Default(true);
    P.Prop("OnChange", &TField::OnChange, &TField::OnChange);
    P.Prop("OnGetText", &TField::OnGetText, &TField::OnGetText);
    P.Prop("OnSetText", &TField::OnSetText, &TField::OnSetText);
    P.Prop("OnValidate", &TField::OnValidate, &TField::OnValidate);
    // A field written inside its dataset belongs to it; it joins once its
    // name has been read (a dataset finds its fields by name).
    P.ParentHook(
        [](TComponent* Child, TComponent* Parent) {
            // The hook is published for TField, so Child is a field.
            auto* field = static_cast<TField*>(Child);
            auto* dataSet = dynamic_cast<TDataSet*>(Parent);
            if (!dataSet) {
                // A field whose parent is also its owner sits directly in the form and stays
                // without a dataset; any other parent that is not a dataset raises.
                if (Parent && Parent == Child->GetOwner()) return; // directly in the form: no dataset
                throw EComponentError("Field " + Child->GetName() + " cannot be placed in " +
                                      (Parent ? Parent->ClassName() : AnsiString("nothing")) +
                                      ", which is no dataset");
            }
            // SetDataSet raises SFieldNameMissing on an empty name, so without a name the field
            // only remembers the dataset; SetFieldName or Loaded joins it later.
            field->FStreamedDataSet = dataSet;
            if (!field->FFieldName.empty()) field->JoinStreamedDataSet();
        },
        [](const TComponent* Child) -> TComponent* {
            // When writing, the parent is the current dataset; a field that has not joined reports
            // nullptr.
            return static_cast<const TField*>(Child)->GetDataSet();
        });
}

void TField::Loaded() {
    TComponent::Loaded();
    // Joins whatever is still waiting; if the name never came, this raises SFieldNameMissing.
    JoinStreamedDataSet();
}

void TField::JoinStreamedDataSet() {
    if (TDataSet* dataSet = FStreamedDataSet) {
        // Cleared before SetDataSet, so the later call from Loaded, after SetFieldName has already
        // joined the field, does nothing.
        FStreamedDataSet = nullptr;
        SetDataSet(dataSet);
    }
}

namespace {

// Form descriptions name field classes; make them known by name while this
// code is loaded. The registry outlives a library that is unloaded again, so
// the classes leave it with the library.
class TFieldClassRegistration {
public:
    TFieldClassRegistration() {
        // The registry is built by the first registration, before this
        // object, and so is destroyed after it at exit.
        for (TComponentClass c : Classes()) RegisterClass(c);
    }
    ~TFieldClassRegistration() {
        for (TComponentClass c : Classes()) UnRegisterClass(c);
    }
    TFieldClassRegistration(const TFieldClassRegistration&) = delete;
    TFieldClassRegistration& operator=(const TFieldClassRegistration&) = delete;

private:
    // TDataSource is registered together with the field classes.
    static std::array<TComponentClass, 13> Classes() {
        return {&TStringField::ClassInfo(),   &TIntegerField::ClassInfo(), &TSmallintField::ClassInfo(),
                &TLargeintField::ClassInfo(), &TFloatField::ClassInfo(),   &TBCDField::ClassInfo(),
                &TDateTimeField::ClassInfo(), &TDateField::ClassInfo(),    &TTimeField::ClassInfo(),
                &TBlobField::ClassInfo(),     &TMemoField::ClassInfo(),    &TGraphicField::ClassInfo(),
                &TDataSource::ClassInfo()};
    }
};

// Its constructor registers the classes while static objects are initialised, and its destructor
// unregisters them at exit or unload.
const TFieldClassRegistration FieldClassRegistration;

} // namespace

// ---------------------------------------------------------------------------
// TFieldDef, TFieldDefs

TFieldDef::TFieldDef(TFieldDefs* Owner) : FOwner(Owner) {}

void TFieldDef::SetName(const AnsiString& Value) {
    // An empty name, or a change of case only, skips the check: renaming "Id" to "ID" passes,
    // while "ID" raises when another definition is named "id".
    if (!Value.empty() && !SameText(Value, FName) && FOwner && FOwner->IndexOf(Value) >= 0)
        DatabaseErrorFmt(SDuplicateName, {Value, FOwner->ClassName()});
    FName = Value;
}

void TFieldDef::SetRequired(bool Value) {
    if (Value)
        FAttributes.Include(faRequired);
    else
        FAttributes.Exclude(faRequired);
}

// A search by pointer; -1 without an owner list.
int TFieldDef::GetIndex() const {
    if (!FOwner) return -1;
    for (int i = 0; i < FOwner->GetCount(); ++i)
        if (FOwner->GetItem(i) == this) return i;
    return -1;
}

TFieldClass TFieldDef::GetFieldClass() const {
    TDataSet* dataSet = FOwner ? FOwner->GetDataSet() : nullptr;
    // nullptr when there is no owner list, no dataset, or no class for FDataType.
    return dataSet ? dataSet->GetFieldClass(FDataType) : nullptr;
}

TField* TFieldDef::CreateField(TComponent* Owner) {
    TFieldClass fieldClass = GetFieldClass();
    if (!fieldClass) DatabaseErrorFmt(SUnknownFieldType, {FName});
    // The unique_ptr frees the new component on any raise before the end: a class that is not a
    // field, a size refused, or a duplicate name in SetDataSet.
    std::unique_ptr<TComponent> component(fieldClass->Create(Owner));
    auto* field = dynamic_cast<TField*>(component.get());
    if (!field) DatabaseErrorFmt(SUnknownFieldType, {FName});
    // Integer, float and date fields keep the base CheckTypeSize, which refuses any nonzero size,
    // so only these types receive the definition's size.
    switch (FDataType) {
    case ftString:
    case ftBCD:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
        field->SetSize(FSize);
        break;
    default:
        break;
    }
    field->SetFieldName(FName);
    field->SetRequired(GetRequired());
    if (FAttributes.Contains(faReadonly)) field->SetReadOnly(true);
    if (FInternalCalcField) field->SetFieldKind(fkInternalCalc);
    if (auto* bcd = dynamic_cast<TBCDField*>(field)) bcd->SetPrecision(FPrecision);
    if (auto* text = dynamic_cast<TStringField*>(field)) {
        text->SetFixedChar(FAttributes.Contains(faFixed));
        text->SetCharSize(FCharSize);
    }
    // Last, because SetDataSet needs the name and checks it. FOwner is non-null here, since
    // GetFieldClass found a class only through it.
    field->SetDataSet(FOwner->GetDataSet());
    component.release();
    return field;
}

TFieldDef* TFieldDefs::AddFieldDef() {
    auto def = std::make_unique<TFieldDef>(this);
    // The number is the position before adding, plus one: the third definition gets 3.
    def->SetFieldNo(GetCount() + 1);
    FItems.Add(def.get());
    FUpdated = false;
    // FItems owns the definition from here on; the pointer is returned borrowed.
    return def.release();
}

TFieldDef* TFieldDefs::Add(const AnsiString& Name, TFieldType DataType, int Size, bool Required) {
    // Checked before anything is added, so a duplicate leaves no half-made definition.
    if (IndexOf(Name) >= 0) DatabaseErrorFmt(SDuplicateName, {Name, ClassName()});
    TFieldDef* def = AddFieldDef();
    def->SetName(Name);
    def->SetDataType(DataType);
    def->SetSize(Size);
    def->SetRequired(Required);
    return def;
}

void TFieldDefs::Delete(int Index) {
    // The list owns its items, so pointers to the deleted definition dangle; FUpdated false makes
    // Update ask the dataset again.
    FItems.Delete(Index);
    FUpdated = false;
}

void TFieldDefs::Clear() {
    FItems.Clear();
    FUpdated = false;
}

int TFieldDefs::IndexOf(const AnsiString& Name) const {
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(FItems.Get(i)->GetName(), Name)) return i;
    return -1;
}

TFieldDef* TFieldDefs::Find(const AnsiString& Name) const {
    int i = IndexOf(Name);
    // Raises rather than returning nullptr; the dataset is the error's context.
    if (i < 0) DatabaseErrorFmt(SFieldNotFound, {Name}, FDataSet);
    return FItems.Get(i);
}

void TFieldDefs::EndUpdate() {
    assert(FUpdateCount > 0);
    // Debug builds assert; otherwise an unmatched EndUpdate leaves the count at 0 instead of going
    // negative.
    if (FUpdateCount > 0) --FUpdateCount;
}

void TFieldDefs::Update() {
    if (!FUpdated && FDataSet) FDataSet->InitFieldDefs();
}

// ---------------------------------------------------------------------------
// TField

TField::TField(TComponent* AOwner) : TComponent(AOwner) {
    // Every one of the 256 characters is valid until SetValidChars narrows the set.
    FValidChars.set();
}

TField::~TField() {
    Destroying();
    if (TDataSet* dataSet = FDataSet) {
        try {
            // A field cannot vanish from an open dataset; a failing Close is swallowed, because a
            // destructor cannot report it.
            dataSet->Close();
        } catch (...) {
            // A destructor cannot report; the dataset is closed as far as it got.
        }
        // Read again after Close, because the dataset (a friend) can change FDataSet during Close.
        if (FDataSet) FDataSet->FFields->Remove(this);
        FDataSet = nullptr;
    }
}

void TField::CheckInactive() const {
    if (FDataSet) FDataSet->CheckInactive();
}

void TField::SetFieldName(const AnsiString& Value) {
    CheckInactive();
    // The duplicate check needs a dataset and a different name; a change of case only is let
    // through.
    if (FDataSet && !SameText(Value, FFieldName)) {
        TField* other = FDataSet->FindField(Value);
        if (other && other != this) DatabaseErrorFmt(SDuplicateFieldName, {Value}, FDataSet);
    }
    FFieldName = Value;
    // Read inside its dataset: the name was what it waited for.
    if (FStreamedDataSet && !FFieldName.empty()) JoinStreamedDataSet();
}

void TField::SetSize(int Value) {
    CheckInactive();
    CheckTypeSize(Value);
    FSize = Value;
}

void TField::CheckTypeSize(int Value) {
    // The base type holds no size; the field classes that do have one override this.
    if (Value != 0) DatabaseErrorFmt(SInvalidFieldSize, {});
}

void TField::SetDataSet(TDataSet* ADataSet) {
    // Both the old and the new dataset must be closed, and every check comes before the lists
    // change, so a refusal leaves the field where it was.
    if (ADataSet == FDataSet) return;
    if (FDataSet) FDataSet->CheckInactive();
    if (ADataSet) {
        ADataSet->CheckInactive();
        if (FFieldName.empty()) DatabaseErrorFmt(SFieldNameMissing, {}, ADataSet);
        if (ADataSet->FindField(FFieldName))
            DatabaseErrorFmt(SDuplicateFieldName, {GetDisplayName()}, ADataSet);
    }
    if (FDataSet) FDataSet->FFields->Remove(this);
    if (ADataSet) ADataSet->FFields->Add(this);
    FDataSet = ADataSet;
}

void TField::SetFieldKind(TFieldKind Value) {
    // Setting the current kind returns before CheckInactive, so it works on an open dataset too.
    if (Value == FFieldKind) return;
    CheckInactive();
    // Only fkData, fkCalculated and fkInternalCalc are accepted.
    if (Value != fkData && Value != fkCalculated && Value != fkInternalCalc)
        DatabaseErrorFmt(SInvalidFieldKind, {});
    FFieldKind = Value;
}

void TField::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    PropertyChanged(true);
}

void TField::SetDisplayLabel(const AnsiString& Value) {
    if (FDisplayLabel == Value) return;
    // A label equal to the field name is kept empty, so GetDisplayName shows the name: for field
    // "Price", the label "Price" is stored as "".
    FDisplayLabel = Value == FFieldName ? AnsiString() : Value;
    PropertyChanged(true);
}

void TField::SetDisplayWidth(int Value) {
    if (FDisplayWidth == Value) return;
    FDisplayWidth = Value;
    PropertyChanged(true);
}

void TField::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    // Alignment changes no layout, so only a data change is announced.
    PropertyChanged(false);
}

void TField::SetValidChars(const char* Chars) {
    // The set is replaced, not extended; an empty string leaves no character valid. The loop stops
    // at the zero byte, so that byte cannot be made valid here.
    FValidChars.reset();
    for (const char* p = Chars; *p; ++p)
        FValidChars.set(static_cast<unsigned char>(*p));
}

int TField::GetIndex() const {
    return FDataSet ? FDataSet->FFields->IndexOf(this) : -1;
}

void TField::PropertyChanged(bool LayoutAffected) {
    // A closed dataset gets no notice.
    if (FDataSet && FDataSet->GetActive())
        FDataSet->DataEvent(LayoutAffected ? deLayoutChange : deDataSetChange, 0);
}

void TField::AccessError(const AnsiString& TypeName) const {
    DatabaseErrorFmt(SFieldAccessError, {GetDisplayName(), TypeName});
}

void TField::RangeError(const AnsiString& Value, const AnsiString& Min, const AnsiString& Max) const {
    DatabaseErrorFmt(SFieldRangeError, {Value, GetDisplayName(), Min, Max});
}

bool TField::GetData(void* Buffer, bool NativeFormat) {
    if (!FDataSet) DatabaseErrorFmt(SDataSetMissing, {GetDisplayName()});
    // While OnValidate runs the value comes from Validate's buffer, and a nullptr buffer means
    // null. A native read copies GetDataSize bytes, for example 4 for an integer field.
    if (FValidating) {
        if (!FValueBuffer) return false;
        if (Buffer) {
            if (NativeFormat)
                std::memcpy(Buffer, FValueBuffer, static_cast<size_t>(GetDataSize()));
            else
                FDataSet->DataConvert(this, FValueBuffer, Buffer, false);
        }
        return true;
    }
    return FDataSet->GetFieldData(this, Buffer, NativeFormat);
}

void TField::CheckReadOnly() const {
    if (!FReadOnly || !FDataSet) return;
    // A key to search for, a filter's or the calculations' values are no edit of the row.
    switch (FDataSet->GetState()) {
    case dsSetKey:
    case dsFilter:
    case dsCalcFields:
    case dsInternalCalc:
        return;
    default:
        DatabaseErrorFmt(SFieldReadOnly, {GetDisplayName()});
    }
}

void TField::SetData(void* Buffer, bool NativeFormat) {
    if (!FDataSet) DatabaseErrorFmt(SDataSetMissing, {GetDisplayName()});
    CheckReadOnly();
    FDataSet->SetFieldData(this, Buffer, NativeFormat);
}

bool TField::GetDataSetValue(void* Buffer, size_t Size) {
    if (!FDataSet) DatabaseErrorFmt(SDataSetMissing, {GetDisplayName()});
    if (FValidating) {
        if (!FValueBuffer) return false;
        // Copies the caller's Size, not GetDataSize.
        if (Buffer) std::memcpy(Buffer, FValueBuffer, Size);
        return true;
    }
    return FDataSet->GetFieldData(this, Buffer);
}

void TField::SetDataSetValue(void* Buffer) {
    if (!FDataSet) DatabaseErrorFmt(SDataSetMissing, {GetDisplayName()});
    CheckReadOnly();
    FDataSet->SetFieldData(this, Buffer);
}

void TField::Validate(void* Buffer) {
    if (!OnValidate) return;
    FValueBuffer = Buffer;
    FValidating = true;
    // Both paths reset the flag and the buffer, so later reads go to the dataset again; the
    // rethrow stops the write.
    try {
        OnValidate(this);
    } catch (...) {
        FValidating = false;
        FValueBuffer = nullptr;
        throw;
    }
    FValidating = false;
    FValueBuffer = nullptr;
}

bool TField::IsValidChar(char Ch) {
    return FValidChars.test(static_cast<unsigned char>(Ch));
}

void TField::FocusControl() {
    if (!FDataSet || !FDataSet->GetActive()) return;
    TField* field = this;
    // The event info is the address of a local that points to this field, valid only during the
    // call.
    FDataSet->DataEvent(deFocusControl, reinterpret_cast<TDataEventInfo>(&field));
}

bool TField::GetCanModify() {
    // Unbound (0) and calculated (-1) fields can never be modified; while a search key is being
    // set any bound field can, even a read-only one.
    if (!FDataSet || FFieldNo <= 0) return false;
    if (FDataSet->GetState() == dsSetKey) return true;
    return !FReadOnly && FDataSet->CanModify();
}

void TField::Change() {
    if (OnChange) OnChange(this);
}

bool TField::GetIsNull() {
    // A null buffer only asks whether there is a value.
    return !GetData(nullptr);
}

void TField::Clear() {
    SetData(nullptr);
}

AnsiString TField::GetClassDesc() {
    AnsiString name = FieldTypeName(FDataType);
    // The type name in lower case for null and upper case otherwise: "X" gives "(x)" or "(X)".
    return "(" + (GetIsNull() ? LowerCase(name) : UpperCase(name)) + ")";
}

void TField::GetFieldText(AnsiString& Text, bool DisplayText) {
    (void)DisplayText;
    Text = GetAsString();
}

void TField::SetFieldText(const AnsiString& Value) {
    SetAsString(Value);
}

AnsiString TField::GetText() {
    AnsiString text;
    if (OnGetText)
        OnGetText(this, text, false);
    else
        GetFieldText(text, false);
    return text;
}

void TField::SetText(const AnsiString& Value) {
    if (OnSetText)
        OnSetText(this, Value);
    else
        SetFieldText(Value);
}

AnsiString TField::GetDisplayText() {
    AnsiString text;
    // Same as GetText, with DisplayText true.
    if (OnGetText)
        OnGetText(this, text, true);
    else
        GetFieldText(text, true);
    return text;
}

bool TField::GetAsBoolean() {
    // AccessError never returns, so these accessors need no return value.
    AccessError("Boolean");
}
void TField::SetAsBoolean(bool) {
    AccessError("Boolean");
}
Currency TField::GetAsCurrency() {
    // Through the float accessors, so any subclass with a float value also gets currency; in the
    // base class this raises for "Float".
    return Currency::FromDouble(GetAsFloat());
}
void TField::SetAsCurrency(Currency Value) {
    SetAsFloat(Value.ToDouble());
}
TDateTime TField::GetAsDateTime() {
    AccessError("DateTime");
}
void TField::SetAsDateTime(TDateTime) {
    AccessError("DateTime");
}
double TField::GetAsFloat() {
    AccessError("Float");
}
void TField::SetAsFloat(double) {
    AccessError("Float");
}
int TField::GetAsInteger() {
    AccessError("Integer");
}
void TField::SetAsInteger(int) {
    AccessError("Integer");
}
Int64 TField::GetAsLargeint() {
    AccessError("Largeint");
}
void TField::SetAsLargeint(Int64) {
    AccessError("Largeint");
}
AnsiString TField::GetAsString() {
    // The base class gives its class description instead of raising.
    return GetClassDesc();
}
void TField::SetAsString(const AnsiString&) {
    AccessError("String");
}

// ---------------------------------------------------------------------------
// TFields

TField* TFields::FindField(const AnsiString& FieldName) const {
    // Linear and case-insensitive; the first field that matches wins.
    for (TField* field : FList)
        if (SameText(field->GetFieldName(), FieldName)) return field;
    return nullptr;
}

TField* TFields::FieldByName(const AnsiString& FieldName) const {
    TField* field = FindField(FieldName);
    if (!field) DatabaseErrorFmt(SFieldNotFound, {FieldName}, FDataSet);
    return field;
}

TField* TFields::FieldByNumber(int FieldNo) const {
    for (TField* field : FList)
        if (field->GetFieldNo() == FieldNo) return field;
    return nullptr;
}

void TFields::GetFieldNames(TStrings& List) const {
    List.BeginUpdate();
    try {
        List.Clear();
        for (TField* field : FList)
            List.Add(field->GetFieldName());
    } catch (...) {
        // EndUpdate runs on both paths, so a raise does not leave the list locked.
        List.EndUpdate();
        throw;
    }
    List.EndUpdate();
}
