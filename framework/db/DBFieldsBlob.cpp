// The blob fields (binary, memo and graphic): their streams, size and text.
#include "DBFields.h"

#include "DB.h"

#include <limits>
#include <memory>

using namespace Dbconsts;

KV_PUBLISHED_METACLASS(TBlobField, &TField::ClassInfo())
KV_METACLASS(TMemoField, &TBlobField::ClassInfo())
KV_METACLASS(TGraphicField, &TBlobField::ClassInfo())

void TBlobField::Publish(TPublisher<TBlobField>& P) {
    P.Prop("Size", &TField::GetSize, &TField::SetSize).Default(0);
}

// ---------------------------------------------------------------------------
// Blob fields

TBlobField::TBlobField(TComponent* AOwner) : TBlobField(AOwner, ftBlob) {}
TBlobField::TBlobField(TComponent* AOwner, TFieldType DataType) : TField(AOwner) {
    SetDataType(DataType);
}
TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner, ftMemo) {}
TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner, ftGraphic) {}

// Any size from zero upward is accepted for a blob; only a negative value raises the invalid-size
// error.
void TBlobField::CheckTypeSize(int Value) {
    if (Value < 0) DatabaseErrorFmt(SInvalidFieldSize, {});
}

void TBlobField::SetBlobType(TFieldType Value) {
    // The kind is checked before CheckInactive, so a kind outside ftBlob through ftTypedBinary
    // raises the invalid-kind error even while the data set is active.
    if (Value < ftBlob || Value > ftTypedBinary) DatabaseErrorFmt(SInvalidFieldKind, {});
    CheckInactive();
    SetDataType(Value);
}

// Every accessor below goes through here. The returned stream belongs to the caller and is
// released when that caller's unique_ptr goes out of scope. Only non-read modes require the field
// to be writable, and a missing data set raises before any stream is asked for.
std::unique_ptr<TStream> TBlobField::OpenStream(TBlobStreamMode Mode) {
    if (!GetDataSet()) DatabaseErrorFmt(SDataSetMissing, {GetDisplayName()});
    if (Mode != bmRead) CheckReadOnly();
    return std::unique_ptr<TStream>(GetDataSet()->CreateBlobStream(this, Mode));
}

AnsiString TBlobField::GetAsString() {
    std::unique_ptr<TStream> stream = OpenStream(bmRead);
    if (!stream) return AnsiString();
    Int64 size = stream->GetSize();
    // ReadBuffer takes an int count, so a blob longer than the largest int is refused rather than
    // read in part.
    if (size > std::numeric_limits<int>::max()) DatabaseErrorFmt(SFieldOutOfRange, {GetDisplayName()});
    AnsiString value(static_cast<size_t>(size), '\0');
    if (size > 0) stream->ReadBuffer(value.data(), static_cast<int>(size));
    return value;
}

void TBlobField::SetAsString(const AnsiString& Value) {
    if (Value.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        DatabaseErrorFmt(SFieldOutOfRange, {GetDisplayName()});
    std::unique_ptr<TStream> stream = OpenStream(bmWrite);
    if (!stream) DatabaseErrorFmt(SFieldAccessError, {GetDisplayName(), "Blob"});
    // An empty value writes no bytes through the write-mode stream.
    if (!Value.empty()) stream->WriteBuffer(Value.data(), static_cast<int>(Value.size()));
}

void TBlobField::Clear() {
    // The stream is opened for writing and released at once, with nothing written.
    OpenStream(bmWrite);
}

bool TBlobField::GetIsNull() {
    // Until the field is modified the base class decides. After a change, a blob with no stream or
    // zero length counts as null.
    if (!FModified) return TField::GetIsNull();
    std::unique_ptr<TStream> stream = OpenStream(bmRead);
    return !stream || stream->GetSize() == 0;
}

int TBlobField::GetBlobSize() {
    std::unique_ptr<TStream> stream = OpenStream(bmRead);
    return stream ? static_cast<int>(stream->GetSize()) : 0;
}

void TBlobField::LoadFromStream(TStream& Stream) {
    std::unique_ptr<TStream> stream = OpenStream(bmWrite);
    if (!stream) DatabaseErrorFmt(SFieldAccessError, {GetDisplayName(), "Blob"});
    stream->CopyFrom(Stream, 0);
}

void TBlobField::SaveToStream(TStream& Stream) {
    std::unique_ptr<TStream> stream = OpenStream(bmRead);
    // An empty or absent blob leaves the destination stream untouched.
    if (stream && stream->GetSize() > 0) Stream.CopyFrom(*stream, 0);
}

AnsiString TBlobField::GetClassDesc() {
    AnsiString name = GetDataType() == ftMemo ? "Memo" : GetDataType() == ftGraphic ? "Graphic" : "Blob";
    // A blob holding data shows in capitals and a null one in lower case: a filled memo reads
    // (MEMO), an empty one (memo). Types other than memo and graphic show as Blob.
    return "(" + (GetIsNull() ? LowerCase(name) : UpperCase(name)) + ")";
}

void TBlobField::GetFieldText(AnsiString& Text, bool DisplayText) {
    (void)DisplayText;
    // Display and edit text are the same description; the blob's bytes are never shown.
    Text = GetClassDesc();
}
