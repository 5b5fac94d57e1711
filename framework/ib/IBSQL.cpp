/*
 * Runs SQL statements through the client library's dynamic SQL calls and converts their parameter
 * and column values to and from the engine's raw formats. TIBSQL prepares the text, after first
 * rewriting named parameters to '?' when ParamCheck is on. It then describes the inputs and
 * outputs into two TIBXSQLDA objects and executes the statement, walking a cursor with Next. Each
 * TIBXSQLDA owns one raw XSQLDA block and one TIBXSQLVAR per slot; a variable owns its data buffer
 * and null indicator and points its slot at them, so the client reads and writes them directly.
 * Prepare must precede ExecQuery and Next, and changing the SQL text, database or ParamCheck frees
 * the handle so the next use prepares again.
 */
#include "IBSQL.h"

#include "IBBlob.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int MaxParamLength = 32767; // the descriptor's data length is 16-bit

// The engine's numbers of the character sets whose text is UTF-8.
constexpr int CharSetUnicodeFSS = 3;
constexpr int CharSetUTF8 = 4;
constexpr int CharSetOctets = 1;

// Day number of 17 November 1858 (the client's day 0) in the time stamp form.
constexpr int ISCDateDelta = DateDelta - 15018;
constexpr int MinTimeStampDate = 1;       // 1 January 1
constexpr int MaxTimeStampDate = 3652059; // 31 December 9999

// The unscaled value of a SHORT, LONG or INT64 column's data.
Int64 ReadInteger(int SQLType, const char* Data) {
    // Each read goes through memcpy because column data sits at arbitrary offsets in byte buffers;
    // any type other than SHORT or LONG is read as eight bytes.
    if (SQLType == SQL_SHORT) {
        ISC_SHORT x;
        std::memcpy(&x, Data, sizeof x);
        return x;
    }
    if (SQLType == SQL_LONG) {
        ISC_LONG x;
        std::memcpy(&x, Data, sizeof x);
        return x;
    }
    Int64 x;
    std::memcpy(&x, Data, sizeof x);
    return x;
}

// A count of zero or less gives 1; callers choose n so that the product fits.
Int64 Power10(int n) {
    Int64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Exact decimal text of a scaled integer.
AnsiString ScaledToString(Int64 Raw, int Scale) {
    // A non-negative scale appends zeros, so Raw 12 at scale 2 gives "1200"; a zero value stays
    // "0" rather than "000".
    if (Scale >= 0) {
        AnsiString s = IntToStr(Raw);
        if (Raw != 0) s.append(static_cast<size_t>(Scale), '0');
        return s;
    }
    bool negative = Raw < 0;
    // The magnitude is taken in unsigned arithmetic so that the most negative Int64 has a positive
    // counterpart.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(Raw) : static_cast<uint64_t>(Raw);
    AnsiString digits = std::to_string(magnitude);
    size_t decimals = static_cast<size_t>(-Scale);
    // Left-pads so at least one digit stands before the point: Raw -5 at scale -3 gives "5",
    // padded to "0005", then "0.005" and "-0.005".
    if (digits.size() <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
    digits.insert(digits.size() - decimals, 1, '.');
    return negative ? "-" + digits : digits;
}

// Integer part of a scaled integer, truncated toward zero.
Int64 ScaledTrunc(Int64 Raw, int Scale) {
    // Raw 12345 at scale -2 gives 12345 / 100 = 123, and -12345 gives -123, because C++ integer
    // division truncates toward zero.
    if (Scale >= 0) return Raw * Power10(Scale);
    // Any Int64 magnitude is below 10^19, so dividing by a larger power always leaves 0; this also
    // keeps Power10 within range.
    if (Scale < -18) return 0;
    return Raw / Power10(-Scale);
}

// The double nearest to Raw x 10^Scale. Raw and a power of ten up to 10^22
// are exact doubles, so one division or product rounds once, correctly;
// anything else is read from the exact decimal text, which from_chars
// rounds correctly too (multiplying by pow(10, Scale) rounds twice).
double ScaledToDouble(Int64 Raw, int Scale) {
    constexpr Int64 ExactLimit = Int64{1} << 53;
    static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // 2^53 bounds the integers a double holds exactly, and 10^22 is the largest power of ten that
    // is an exact double.
    if (Raw > -ExactLimit && Raw < ExactLimit && Scale >= -22 && Scale <= 22) {
        double raw = static_cast<double>(Raw);
        return Scale < 0 ? raw / Powers[-Scale] : raw * Powers[Scale];
    }
    AnsiString text = ScaledToString(Raw, Scale);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Raw (10^From units) as a count of 10^To units; false when it does not fit.
bool Rescale(Int64 Raw, int From, int To, Int64& Result) {
    if (From == To) {
        Result = Raw;
        return true;
    }
    // Going from scale -2 to -4 multiplies by 10^2, so 12345 becomes 1234500;
    // __builtin_mul_overflow reports a product that does not fit in Int64.
    if (From > To) { // fewer decimals than asked for: exact, if it fits
        int shift = From - To;
        return shift <= 18 && !__builtin_mul_overflow(Raw, Power10(shift), &Result);
    }
    int shift = To - From;
    // |Raw| is below 9.3 x 10^18, which is less than half of 10^19, so rounding to a coarser step
    // of more than 18 places always yields 0.
    if (shift > 18) {
        Result = 0;
        return true;
    }
    Int64 div = Power10(shift);
    Int64 q = Raw / div, r = Raw % div;
    // From -4 to -2, 12345 gives q 123, r 45 and 90 < 100, so 123; 12350 gives r 50 and 100 >=
    // 100, so 124; -12350 gives -124.
    if (2 * (r < 0 ? -r : r) >= div) q += Raw < 0 ? -1 : 1; // half away from zero
    Result = q;
    return true;
}

// The client's TIME: 1/10000 s since midnight, below one day.
constexpr ISC_TIME ISCTimePerDay = 864000000;

// Both bounds are 2^63, an exact double; the upper one is excluded because 2^63 itself exceeds the
// Int64 maximum.
bool DoubleFitsInt64(double v) {
    return v >= -9223372036854775808.0 && v < 9223372036854775808.0;
}

AnsiString FloatText(double v) {
    char buf[64];
    // Seventeen significant digits are enough for the text to read back as the same double.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Serves as the blob id returned for a NULL value.
ISC_QUAD ZeroQuad() {
    ISC_QUAD q;
    std::memset(&q, 0, sizeof q);
    return q;
}

} // namespace

// ---------------------------------------------------------------------------
// TIBXSQLVAR

TIBXSQLVAR::TIBXSQLVAR(TIBXSQLDA* Parent, int Index) : FParent(Parent), FIndex(Index) {}

// The slot is looked up on every call, never cached, because TIBXSQLDA::SetCount replaces the
// whole block and would leave a stored pointer dangling.
XSQLVAR* TIBXSQLVAR::GetSqlVar() const {
    return &reinterpret_cast<XSQLDA*>(FParent->FBlock.get())->sqlvar[FIndex];
}

int TIBXSQLVAR::GetSQLType() const {
    // Bit 0 of sqltype is the nullable flag, so it is masked off to compare against the SQL_* type
    // codes.
    return GetSqlVar()->sqltype & ~1;
}
int TIBXSQLVAR::GetSQLScale() const {
    return GetSqlVar()->sqlscale;
}
int TIBXSQLVAR::GetSQLSubtype() const {
    return GetSqlVar()->sqlsubtype;
}
int TIBXSQLVAR::GetSize() const {
    return GetSqlVar()->sqllen;
}
// Gives the bytes per character of a text column, so a declared byte length can be turned into
// characters.
int TIBXSQLVAR::GetCharSize() const {
    int type = GetSQLType();
    if (type != SQL_TEXT && type != SQL_VARYING) return 1;
    switch (GetSQLSubtype() & 0xFF) { // the character set; a collation would stand above it
    case CharSetUnicodeFSS:
        return 3;
    case CharSetUTF8:
        return 4;
    default:
        return 1;
    }
}

char* TIBXSQLVAR::GetData() const {
    return GetSqlVar()->sqldata;
}

AnsiString TIBXSQLVAR::GetSQLName() const {
    XSQLVAR* v = GetSqlVar();
    // The length is clamped to 0..32, the size of the fixed name field, so a bad length never
    // reads past it.
    return AnsiString(v->sqlname,
                      static_cast<size_t>(std::max<short>(0, std::min<short>(v->sqlname_length, 32))));
}
AnsiString TIBXSQLVAR::GetRelName() const {
    XSQLVAR* v = GetSqlVar();
    return AnsiString(v->relname,
                      static_cast<size_t>(std::max<short>(0, std::min<short>(v->relname_length, 32))));
}
AnsiString TIBXSQLVAR::GetOwnName() const {
    XSQLVAR* v = GetSqlVar();
    return AnsiString(v->ownname,
                      static_cast<size_t>(std::max<short>(0, std::min<short>(v->ownname_length, 32))));
}
AnsiString TIBXSQLVAR::GetAliasName() const {
    XSQLVAR* v = GetSqlVar();
    return AnsiString(v->aliasname,
                      static_cast<size_t>(std::max<short>(0, std::min<short>(v->aliasname_length, 32))));
}

AnsiString TIBXSQLVAR::Describe() const {
    AnsiString what = FParent->IsInput() ? "parameter" : "column";
    // Positions in messages are numbered from 1.
    if (FName.empty()) return what + " " + IntToStr(FIndex + 1);
    return what + " " + FName;
}

void TIBXSQLVAR::ConversionError(const char* Target) const {
    IBError(TIBClientError::InvalidDataConversion, "Invalid data conversion: " + Describe() +
                                                       " of SQL type " + IntToStr(GetSQLType()) +
                                                       " cannot be read as " + Target);
}

void TIBXSQLVAR::RangeError(const AnsiString& Value, const char* Target) const {
    IBError(TIBClientError::ValueOutOfRange,
            "Value " + Value + " of " + Describe() + " is out of the range of " + Target);
}

// Sizes the buffer to the declared length and points the slot's data and indicator at this
// object's storage; without this the client would have nowhere to read or write values.
void TIBXSQLVAR::Allocate() {
    XSQLVAR* v = GetSqlVar();
    int type = v->sqltype & ~1;
    size_t size = static_cast<size_t>(std::max<short>(v->sqllen, 0));
    // VARYING data carries a two-byte length prefix ahead of the characters, which GetAsString
    // reads.
    if (type == SQL_VARYING) size += 2;
    if (size == 0) size = 1; // keep a valid address
    // The buffer is zero-filled, which also drops any earlier value.
    FData.assign(size, 0);
    v->sqldata = FData.data();
    v->sqlind = &FNullIndicator;
}

void TIBXSQLVAR::SetType(int SQLType, int Length, int Scale) {
    XSQLVAR* v = GetSqlVar();
    // Keeps the slot's nullable bit while replacing the type.
    v->sqltype = static_cast<short>(SQLType | (v->sqltype & 1));
    v->sqllen = static_cast<short>(Length);
    v->sqlscale = static_cast<short>(Scale);
    // Text keeps its character set and blob keeps its subtype; for every other type the subtype is
    // reset.
    if (SQLType != SQL_TEXT && SQLType != SQL_VARYING && SQLType != SQL_BLOB) v->sqlsubtype = 0;
    Allocate();
}

void TIBXSQLVAR::ClearNull() {
    FNullIndicator = 0;
    FModified = true;
}

// A named parameter may appear more than once in the SQL text, and each of its positions gets the
// same value; the loop includes this variable itself. An unnamed '?' is set alone.
template <class F> void TIBXSQLVAR::ForSameName(F f) {
    if (FName.empty()) {
        f(*this);
        return;
    }
    for (auto& v : FParent->FVars)
        if (v->FName == FName) f(*v);
}

bool TIBXSQLVAR::GetIsNull() const {
    // A NULL is reported only when the slot is nullable and the indicator holds -1.
    return GetIsNullable() && FNullIndicator == -1;
}

bool TIBXSQLVAR::GetIsNullable() const {
    return (GetSqlVar()->sqltype & 1) != 0;
}

void TIBXSQLVAR::SetIsNullable(bool Value) {
    XSQLVAR* v = GetSqlVar();
    if (Value) {
        v->sqltype = static_cast<short>(v->sqltype | 1);
    } else {
        v->sqltype = static_cast<short>(v->sqltype & ~1);
        // A non-nullable slot must not keep a NULL indicator.
        FNullIndicator = 0;
    }
    // Re-pointing sqlind keeps it valid even when Allocate has not run since the block was
    // rebuilt.
    v->sqlind = &FNullIndicator;
}

void TIBXSQLVAR::SetIsNull(bool Value) {
    // Setting NULL first makes every slot with this name nullable, because a NULL indicator means
    // nothing otherwise.
    ForSameName([Value](TIBXSQLVAR& v) {
        if (Value) {
            v.SetIsNullable(true);
            v.FNullIndicator = -1;
        } else {
            v.FNullIndicator = 0;
        }
        v.FModified = true;
    });
}

int TIBXSQLVAR::GetAsLong() const {
    if (GetIsNull()) return 0;
    Int64 v = GetAsInt64();
    // Goes through the 64-bit read so a scaled value is truncated first, then checks that it fits
    // an int.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        RangeError(IntToStr(v), "a 32-bit integer");
    return static_cast<int>(v);
}

Int64 TIBXSQLVAR::GetAsInt64() const {
    if (GetIsNull()) return 0;
    const char* d = GetData();
    int scale = GetSQLScale();
    switch (GetSQLType()) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return ScaledTrunc(ReadInteger(GetSQLType(), d), scale);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x = GetAsDouble();
        // The value is truncated toward zero before the range test, so 3.9 reads as 3 and -3.9 as
        // -3.
        if (std::isnan(x) || !DoubleFitsInt64(std::trunc(x))) RangeError(FloatText(x), "a 64-bit integer");
        return static_cast<Int64>(std::trunc(x));
    }
    case SQL_TEXT:
    case SQL_VARYING: {
        // Text is trimmed before parsing, so " 42 " reads as 42.
        AnsiString s = Trim(GetAsString());
        Int64 x = 0;
        if (!TryStrToInt64(s, x)) ConversionError("an integer");
        return x;
    }
    default:
        ConversionError("an integer");
    }
}

double TIBXSQLVAR::GetAsDouble() const {
    if (GetIsNull()) return 0;
    const char* d = GetData();
    switch (GetSQLType()) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        Int64 raw = ReadInteger(GetSQLType(), d);
        return ScaledToDouble(raw, GetSQLScale());
    }
    case SQL_FLOAT:
    case SQL_D_FLOAT:
        // A FLOAT column whose length is not four bytes is read as a double by falling into the
        // next case.
        if (GetSize() == sizeof(float)) {
            float x;
            std::memcpy(&x, d, sizeof x);
            return x;
        }
        [[fallthrough]];
    case SQL_DOUBLE: {
        double x;
        std::memcpy(&x, d, sizeof x);
        return x;
    }
    case SQL_TEXT:
    case SQL_VARYING: {
        double x = 0;
        if (!TryStrToFloat(Trim(GetAsString()), x)) ConversionError("a floating point number");
        return x;
    }
    default:
        ConversionError("a floating point number");
    }
}

Currency TIBXSQLVAR::GetAsCurrency() const {
    if (GetIsNull()) return Currency();
    const char* d = GetData();
    switch (GetSQLType()) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        Int64 raw = ReadInteger(GetSQLType(), d);
        int scale = GetSQLScale();
        // At scale -2, shift is 2, so raw 12345 (123.45) becomes 1234500 in Currency's
        // four-decimal units.
        int shift = 4 + scale; // decimal places to add to reach four
        if (shift >= 0) {
            Int64 result = 0;
            if (shift > 18 || __builtin_mul_overflow(raw, Power10(shift), &result))
                RangeError(ScaledToString(raw, scale), "Currency");
            return Currency::FromRaw(result);
        }
        // Past 18 places every value rounds to zero, for the reason given in Rescale.
        if (-shift > 18) return Currency();
        Int64 div = Power10(-shift);
        Int64 q = raw / div, r = raw % div;
        // At scale -6, raw 1234567 divided by 100 gives q 12345 and r 67; 134 >= 100, so 12346,
        // which is 1.2346.
        if (2 * (r < 0 ? -r : r) >= div) q += raw < 0 ? -1 : 1; // half away from zero
        return Currency::FromRaw(q);
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x = GetAsDouble();
        // The bound is the largest Currency magnitude, so larger doubles raise a range error
        // instead of wrapping.
        if (std::isnan(x) || std::fabs(x) >= 922337203685477.5807) RangeError(FloatText(x), "Currency");
        return Currency::FromDouble(x);
    }
    case SQL_TEXT:
    case SQL_VARYING:
        break;
    default:
        ConversionError("Currency");
    }
    // Text is parsed by StrToCurr, and its failure is reported as a conversion error that names
    // this variable.
    try {
        return StrToCurr(Trim(GetAsString()));
    } catch (const Exception&) {
        ConversionError("Currency");
    }
}

TDateTime TIBXSQLVAR::GetAsDateTime() const {
    if (GetIsNull()) return 0;
    const char* d = GetData();
    TTimeStamp ts;
    switch (GetSQLType()) {
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP x;
        std::memcpy(&x, d, sizeof x);
        // The client's day numbers are shifted into the time stamp form, and its time in 1/10000 s
        // is divided by ten to get the milliseconds that TTimeStamp holds.
        ts.Date = x.timestamp_date + ISCDateDelta;
        ts.Time = static_cast<int>(x.timestamp_time / 10);
        break;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE x;
        std::memcpy(&x, d, sizeof x);
        ts.Date = x + ISCDateDelta;
        ts.Time = 0;
        break;
    }
    case SQL_TYPE_TIME: {
        ISC_TIME x;
        std::memcpy(&x, d, sizeof x);
        ts.Date = DateDelta; // the time alone: day 0 of TDateTime
        ts.Time = static_cast<int>(x / 10);
        break;
    }
    default:
        ConversionError("a date and time");
    }
    return TimeStampToDateTime(ts);
}

// Returns the integer value expressed in units of 10^Scale, rounding half away from zero when the
// value is made coarser, and raising a range error when a finer scale overflows.
Int64 TIBXSQLVAR::GetAsScaled(int Scale) const {
    if (GetIsNull()) return 0;
    switch (GetSQLType()) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        Int64 raw = ReadInteger(GetSQLType(), GetData()), result;
        if (!Rescale(raw, GetSQLScale(), Scale, result))
            RangeError(ScaledToString(raw, GetSQLScale()), "a 64-bit integer of its scale");
        return result;
    }
    default:
        ConversionError("a scaled integer");
    }
}

ISC_TIMESTAMP TIBXSQLVAR::GetAsISCTimeStamp() const {
    // Zero-initialised, so a DATE comes back with a time of midnight and a NULL comes back as all
    // zeros.
    ISC_TIMESTAMP x{};
    if (GetIsNull()) return x;
    switch (GetSQLType()) {
    case SQL_TIMESTAMP:
        std::memcpy(&x, GetData(), sizeof x);
        return x;
    case SQL_TYPE_DATE:
        std::memcpy(&x.timestamp_date, GetData(), sizeof x.timestamp_date);
        return x;
    default:
        ConversionError("a time stamp");
    }
}

ISC_TIME TIBXSQLVAR::GetAsISCTime() const {
    if (GetIsNull()) return 0;
    switch (GetSQLType()) {
    case SQL_TYPE_TIME: {
        ISC_TIME x;
        std::memcpy(&x, GetData(), sizeof x);
        return x;
    }
    case SQL_TIMESTAMP:
        return GetAsISCTimeStamp().timestamp_time;
    default:
        ConversionError("a time");
    }
}

AnsiString TIBXSQLVAR::GetAsString() const {
    if (GetIsNull()) return AnsiString();
    const char* d = GetData();
    switch (GetSQLType()) {
    case SQL_TEXT: {
        // SQL_TEXT data has exactly the declared length, with no prefix.
        AnsiString s(d, static_cast<size_t>(std::max(0, GetSize())));
        // The engine pads a text with blanks and OCTETS with NUL bytes: there
        // a trailing blank is a byte of the value.
        if ((GetSQLSubtype() & 0xFF) == CharSetOctets) return s;
        // Strips the trailing blank padding, so a CHAR(10) holding "abc" reads as "abc".
        size_t end = s.find_last_not_of(' ');
        s.resize(end == AnsiString::npos ? 0 : end + 1);
        return s;
    }
    case SQL_VARYING: {
        int len = isc_vax_integer(d, 2);
        // The stored length is clamped to the declared size so a bad prefix cannot read past the
        // buffer.
        len = std::max(0, std::min(len, GetSize()));
        return AnsiString(d + 2, static_cast<size_t>(len));
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        Int64 raw = ReadInteger(GetSQLType(), d);
        return ScaledToString(raw, GetSQLScale());
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FloatToStr(GetAsDouble());
    case SQL_TYPE_DATE:
        return DateToStr(GetAsDateTime());
    case SQL_TYPE_TIME:
        return TimeToStr(GetAsDateTime());
    case SQL_TIMESTAMP:
        return DateTimeToStr(GetAsDateTime());
    // The whole blob is read in one pass into a string of the blob's size, using the query's
    // database and transaction.
    case SQL_BLOB: {
        TIBSQL* q = FParent->GetQuery();
        TIBBlobStream blob;
        blob.SetDatabase(q->GetDatabase());
        blob.SetTransaction(q->GetTransaction());
        blob.SetBlobID(GetAsQuad());
        blob.SetMode(bmRead);
        AnsiString s(static_cast<size_t>(blob.GetSize()), '\0');
        if (!s.empty()) blob.ReadBuffer(s.data(), static_cast<int>(s.size()));
        return s;
    }
    default:
        ConversionError("a string");
    }
}

// Blob, array and quad columns all hold an eight-byte id, which is copied out unchanged.
ISC_QUAD TIBXSQLVAR::GetAsQuad() const {
    if (GetIsNull()) return ZeroQuad();
    switch (GetSQLType()) {
    case SQL_BLOB:
    case SQL_ARRAY:
    case SQL_QUAD: {
        ISC_QUAD q;
        std::memcpy(&q, GetData(), sizeof q);
        return q;
    }
    default:
        ConversionError("a blob id");
    }
}

void TIBXSQLVAR::SetAsLong(int Value) {
    ForSameName([Value](TIBXSQLVAR& v) {
        // Each setter retypes the slot to suit its value, so the engine converts to the column's
        // type; SetType also gives a fresh buffer to write into.
        v.SetType(SQL_LONG, sizeof(ISC_LONG), 0);
        ISC_LONG x = Value;
        std::memcpy(v.GetData(), &x, sizeof x);
        v.ClearNull();
    });
}

void TIBXSQLVAR::SetAsInt64(Int64 Value) {
    ForSameName([Value](TIBXSQLVAR& v) {
        v.SetType(SQL_INT64, sizeof(ISC_INT64), 0);
        ISC_INT64 x = Value;
        std::memcpy(v.GetData(), &x, sizeof x);
        v.ClearNull();
    });
}

void TIBXSQLVAR::SetAsDouble(double Value) {
    // Non-finite values are rejected before any variable is changed.
    if (!std::isfinite(Value)) RangeError(FloatText(Value), "a finite number");
    ForSameName([Value](TIBXSQLVAR& v) {
        v.SetType(SQL_DOUBLE, sizeof(double), 0);
        std::memcpy(v.GetData(), &Value, sizeof Value);
        v.ClearNull();
    });
}

void TIBXSQLVAR::SetAsCurrency(Currency Value) {
    ForSameName([Value](TIBXSQLVAR& v) {
        // Currency's raw value is already a count of 1/10000 units, so it is stored as an INT64 at
        // scale -4 without conversion.
        v.SetType(SQL_INT64, sizeof(ISC_INT64), -4);
        ISC_INT64 x = Value.Raw();
        std::memcpy(v.GetData(), &x, sizeof x);
        v.ClearNull();
    });
}

void TIBXSQLVAR::SetAsDateTime(TDateTime Value) {
    // A coarse check on the TDateTime before conversion, then an exact check on the resulting day
    // number.
    if (std::isnan(Value) || Value < -693593.0 || Value >= 2958466.0)
        RangeError(FloatText(Value), "dates (years 1 to 9999)");
    TTimeStamp ts = DateTimeToTimeStamp(Value);
    if (ts.Date < MinTimeStampDate || ts.Date > MaxTimeStampDate)
        RangeError(FloatText(Value), "dates (years 1 to 9999)");
    ISC_TIMESTAMP x;
    x.timestamp_date = ts.Date - ISCDateDelta;
    // Milliseconds from TTimeStamp are multiplied by ten to give the client's 1/10000 s units.
    x.timestamp_time = static_cast<ISC_TIME>(ts.Time) * 10;
    ForSameName([&x](TIBXSQLVAR& v) {
        v.SetType(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP), 0);
        std::memcpy(v.GetData(), &x, sizeof x);
        v.ClearNull();
    });
}

void TIBXSQLVAR::SetAsScaled(Int64 Value, int Scale) {
    ForSameName([Value, Scale](TIBXSQLVAR& v) {
        v.SetType(SQL_INT64, sizeof(ISC_INT64), Scale);
        ISC_INT64 x = Value;
        std::memcpy(v.GetData(), &x, sizeof x);
        v.ClearNull();
    });
}

void TIBXSQLVAR::SetAsISCTimeStamp(const ISC_TIMESTAMP& Value) {
    // The bounds are the year 1 to 9999 limits translated into the client's day numbers, and the
    // time must stay below one whole day.
    if (Value.timestamp_date < MinTimeStampDate - ISCDateDelta ||
        Value.timestamp_date > MaxTimeStampDate - ISCDateDelta || Value.timestamp_time >= ISCTimePerDay)
        RangeError(IntToStr(Value.timestamp_date) + "/" + IntToStr(Value.timestamp_time),
                   "time stamps (years 1 to 9999)");
    ForSameName([&Value](TIBXSQLVAR& v) {
        v.SetType(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP), 0);
        std::memcpy(v.GetData(), &Value, sizeof Value);
        v.ClearNull();
    });
}

void TIBXSQLVAR::SetAsISCTime(ISC_TIME Value) {
    if (Value >= ISCTimePerDay) RangeError(IntToStr(Value), "times of day");
    ForSameName([Value](TIBXSQLVAR& v) {
        v.SetType(SQL_TYPE_TIME, sizeof(ISC_TIME), 0);
        std::memcpy(v.GetData(), &Value, sizeof Value);
        v.ClearNull();
    });
}

void TIBXSQLVAR::SetAsString(const AnsiString& Value) {
    // Only the type of this variable decides the blob path; SetAsQuad then passes the id on to
    // every variable of the same name.
    if (GetSQLType() == SQL_BLOB) {
        // The contents go into a new blob; the parameter takes its id.
        TIBSQL* q = FParent->GetQuery();
        TIBBlobStream blob;
        blob.SetDatabase(q->GetDatabase());
        blob.SetTransaction(q->GetTransaction());
        blob.SetMode(bmWrite);
        if (!Value.empty()) blob.WriteBuffer(Value.data(), static_cast<int>(Value.size()));
        blob.Finalize();
        SetAsQuad(blob.GetBlobID());
        return;
    }
    // Checked up front because SetType stores the length in a 16-bit field.
    if (Value.size() > static_cast<size_t>(MaxParamLength))
        RangeError("of " + IntToStr(static_cast<Int64>(Value.size())) + " bytes",
                   "a text parameter (32767 bytes)");
    ForSameName([&Value](TIBXSQLVAR& v) {
        int type = v.GetSQLType();
        // A text slot keeps its character set, because SetType does not reset the subtype for
        // SQL_TEXT.
        if (type != SQL_TEXT && type != SQL_VARYING)
            v.GetSqlVar()->sqlsubtype = 0; // no character set of its own
        // The declared length equals the byte count, so no blank padding is added.
        v.SetType(SQL_TEXT, static_cast<int>(Value.size()), 0);
        if (!Value.empty()) std::memcpy(v.GetData(), Value.data(), Value.size());
        v.ClearNull();
    });
}

void TIBXSQLVAR::SetAsQuad(const ISC_QUAD& Value) {
    int type = GetSQLType();
    // Only this variable's type is checked; a same-named variable of another type is turned into a
    // BLOB below.
    if (type != SQL_BLOB && type != SQL_ARRAY && type != SQL_QUAD)
        IBError(TIBClientError::InvalidDataConversion, "Invalid data conversion: " + Describe() +
                                                           " of SQL type " + IntToStr(type) +
                                                           " takes no blob id");
    ForSameName([&Value](TIBXSQLVAR& v) {
        int t = v.GetSQLType();
        if (t != SQL_BLOB && t != SQL_ARRAY && t != SQL_QUAD) t = SQL_BLOB;
        XSQLVAR* sv = v.GetSqlVar();
        // SetType resets the subtype for ARRAY and QUAD, so it is saved here and put back after
        // the call.
        short subtype = sv->sqlsubtype;
        v.SetType(t, sizeof(ISC_QUAD), 0);
        sv->sqlsubtype = subtype;
        std::memcpy(v.GetData(), &Value, sizeof Value);
        v.ClearNull();
    });
}

void TIBXSQLVAR::Assign(const TIBXSQLVAR& Source) {
    if (&Source == this) return;
    if (Source.GetIsNull()) {
        SetIsNull(true);
        return;
    }
    const XSQLVAR* src = Source.GetSqlVar();
    int type = src->sqltype & ~1;
    size_t size = static_cast<size_t>(std::max<short>(src->sqllen, 0));
    if (type == SQL_VARYING) size += 2;
    // Type, length, scale and subtype are copied before Allocate so the new buffer gets the
    // source's size; the raw bytes are then copied over.
    ForSameName([&](TIBXSQLVAR& v) {
        // Source may share this name and must not be reallocated while its own data is being read.
        if (&v == &Source) return;
        XSQLVAR* dst = v.GetSqlVar();
        dst->sqltype = static_cast<short>(type | (dst->sqltype & 1));
        dst->sqllen = src->sqllen;
        dst->sqlscale = src->sqlscale;
        dst->sqlsubtype = src->sqlsubtype;
        v.Allocate();
        // The copy is limited to the destination buffer; with equal declared lengths the two sizes
        // match.
        std::memcpy(v.GetData(), src->sqldata, std::min(size, v.FData.size()));
        v.ClearNull();
    });
}

// ---------------------------------------------------------------------------
// TIBXSQLDA

TIBXSQLDA::TIBXSQLDA(TIBSQL* Query, bool Input) : FQuery(Query), FInput(Input) {}

// Resizes to Value variables and builds a zeroed block with room for at least one, so describing
// with a single slot is always possible.
void TIBXSQLDA::SetCount(int Value) {
    if (Value < 0) Value = 0;
    // Rebuild the block; variables keep their objects but lose their buffers.
    FVars.resize(static_cast<size_t>(Value));
    int n = std::max(Value, 1);
    FBlock = std::make_unique<char[]>(XSQLDA_LENGTH(n));
    std::memset(FBlock.get(), 0, XSQLDA_LENGTH(n));
    auto* da = reinterpret_cast<XSQLDA*>(FBlock.get());
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(n);
    for (int i = 0; i < Value; ++i) {
        // Existing variables are reused, so pointers handed out earlier stay valid across a
        // re-prepare.
        if (!FVars[static_cast<size_t>(i)])
            FVars[static_cast<size_t>(i)] = std::make_unique<TIBXSQLVAR>(this, i);
        // Old buffers are dropped because the new block no longer points at them; Initialize
        // allocates again.
        FVars[static_cast<size_t>(i)]->FData.clear();
        FVars[static_cast<size_t>(i)]->FName.clear();
    }
}

// Must run after the block has been described, because Allocate sizes each buffer from the
// described length.
void TIBXSQLDA::Initialize(const std::vector<AnsiString>& Names) {
    for (size_t i = 0; i < FVars.size(); ++i) {
        TIBXSQLVAR& v = *FVars[i];
        v.Allocate();
        v.FModified = false;
        if (FInput) {
            // Names line up by position with the '?' markers that PreprocessSQL wrote; a position
            // with no name stays unnamed and matches no name lookup.
            v.FName = i < Names.size() ? Names[i] : AnsiString();
            // A parameter nobody set is NULL, not a zero.
            v.SetIsNullable(true);
            v.FNullIndicator = -1;
        } else {
            // Columns are looked up by their alias, that is, the name the select list gives them.
            v.FName = v.GetAliasName();
            v.FNullIndicator = 0;
        }
    }
}

// An index outside 0..count-1 raises FieldNotFound with the count in the message.
TIBXSQLVAR* TIBXSQLDA::GetXSQLVAR(int Index) const {
    if (Index < 0 || Index >= GetCount())
        IBError(TIBClientError::FieldNotFound, AnsiString(FInput ? "Parameter" : "Field") + " index " +
                                                   IntToStr(Index) + " is out of range (count " +
                                                   IntToStr(GetCount()) + ")");
    return FVars[static_cast<size_t>(Index)].get();
}

AnsiString TIBXSQLDA::NormaliseName(const AnsiString& Name) const {
    return ExtractIdentifier(FQuery->GetSQLDialect(), Name);
}

// The name is normalised for the dialect first, so "id" finds a variable named "ID" in dialect 3;
// the first match wins.
TIBXSQLVAR* TIBXSQLDA::GetXSQLVARByName(const AnsiString& Name) const {
    AnsiString n = NormaliseName(Name);
    for (const auto& v : FVars)
        if (!v->FName.empty() && v->FName == n) return v.get();
    return nullptr;
}

TIBXSQLVAR* TIBXSQLDA::ByName(const AnsiString& Name) const {
    TIBXSQLVAR* v = GetXSQLVARByName(Name);
    if (!v)
        IBError(TIBClientError::FieldNotFound,
                AnsiString(FInput ? "Parameter" : "Field") + " \"" + Name + "\" not found");
    return v;
}

// Lists every name followed by CRLF, with an empty line for each unnamed variable.
AnsiString TIBXSQLDA::GetNames() const {
    AnsiString s;
    for (const auto& v : FVars)
        s += v->FName + "\r\n";
    return s;
}

// Reports whether any variable was set since Initialize cleared the flags.
bool TIBXSQLDA::GetModified() const {
    for (const auto& v : FVars)
        if (v->FModified) return true;
    return false;
}

// ---------------------------------------------------------------------------
// TIBSQL

KV_PUBLISHED_METACLASS(TIBSQL, nullptr)

void TIBSQL::Publish(TPublisher<TIBSQL>& P) {
    // Declares the properties written to and read from form descriptions; the two boolean
    // properties default to true.
    P.Prop("Database", &TIBSQL::GetDatabase, &TIBSQL::SetDatabase);
    P.Prop("GoToFirstRecordOnExecute", &TIBSQL::GetGoToFirstRecordOnExecute,
           &TIBSQL::SetGoToFirstRecordOnExecute)
        .Default(true);
    P.Prop("ParamCheck", &TIBSQL::GetParamCheck, &TIBSQL::SetParamCheck).Default(true);
    P.Prop("SQL", &TIBSQL::GetSQL, &TIBSQL::SetSQL);
    P.Prop("Transaction", &TIBSQL::GetTransaction, &TIBSQL::SetTransaction);
}

namespace {

// Known by name for form descriptions while this code is loaded.
class TIBSQLClassRegistration {
public:
    // A namespace-level object, so the class is registered when this code is loaded and
    // unregistered when it is unloaded.
    TIBSQLClassRegistration() { RegisterClass(&TIBSQL::ClassInfo()); }
    ~TIBSQLClassRegistration() { UnRegisterClass(&TIBSQL::ClassInfo()); }
    TIBSQLClassRegistration(const TIBSQLClassRegistration&) = delete;
    TIBSQLClassRegistration& operator=(const TIBSQLClassRegistration&) = delete;
};

const TIBSQLClassRegistration IBSQLClassRegistration;

} // namespace

TIBSQL::TIBSQL(TComponent* AOwner) : TComponent(AOwner) {
    CheckIBLoaded();
    FBase = std::make_unique<TIBBase>(this);
    // Freeing the statement before the attachment goes keeps FHandle from outliving it; ending a
    // transaction only closes the cursor.
    FBase->BeforeDatabaseDisconnect = [this](TObject*) { FreeHandle(); };
    FBase->BeforeTransactionEnd = [this](TObject*) {
        if (FOpen) Close();
    };
    FSQL = std::make_unique<TStringList>();
    // Any change to the SQL text frees the prepared statement, so the next use prepares the new
    // text.
    FSQL->OnChanging = [this](TObject*) { SQLChanging(); };
    FSQLParams = std::make_unique<TIBXSQLDA>(this, true);
    FSQLRecord = std::make_unique<TIBXSQLDA>(this, false);
}

TIBSQL::~TIBSQL() {
    // The handle is freed while FBase still holds the database, then FBase is released.
    Destroying();
    FreeHandle();
    FBase.reset();
}

void TIBSQL::SetDatabase(TIBDatabase* Value) {
    if (Value == FBase->GetDatabase()) return;
    FreeHandle(); // the handle belongs to the old attachment
    FBase->SetDatabase(Value);
}

void TIBSQL::SetTransaction(TIBTransaction* Value) {
    if (Value == FBase->GetTransaction()) return;
    // Only the cursor is closed; the prepared handle stays valid under a new transaction.
    if (FOpen) Close();
    FBase->SetTransaction(Value);
}

void TIBSQL::SetParamCheck(bool Value) {
    if (Value == FParamCheck) return;
    // The processed text depends on ParamCheck, so the statement has to be prepared again.
    FreeHandle();
    FParamCheck = Value;
}

void TIBSQL::SQLChanging() {
    if (OnSQLChanging) OnSQLChanging(this);
    FreeHandle();
}

int TIBSQL::GetSQLDialect() const {
    TIBDatabase* db = FBase->GetDatabase();
    // Dialect 3 is assumed while no database is set.
    return db ? db->GetSQLDialect() : 3;
}

void TIBSQL::CheckClosed() const {
    if (FOpen) IBError(TIBClientError::CursorOpen, "The statement's cursor is open");
}

void TIBSQL::CursorNotOpen() {
    IBError(TIBClientError::CursorClosed, "The statement's cursor is not open");
}

void TIBSQL::CheckValidStatement() const {
    if (!FPrepared || !FHandle) IBError(TIBClientError::NotPrepared, "The statement is not prepared");
}

TIBXSQLVAR* TIBSQL::GetFields(int Index) const {
    return FSQLRecord->GetXSQLVAR(Index);
}

TIBXSQLDA* TIBSQL::GetSQLParams() {
    // Preparing on demand ensures that parameters are described before any are set.
    if (!FPrepared) Prepare();
    return FSQLParams.get();
}

namespace {
bool IsParamChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}
} // namespace

// Rewrites each named parameter to '?' and records names by position; literals, quoted identifiers
// and comments are copied unchanged, so a ':' or '?' inside them is no marker. In dialect 3,
// "where A = :id and B = ':x' and C = ?" becomes "where A = ? and B = ':x' and C = ?" with names
// {"ID", ""}.
void TIBSQL::PreprocessSQL(const AnsiString& Text, std::vector<AnsiString>& Names) {
    AnsiString out;
    out.reserve(Text.size());
    int dialect = GetSQLDialect();
    size_t i = 0, n = Text.size();
    while (i < n) {
        char c = Text[i];
        if (c == '\'' || c == '"') {
            // A string literal or a quoted identifier, with doubled quotes inside.
            size_t j = i + 1;
            while (j < n) {
                if (Text[j] == c) {
                    if (j + 1 < n && Text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // A literal with no closing quote runs to the end of the text.
            size_t end = j < n ? j + 1 : n;
            out.append(Text, i, end - i);
            i = end;
        } else if (c == '-' && i + 1 < n && Text[i + 1] == '-') {
            size_t j = Text.find('\n', i);
            size_t end = j == AnsiString::npos ? n : j;
            out.append(Text, i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < n && Text[i + 1] == '*') {
            size_t j = Text.find("*/", i + 2);
            size_t end = j == AnsiString::npos ? n : j + 2;
            out.append(Text, i, end - i);
            i = end;
        } else if (c == '?') {
            // A positional '?' gets an empty name, so it can only be reached by index.
            Names.emplace_back();
            out += '?';
            ++i;
        } else if (c == ':' && i + 1 < n && Text[i + 1] == '"') {
            size_t j = i + 2;
            while (j < n) {
                if (Text[j] == '"') {
                    if (j + 1 < n && Text[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            size_t end = j < n ? j + 1 : n;
            // The quoted name is passed with its quotes, so ExtractIdentifier keeps its case and
            // undoubles inner quotes.
            Names.push_back(ExtractIdentifier(dialect, Text.substr(i + 1, end - i - 1)));
            out += '?';
            i = end;
        } else if (c == ':' && i + 1 < n && IsParamChar(Text[i + 1])) {
            size_t j = i + 1;
            while (j < n && IsParamChar(Text[j]))
                ++j;
            Names.push_back(ExtractIdentifier(dialect, Text.substr(i + 1, j - i - 1)));
            out += '?';
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    FProcessedSQL = out;
}

// Describes once with a single slot to learn the real count from sqld, then rebuilds the block and
// describes again only when more slots are needed.
void TIBSQL::Describe(TIBXSQLDA& Da, bool Input) {
    TIBClientLibrary& lib = GetGDSLibrary();
    ISC_STATUS_ARRAY status = {};
    auto describe = [&]() {
        XSQLDA* x = reinterpret_cast<XSQLDA*>(Da.FBlock.get());
        unsigned short dialect = static_cast<unsigned short>(GetSQLDialect());
        IBCheck(Input ? lib.isc_dsql_describe_bind(status, &FHandle, dialect, x)
                      : lib.isc_dsql_describe(status, &FHandle, dialect, x),
                status);
        return x->sqld;
    };
    Da.SetCount(1);
    int count = describe();
    if (count > 1) {
        Da.SetCount(count);
        describe();
    } else if (count == 0) {
        // A statement with no slots is left with a count of zero, not with the one placeholder
        // slot.
        Da.SetCount(0);
    }
}

void TIBSQL::Prepare() {
    CheckClosed();
    FBase->CheckDatabase();
    FBase->CheckTransaction();
    // The checks above run even when already prepared, so a missing database or transaction is
    // reported first.
    if (FPrepared) return;
    AnsiString text = FSQL->GetText();
    if (Trim(text).empty()) IBError(TIBClientError::EmptyQuery, "The statement's SQL text is empty");
    std::vector<AnsiString> names;
    if (FParamCheck)
        PreprocessSQL(text, names);
    else
        FProcessedSQL = text;
    TIBClientLibrary& lib = GetGDSLibrary();
    ISC_STATUS_ARRAY status = {};
    try {
        IBCheck(lib.isc_dsql_allocate_statement(status, FBase->GetDBHandle(), &FHandle), status);
        IBCheck(lib.isc_dsql_prepare(status, FBase->GetTRHandle(), &FHandle, 0, FProcessedSQL.c_str(),
                                     static_cast<unsigned short>(GetSQLDialect()), nullptr),
                status);
        char item = isc_info_sql_stmt_type;
        char result[16] = {};
        IBCheck(lib.isc_dsql_sql_info(status, &FHandle, 1, &item, sizeof result, result), status);
        FSQLType = SQLUnknown;
        // The reply holds the item code, a two-byte length and then the statement type; if the
        // item is missing, the type stays SQLUnknown.
        if (result[0] == isc_info_sql_stmt_type) {
            int len = isc_vax_integer(result + 1, 2);
            FSQLType = static_cast<TIBSQLTypes>(isc_vax_integer(result + 3, static_cast<short>(len)));
        }
        switch (FSQLType) {
        case SQLGetSegment:
        case SQLPutSegment:
        case SQLStartTransaction:
            IBError(TIBClientError::NotPermitted, "This kind of statement is not permitted here");
        default:
            break;
        }
        Describe(*FSQLParams, true);
        // Must follow the describe so each buffer is sized to the described slot.
        FSQLParams->Initialize(names);
        // Only these statement kinds return a row; others get an empty record.
        if (FSQLType == SQLSelect || FSQLType == SQLSelectForUpdate || FSQLType == SQLExecProcedure)
            Describe(*FSQLRecord, false);
        else
            FSQLRecord->SetCount(0);
        FSQLRecord->Initialize({});
        FPrepared = true;
    } catch (...) {
        // Any failure releases the half-built handle and resets the state, so a later call starts
        // cleanly.
        FreeHandle();
        throw;
    }
}

void TIBSQL::ExecQuery() {
    CheckClosed();
    if (!FPrepared) Prepare();
    CheckValidStatement();
    FBase->CheckDatabase();
    TIBClientLibrary& lib = GetGDSLibrary();
    ISC_STATUS_ARRAY status = {};
    isc_tr_handle* tr = FBase->GetTRHandle();
    unsigned short dialect = static_cast<unsigned short>(GetSQLDialect());
    switch (FSQLType) {
    case SQLSelect:
    case SQLSelectForUpdate:
        // A select only opens a cursor here, and rows come from Next.
        IBCheck(lib.isc_dsql_execute2(status, tr, &FHandle, dialect, FSQLParams->AsXSQLDA(), nullptr),
                status);
        FOpen = true;
        FBOF = true;
        FEOF = false;
        FRecordCount = 0;
        // With this option set, the first row is ready as soon as the call returns.
        if (FGoToFirstRecordOnExecute) Next();
        break;
    case SQLExecProcedure:
        // A procedure call returns its single output row straight into FSQLRecord, with no cursor
        // to open.
        IBCheck(lib.isc_dsql_execute2(status, tr, &FHandle, dialect, FSQLParams->AsXSQLDA(),
                                      FSQLRecord->AsXSQLDA()),
                status);
        break;
    default:
        IBCheck(lib.isc_dsql_execute(status, tr, &FHandle, dialect, FSQLParams->AsXSQLDA()), status);
        break;
    }
}

TIBXSQLDA* TIBSQL::Next() {
    // Once the end has been reached, further calls return null without another fetch.
    if (FEOF) return nullptr;
    CheckOpen();
    TIBClientLibrary& lib = GetGDSLibrary();
    // Not cleared first: the client writes the status of every call, and
    // this runs for every row.
    ISC_STATUS_ARRAY status;
    ISC_STATUS res = lib.isc_dsql_fetch(status, &FHandle, static_cast<unsigned short>(GetSQLDialect()),
                                        FSQLRecord->AsXSQLDA());
    // 100 is the client's code for no more rows.
    if (res == 100) {
        FEOF = true;
        return nullptr;
    }
    if (res != 0) {
        ISC_STATUS_ARRAY copy;
        std::memcpy(copy, status, sizeof copy);
        // The cursor is closed before the error is raised, so the statement can be executed again.
        Close();
        IBDataBaseError(copy);
    }
    ++FRecordCount;
    FBOF = false;
    return FSQLRecord.get();
}

void TIBSQL::Close() {
    if (FHandle && FOpen) {
        TIBClientLibrary& lib = GetGDSLibrary();
        ISC_STATUS_ARRAY status = {};
        // A cursor the engine already closed (its transaction ended) needs nothing more.
        lib.isc_dsql_free_statement(status, &FHandle, DSQL_close);
    }
    // The flags are reset even when there was nothing to free.
    FEOF = false;
    FBOF = false;
    FOpen = false;
    FRecordCount = 0;
}

// Drops the statement and empties both descriptor areas, so the next use has to call Prepare
// again.
void TIBSQL::FreeHandle() {
    Close();
    if (FHandle) {
        TIBClientLibrary& lib = GetGDSLibrary();
        ISC_STATUS_ARRAY status = {};
        // Fails only when the attachment is gone, and the handle with it.
        lib.isc_dsql_free_statement(status, &FHandle, DSQL_drop);
    }
    FHandle = 0;
    FPrepared = false;
    FSQLType = SQLUnknown;
    FSQLRecord->SetCount(0);
    FSQLParams->SetCount(0);
}

int TIBSQL::GetRowsAffected() {
    // -1 means the count is unknown, either with no statement or for a statement kind not covered
    // below.
    if (!FHandle) return -1;
    TIBClientLibrary& lib = GetGDSLibrary();
    ISC_STATUS_ARRAY status = {};
    char item = isc_info_sql_records;
    char result[64] = {};
    IBCheck(lib.isc_dsql_sql_info(status, &FHandle, 1, &item, sizeof result, result), status);
    if (result[0] != isc_info_sql_records) return -1;
    int counts[4] = {0, 0, 0, 0}; // select, insert, update, delete
    // Skips the item code and its two-byte length; each sub-item that follows is a code, a
    // two-byte length and a value, and the checks stop the walk at the end of the buffer.
    const char* p = result + 3;
    const char* end = result + sizeof result;
    while (p < end && *p != isc_info_end) {
        char code = *p++;
        if (p + 2 > end) break;
        int len = isc_vax_integer(p, 2);
        p += 2;
        if (len < 0 || p + len > end) break;
        int value = isc_vax_integer(p, static_cast<short>(len));
        p += len;
        // The four count codes are consecutive, so subtracting the first code gives the slot in
        // counts.
        if (code >= isc_info_req_select_count && code <= isc_info_req_delete_count)
            counts[code - isc_info_req_select_count] = value;
    }
    switch (FSQLType) {
    case SQLSelect:
    case SQLSelectForUpdate:
        return counts[0];
    case SQLInsert:
        return counts[1];
    case SQLUpdate:
        return counts[2];
    case SQLDelete:
        return counts[3];
    case SQLExecProcedure:
        // A procedure may insert, update and delete, so those three counts are added together.
        return counts[1] + counts[2] + counts[3];
    default:
        return -1;
    }
}

// ---------------------------------------------------------------------------
// Identifiers

AnsiString QuoteIdentifier(int Dialect, const AnsiString& Value) {
    // Dialect 1 has no quoted identifiers, so the name is upper-cased instead; in other dialects
    // inner quotes are doubled, so a"b becomes "a""b".
    if (Dialect == 1) return UpperCase(Trim(Value));
    return '"' + StringReplaceAll(Value, "\"", "\"\"") + '"';
}

// Reverses QuoteIdentifier: "a""b" gives a"b with its case kept, while an unquoted name is
// upper-cased, as the engine does.
AnsiString ExtractIdentifier(int Dialect, const AnsiString& Value) {
    AnsiString v = Trim(Value);
    if (Dialect == 1) return UpperCase(v);
    if (!v.empty() && v[0] == '"') {
        v.erase(0, 1);
        if (!v.empty()) v.pop_back();
        return StringReplaceAll(v, "\"\"", "\"");
    }
    return UpperCase(v);
}
