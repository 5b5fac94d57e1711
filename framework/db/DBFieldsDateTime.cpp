// The date and time fields: the text forms they read and write, and their
// conversions.
#include "DBFields.h"

#include "DateUtils.h"

#include <cmath>

using namespace Dbconsts;

KV_METACLASS(TDateTimeField, &TField::ClassInfo())
KV_METACLASS(TDateField, &TDateTimeField::ClassInfo())
KV_METACLASS(TTimeField, &TDateTimeField::ClassInfo())

namespace {

// ---- Date and time text -------------------------------------------------

bool ReadNumber(const AnsiString& S, size_t& Pos, int MaxDigits, int& Value) {
    // Reads at most MaxDigits digits and stops at the first non-digit, leaving Pos on it: with
    // MaxDigits 4, "12345" gives 1234 and Pos 4. Returns true when at least one digit was read.
    size_t start = Pos;
    Value = 0;
    while (Pos < S.size() && Pos - start < static_cast<size_t>(MaxDigits) && S[Pos] >= '0' && S[Pos] <= '9')
        Value = Value * 10 + (S[Pos++] - '0');
    return Pos > start;
}

bool Expect(const AnsiString& S, size_t& Pos, char Ch) {
    // Consumes the character only when it matches, so a failed check leaves Pos where it was.
    if (Pos >= S.size() || S[Pos] != Ch) return false;
    ++Pos;
    return true;
}

bool ParseDatePart(const AnsiString& S, size_t& Pos, TDateTime& Value) {
    int y, m, d;
    // A year of one to four digits, then a month and a day of one or two digits each, joined by
    // '-'. TryEncodeDate rejects days that do not exist, such as month 13.
    return ReadNumber(S, Pos, 4, y) && Expect(S, Pos, '-') && ReadNumber(S, Pos, 2, m) &&
           Expect(S, Pos, '-') && ReadNumber(S, Pos, 2, d) && TryEncodeDate(y, m, d, Value);
}

// "HH:MM[:SS[.F]]" with up to four decimals of the second, the engine's own
// precision; the value keeps all four.
bool ParseTimePart(const AnsiString& S, size_t& Pos, TDateTime& Value) {
    int h, mi, sec = 0, fraction = 0;
    if (!ReadNumber(S, Pos, 2, h) || !Expect(S, Pos, ':') || !ReadNumber(S, Pos, 2, mi)) return false;
    if (Pos < S.size() && S[Pos] == ':') {
        ++Pos;
        if (!ReadNumber(S, Pos, 2, sec)) return false;
        if (Pos < S.size() && S[Pos] == '.') {
            ++Pos;
            size_t start = Pos;
            if (!ReadNumber(S, Pos, 4, fraction)) return false;
            // Scales the fraction to ten-thousandths by the number of digits read: ".5" reads 5
            // and becomes 5000. A fifth decimal is not read and stays in the text, which the
            // caller then rejects.
            for (size_t n = Pos - start; n < 4; ++n)
                fraction *= 10;
        }
    }
    TDateTime whole;
    // TryEncodeTime only validates the hours, minutes and seconds; the result is built separately
    // so the fraction is not limited to milliseconds.
    if (!TryEncodeTime(h, mi, sec, 0, whole)) return false;
    // Counted in ten-thousandths of a second with 64-bit arithmetic: 01:02:03.4 is 3723 × 10000 +
    // 4000 = 37234000 units, then divided by TenthMSecsPerDay for the fraction of a day.
    Value = static_cast<double>((static_cast<Int64>(h) * 3600 + mi * 60 + sec) * 10000 + fraction) /
            TenthMSecsPerDay;
    return true;
}

bool ParseDateTimeText(const AnsiString& Text, TFieldType Type, TDateTime& Value) {
    // Blanks around the text are ignored, but none are allowed inside it beyond the single
    // separator.
    AnsiString s = Trim(Text);
    size_t pos = 0;
    TDateTime date = 0, time = 0;
    switch (Type) {
    case ftDate:
        if (!ParseDatePart(s, pos, date)) return false;
        break;
    case ftTime:
        if (!ParseTimePart(s, pos, time)) return false;
        break;
    default:
        if (!ParseDatePart(s, pos, date)) return false;
        // For a date-time the time is optional; when present it follows exactly one space or 'T'.
        if (pos < s.size()) {
            if (s[pos] != ' ' && s[pos] != 'T') return false;
            ++pos;
            if (!ParseTimePart(s, pos, time)) return false;
        }
        break;
    }
    // Any text left after the parsed parts makes the whole text invalid.
    if (pos != s.size()) return false;
    // Before day zero the time counts away from zero, so it is subtracted: day -2 with time 0.25
    // gives -2.25.
    Value = date < 0 ? date - time : date + time;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Date and time fields

TDateTimeField::TDateTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftDateTime) {}

TDateTimeField::TDateTimeField(TComponent* AOwner, TFieldType DataType) : TField(AOwner) {
    SetDataType(DataType);
}

TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner, ftDate) {}
TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftTime) {}

bool TDateTimeField::GetValue(TDateTime& Value) {
    return GetData(&Value, false);
}

TDateTime TDateTimeField::GetAsDateTime() {
    TDateTime v;
    // A null field reads as 0.
    return GetValue(v) ? v : 0;
}

double TDateTimeField::GetAsFloat() {
    return GetAsDateTime();
}

AnsiString TDateTimeField::GetAsString() {
    AnsiString text;
    // The string form is the locale text of GetFieldText, while SetAsString reads only the fixed
    // year-month-day form of ParseDateTimeText.
    GetFieldText(text, false);
    return text;
}

void TDateTimeField::GetFieldText(AnsiString& Text, bool DisplayText) {
    (void)DisplayText;
    TDateTime v;
    if (!GetValue(v)) {
        Text.clear();
        return;
    }
    // The type picks the text: a date alone uses DateToStr, a time alone uses TimeToStr, and every
    // other type uses the full DateTimeToStr.
    switch (GetDataType()) {
    case ftDate:
        Text = DateToStr(v);
        break;
    case ftTime:
        Text = TimeToStr(v);
        break;
    default:
        Text = DateTimeToStr(v);
        break;
    }
}

void TDateTimeField::SetAsDateTime(TDateTime Value) {
    // The native forms hold the years 1 to 9999, to 1/10000 s. Before
    // 1899-12-30 the time counts away from zero: 0001-01-01 12:00 is -693593.5.
    constexpr int FirstDay = 1, LastDay = DateDelta + 2958465; // 0001-01-01, 9999-12-31
    int day, time;
    // If DateTimeToTenthMSecs fails, or the day number falls outside FirstDay..LastDay, the
    // invalid date-time error names both the value and the field. Otherwise the value is stored as
    // given.
    if (!DateTimeToTenthMSecs(Value, day, time) || day < FirstDay || day > LastDay)
        DatabaseErrorFmt(SInvalidDateTimeValue, {FloatToStr(Value), GetDisplayName()});
    SetData(&Value, false);
}

void TDateTimeField::SetAsFloat(double Value) {
    SetAsDateTime(Value);
}

void TDateTimeField::SetAsString(const AnsiString& Value) {
    // Empty text clears the field instead of being parsed.
    if (Value.empty()) {
        Clear();
        return;
    }
    TDateTime v;
    if (!ParseDateTimeText(Value, GetDataType(), v)) {
        // The message follows the field type. Unlike the other failures here, it is raised as
        // EConvertError rather than through DatabaseErrorFmt.
        const TResStringRec& message = GetDataType() == ftDate   ? SInvalidDateValue
                                       : GetDataType() == ftTime ? SInvalidTimeValue
                                                                 : SInvalidDateTimeValue;
        throw EConvertError(LoadDBMessage(message, {Value, GetDisplayName()}));
    }
    // The parsed value still has to pass the year-range check of SetAsDateTime.
    SetAsDateTime(v);
}
