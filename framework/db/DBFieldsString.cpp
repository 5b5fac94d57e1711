// The string field: its published properties, the length of a value in
// characters or bytes, and its conversions to and from other types.
#include "DBFields.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

using namespace Dbconsts;

KV_PUBLISHED_METACLASS(TStringField, &TField::ClassInfo())

void TStringField::Publish(TPublisher<TStringField>& P) {
    // FixedChar is published with a default of false, so a string field is not padded unless a
    // definition or a caller turns it on.
    P.Prop("FixedChar", &TStringField::GetFixedChar, &TStringField::SetFixedChar).Default(false);
    // The published default of 20 is the same size the constructor sets, so a newly built field
    // starts at its published default.
    P.Prop("Size", &TField::GetSize, &TField::SetSize).Default(20);
}

// ---------------------------------------------------------------------------
// TStringField

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
    SetDataType(ftString);
    // The base SetSize is called directly, giving the same 20 that the Size property publishes as
    // its default.
    TField::SetSize(20);
}

void TStringField::CheckTypeSize(int Value) {
    // Accepts sizes from 0 through dsMaxStringSize inclusive; the error format gets no arguments,
    // so the message cannot name the value.
    if (Value < 0 || Value > dsMaxStringSize) DatabaseErrorFmt(SInvalidFieldSize, {});
}

bool TStringField::GetValue(AnsiString& Value) {
    // One byte beyond the value's size stays zero whatever the dataset writes.
    std::vector<char> buffer(static_cast<size_t>(GetDataSize()) + 1, 0);
    // When GetData reports no value, Value is left untouched and false is returned; GetAsString
    // then yields empty text.
    if (!GetData(buffer.data())) return false;
    // strnlen stops at the first zero byte and never reads past the buffer, whose last byte is
    // always zero; a fixed-char field's trailing spaces are kept, so CODE reads as "ab   ".
    Value.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return true;
}

AnsiString TStringField::GetAsString() {
    AnsiString value;
    return GetValue(value) ? value : AnsiString();
}

void TStringField::SetCharSize(int Value) {
    CheckInactive();
    // CheckInactive runs first, so an open dataset refuses the change before the range of 1 to 4
    // bytes per character is checked.
    if (Value < 1 || Value > 4) DatabaseErrorFmt(SInvalidFieldSize, {});
    FCharSize = Value;
}

int TStringField::ValueLength(const AnsiString& Value) const {
    // A byte-counting field measures the raw size, capped at INT_MAX so the cast to int cannot
    // overflow.
    if (GetCountsBytes()) return static_cast<int>(std::min<size_t>(Value.size(), INT_MAX));
    // Counting characters counts lead bytes only: "Käse" is five bytes but four characters,
    // because the two-byte ä adds just one.
    int n = 0;
    for (unsigned char c : Value)
        n += (c & 0xC0) != 0x80; // every byte but a UTF-8 continuation starts a character
    return n;
}

bool TStringField::ValueFits(const AnsiString& Value) const {
    // Both limits must hold: the count in the field's unit must not exceed Size, and the bytes
    // must stay strictly below GetDataSize so one terminating zero remains; with Size 5 and
    // CharSize 4, DataSize is 21 and five 4-byte emoji (20 bytes) fit.
    return ValueLength(Value) <= GetSize() && Value.size() < static_cast<size_t>(GetDataSize());
}

AnsiString TStringField::FittingText(const AnsiString& Text, size_t Kept) const {
    // Character-counted fields and fields without a positive Size get the text back whole; only a
    // byte limit is cut here.
    if (!GetCountsBytes() || GetSize() <= 0) return Text;
    // room is what Size leaves after the Kept bytes, clamped at zero: Size 5 with Kept 7 gives
    // room 0, so nothing more fits.
    size_t room = static_cast<size_t>(GetSize()) - std::min(Kept, static_cast<size_t>(GetSize()));
    if (Text.size() <= room) return Text;
    size_t n = room;
    // Text is longer than room here, so Text[n] exists; stepping back past continuation bytes
    // keeps whole characters: "abcdä" at room 5 has a continuation byte at index 5, and the cut
    // moves to 4, giving "abcd".
    while (n > 0 && (static_cast<unsigned char>(Text[n]) & 0xC0) == 0x80) // Text[n] continues a character
        --n;
    // A cut that falls between CR and LF also drops the CR: "abcd\r\nx" at room 5 has LF at index
    // 5 and CR before it, so n becomes 4.
    if (n > 0 && Text[n - 1] == '\r' && Text[n] == '\n') --n;
    return Text.substr(0, n);
}

void TStringField::SetAsString(const AnsiString& Value) {
    // The length check comes before the zero-byte check, and its message reports ValueLength in
    // the field's own unit, bytes or characters.
    if (!ValueFits(Value))
        DatabaseErrorFmt(GetCountsBytes() ? SFieldValueTooLongBytes : SFieldValueTooLong,
                         {GetDisplayName(), IntToStr(ValueLength(Value)), IntToStr(GetSize())});
    // A zero byte is refused because GetValue ends the value at the first zero, so anything after
    // it would be lost.
    if (Value.find('\0') != AnsiString::npos) DatabaseErrorFmt(SFieldValueZeroChar, {GetDisplayName()});
    // The buffer is zero-filled to GetDataSize; ValueFits already ensured Value.size() is below
    // it, so memcpy fits and at least one zero byte follows.
    std::vector<char> buffer(static_cast<size_t>(GetDataSize()), 0);
    std::memcpy(buffer.data(), Value.data(), Value.size());
    SetData(buffer.data());
}

int TStringField::GetAsInteger() {
    return StrToInt(GetAsString());
}
void TStringField::SetAsInteger(int Value) {
    // Every numeric write goes through SetAsString, so the length and zero-byte checks apply to
    // the formatted number as well.
    SetAsString(IntToStr(Value));
}
Int64 TStringField::GetAsLargeint() {
    return StrToInt64(GetAsString());
}
void TStringField::SetAsLargeint(Int64 Value) {
    SetAsString(IntToStr(Value));
}
double TStringField::GetAsFloat() {
    return StrToFloat(GetAsString());
}
void TStringField::SetAsFloat(double Value) {
    SetAsString(FloatToStr(Value));
}

bool TStringField::GetAsBoolean() {
    AnsiString s = GetAsString();
    // Only the first character decides: text starting with T, t, Y or y reads true, so "yes" is
    // true, while "1", "no" and empty text are false.
    return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

void TStringField::SetAsBoolean(bool Value) {
    // "False" takes five characters, so on a field with a Size below 5 this write raises the
    // too-long error.
    SetAsString(Value ? "True" : "False");
}
