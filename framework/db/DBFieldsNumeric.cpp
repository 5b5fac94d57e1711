// The numeric fields (integer, smallint, largeint, float and BCD): their
// published properties, the display and edit formats of numbers, range
// checks and conversions.
#include "DBFields.h"

#include "DB.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace Dbconsts;

KV_PUBLISHED_ABSTRACT_METACLASS(TNumericField, &TField::ClassInfo())
KV_PUBLISHED_METACLASS(TIntegerField, &TNumericField::ClassInfo())
KV_METACLASS(TSmallintField, &TIntegerField::ClassInfo())
KV_PUBLISHED_METACLASS(TLargeintField, &TNumericField::ClassInfo())
KV_PUBLISHED_METACLASS(TFloatField, &TNumericField::ClassInfo())
KV_PUBLISHED_METACLASS(TBCDField, &TNumericField::ClassInfo())

void TNumericField::Publish(TPublisher<TNumericField>& P) {
    P.Prop("DisplayFormat", &TNumericField::GetDisplayFormat, &TNumericField::SetDisplayFormat);
    P.Prop("EditFormat", &TNumericField::GetEditFormat, &TNumericField::SetEditFormat);
}

void TIntegerField::Publish(TPublisher<TIntegerField>& P) {
    P.Prop("MaxValue", &TIntegerField::GetMaxValue, &TIntegerField::SetMaxValue).Default(0);
    P.Prop("MinValue", &TIntegerField::GetMinValue, &TIntegerField::SetMinValue).Default(0);
}

void TLargeintField::Publish(TPublisher<TLargeintField>& P) {
    P.Prop("MaxValue", &TLargeintField::GetMaxValue, &TLargeintField::SetMaxValue).Default(Int64{0});
    P.Prop("MinValue", &TLargeintField::GetMinValue, &TLargeintField::SetMinValue).Default(Int64{0});
}

void TFloatField::Publish(TPublisher<TFloatField>& P) {
    P.Prop("Currency", &TFloatField::GetCurrency, &TFloatField::SetCurrency).Default(false);
    P.Prop("MaxValue", &TFloatField::GetMaxValue, &TFloatField::SetMaxValue);
    P.Prop("MinValue", &TFloatField::GetMinValue, &TFloatField::SetMinValue);
    P.Prop("Precision", &TFloatField::GetPrecision, &TFloatField::SetPrecision).Default(15);
}

void TBCDField::Publish(TPublisher<TBCDField>& P) {
    P.Prop("Currency", &TBCDField::GetCurrency, &TBCDField::SetCurrency).Default(false);
    P.Prop("Precision", &TBCDField::GetPrecision, &TBCDField::SetPrecision).Default(0);
    // Size is the count of decimals, so its default of 4 matches the constructor.
    P.Prop("Size", &TField::GetSize, &TField::SetSize).Default(4);
}

namespace {

// ---- Number formatting ----------------------------------------------------

// A decimal value 0.Digits x 10^Exponent; no leading or trailing zero
// digits; empty Digits is zero.
struct TDecimal {
    bool Negative = false;
    // For example, 123.45 is Digits "12345" with Exponent 3, and 0.05 is Digits "5" with Exponent
    // -1.
    std::string Digits;
    int Exponent = 0;

    bool IsZero() const { return Digits.empty(); }
    // Strips leading zeros, lowering Exponent by one for each, then trailing zeros, which leave
    // the value unchanged: "00120" with Exponent 5 (that is, 120) becomes "12" with Exponent 3.
    // All zeros become the canonical zero with Exponent 0.
    void Normalize() {
        size_t lead = Digits.find_first_not_of('0');
        if (lead == std::string::npos) {
            Digits.clear();
            Exponent = 0;
            return;
        }
        Digits.erase(0, lead);
        Exponent -= static_cast<int>(lead);
        Digits.erase(Digits.find_last_not_of('0') + 1);
    }
    // Rounds half away from zero to Decimals places after the point.
    void Round(int Decimals) {
        if (IsZero()) return;
        // keep is the count of digits that survive: 1.2345 (Exponent 1) rounded to two places
        // keeps 3 digits and drops the 4 without a carry, giving 1.23.
        int keep = Exponent + Decimals;
        if (keep >= static_cast<int>(Digits.size())) return;
        // The first digit lies more than one place past the cut, so the value rounds to zero;
        // Negative is left as it was.
        if (keep < 0) {
            Digits.clear();
            return;
        }
        bool up = Digits[static_cast<size_t>(keep)] >= '5';
        Digits.resize(static_cast<size_t>(keep));
        // Carries leftwards, turning nines into zeros: 9.96 rounded to one place keeps "99", and
        // the carry turns both digits into "00".
        for (size_t i = Digits.size(); up && i-- > 0;) {
            if (Digits[i] == '9') {
                Digits[i] = '0';
            } else {
                ++Digits[i];
                up = false;
            }
        }
        // A carry out of every digit adds a leading 1 one place higher. 9.96 becomes "100" with
        // Exponent 2, normalized to "1", which is 10. With keep 0, 0.6 rounded to no places
        // becomes 1 the same way.
        if (up) {
            Digits.insert(Digits.begin(), '1');
            ++Exponent;
        }
        Normalize();
    }
    // Digit at 10^Power (0 for the units).
    char DigitAt(int Power) const {
        // With Exponent 3 for 123.45, power 0 maps to index 2 ('3') and power -1 to index 3 ('4').
        // Positions outside Digits read as '0'.
        int index = Exponent - 1 - Power;
        return index >= 0 && index < static_cast<int>(Digits.size()) ? Digits[static_cast<size_t>(index)]
                                                                     : '0';
    }
};

TDecimal DecimalFromDouble(double Value) {
    TDecimal d;
    // Negative zero is treated as positive, so it never shows a minus sign.
    d.Negative = std::signbit(Value) && Value != 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(Value)); // 15 significant digits
    const char* e = std::strchr(buf, 'e');
    // The %e text has the form "d.dddd...e±XX". The first digit plus the 14 after the point form
    // Digits, and the exponent gains 1 because TDecimal's point sits before the first digit.
    // 1234.5 gives "123450000000000" with Exponent 4, normalized to "12345".
    d.Digits.assign(buf, 1);
    d.Digits.append(buf + 2, static_cast<size_t>(e - (buf + 2)));
    d.Exponent = std::atoi(e + 1) + 1;
    d.Normalize();
    if (d.IsZero()) d.Negative = false;
    return d;
}

TDecimal DecimalFromInt64(Int64 Value) {
    TDecimal d;
    d.Negative = Value < 0;
    // The magnitude is taken in unsigned arithmetic, so the most negative Int64 needs no positive
    // counterpart.
    unsigned long long m =
        d.Negative ? 0 - static_cast<unsigned long long>(Value) : static_cast<unsigned long long>(Value);
    d.Digits = std::to_string(m);
    // Every digit is an integer digit. Normalize then drops trailing zeros, so 1200 becomes "12"
    // with Exponent 4, and 0 becomes the empty zero.
    d.Exponent = static_cast<int>(d.Digits.size());
    d.Normalize();
    return d;
}

TDecimal DecimalFromBcd(const TBcd& Value) {
    AnsiString text = BcdToStr(Value);
    TDecimal d;
    // The BcdToStr text is read as an optional '-', the integer digits, then the fraction after an
    // optional '.'. "-0.050" gives Digits "0050" with Exponent 1, normalized to "5" with Exponent
    // -1.
    d.Negative = !text.empty() && text[0] == '-';
    size_t dot = text.find('.');
    size_t start = d.Negative ? 1 : 0;
    AnsiString whole = text.substr(start, dot == AnsiString::npos ? AnsiString::npos : dot - start);
    d.Digits = whole + (dot == AnsiString::npos ? AnsiString() : text.substr(dot + 1));
    d.Exponent = static_cast<int>(whole.size());
    d.Normalize();
    if (d.IsZero()) d.Negative = false;
    return d;
}

// A BCD value as Currency shows itself: no trailing zeros, no empty fraction.
AnsiString GeneralBcdText(const TBcd& Value) {
    AnsiString text = BcdToStr(Value);
    if (text.find('.') == AnsiString::npos) return text;
    // Trailing fraction zeros go first, then a bare point: "12.500" shows as "12.5", "3.000" as
    // "3" and "-0.00" as "0".
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? AnsiString("0") : text;
}

// One parsed format section. Prefix holds the literal text before the first placeholder or point,
// and Suffix the literal text after it. MinInt and MinDec count the zeros that force digits,
// MaxDec counts all fraction placeholders, and ExpDigits counts the placeholders after E+ or E-.
struct TSection {
    AnsiString Prefix, Suffix;
    int MinInt = 0, MinDec = 0, MaxDec = 0, ExpDigits = 0;
    bool Thousands = false, Scientific = false, ExpPlus = false, Placeholders = false;
};

std::vector<AnsiString> SplitSections(const AnsiString& Format) {
    // Splits at each ';' outside quotes and keeps the quotes in the section text for ParseSection.
    // There is always at least one section, and "0;;" yields three, the last two empty.
    std::vector<AnsiString> sections(1);
    char quote = 0;
    for (char ch : Format) {
        if (quote) {
            if (ch == quote) quote = 0;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
        } else if (ch == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += ch;
    }
    return sections;
}

TSection ParseSection(const AnsiString& Text) {
    TSection s;
    bool decimal = false, intZero = false;
    int decPlaces = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        char ch = Text[i];
        // Literal text goes to Prefix until the first placeholder or point and to Suffix
        // afterwards, so literals between placeholders also end up in Suffix.
        AnsiString& literal = s.Placeholders ? s.Suffix : s.Prefix;
        if (ch == '"' || ch == '\'') {
            size_t end = Text.find(ch, i + 1);
            // An unclosed quote takes the rest of the section as literal text.
            if (end == AnsiString::npos) end = Text.size();
            literal += Text.substr(i + 1, end - i - 1);
            i = end;
        } else if (ch == '0' || ch == '#') {
            // After the exponent marker, every placeholder only counts exponent digits.
            if (s.Scientific) {
                ++s.ExpDigits;
                continue;
            }
            s.Placeholders = true;
            if (decimal) {
                ++decPlaces;
                // MinDec is the position of the last '0' after the point: "0.0#0" gives MinDec 3
                // and "0.0##" gives MinDec 1, both with MaxDec 3.
                if (ch == '0') s.MinDec = decPlaces;
            } else if (ch == '0' || intZero) {
                intZero = true;
                ++s.MinInt;
            }
        } else if (ch == '.' && !decimal && !s.Scientific) {
            decimal = true;
            s.Placeholders = true;
        } else if (ch == ',' && !decimal && !s.Scientific) {
            // A comma anywhere in the integer part turns on grouping; its position does not
            // matter.
            s.Thousands = true;
        } else if ((ch == 'E' || ch == 'e') && s.Placeholders && !s.Scientific && i + 1 < Text.size() &&
                   (Text[i + 1] == '+' || Text[i + 1] == '-')) {
            // E or e is an exponent marker only after a placeholder and directly before a sign;
            // otherwise it is literal text.
            s.Scientific = true;
            s.ExpPlus = Text[i + 1] == '+';
            ++i;
        } else {
            literal += ch;
        }
    }
    s.MaxDec = decPlaces;
    return s;
}

AnsiString FormatFixed(const TSection& s, const TDecimal& Value) {
    AnsiString whole;
    // Builds the integer digits from the value's highest place or from MinInt places, whichever is
    // more.
    for (int p = std::max(Value.Exponent, s.MinInt) - 1; p >= 0; --p)
        whole += Value.DigitAt(p);
    size_t lead = whole.find_first_not_of('0');
    // Leading zeros are stripped but MinInt digits are kept: 42 with "0000" stays "0042", and with
    // "#" it becomes "42". A value below one with MinInt 0 gets no integer digits, so 0.5 with
    // "#.#" shows ".5".
    whole.erase(0, std::min(lead == AnsiString::npos ? whole.size() : lead,
                            whole.size() - std::min(whole.size(), static_cast<size_t>(s.MinInt))));
    if (s.Thousands && whole.size() > 3) {
        AnsiString grouped;
        for (size_t i = 0; i < whole.size(); ++i) {
            // A comma goes before each digit whose remaining count is a multiple of three:
            // "1234567" becomes "1,234,567".
            if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
            grouped += whole[i];
        }
        whole = grouped;
    }
    AnsiString fraction;
    for (int p = -1; p >= -s.MaxDec; --p)
        fraction += Value.DigitAt(p);
    // Fraction digits are taken up to MaxDec, then trailing zeros are dropped down to MinDec: 1.5
    // with "0.00#" reads "500", which is trimmed to "50", giving "1.50". The value must already be
    // rounded to MaxDec.
    while (static_cast<int>(fraction.size()) > s.MinDec && fraction.back() == '0')
        fraction.pop_back();
    AnsiString text = whole;
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

AnsiString FormatScientific(const TSection& s, TDecimal Value) {
    // The mantissa keeps MinInt integer digits, and at least one.
    int intDigits = std::max(s.MinInt, 1);
    int exponent = 0;
    if (!Value.IsZero()) {
        // Shifts the point so that intDigits digits stand before it. 12345 with "0.00E+00" has
        // Exponent 5, giving exponent 4 and mantissa 1.2345, which rounds to 1.23 and shows as
        // "1.23E+04".
        exponent = Value.Exponent - intDigits;
        Value.Exponent = intDigits;
        Value.Round(s.MaxDec);
        if (Value.Exponent > intDigits) { // rounding carried into a new digit
            // 99960 with "0.0E+0" rounds 9.996 to 10.0, so the exponent moves from 4 to 5 and the
            // mantissa goes back to 1.0, giving "1.0E+5".
            ++exponent;
            Value.Exponent = intDigits;
        }
    }
    TSection mantissa = s;
    mantissa.MinInt = intDigits;
    mantissa.Thousands = false;
    AnsiString text = FormatFixed(mantissa, Value);
    text += 'E';
    // A negative exponent always shows its minus; a plus appears only when the format had E+. The
    // magnitude is padded with zeros to ExpDigits.
    if (exponent < 0)
        text += '-';
    else if (s.ExpPlus)
        text += '+';
    AnsiString digits = std::to_string(std::abs(exponent));
    if (static_cast<int>(digits.size()) < s.ExpDigits)
        digits.insert(0, static_cast<size_t>(s.ExpDigits) - digits.size(), '0');
    return text + digits;
}

AnsiString FormatSection(const TSection& s, TDecimal Value) {
    // A section without placeholders shows only its literal text, whatever the value.
    if (!s.Placeholders) return s.Prefix + s.Suffix;
    // Scientific sections round after shifting the point, inside FormatScientific. Neither path
    // writes the sign; FormatDecimal decides it.
    if (!s.Scientific) Value.Round(s.MaxDec);
    return s.Prefix + (s.Scientific ? FormatScientific(s, Value) : FormatFixed(s, Value)) + s.Suffix;
}

AnsiString FormatDecimal(const AnsiString& Format, TDecimal Value, const AnsiString& General) {
    // An empty format falls back to the caller's general text.
    if (Format.empty()) return General;
    std::vector<AnsiString> sections = SplitSections(Format);
    TSection first = ParseSection(sections[0]);
    TDecimal rounded = Value;
    // The zero and negative tests use the value rounded as the first section would show it.
    if (!first.Scientific) rounded.Round(first.MaxDec);
    // The third section shows values that round to zero: 0.004 with "0.00;-0.00;nil" gives "nil".
    if (rounded.IsZero() && sections.size() >= 3 && !sections[2].empty())
        return FormatSection(ParseSection(sections[2]), Value);
    // A negative value that rounds to zero is shown by the first section without a minus, so
    // -0.001 with "0.00" shows "0.00".
    if (Value.Negative && !rounded.IsZero()) {
        if (sections.size() >= 2 && !sections[1].empty())
            return FormatSection(ParseSection(sections[1]), Value);
        // Without a second section, a minus is put before the first section's whole output, prefix
        // included.
        return "-" + FormatSection(first, Value);
    }
    return FormatSection(first, Value);
}

AnsiString FormatFloatText(const AnsiString& Format, double Value) {
    return FormatDecimal(Format, DecimalFromDouble(Value), FloatToStr(Value));
}

AnsiString FormatIntText(const AnsiString& Format, Int64 Value) {
    return FormatDecimal(Format, DecimalFromInt64(Value), IntToStr(Value));
}

AnsiString GeneralFloat(double Value, int Precision) {
    // NaN and infinities keep FloatToStr's text.
    if (!std::isfinite(Value)) return FloatToStr(Value);
    char buf[64];
    // %G keeps Precision significant digits, clamped to 1..17, and switches to exponent form for
    // large or small magnitudes: 1234567 with precision 3 shows "1.23E+06".
    std::snprintf(buf, sizeof buf, "%.*G", std::clamp(Precision, 1, 17), Value);
    return buf;
}

// A number as the engine's CAST reads it: "[+|-]digits[.digits][e[+|-]digits]"
// (digits on at least one side of the point; blanks around it), written out
// without exponent as "[-]digits[.digits]". False for any other text.
bool PlainNumberText(const AnsiString& Text, AnsiString& Plain) {
    AnsiString t = Trim(Text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    std::string digits;
    Int64 whole = -1; // digits before the point, once the point is read
    for (; i < t.size(); ++i) {
        char ch = t[i];
        if (ch >= '0' && ch <= '9')
            digits += ch;
        else if (ch == '.' && whole < 0)
            whole = static_cast<Int64>(digits.size());
        else
            break;
    }
    // A sign or point with no digit, such as "." or "-", is not a number.
    if (digits.empty()) return false;
    if (whole < 0) whole = static_cast<Int64>(digits.size());
    Int64 exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool down = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) down = t[i++] == '-';
        size_t start = i;
        // Beyond any digits given plus the widest BCD, more exponent changes nothing.
        const Int64 Bound = static_cast<Int64>(digits.size()) + 1000;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (t[i] - '0'), Bound);
        // An exponent marker with no digits after it, as in "5e", fails.
        if (i == start) return false;
        if (down) exponent = -exponent;
    }
    // Any trailing text makes the whole text invalid.
    if (i != t.size()) return false;
    // point is where the decimal point falls within digits once the exponent is applied: "1.5e3"
    // has digits "15", whole 1 and exponent 3, so point 4 pads two zeros to give "1500".
    Int64 point = whole + exponent;
    auto size = static_cast<Int64>(digits.size());
    if (point <= 0) {
        // A point at or before the first digit gets zeros in front so that one integer digit
        // remains: "-.25e-1" has point -1, becomes "0025" with point 1, and is written as
        // "-0.025".
        digits.insert(0, static_cast<size_t>(1 - point), '0');
        point = 1;
    } else if (point > size) {
        digits.append(static_cast<size_t>(point - size), '0');
    }
    size = static_cast<Int64>(digits.size());
    Plain = negative ? "-" : "";
    Plain += digits.substr(0, static_cast<size_t>(point));
    // Leading integer zeros and trailing fraction zeros are kept as given.
    if (point < size) Plain += "." + digits.substr(static_cast<size_t>(point));
    return true;
}

bool InInt64Range(double Value) {
    // The upper bound is exclusive because 2^63 itself does not fit in Int64 while -2^63 does.
    // This test keeps the later conversion to Int64 defined.
    return std::isfinite(Value) && Value >= -9223372036854775808.0 && Value < 9223372036854775808.0;
}

} // namespace

// ---------------------------------------------------------------------------
// Numeric fields

TNumericField::TNumericField(TComponent* AOwner) : TField(AOwner) {
    // Numbers align right by default.
    SetAlignment(taRightJustify);
}

void TNumericField::SetDisplayFormat(const AnsiString& Value) {
    // An unchanged value causes no PropertyChanged notification.
    if (FDisplayFormat == Value) return;
    FDisplayFormat = Value;
    PropertyChanged(false);
}

void TNumericField::SetEditFormat(const AnsiString& Value) {
    if (FEditFormat == Value) return;
    FEditFormat = Value;
    PropertyChanged(false);
}

Int64 TNumericField::IntegerFromText(const AnsiString& Text, Int64 Min, Int64 Max) const {
    Int64 v;
    // Plain integer text takes the fast path; only other forms go through BCD.
    if (TryStrToInt64(Text, v)) return v;
    // The engine takes decimals and exponents into an integer, rounded half away from zero.
    AnsiString plain;
    // Text that is not a number raises the invalid-integer error. A number too large for Int64
    // raises a range error instead, and Min and Max are used only for its message.
    if (!PlainNumberText(Text, plain)) DatabaseErrorFmt(SInvalidIntegerValue, {Text, GetDisplayName()});
    TBcd bcd;
    // With 0 decimals, "2.5" becomes 3 and "1e3" becomes 1000.
    if (!TryStrToBCD(plain, bcd, 0) || !BCDToScaled(bcd, 0, v))
        RangeError(Trim(Text), IntToStr(Min), IntToStr(Max));
    return v;
}

const AnsiString& TNumericField::TextFormat(bool DisplayText) const {
    // Display text always uses DisplayFormat. Edit text uses EditFormat, or DisplayFormat when
    // EditFormat is empty.
    return DisplayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
}

// FMinRange and FMaxRange are the bounds of the stored type; the plain integer field takes the
// full 32-bit range.
TIntegerField::TIntegerField(TComponent* AOwner)
    : TIntegerField(AOwner, ftInteger, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()) {}

TIntegerField::TIntegerField(TComponent* AOwner, TFieldType DataType, int MinRange, int MaxRange)
    : TNumericField(AOwner), FMinRange(MinRange), FMaxRange(MaxRange) {
    SetDataType(DataType);
    SetValidChars("+-0123456789");
}

void TIntegerField::CheckRange(Int64 Value, const AnsiString& Text) const {
    Int64 lo = FMinRange, hi = FMaxRange;
    // MinValue and MaxValue both zero mean there are no user bounds. Otherwise they narrow the
    // type range, so setting only MaxValue to 100 also makes 0 the lower bound.
    if (FMinValue != 0 || FMaxValue != 0) {
        lo = std::max<Int64>(lo, FMinValue);
        hi = std::min<Int64>(hi, FMaxValue);
    }
    if (Value < lo || Value > hi)
        RangeError(Text.empty() ? IntToStr(Value) : Text, IntToStr(lo), IntToStr(hi));
}

bool TIntegerField::GetValue(int& Value) {
    std::int32_t v;
    // A false result from GetData means the field is null; the getters below then give 0 or an
    // empty string.
    if (!GetData(&v)) return false;
    Value = v;
    return true;
}

int TIntegerField::GetAsInteger() {
    int v;
    return GetValue(v) ? v : 0;
}

Int64 TIntegerField::GetAsLargeint() {
    return GetAsInteger();
}
double TIntegerField::GetAsFloat() {
    return GetAsInteger();
}

AnsiString TIntegerField::GetAsString() {
    int v;
    return GetValue(v) ? IntToStr(v) : AnsiString();
}

void TIntegerField::GetFieldText(AnsiString& Text, bool DisplayText) {
    int v;
    if (!GetValue(v)) {
        Text.clear();
        return;
    }
    const AnsiString& fmt = TextFormat(DisplayText);
    // Without a format, the value shows as a plain integer.
    Text = fmt.empty() ? IntToStr(v) : FormatIntText(fmt, v);
}

void TIntegerField::SetAsInteger(int Value) {
    SetAsLargeint(Value);
}

void TIntegerField::SetAsLargeint(Int64 Value) {
    // The range check comes before the 32-bit cast, and its bounds never leave
    // FMinRange..FMaxRange, so only values that fit are narrowed.
    CheckRange(Value);
    auto v = static_cast<std::int32_t>(Value);
    SetData(&v);
}

void TIntegerField::SetAsFloat(double Value) {
    // nearbyint follows the current rounding mode, which rounds ties to even by default. So 2.5 is
    // stored as 2, unlike text, which IntegerFromText rounds half away from zero.
    double rounded = std::nearbyint(Value);
    // Converting a double outside Int64 is undefined, so such values raise the range error first,
    // showing the type range.
    if (!InInt64Range(rounded)) RangeError(FloatToStr(Value), IntToStr(FMinRange), IntToStr(FMaxRange));
    SetAsLargeint(static_cast<Int64>(rounded));
}

void TIntegerField::SetAsString(const AnsiString& Value) {
    if (Value.empty()) {
        Clear();
        return;
    }
    // The range error shows the text as it was given.
    Int64 v = IntegerFromText(Value, FMinRange, FMaxRange);
    // Checked here against the trimmed text so that the message shows what was entered;
    // SetAsLargeint checks again with the number.
    CheckRange(v, Trim(Value));
    SetAsLargeint(v);
}

// Smallints reuse the integer storage with 16-bit bounds.
TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner, ftSmallint, -32768, 32767) {}

TLargeintField::TLargeintField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftLargeint);
    SetValidChars("+-0123456789");
}

void TLargeintField::CheckRange(Int64 Value, const AnsiString& Text) const {
    // Only user bounds apply, and only when either one is non-zero; the type range is the whole of
    // Int64.
    if ((FMinValue != 0 || FMaxValue != 0) && (Value < FMinValue || Value > FMaxValue))
        RangeError(Text.empty() ? IntToStr(Value) : Text, IntToStr(FMinValue), IntToStr(FMaxValue));
}

bool TLargeintField::GetValue(Int64& Value) {
    std::int64_t v;
    if (!GetData(&v)) return false;
    Value = v;
    return true;
}

Int64 TLargeintField::GetAsLargeint() {
    Int64 v;
    return GetValue(v) ? v : 0;
}

int TLargeintField::GetAsInteger() {
    Int64 v = GetAsLargeint();
    // Values outside 32 bits raise a range error rather than being truncated.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        RangeError(IntToStr(v), IntToStr(std::numeric_limits<std::int32_t>::min()),
                   IntToStr(std::numeric_limits<std::int32_t>::max()));
    return static_cast<int>(v);
}

double TLargeintField::GetAsFloat() {
    return static_cast<double>(GetAsLargeint());
}

AnsiString TLargeintField::GetAsString() {
    Int64 v;
    return GetValue(v) ? IntToStr(v) : AnsiString();
}

void TLargeintField::GetFieldText(AnsiString& Text, bool DisplayText) {
    Int64 v;
    if (!GetValue(v)) {
        Text.clear();
        return;
    }
    const AnsiString& fmt = TextFormat(DisplayText);
    Text = fmt.empty() ? IntToStr(v) : FormatIntText(fmt, v);
}

void TLargeintField::SetAsLargeint(Int64 Value) {
    CheckRange(Value);
    std::int64_t v = Value;
    SetData(&v);
}

void TLargeintField::SetAsInteger(int Value) {
    SetAsLargeint(Value);
}

void TLargeintField::SetAsFloat(double Value) {
    double rounded = std::nearbyint(Value);
    // Rounded values outside Int64 raise the range error, showing the full Int64 range.
    if (!InInt64Range(rounded))
        RangeError(FloatToStr(Value), IntToStr(std::numeric_limits<Int64>::min()),
                   IntToStr(std::numeric_limits<Int64>::max()));
    SetAsLargeint(static_cast<Int64>(rounded));
}

void TLargeintField::SetAsString(const AnsiString& Value) {
    if (Value.empty()) {
        Clear();
        return;
    }
    Int64 v = IntegerFromText(Value, std::numeric_limits<Int64>::min(), std::numeric_limits<Int64>::max());
    CheckRange(v, Trim(Value));
    SetAsLargeint(v);
}

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftFloat);
    SetValidChars("+-0123456789.Ee");
}

void TFloatField::SetPrecision(int Value) {
    // Out-of-range precisions are clamped to 2..15 rather than rejected.
    Value = std::clamp(Value, 2, 15);
    if (FPrecision == Value) return;
    FPrecision = Value;
    PropertyChanged(false);
}

void TFloatField::SetCurrency(bool Value) {
    if (FCurrency == Value) return;
    FCurrency = Value;
    PropertyChanged(false);
}

bool TFloatField::GetValue(double& Value) {
    return GetData(&Value);
}

double TFloatField::GetAsFloat() {
    double v;
    return GetValue(v) ? v : 0;
}

int TFloatField::GetAsInteger() {
    double v = std::nearbyint(GetAsFloat());
    // Written as a negated test so that NaN, which fails every comparison, also raises the range
    // error.
    if (!(v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()))
        RangeError(FloatToStr(v), IntToStr(std::numeric_limits<std::int32_t>::min()),
                   IntToStr(std::numeric_limits<std::int32_t>::max()));
    return static_cast<int>(v);
}

Int64 TFloatField::GetAsLargeint() {
    double v = std::nearbyint(GetAsFloat());
    // Non-finite and out-of-range values raise before the conversion.
    if (!InInt64Range(v))
        RangeError(FloatToStr(v), IntToStr(std::numeric_limits<Int64>::min()),
                   IntToStr(std::numeric_limits<Int64>::max()));
    return static_cast<Int64>(v);
}

AnsiString TFloatField::GetAsString() {
    double v;
    return GetValue(v) ? FloatToStr(v) : AnsiString();
}

void TFloatField::GetFieldText(AnsiString& Text, bool DisplayText) {
    double v;
    if (!GetValue(v)) {
        Text.clear();
        return;
    }
    const AnsiString& fmt = TextFormat(DisplayText);
    // A format takes precedence. Otherwise Currency shows exactly two decimals, and other values
    // show Precision significant digits.
    if (!fmt.empty())
        Text = FormatFloatText(fmt, v);
    else if (FCurrency)
        Text = FormatFloatText("0.00", v);
    else
        Text = GeneralFloat(v, FPrecision);
}

void TFloatField::SetAsFloat(double Value) {
    // NaN and infinities are never stored.
    if (!std::isfinite(Value)) DatabaseErrorFmt(SInvalidFloatValue, {FloatToStr(Value), GetDisplayName()});
    // Bounds apply only when either one is non-zero.
    if ((FMinValue != 0 || FMaxValue != 0) && (Value < FMinValue || Value > FMaxValue))
        RangeError(FloatToStr(Value), FloatToStr(FMinValue), FloatToStr(FMaxValue));
    SetData(&Value);
}

void TFloatField::SetAsInteger(int Value) {
    SetAsFloat(Value);
}
void TFloatField::SetAsLargeint(Int64 Value) {
    SetAsFloat(static_cast<double>(Value));
}

void TFloatField::SetAsString(const AnsiString& Value) {
    if (Value.empty()) {
        Clear();
        return;
    }
    double v;
    // Text that TryStrToFloat refuses gets a second chance through PlainNumberText, which accepts
    // the engine's number forms.
    if (!TryStrToFloat(Value, v)) {
        AnsiString plain;
        if (!PlainNumberText(Value, plain)) DatabaseErrorFmt(SInvalidFloatValue, {Value, GetDisplayName()});
        // A number beyond a double's range; one below its smallest is as near zero as a double gets.
        v = std::strtod(plain.c_str(), nullptr);
        // A number too large for a double becomes infinite and raises out-of-range.
        if (!std::isfinite(v)) DatabaseErrorFmt(SFieldOutOfRange, {GetDisplayName()});
    }
    SetAsFloat(v);
}

TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftBCD);
    // Size counts the decimals kept; every write is rescaled to it.
    TField::SetSize(4);
    SetValidChars("+-0123456789.");
}

void TBCDField::CheckTypeSize(int Value) {
    // The decimals of a NUMERIC: at most 18.
    if (Value < 0 || Value > 18) DatabaseErrorFmt(SInvalidFieldSize, {});
}

void TBCDField::SetPrecision(int Value) {
    // Unlike TFloatField::SetPrecision, an out-of-range precision raises instead of being clamped.
    if (Value < 0 || Value > MaxBcdDigits) DatabaseErrorFmt(SInvalidFieldSize, {});
    if (FPrecision == Value) return;
    FPrecision = Value;
    PropertyChanged(false);
}

void TBCDField::SetCurrency(bool Value) {
    if (FCurrency == Value) return;
    FCurrency = Value;
    PropertyChanged(false);
}

void TBCDField::OutOfRange() const {
    DatabaseErrorFmt(SFieldOutOfRange, {GetDisplayName()});
}

bool TBCDField::GetValue(TBcd& Value) {
    // A false result means the field is null.
    return GetDataSetValue(&Value, sizeof Value);
}

bool TBCDField::GetValue(Currency& Value) {
    TBcd bcd;
    if (!GetValue(bcd)) return false;
    // A value beyond Currency's range raises instead of returning.
    if (!BCDToCurr(bcd, Value)) OutOfRange();
    return true;
}

TBcd TBCDField::GetAsBCD() {
    TBcd bcd;
    // A null field reads as zero at the field's Size decimals.
    if (!GetValue(bcd)) ScaledToBCD(0, 0, bcd, 32, GetSize());
    return bcd;
}

Currency TBCDField::GetAsCurrency() {
    Currency v;
    return GetValue(v) ? v : Currency();
}

double TBCDField::GetAsFloat() {
    TBcd bcd;
    return GetValue(bcd) ? BcdToDouble(bcd) : 0;
}

Int64 TBCDField::GetAsLargeint() {
    TBcd bcd;
    if (!GetValue(bcd)) return 0;
    Int64 v;
    // Values beyond Int64 make BCDToScaled fail, which raises out-of-range.
    if (!BCDToScaled(bcd, 0, v)) OutOfRange();
    return v;
}

int TBCDField::GetAsInteger() {
    Int64 v = GetAsLargeint();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        RangeError(IntToStr(v), IntToStr(std::numeric_limits<std::int32_t>::min()),
                   IntToStr(std::numeric_limits<std::int32_t>::max()));
    return static_cast<int>(v);
}

AnsiString TBCDField::GetAsString() {
    TBcd bcd;
    // The string form is the general text without trailing zeros, even when a format is set.
    return GetValue(bcd) ? GeneralBcdText(bcd) : AnsiString();
}

void TBCDField::GetFieldText(AnsiString& Text, bool DisplayText) {
    TBcd bcd;
    if (!GetValue(bcd)) {
        Text.clear();
        return;
    }
    const AnsiString& fmt = TextFormat(DisplayText);
    AnsiString general = GeneralBcdText(bcd);
    // A format takes precedence. Otherwise Currency shows two decimals, rounded half away from
    // zero by TDecimal::Round, and other values show the general text.
    if (!fmt.empty())
        Text = FormatDecimal(fmt, DecimalFromBcd(bcd), general);
    else if (FCurrency)
        Text = FormatDecimal("0.00", DecimalFromBcd(bcd), general);
    else
        Text = general;
}

void TBCDField::WriteBCD(const TBcd& Value) {
    TBcd bcd;
    // Every stored value passes through text at the field's Size decimals; a value that cannot be
    // represented there raises out-of-range.
    if (!TryStrToBCD(BcdToStr(Value), bcd, GetSize())) OutOfRange();
    // Bounds are compared as Currency, and only when either one is non-zero.
    if (FMinValue != Currency() || FMaxValue != Currency()) {
        // Beyond Currency is beyond any bound Currency can give.
        Currency c;
        if (!BCDToCurr(bcd, c) || c < FMinValue || c > FMaxValue)
            RangeError(GeneralBcdText(bcd), CurrToStr(FMinValue), CurrToStr(FMaxValue));
    }
    SetDataSetValue(&bcd);
}

void TBCDField::SetAsBCD(const TBcd& Value) {
    WriteBCD(Value);
}

void TBCDField::SetAsCurrency(Currency Value) {
    TBcd bcd;
    // Currency carries four decimals here; WriteBCD then rescales the value to Size.
    CurrToBCD(Value, bcd, 32, 4);
    WriteBCD(bcd);
}

void TBCDField::SetAsFloat(double Value) {
    // The shortest text that reads back as this double, without exponent.
    char buf[400];
    auto [end, error] = std::isfinite(Value)
                            ? std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed)
                            : std::to_chars_result{buf, std::errc::invalid_argument};
    // Non-finite values force an error and raise out-of-range. 400 bytes hold the longest fixed
    // text of any finite double, and 0.1 is written as "0.1", not as its exact binary expansion.
    TBcd bcd;
    if (error != std::errc() || !TryStrToBCD(AnsiString(buf, end), bcd, GetSize())) OutOfRange();
    WriteBCD(bcd);
}

void TBCDField::SetAsInteger(int Value) {
    SetAsLargeint(Value);
}

void TBCDField::SetAsLargeint(Int64 Value) {
    TBcd bcd;
    // The integer is converted exactly at scale 0, then rescaled by WriteBCD.
    ScaledToBCD(Value, 0, bcd, 32, 0);
    WriteBCD(bcd);
}

void TBCDField::SetAsString(const AnsiString& Value) {
    if (Value.empty()) {
        Clear();
        return;
    }
    AnsiString plain;
    // Exponents are accepted: "1.25e2" becomes "125" before the BCD conversion.
    if (!PlainNumberText(Value, plain)) DatabaseErrorFmt(SInvalidFloatValue, {Value, GetDisplayName()});
    TBcd bcd;
    // A failed conversion at the field's Size decimals raises out-of-range.
    if (!TryStrToBCD(plain, bcd, GetSize())) OutOfRange();
    WriteBCD(bcd);
}
