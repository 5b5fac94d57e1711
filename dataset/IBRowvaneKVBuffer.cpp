// Record buffers: layout, the model buffer, the mapping of SQL types onto
// field types, fetching a row, field reads and writes, bookmark size and the
// comparison of two buffers by key or order columns.
#include "IBRowvaneKVInternal.h"

#include "DateUtils.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace {

using Ibrowvanekv::ReadPacked;
using Ibrowvanekv::TimeUnitsPerDay;
using Ibrowvanekv::TimeUnitsPerMSec;
using Ibrowvanekv::WritePacked;

// The three field types whose column holds only an engine id; GetFieldData and SetFieldData skip
// the check that the field's DataSize equals the column's for them.
bool IsBlobType(TFieldType Type) {
    return Type == ftBlob || Type == ftMemo || Type == ftGraphic;
}

// A column's data area from its FieldHdr.
char* ColumnData(char* Buffer, PFieldHdr Hdr) {
    // Offsets count from the start of the whole buffer, not from the data area: CreateModelBuffer
    // gives the first column the buffer header's size as its offset.
    return Buffer + Hdr.GetOffset();
}

// Null with nothing left of an earlier value, so that buffers compare by value.
void ClearColumn(char* Buffer, PFieldHdr Hdr) {
    std::memset(ColumnData(Buffer, Hdr), 0, static_cast<size_t>(Hdr.GetDataSize()));
    // For a BCD column ActualLength holds the scale (GetFieldHeader sets it to minus the SQL
    // scale), so it must survive; every other type has its length reset to 0.
    Hdr.SetActualLength(Hdr.GetFieldType() == ftBCD ? Hdr.GetActualLength() : 0);
    Hdr.SetIsNull(true);
}

// A BCD record that cannot be written: code 7 for one that is no number, the
// framework's out-of-range error (the field named) for a number too large.
[[noreturn]] void BCDWriteError(TField* Field, const TBcd& Value) {
    // An empty text from BcdToStr is taken as a value that is no number; any other value got here
    // only because it did not fit.
    if (BcdToStr(Value).empty()) throw EIBRVError(rveBCDConvertError);
    DatabaseErrorFmt(Dbconsts::SFieldOutOfRange, {Field->GetDisplayName()});
}

[[noreturn]] void UnsupportedType(int SQLType) {
    // The error carries the SQL type code as text.
    throw EIBRVError(rveFieldTypeNoSupport, {IntToStr(SQLType)});
}

// The bytes of the first Count UTF-8 characters of a text of Size bytes
// (all of them when it has fewer).
int CharsToBytes(const char* Text, int Size, int Count) {
    // A byte counts as a character's start unless it is a continuation byte (10xxxxxx); the loop
    // stops on the start of character Count+1. Example: "aéb" is 61 C3 A9 62 with Size 4 and Count
    // 2: bytes 0 and 1 use up the count, byte 2 is a continuation, byte 3 breaks, so 3 is
    // returned. With Count 0 and a first byte that starts a character, the result is 0.
    int i = 0;
    for (; i < Size; ++i) {
        if ((static_cast<unsigned char>(Text[i]) & 0xC0) != 0x80 && Count-- == 0) break;
    }
    return i;
}

int CountChars(const char* Text, int Size) {
    // Counts the bytes that start a character, so "aéb" (4 bytes) gives 3; a string cut inside a
    // character still counts that character once.
    int n = 0;
    for (int i = 0; i < Size; ++i)
        n += (static_cast<unsigned char>(Text[i]) & 0xC0) != 0x80;
    return n;
}

// A text's length without its trailing pad characters (blanks, NUL bytes
// in OCTETS), which the engine ignores when it compares two texts.
size_t TrimmedLength(const char* Text, int Length, char Pad = ' ') {
    // A negative Length is treated as 0, so the result is never above Length and never negative.
    size_t n = static_cast<size_t>(std::max(Length, 0));
    while (n > 0 && Text[n - 1] == Pad)
        --n;
    return n;
}

// Compared with the low byte of a column's SQL subtype in FindPositionColumns.
constexpr int CharSetOctets = 1;

} // namespace

// ---------------------------------------------------------------------------
// PFieldHdr

TFieldHdr PFieldHdr::Load() const {
    // Copies each of the eight header properties out of the buffer into a plain TFieldHdr; Store
    // below writes the same eight back.
    TFieldHdr hdr;
    hdr.FieldType = GetFieldType();
    hdr.SQLType = GetSQLType();
    hdr.Required = GetRequired();
    hdr.IsNull = GetIsNull();
    hdr.DataSize = GetDataSize();
    hdr.ActualLength = GetActualLength();
    hdr.Precision = GetPrecision();
    hdr.Offset = GetOffset();
    return hdr;
}

void PFieldHdr::Store(const TFieldHdr& Hdr) const {
    SetFieldType(Hdr.FieldType);
    SetSQLType(Hdr.SQLType);
    SetRequired(Hdr.Required);
    SetIsNull(Hdr.IsNull);
    SetDataSize(Hdr.DataSize);
    SetActualLength(Hdr.ActualLength);
    SetPrecision(Hdr.Precision);
    SetOffset(Hdr.Offset);
}

// ---------------------------------------------------------------------------
// Sizes and the model buffer

int TIBRowvaneKV::CalcRecordSize() const {
    // One buffer is the buffer header, the column data laid out by CreateModelBuffer, then the
    // calculated-field area.
    return GetBufferHeaderSize() + FFieldDataSize + GetCalcFieldsSize();
}

Word TIBRowvaneKV::GetRecordSize() {
    int size = CalcRecordSize();
    // The framework takes the record size as a 16-bit Word; a larger layout raises ERangeError
    // rather than being cut to its low bits.
    if (size > 0xFFFF) throw ERangeError("Record size " + IntToStr(size) + " does not fit in 16 bits");
    return static_cast<Word>(size);
}

int TIBRowvaneKV::GetCalcFieldsOffset() const {
    // GetFieldData and SetFieldData add each calculated field's own offset to this.
    return GetBufferHeaderSize() + FFieldDataSize;
}

// Sums the sizes GetFieldHeader gives the current row's columns; a column of an unsupported type
// throws there. Example: a string column of size 10 and an INTEGER give 10 + 4 = 14.
int TIBRowvaneKV::CalcFieldDataSize(TIBSQL* Query) const {
    TIBXSQLDA* row = Query->Current();
    int size = 0;
    for (int i = 0; i < row->GetCount(); ++i) {
        TFieldHdr hdr;
        GetFieldHeader(row->GetXSQLVAR(i), hdr);
        size += hdr.DataSize;
    }
    return size;
}

void TIBRowvaneKV::CreateModelBuffer() {
    // Built once; the fetch plan built with it stays as long as the model does.
    if (FModelBuffer) return;
    int headerSize = GetBufferHeaderSize();
    // The header of every buffer, followed by the data of a row whose
    // columns are all null (zero), so a row read starts from one copy.
    auto model = std::make_unique<char[]>(static_cast<size_t>(headerSize + FFieldDataSize));
    char* p = model.get();
    // The size written into the header includes the calculated area, although the model itself
    // holds only header and column data.
    TIBRVRecordBuffer::SetRecordSize(p, CalcRecordSize());
    TIBRVRecordBuffer::SetFieldCount(p, FColumnCount);
    TIBXSQLDA* row = FQrySelect->Current();
    std::vector<TColumnFetch> fetch;
    int offset = headerSize;
    for (int i = 0; i < FColumnCount; ++i) {
        TFieldHdr hdr;
        TIBXSQLVAR* column = row->GetXSQLVAR(i);
        GetFieldHeader(column, hdr);
        // Columns follow each other in select order with no gaps. Example: an INTEGER then a
        // BIGINT get offsets H and H + 4, H being the header size.
        hdr.Offset = offset;
        offset += hdr.DataSize;
        TIBRVRecordBuffer::FieldHdr(p, i).Store(hdr);
        fetch.push_back(ColumnFetch(column, hdr));
        // The header's distance from the buffer start is the same in every buffer, because each
        // one takes its header from this model.
        fetch.back().HdrAt = static_cast<int>(TIBRVRecordBuffer::FieldHdr(p, i).Address() - p);
    }
    // The model itself holds no row; InternalInitRecord and FetchRecordToBuffer mark their copies
    // OnRow.
    TIBRVRecordBuffer::SetValidFlag(p, TIBRVRecordBuffer::NoRow);
    FModelBuffer = std::move(model);
    FColumnFetch = std::move(fetch);
    // The descriptor block PlanFitsNewRow recorded as matching is forgotten along with the old
    // plan.
    FPlanFitsRow = nullptr;
}

// Picks a fast fetch Kind for a column from its header; a case that sets no Kind (a float that is
// not an 8-byte DOUBLE, an integer with a positive scale, a string of no known kind) keeps the
// Kind a TColumnFetch starts with.
TIBRowvaneKV::TColumnFetch TIBRowvaneKV::ColumnFetch(TIBXSQLVAR* Column, const TFieldHdr& Hdr) {
    TColumnFetch f;
    f.SQLType = Hdr.SQLType;
    f.Scale = Column->GetSQLScale();
    f.Offset = Hdr.Offset;
    f.DataSize = Hdr.DataSize;
    switch (Hdr.FieldType) {
    case ftString:
        f.CharSize = Column->GetCharSize();
        // Bytes per character divide the column's bytes: 40 bytes at 4 bytes a character give
        // CharCount 10.
        f.CharCount = Hdr.DataSize / f.CharSize;
        f.Kind = Hdr.SQLType == SQL_VARYING ? TColumnFetch::Varying
                 : f.CharSize > 1           ? TColumnFetch::TextChars
                                            : TColumnFetch::Text;
        break;
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
        // Only a scale of 0 is copied directly; a positive scale keeps the base field type from
        // GetFieldHeader but is left to the getters.
        if (f.Scale == 0)
            f.Kind = Hdr.SQLType == SQL_SHORT  ? TColumnFetch::Short
                     : Hdr.SQLType == SQL_LONG ? TColumnFetch::Long
                                               : TColumnFetch::Large;
        break;
    case ftBCD:
        f.Kind = Hdr.SQLType == SQL_SHORT  ? TColumnFetch::ScaledShort
                 : Hdr.SQLType == SQL_LONG ? TColumnFetch::ScaledLong
                                           : TColumnFetch::ScaledLarge;
        break;
    case ftFloat:
        // FLOAT and D_FLOAT are widened by GetAsDouble in FetchFieldToBuffer; only an 8-byte
        // DOUBLE is copied byte for byte.
        if (Hdr.SQLType == SQL_DOUBLE && Column->GetSize() == 8) f.Kind = TColumnFetch::Double;
        break;
    case ftDate:
        f.Kind = TColumnFetch::Date;
        break;
    case ftTime:
        f.Kind = TColumnFetch::Time;
        break;
    case ftDateTime:
        f.Kind = TColumnFetch::TimeStamp;
        break;
    default:
        // Blob, array and quad ids of 8 bytes are copied raw.
        if ((Hdr.SQLType == SQL_BLOB || Hdr.SQLType == SQL_ARRAY || Hdr.SQLType == SQL_QUAD) && Hdr.DataSize == 8)
            f.Kind = TColumnFetch::Id;
        break;
    }
    return f;
}

// Only the header is copied; the zeroed column data stays null because every column header in the
// model has IsNull set. The caller owns the returned array and gives it back to FreeRecordBuffer.
char* TIBRowvaneKV::AllocRecordBuffer() {
    assert(FModelBuffer);
    size_t size = static_cast<size_t>(CalcRecordSize());
    size_t headerSize = static_cast<size_t>(GetBufferHeaderSize());
    auto buffer = std::make_unique<char[]>(size); // zeroed: field data and calculated area
    std::memcpy(buffer.get(), FModelBuffer.get(), headerSize);
    // Ownership passes to the caller as a raw pointer; FreeRecordBuffer wraps it again to delete
    // it.
    return buffer.release();
}

void TIBRowvaneKV::FreeRecordBuffer(char*& Buffer) {
    // The unique_ptr deletes the array with delete[] when it leaves scope, and does nothing for a
    // null pointer; the caller's pointer is cleared.
    std::unique_ptr<char[]> owned(Buffer);
    Buffer = nullptr;
}

void TIBRowvaneKV::InternalInitRecord(char* Buffer) {
    // Every column null, and nothing of an earlier row left in the data.
    std::memcpy(Buffer, FModelBuffer.get(), static_cast<size_t>(GetBufferHeaderSize() + FFieldDataSize));
    TIBRVRecordBuffer::SetValidFlag(Buffer, TIBRVRecordBuffer::OnRow);
}

void TIBRowvaneKV::ClearCalcFields(char* Buffer) {
    // Zero flag bytes make GetFieldData report every calculated field as empty.
    std::memset(Buffer + GetCalcFieldsOffset(), 0, static_cast<size_t>(GetCalcFieldsSize()));
}

void TIBRowvaneKV::SetValidRecordFlag(char* Buffer, int Value) {
    // A null buffer is ignored.
    if (!Buffer) return;
    BufferChanging(Buffer);
    TIBRVRecordBuffer::SetValidFlag(Buffer, Value);
}


void TIBRowvaneKV::SaveRecord(char* Dest, const char* Source) {
    // Null buffers or a buffer copied onto itself leave everything unchanged.
    if (!Dest || !Source || Dest == Source) return;
    BufferChanging(Dest);
    // The header is copied too, so Dest takes Source's flags; the smaller recorded size keeps the
    // copy inside both buffers.
    int size = std::min(TIBRVRecordBuffer::GetRecordSize(Dest), TIBRVRecordBuffer::GetRecordSize(Source));
    if (size > 0) std::memcpy(Dest, Source, static_cast<size_t>(size));
}

TBookmarkFlag TIBRowvaneKV::GetBookmarkFlag(char* Buffer) {
    return TIBRVRecordBuffer::GetBookmarkFlag(Buffer);
}

void TIBRowvaneKV::SetBookmarkFlag(char* Buffer, TBookmarkFlag Value) {
    TIBRVRecordBuffer::SetBookmarkFlag(Buffer, Value);
}

// ---------------------------------------------------------------------------
// Type mapping and fetching

void TIBRowvaneKV::GetFieldHeader(TIBXSQLVAR* Column, TFieldHdr& Hdr) const {
    // Members not set below keep their defaults, e.g. Precision and ActualLength for every type
    // outside the scaled integers.
    Hdr = TFieldHdr();
    Hdr.SQLType = Column->GetSQLType();
    Hdr.IsNull = true;
    // A column the engine reports as not nullable is required.
    Hdr.Required = !Column->GetIsNullable();
    // The integer types by scale: none keeps the type; decimals make a
    // BCD column, which holds the engine's scaled integer exactly.
    auto scaled = [&](TFieldType Base, int BaseSize, int BasePrecision) {
        int scale = Column->GetSQLScale();
        if (scale >= 0) {
            Hdr.FieldType = Base;
            Hdr.DataSize = BaseSize;
        } else {
            Hdr.FieldType = ftBCD;
            Hdr.DataSize = 8;
            Hdr.Precision = BasePrecision;
            Hdr.ActualLength = -scale;
        }
    };
    switch (Hdr.SQLType) {
    case SQL_VARYING:
    case SQL_TEXT:
        Hdr.FieldType = ftString;
        Hdr.DataSize = Column->GetSize();
        break;
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_D_FLOAT:
        Hdr.FieldType = ftFloat;
        // Every floating-point type is held as an 8-byte double.
        Hdr.DataSize = 8;
        break;
    case SQL_SHORT:
        // A SMALLINT takes 4 bytes: both fetch paths write it as a 32-bit integer.
        scaled(ftSmallint, 4, 5);
        break;
    case SQL_LONG:
        scaled(ftInteger, 4, 10);
        break;
    case SQL_INT64:
        scaled(ftLargeint, 8, 18);
        break;
    case SQL_TIMESTAMP:
        Hdr.FieldType = ftDateTime;
        Hdr.DataSize = 8;
        break;
    case SQL_TYPE_TIME:
        Hdr.FieldType = ftTime;
        Hdr.DataSize = 4;
        break;
    case SQL_TYPE_DATE:
        Hdr.FieldType = ftDate;
        Hdr.DataSize = 4;
        break;
    case SQL_BLOB:
        // Subtype 1 is a memo, subtype 7 a graphic, any other subtype a plain blob; each holds
        // only the 8-byte blob id.
        Hdr.FieldType = Column->GetSQLSubtype() == 1   ? ftMemo
                        : Column->GetSQLSubtype() == 7 ? ftGraphic
                                                       : ftBlob;
        Hdr.DataSize = 8;
        break;
    case SQL_ARRAY:
    case SQL_QUAD:
        // Arrays and quads get no field type of their own, but still take their 8-byte id.
        Hdr.FieldType = ftUnknown;
        Hdr.DataSize = 8;
        break;
    default:
        // Any other SQL type throws, so no column is given a size of 0.
        UnsupportedType(Hdr.SQLType);
    }
}

// Writes one non-null column straight from the engine's descriptor; returns false, touching
// nothing, for a Kind it does not handle, so the caller can fall back to the getters.
inline bool TIBRowvaneKV::FetchDirect(const TColumnFetch& Fetch, const XSQLVAR& Column, char* Buffer) {
    const char* source = Column.sqldata;
    char* data = Buffer + Fetch.Offset;
    PFieldHdr hdr(Buffer + Fetch.HdrAt);
    switch (Fetch.Kind) {
    case TColumnFetch::Text:
    case TColumnFetch::TextChars:
    case TColumnFetch::Varying: {
        int n = Fetch.DataSize;
        if (Fetch.Kind == TColumnFetch::Varying) {
            // isc_vax_integer (data, 2): the length, little-endian and signed.
            auto length = static_cast<std::int16_t>(static_cast<unsigned char>(source[0]) |
                                                    static_cast<unsigned char>(source[1]) << 8);
            n = std::clamp<int>(length, 0, n);
            source += 2;
        } else {
            // A CHAR is copied up to its descriptor length, never past the column's size.
            n = std::min<int>(n, Column.sqllen);
            // The engine pads a CHAR to its bytes; its value is CharCount characters.
            if (Fetch.Kind == TColumnFetch::TextChars) n = CharsToBytes(source, n, Fetch.CharCount);
        }
        std::memcpy(data, source, static_cast<size_t>(n));
        hdr.SetActualLength(n);
        break;
    }
    case TColumnFetch::Short:
        // Widened to the 32-bit integer that the column's 4 bytes hold.
        WritePacked<std::int32_t>(data, ReadPacked<std::int16_t>(source));
        break;
    case TColumnFetch::Long:
        std::memcpy(data, source, 4);
        break;
    case TColumnFetch::Large:
    case TColumnFetch::Double:
    case TColumnFetch::Id:
        std::memcpy(data, source, 8);
        break;
    case TColumnFetch::ScaledShort:
        // Scaled integers are widened to the 8 bytes of a BCD column and stay scaled: 12.34 at
        // scale 2 is held as 1234.
        WritePacked<Int64>(data, ReadPacked<std::int16_t>(source));
        break;
    case TColumnFetch::ScaledLong:
        WritePacked<Int64>(data, ReadPacked<std::int32_t>(source));
        break;
    case TColumnFetch::ScaledLarge:
        std::memcpy(data, source, 8);
        break;
    case TColumnFetch::Date:
        // The engine's day number is moved by ISCDateDelta to the day count the buffer holds.
        WritePacked<std::int32_t>(data, ReadPacked<ISC_DATE>(source) + Ibrowvanekv::ISCDateDelta);
        break;
    case TColumnFetch::Time:
        WritePacked<std::int32_t>(data, static_cast<std::int32_t>(ReadPacked<ISC_TIME>(source)));
        break;
    case TColumnFetch::TimeStamp:
        // Converted by TimeStampToBuffer to the double the 8-byte column holds, the same
        // conversion FetchFieldToBuffer uses.
        WritePacked<double>(data, Ibrowvanekv::TimeStampToBuffer(ReadPacked<ISC_TIMESTAMP>(source)));
        break;
    case TColumnFetch::Other:
        // IsNull is not cleared here; FetchFieldToBuffer does so after it writes the value.
        return false;
    }
    hdr.SetIsNull(false);
    return true;
}

// Matches when the row has at least as many descriptors as the plan, the plan covers every column,
// and each descriptor's type (its nullable bit masked off) and scale equal the plan's.
bool TIBRowvaneKV::PlanFitsNewRow(const XSQLDA* Row) {
    size_t count = FColumnFetch.size();
    if (!Row || Row->sqld < static_cast<int>(count) || count != static_cast<size_t>(FColumnCount)) return false;
    for (size_t i = 0; i < count; ++i) {
        const XSQLVAR& v = Row->sqlvar[i];
        if ((v.sqltype & ~1) != FColumnFetch[i].SQLType || v.sqlscale != FColumnFetch[i].Scale) return false;
    }
    // The matching block is recorded so that a later fetch from the same descriptors need not
    // check again.
    FPlanFitsRow = Row;
    return true;
}

void TIBRowvaneKV::FetchRecordToBuffer(char* Buffer, TIBXSQLDA* Row) {
    // Nothing of an earlier row stays behind: null columns and the tails of
    // shorter strings are zero, so buffers compare by their values.
    std::memcpy(Buffer, FModelBuffer.get(), static_cast<size_t>(GetBufferHeaderSize() + FFieldDataSize));
    // The row's descriptors are read directly when they are those the plan
    // was made for; a column the plan leaves out goes through its getters.
    const XSQLDA* da = Row->AsXSQLDA();
    if (PlanFits(da)) {
        // Locals: the writes into the buffer could alias the members.
        const TColumnFetch* fetch = FColumnFetch.data();
        const XSQLVAR* vars = da->sqlvar;
        const int count = FColumnCount;
        for (int i = 0; i < count; ++i) {
            const TColumnFetch& f = fetch[i];
            const XSQLVAR& v = vars[i];
            // An odd sqltype marks a nullable column, and an indicator of -1 a null value;
            // skipping it leaves the model's IsNull and zero bytes.
            if ((v.sqltype & 1) && v.sqlind && *v.sqlind == -1) continue; // null: IsNull stays set
            // A Kind FetchDirect does not handle is read through the column's getters.
            if (!FetchDirect(f, v, Buffer))
                FetchFieldToBuffer(Row->GetXSQLVAR(i), PFieldHdr(Buffer + f.HdrAt), Buffer + f.Offset);
        }
    } else {
        // Without a matching plan every column goes through its getters, with headers read from
        // the buffer.
        for (int i = 0; i < FColumnCount; ++i) {
            PFieldHdr hdr = TIBRVRecordBuffer::FieldHdr(Buffer, i);
            FetchFieldToBuffer(Row->GetXSQLVAR(i), hdr, Buffer + hdr.GetOffset());
        }
    }
    TIBRVRecordBuffer::SetValidFlag(Buffer, TIBRVRecordBuffer::OnRow);
}

void TIBRowvaneKV::FetchFieldToBuffer(TIBXSQLVAR* Column, PFieldHdr Hdr, char* Data) {
    // A null column is left as it is, so the buffer must already hold the model's null header and
    // zero data.
    if (Column->GetIsNull()) return;
    int dataSize = Hdr.GetDataSize();
    switch (Hdr.GetFieldType()) {
    case ftString: {
        const char* source = Column->GetData();
        int n;
        if (Hdr.GetSQLType() == SQL_VARYING) {
            // The same clamp as in FetchDirect: the stored length is kept within 0 and the
            // column's size.
            n = std::clamp(static_cast<int>(isc_vax_integer(source, 2)), 0, dataSize);
            source += 2;
        } else {
            n = std::min(dataSize, Column->GetSize());
            // A CHAR counted in characters is as many of them as it declares.
            int charSize = Column->GetCharSize();
            // Mirrors FetchDirect: a CHAR counted in characters keeps DataSize / CharSize of them,
            // e.g. 10 of a 40-byte column at 4 bytes each.
            if (charSize > 1) n = CharsToBytes(source, n, dataSize / charSize);
        }
        std::memcpy(Data, source, static_cast<size_t>(n));
        Hdr.SetActualLength(n);
        break;
    }
    case ftSmallint:
    case ftInteger:
        WritePacked<std::int32_t>(Data, Column->GetAsLong());
        break;
    case ftFloat:
        WritePacked<double>(Data, Column->GetAsDouble());
        break;
    case ftBCD:
        // ActualLength holds the number of decimals, so it is negated back into the SQL scale: 2
        // asks GetAsScaled for scale -2.
        WritePacked<Int64>(Data, Column->GetAsScaled(-Hdr.GetActualLength()));
        break;
    case ftDate:
        WritePacked<std::int32_t>(Data,
                                  Column->GetAsISCTimeStamp().timestamp_date + Ibrowvanekv::ISCDateDelta);
        break;
    case ftTime:
        WritePacked<std::int32_t>(Data, static_cast<std::int32_t>(Column->GetAsISCTime()));
        break;
    case ftDateTime:
        WritePacked<double>(Data, Ibrowvanekv::TimeStampToBuffer(Column->GetAsISCTimeStamp()));
        break;
    case ftLargeint:
        WritePacked<Int64>(Data, Column->GetAsInt64());
        break;
    default:
        switch (Hdr.GetSQLType()) {
        case SQL_BLOB:
        case SQL_ARRAY:
        case SQL_QUAD:
            // Blob, array and quad columns keep their engine id byte for byte.
            std::memcpy(Data, Column->GetData(), static_cast<size_t>(dataSize));
            break;
        default:
            UnsupportedType(Hdr.GetSQLType());
        }
    }
    Hdr.SetIsNull(false);
}

namespace {

// Any alias the FROM clause gives the table: a table joined to itself has two.
bool IsAliasOf(const TIBRVTableAliasList& Aliases, const AnsiString& Table, const AnsiString& Alias) {
    // Each line is read as "table=alias"; the comparison is exact, case included.
    TStringList* lines = Aliases.GetAliases();
    for (int i = 0; i < lines->GetCount(); ++i)
        if (lines->Get(i) == Table + "=" + Alias) return true;
    return false;
}

} // namespace

int TIBRowvaneKV::GetFieldIndex(const char* Buffer, const AnsiString& TableName,
                                const AnsiString& ColumnName) const {
    // The select's own alias name is tried only when no table is given; a table-qualified name
    // that is not found gives -1.
    int index = GetTableColumnIndex(Buffer, TableName, ColumnName);
    return index >= 0 || !TableName.empty() ? index : GetSelectNameIndex(Buffer, ColumnName);
}

int TIBRowvaneKV::GetTableColumnIndex(const char* Buffer, const AnsiString& TableName,
                                      const AnsiString& ColumnName) const {
    // The column count comes from the buffer's own header.
    int count = TIBRVRecordBuffer::GetFieldCount(Buffer);
    // A column written with this qualifier first: of a table joined to
    // itself, the descriptors name the table, and its first alias, for both.
    if (!TableName.empty() && FSelectQualifiers.size() == static_cast<size_t>(count))
        for (int i = 0; i < count; ++i)
            if (FSelectQualifiers[static_cast<size_t>(i)] == TableName &&
                FQrySelect->GetFields(i)->GetSQLName() == ColumnName)
                return i;
    for (int i = 0; i < count; ++i) {
        // The column's own name in its table, not the name the select gives it.
        TIBXSQLVAR* column = FQrySelect->GetFields(i);
        AnsiString name = column->GetSQLName();
        // A column with no name in a table (an expression) never matches here.
        if (name.empty() || name != ColumnName) continue;
        // Without a table name the first column of that name wins.
        if (TableName.empty()) return i;
        AnsiString table = column->GetRelName();
        // Once a table is asked for, a column with no table is passed over.
        if (table.empty()) continue;
        if (TableName == table || IsAliasOf(*FTableAliases, table, TableName)) return i;
    }
    return -1;
}

int TIBRowvaneKV::GetSelectNameIndex(const char* Buffer, const AnsiString& ColumnName) const {
    // Matches the name the select gives the column, the first one of that name.
    int count = TIBRVRecordBuffer::GetFieldCount(Buffer);
    for (int i = 0; i < count; ++i)
        if (FQrySelect->GetFields(i)->GetAliasName() == ColumnName) return i;
    return -1;
}

PFieldHdr TIBRowvaneKV::GetFieldHeader(char* Buffer, const AnsiString& TableName,
                                       const AnsiString& ColumnName) const {
    int index = GetFieldIndex(Buffer, TableName, ColumnName);
    // An empty PFieldHdr tests false, as CalcBookmarkDataSize relies on.
    return index < 0 ? PFieldHdr() : TIBRVRecordBuffer::FieldHdr(Buffer, index);
}

// ---------------------------------------------------------------------------
// Field data

char* TIBRowvaneKV::GetActiveBuf() {
    // The record a field read or write works on depends on the state: the key buffer while keys
    // are set, the calculation buffer while fields are calculated, the filter buffer while
    // filtering, else the active record.
    switch (GetState()) {
    case dsSetKey:
        return FKeyBuffer;
    case dsCalcFields:
        return CalcBuffer();
    case dsFilter:
        return FFilterBuffer;
    default:
        return ActiveBuffer();
    }
}

bool TIBRowvaneKV::IsDsWriteMode() const {
    return dsWriteModes.Contains(GetState());
}

void TIBRowvaneKV::CheckSetFieldChange(TField* Field) {
    // No field-change event is sent while fields are calculated, rows filtered or new values set.
    TDataSetState state = GetState();
    if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
        DataEvent(deFieldChange, FieldEventInfo(Field));
}

// Returns false for a null or missing value; with a null Buffer it only tells whether a value is
// there.
bool TIBRowvaneKV::GetFieldData(TField* Field, void* Buffer) {
    char* record = GetActiveBuf();
    if (!record) return false;
    // An empty dataset being browsed has no row to read.
    if (IsEmpty() && GetState() == dsBrowse) return false;
    if (Field->GetFieldNo() > TIBRVRecordBuffer::GetFieldCount(record)) return false;
    // A field number of 0 or less marks a calculated or lookup field.
    if (Field->GetFieldNo() <= 0) {
        // Calculated and lookup fields: a flag byte and the value.
        const char* p = record + GetCalcFieldsOffset() + Field->GetOffset();
        // A zero flag byte means the field holds nothing.
        if (p[0] == 0) return false;
        if (!Buffer) return true;
        if (Field->GetDataType() == ftBCD) {
            // Held as Currency (no column: no scale of its own), whatever size the field reports.
            TBcd bcd;
            // The 64-bit raw Currency is turned into a BCD with 32 digits of precision and as many
            // decimals as the field's Size.
            if (!CurrToBCD(Currency::FromRaw(ReadPacked<Int64>(p + 1)), bcd, 32, Field->GetSize())) return false;
            std::memcpy(Buffer, &bcd, sizeof bcd);
        } else {
            std::memcpy(Buffer, p + 1, static_cast<size_t>(Field->GetDataSize()));
        }
        return true;
    }
    // A buffer that holds no row reads as null.
    if (TIBRVRecordBuffer::GetValidFlag(record) != TIBRVRecordBuffer::OnRow) return false;
    PFieldHdr hdr = TIBRVRecordBuffer::FieldHdr(record, Field->GetFieldNo() - 1);
    TFieldType type = hdr.GetFieldType();
    // A header whose type differs from the field's throws instead of handing back bytes of another
    // type.
    if (type != Field->GetDataType()) throw EIBRVError(rveFieldTypeMismatch, {Field->GetFieldName()});
    if (hdr.GetIsNull()) return false;
    if (!Buffer) return true;
    const char* data = record + hdr.GetOffset();
    auto* dest = static_cast<char*>(Buffer);
    if (type == ftString) {
        auto* text = dynamic_cast<TStringField*>(Field);
        if (!text) return false;
        // The field's Size counts its unit, and its buffer holds that many
        // characters' bytes and a zero byte.
        int n = hdr.GetActualLength();
        // The length is counted in the field's unit: "é" is 2 bytes but 1 character.
        int length = text->GetCountsBytes() ? n : CountChars(data, n);
        // The field's buffer must hold the n bytes and the zero byte after them.
        if (text->GetSize() < length || text->GetDataSize() <= n)
            throw EIBRVError(rveFieldSizeMismatch, {Field->GetFieldName()});
        std::memcpy(dest, data, static_cast<size_t>(n));
        // Example: Size 5 and a length of 3 append 2 blanks, so n grows by 2 before the zero byte.
        if (text->GetFixedChar() && length < text->GetSize()) {
            std::memset(dest + n, ' ', static_cast<size_t>(text->GetSize() - length));
            n += text->GetSize() - length;
        }
        dest[n] = '\0';
        return true;
    }
    if (!IsBlobType(type) && Field->GetDataSize() != hdr.GetDataSize())
        throw EIBRVError(rveFieldSizeMismatch, {Field->GetFieldName()});
    switch (type) {
    case ftBCD: {
        TBcd bcd;
        // The scaled integer becomes a BCD with ActualLength decimals; a value the field's
        // precision cannot take reads as no value.
        if (!ScaledToBCD(ReadPacked<Int64>(data), hdr.GetActualLength(), bcd, 32, Field->GetSize()))
            return false;
        std::memcpy(dest, &bcd, sizeof bcd);
        return true;
    }
    default:
        // Integers, floats, dates, times and blob ids are handed over as the bytes the column
        // holds.
        std::memcpy(dest, data, static_cast<size_t>(hdr.GetDataSize()));
        return true;
    }
}

void TIBRowvaneKV::SetFieldData(TField* Field, void* Buffer) {
    // Writes outside a write state throw.
    if (!IsDsWriteMode()) throw EIBRVError(rveNoWriteMode);
    char* record = GetActiveBuf();
    // A missing buffer or a field number beyond the record's columns is ignored.
    if (!record || Field->GetFieldNo() > TIBRVRecordBuffer::GetFieldCount(record)) return;
    const auto* source = static_cast<const char*>(Buffer);
    if (Field->GetFieldNo() <= 0) {
        char* p = record + GetCalcFieldsOffset() + Field->GetOffset();
        size_t size = static_cast<size_t>(Field->GetDataSize());
        // A null calculated value leaves its bytes zero, like a null column.
        if (!source) {
            p[0] = 0;
            std::memset(p + 1, 0, size);
        } else if (Field->GetDataType() == ftBCD) {
            Currency value;
            // A BCD that will not convert to Currency raises BCDWriteError.
            if (!BCDToCurr(ReadPacked<TBcd>(source), value)) BCDWriteError(Field, ReadPacked<TBcd>(source));
            // The rest of the field's area is zero, whatever size the field reports.
            std::memset(p + 1, 0, size);
            WritePacked<Int64>(p + 1, value.Raw());
            p[0] = 1;
        } else {
            std::memcpy(p + 1, source, size);
            p[0] = 1;
        }
        CheckSetFieldChange(Field);
        return;
    }
    PFieldHdr hdr = TIBRVRecordBuffer::FieldHdr(record, Field->GetFieldNo() - 1);
    TFieldType type = hdr.GetFieldType();
    if (type != Field->GetDataType()) throw EIBRVError(rveFieldTypeMismatch, {Field->GetFieldName()});
    // Validate runs before any byte of the record changes.
    Field->Validate(Buffer);
    char* data = record + hdr.GetOffset();
    int dataSize = hdr.GetDataSize();
    // A null source or an empty string makes the column null.
    if (!source || (type == ftString && source[0] == '\0')) {
        ClearColumn(record, hdr);
        CheckSetFieldChange(Field);
        return;
    }
    if (type == ftString) {
        // The field's buffer holds its text and a zero byte; never read beyond it.
        size_t limit = static_cast<size_t>(std::max(Field->GetDataSize(), 0));
        // The length never counts past the field's own buffer.
        int n = static_cast<int>(strnlen(source, limit));
        // Bytes for the buffer; characters too where the column counts them.
        const TColumnFetch& column = FColumnFetch[static_cast<size_t>(Field->GetFieldNo() - 1)];
        // Example: a column of 2 characters at up to 4 bytes each has 8 bytes; "ééé" takes 6 of
        // them but is 3 characters, so it throws.
        if (n > dataSize || (column.CharSize > 1 && CountChars(source, n) > column.CharCount))
            throw EIBRVError(rveFieldSizeMismatch, {Field->GetFieldName()});
        std::memcpy(data, source, static_cast<size_t>(n));
        // The tail is zeroed so that buffers with the same text compare equal.
        std::memset(data + n, 0, static_cast<size_t>(dataSize - n));
        hdr.SetActualLength(n);
        hdr.SetIsNull(false);
        CheckSetFieldChange(Field);
        return;
    }
    if (!IsBlobType(type) && Field->GetDataSize() != dataSize)
        throw EIBRVError(rveFieldSizeMismatch, {Field->GetFieldName()});
    if (type == ftBCD) {
        // Rounded to the column's scale; beyond the integer the engine keeps
        // for the column (16, 32 or 64 bits) it cannot be held.
        Int64 value;
        // The BCD is converted to an integer scaled by the column's decimals, ActualLength.
        if (!BCDToScaled(ReadPacked<TBcd>(source), hdr.GetActualLength(), value))
            BCDWriteError(Field, ReadPacked<TBcd>(source));
        TColumnFetch::TKind kind = FColumnFetch[static_cast<size_t>(Field->GetFieldNo() - 1)].Kind;
        // Example: a ScaledShort with 2 decimals and value 400.00 becomes 40000, above INT16_MAX,
        // and throws.
        if ((kind == TColumnFetch::ScaledShort && (value < INT16_MIN || value > INT16_MAX)) ||
            (kind == TColumnFetch::ScaledLong && (value < INT32_MIN || value > INT32_MAX)))
            DatabaseErrorFmt(Dbconsts::SFieldOutOfRange, {Field->GetDisplayName()});
        WritePacked<Int64>(data, value);
        hdr.SetIsNull(false);
    } else {
        std::memcpy(data, source, static_cast<size_t>(dataSize));
        // For a blob the buffer's id is copied; the null flag changes only when a native stream
        // belongs to the field.
        if (IsBlobType(type)) {
            // With a native stream for the field, an empty stream means null.
            auto* blob = dynamic_cast<TBlobField*>(Field);
            TIBRVNativeBlobStream* stream =
                blob && FBlobStreams ? FBlobStreams->GetItemByField(blob) : nullptr;
            if (stream) hdr.SetIsNull(stream->GetBlobSize() == 0);
        } else {
            hdr.SetIsNull(false);
        }
    }
    CheckSetFieldChange(Field);
}

void TIBRowvaneKV::DataConvert(TField* Field, void* Source, void* Dest, bool ToNative) {
    TFieldType type = Field->GetDataType();
    // Only times and timestamps have their own native form; every other type goes to the base
    // class.
    if (type != ftTime && type != ftDateTime) {
        TDataSet::DataConvert(Field, Source, Dest, ToNative);
        return;
    }
    if (ToNative) {
        int day, time;
        // The TDateTime is split into days and time units; a value it cannot split is out of
        // range.
        if (!DateTimeToTenthMSecs(ReadPacked<TDateTime>(static_cast<const char*>(Source)), day, time))
            DatabaseErrorFmt(Dbconsts::SFieldOutOfRange, {Field->GetDisplayName()});
        // A time keeps only its time units; a timestamp holds days times TimeUnitsPerDay plus the
        // time, as a double.
        if (type == ftTime)
            WritePacked<std::int32_t>(static_cast<char*>(Dest), time);
        else
            WritePacked<double>(static_cast<char*>(Dest),
                                static_cast<double>(Int64{day} * TimeUnitsPerDay + time));
        return;
    }
    TTimeStamp ts;
    if (type == ftTime) {
        // DateDelta as the date gives the TDateTime a zero date part.
        ts.Date = DateDelta;
        // Time units are turned into milliseconds by TimeUnitsPerMSec.
        ts.Time = ReadPacked<std::int32_t>(static_cast<const char*>(Source)) / TimeUnitsPerMSec;
    } else {
        auto units = static_cast<Int64>(ReadPacked<double>(static_cast<const char*>(Source)));
        ts.Date = static_cast<int>(units / TimeUnitsPerDay);
        // The whole units split into days and the milliseconds of that day.
        ts.Time = static_cast<int>(units % TimeUnitsPerDay / TimeUnitsPerMSec);
    }
    WritePacked<TDateTime>(static_cast<char*>(Dest), TimeStampToDateTime(ts));
}

TStream* TIBRowvaneKV::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    // A field that is not a blob field throws; the caller owns the returned stream.
    auto* blob = dynamic_cast<TBlobField*>(Field);
    if (!blob) throw EIBRVError(rveFieldNoBlobType);
    return std::make_unique<TIBRVBlobStream>(blob, Mode).release();
}

// Strings and BCD numbers get their own field classes; every other type gets the base class's.
TFieldClass TIBRowvaneKV::GetFieldClass(TFieldType FieldType) {
    switch (FieldType) {
    case ftString:
        return &TIBStringField::ClassInfo();
    case ftBCD:
        return &TIBBCDField::ClassInfo();
    default:
        return TDataSet::GetFieldClass(FieldType);
    }
}

// ---------------------------------------------------------------------------
// Bookmark size and buffer comparison

int TIBRowvaneKV::CalcBookmarkDataSize() {
    // Sums the data sizes of the key columns as laid out in the model; a key column not found in
    // it throws with its full name.
    int size = 0;
    for (int i = 0; i < FKeyColumns->GetCount(); ++i) {
        TIBRVColumn* column = FKeyColumns->GetItem(i);
        PFieldHdr hdr =
            GetFieldHeader(FModelBuffer.get(), column->GetTableNameEx(), column->GetColumnNameEx());
        if (!hdr) throw EIBRVError(rveFieldNotFound, {column->GetFullColumnNameEx()});
        size += hdr.GetDataSize();
    }
    return size;
}

int TIBRowvaneKV::CalcBookmarkSize() {
    // A bookmark holds a buffer header, one field header per key column and their data. Example:
    // INTEGER and BIGINT keys give HeaderSize + 2 * PFieldHdr::Size + 12.
    return TIBRVRecordBuffer::HeaderSize + FKeyColumns->GetCount() * PFieldHdr::Size + CalcBookmarkDataSize();
}

// Records, for each key and each order column, its index, header position, offset, size and
// comparison kind; a column not found keeps index -1 from GetFieldIndex.
void TIBRowvaneKV::FindPositionColumns(const char* Buffer) {
    auto find = [this, Buffer](const TIBRVColumnList& Columns, std::vector<TPositionColumn>& Found) {
        Found.clear();
        for (int i = 0; i < Columns.GetCount(); ++i) {
            TIBRVColumn* column = Columns.GetItem(i);
            TPositionColumn c;
            c.Index = GetFieldIndex(Buffer, column->GetTableNameEx(), column->GetColumnNameEx());
            if (c.Index >= 0) {
                // Every buffer of the open dataset has the model's layout.
                PFieldHdr hdr = TIBRVRecordBuffer::FieldHdr(const_cast<char*>(Buffer), c.Index);
                c.HdrAt = static_cast<int>(hdr.Address() - Buffer);
                c.Offset = hdr.GetOffset();
                c.DataSize = static_cast<size_t>(hdr.GetDataSize());
                c.Kind = hdr.GetFieldType() == ftString  ? TPositionColumn::Text
                         : hdr.GetFieldType() == ftFloat ? TPositionColumn::Float
                                                         : TPositionColumn::Bytes;
                // The engine pads OCTETS with NUL bytes: there a blank is a byte like any other.
                if (c.Kind == TPositionColumn::Text &&
                    (FQrySelect->GetFields(c.Index)->GetSQLSubtype() & 0xFF) == CharSetOctets)
                    c.Kind = TPositionColumn::Octets;
            }
            Found.push_back(c);
        }
    };
    find(*FKeyColumns, FKeyPositionColumns);
    find(*FOrderColumnsFwd, FOrderPositionColumns);
    // Key comparison is possible only when there are key columns and every one of them was found.
    FKeyColumnsComparable = !FKeyPositionColumns.empty() &&
                            std::all_of(FKeyPositionColumns.begin(), FKeyPositionColumns.end(),
                                        [](const TPositionColumn& c) { return c.Index >= 0; });
    // The positions are found once and reused for later comparisons.
    FPositionColumnsFound = true;
}

const std::vector<TIBRowvaneKV::TPositionColumn>& TIBRowvaneKV::FindPositionColumnsChecked(bool ByKey,
                                                                                              const char* Buffer) {
    if (ByKey) {
        // Without key columns, or without an order both ways, there is nothing to compare by.
        if (FKeyColumns->GetCount() == 0) throw EIBRVError(rveKeyColumnsMissing);
    } else if (FOrderColumnsFwd->GetCount() == 0 || FOrderColumnsBwd->GetCount() == 0) {
        throw EIBRVError(rveNoSortOrder);
    }
    if (!FPositionColumnsFound) FindPositionColumns(Buffer);
    return ByKey ? FKeyPositionColumns : FOrderPositionColumns;
}

bool TIBRowvaneKV::CompareRecordPos(char* Buffer1, char* Buffer2, bool ByKey, int Count) {
    if (!Buffer1 || !Buffer2) return false;
    if (TIBRVRecordBuffer::GetValidFlag(Buffer1) != TIBRVRecordBuffer::OnRow ||
        TIBRVRecordBuffer::GetValidFlag(Buffer2) != TIBRVRecordBuffer::OnRow)
        return false;
    // The positions are taken from the first buffer; the second is read at the same places.
    const std::vector<TPositionColumn>& found = PositionColumns(ByKey, Buffer1);
    size_t n = found.size();
    // -1 compares every column, any other negative number none; 2 with three columns compares the
    // first two. With nothing compared the buffers count as equal.
    if (Count != -1) n = Count < 0 ? 0 : std::min(n, static_cast<size_t>(Count));
    for (size_t i = 0; i < n; ++i) {
        const TPositionColumn& c = found[i];
        // A column not found throws only when the comparison reaches it.
        if (c.Index < 0) {
            TIBRVColumnList* columns = ByKey ? static_cast<TIBRVColumnList*>(FKeyColumns.get()) : FOrderColumnsFwd.get();
            throw EIBRVError(rveFieldNotFound, {columns->GetItem(static_cast<int>(i))->GetFullColumnNameEx()});
        }
        bool null1 = PFieldHdr(Buffer1 + c.HdrAt).GetIsNull();
        // Null on one side only means a different row; two nulls are equal.
        if (null1 != PFieldHdr(Buffer2 + c.HdrAt).GetIsNull()) return false;
        if (!null1 && !SameValue(c, Buffer1, Buffer2)) return false;
    }
    return true;
}

// Compares one non-null column by its kind.
bool TIBRowvaneKV::SameValue(const TPositionColumn& Column, const char* Buffer1, const char* Buffer2) {
    const char* a = Buffer1 + Column.Offset;
    const char* b = Buffer2 + Column.Offset;
    switch (Column.Kind) {
    case TPositionColumn::Text:
    case TPositionColumn::Octets: {
        // 'abc' and 'abc   ' are one value to the engine, in CHAR and VARCHAR
        // alike; in OCTETS 'abc' and 'abc\0' are.
        char pad = Column.Kind == TPositionColumn::Octets ? '\0' : ' ';
        size_t n =
            TrimmedLength(a, PFieldHdr(const_cast<char*>(Buffer1) + Column.HdrAt).GetActualLength(), pad);
        return n == TrimmedLength(b, PFieldHdr(const_cast<char*>(Buffer2) + Column.HdrAt).GetActualLength(),
                                  pad) &&
               std::memcmp(a, b, n) == 0;
    }
    case TPositionColumn::Float:
        // Compared as doubles, so 0.0 and -0.0 are equal.
        return ReadPacked<double>(a) == ReadPacked<double>(b);
    case TPositionColumn::Bytes:
        break;
    }
    // Everything else compares over the column's full size, which works because every fetch and
    // write leaves unused bytes zero.
    return std::memcmp(a, b, Column.DataSize) == 0;
}
