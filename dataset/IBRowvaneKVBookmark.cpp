// Bookmarks (the key values of a row, found again by re-reading the row by
// key) and the key search through the set-key state.
#include "IBRowvaneKVInternal.h"

#include <memory>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using RB = TIBRVRecordBuffer;

// A record buffer for one operation: record buffers are plain blocks of
// new char[] (AllocRecordBuffer, FreeRecordBuffer).
using TScratchBuffer = std::unique_ptr<char[]>;

// Where a bookmark's values begin: right after its FieldHdr entries.
int BookmarkDataStart(int KeyCount) {
    return RB::HeaderSize + KeyCount * PFieldHdr::Size;
}

// Whether a key value of a bookmark lies in its column's range, where the
// buffer holds it wider than the engine: a damaged value outside would be
// refused by the engine only, with an error that names no bookmark.
bool KeyValueInRange(PFieldHdr Hdr, const char* Data) {
    using Ibrowvanekv::ReadPacked;
    using Ibrowvanekv::TimeUnitsPerDay;
    // Day numbers of the buffer: 0001-01-01 is day 1, 9999-12-31 day 3652059.
    constexpr std::int32_t FirstDay = 1, LastDay = DateDelta + 2958465;
    auto within = [](auto Value, auto Low, auto High) { return Value >= Low && Value <= High; };
    switch (Hdr.GetFieldType()) {
    case ftSmallint:
        return within(ReadPacked<std::int32_t>(Data), INT16_MIN, INT16_MAX);
    case ftBCD: {
        Int64 value = ReadPacked<Int64>(Data);
        if (Hdr.GetSQLType() == SQL_SHORT) return within(value, INT16_MIN, INT16_MAX);
        if (Hdr.GetSQLType() == SQL_LONG) return within(value, INT32_MIN, INT32_MAX);
        return true;
    }
    case ftFloat:
        return std::isfinite(ReadPacked<double>(Data));
    case ftDate:
        return within(ReadPacked<std::int32_t>(Data), FirstDay, LastDay);
    case ftTime:
        return within(ReadPacked<std::int32_t>(Data), 0, static_cast<std::int32_t>(TimeUnitsPerDay - 1));
    case ftDateTime: {
        double units = ReadPacked<double>(Data);
        return std::isfinite(units) && units == std::floor(units) &&
               within(units, static_cast<double>(FirstDay) * TimeUnitsPerDay,
                      (static_cast<double>(LastDay) + 1) * TimeUnitsPerDay - 1);
    }
    default:
        return true;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The framework's bookmark protocol

void TIBRowvaneKV::GetBookmarkData(char* Buffer, void* Data) {
    // Too small a block (no layout yet) is left alone rather than overrun.
    if (!Data || GetBookmarkSize() < RB::HeaderSize) return;
    auto* bookmark = static_cast<char*>(Data);
    RB::SetRecordSize(bookmark, GetBookmarkSize());
    if (!GetActive() || !Buffer) {
        RB::SetValidFlag(bookmark, RB::NoRow);
        return;
    }
    int count = FKeyColumns->GetCount();
    RB::SetFieldCount(bookmark, count);
    if (IsEmpty()) {
        RB::SetValidFlag(bookmark, RB::NoRow);
        return;
    }
    RB::SetBookmarkFlag(bookmark, RB::GetBookmarkFlag(Buffer));
    int place = BookmarkDataStart(count);
    for (int i = 0; i < count; ++i) {
        TIBRVColumn* column = FKeyColumns->GetItem(i);
        PFieldHdr hdr = GetFieldHeader(Buffer, column->GetTableNameEx(), column->GetColumnNameEx());
        if (!hdr) throw EIBRVError(rveFieldNotFound, {column->GetFullColumnNameEx()});
        PFieldHdr mark = RB::FieldHdr(bookmark, i);
        std::memcpy(mark.Address(), hdr.Address(), PFieldHdr::Size);
        std::memcpy(bookmark + place, Buffer + hdr.GetOffset(), static_cast<size_t>(hdr.GetDataSize()));
        mark.SetOffset(place);
        place += hdr.GetDataSize();
    }
    RB::SetValidFlag(bookmark, RB::OnRow);
}

void TIBRowvaneKV::SetBookmarkData(char* Buffer, void* Data) {
    if (!BookmarkValid(Buffer, Data)) throw EIBRVError(rveBmRecMismatch);
}

bool TIBRowvaneKV::BookmarkValid(TBookmark Bookmark) {
    return BookmarkValid(FModelBuffer.get(), Bookmark);
}

bool TIBRowvaneKV::BookmarkValid(char* Buffer, TBookmark Bookmark) {
    if (!GetActive() || !Buffer || !Bookmark) return false;
    // The block is only a pointer: its own size and offsets may be damaged
    // or another dataset's. It is read no further than this dataset's
    // bookmark size, and only when it holds exactly the layout this
    // dataset writes: each key's header at its place, each value of the
    // model's size right after the one before.
    int size = GetBookmarkSize();
    if (size < RB::HeaderSize) return false;
    auto* bookmark = static_cast<char*>(Bookmark);
    if (RB::GetRecordSize(bookmark) != size || RB::GetValidFlag(bookmark) == RB::NoRow) return false;
    int count = FKeyColumns->GetCount();
    if (RB::GetFieldCount(bookmark) != count) return false;
    int place = BookmarkDataStart(count);
    if (place > size) return false;
    for (int i = 0; i < count; ++i) {
        TIBRVColumn* column = FKeyColumns->GetItem(i);
        PFieldHdr hdr = GetFieldHeader(Buffer, column->GetTableNameEx(), column->GetColumnNameEx());
        if (!hdr) return false;
        PFieldHdr mark = RB::FieldHdr(bookmark, i);
        int dataSize = hdr.GetDataSize();
        if (mark.GetFieldType() != hdr.GetFieldType() || mark.GetSQLType() != hdr.GetSQLType() ||
            mark.GetDataSize() != dataSize || mark.GetOffset() != place || dataSize > size - place)
            return false;
        // A text's length counts its bytes; a scaled number's is its scale,
        // which only the column itself knows.
        int length = mark.GetActualLength();
        if (hdr.GetFieldType() == ftString && (length < 0 || length > dataSize)) return false;
        if (hdr.GetFieldType() == ftBCD && length != hdr.GetActualLength()) return false;
        if (!mark.GetIsNull() && !KeyValueInRange(hdr, bookmark + place)) return false;
        place += dataSize;
    }
    return place == size;
}

void TIBRowvaneKV::SetBufferValuesFromBookmark(char* Buffer, void* Bookmark) {
    if (!BookmarkValid(Buffer, Bookmark)) throw EIBRVError(rveBmRecMismatch);
    auto* bookmark = static_cast<char*>(Bookmark);
    int count = RB::GetFieldCount(bookmark);
    for (int i = 0; i < count; ++i) {
        TIBRVColumn* column = FKeyColumns->GetItem(i);
        PFieldHdr hdr = GetFieldHeader(Buffer, column->GetTableNameEx(), column->GetColumnNameEx());
        if (!hdr) throw EIBRVError(rveFieldNotFound, {column->GetFullColumnNameEx()});
        PFieldHdr mark = RB::FieldHdr(bookmark, i);
        char* data = Buffer + hdr.GetOffset();
        if (mark.GetIsNull()) {
            // A null key value ends the copy: no row has it anyway.
            std::memset(data, 0, static_cast<size_t>(hdr.GetDataSize()));
            hdr.SetIsNull(true);
            return;
        }
        // A valid bookmark's value has the buffer's size (checked above).
        std::memcpy(data, bookmark + mark.GetOffset(), static_cast<size_t>(hdr.GetDataSize()));
        hdr.SetIsNull(false);
        hdr.SetActualLength(mark.GetActualLength());
    }
}

void TIBRowvaneKV::InternalGotoBookmark(void* Bookmark) {
    TScratchBuffer owned(AllocRecordBuffer());
    char* buffer = owned.get();
    SetBufferValuesFromBookmark(buffer, Bookmark);
    if (!InternalGetRecordFromBuf(buffer, buffer)) throw EIBRVError(rveRecordNotFound);
    SetBookmarkFlag(buffer, bfCurrent);
    GetCalcFields(buffer);
    InternalSetToRecord(buffer);
}

void TIBRowvaneKV::GotoBookmark(TBookmark Bookmark) {
    GotoBookmark(Bookmark, true);
}

void TIBRowvaneKV::GotoBookmark(TBookmark Bookmark, bool Centre) {
    if (!Bookmark) return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(Bookmark);
    TResyncMode mode{rmExact};
    if (Centre) mode.Include(rmCenter);
    FPositionSet = true;
    try {
        Resync(mode);
    } catch (...) {
        FPositionSet = false;
        throw;
    }
    FPositionSet = false;
    DoAfterScroll();
}

// ---------------------------------------------------------------------------
// Key search

void TIBRowvaneKV::SetKey(bool Clear) {
    CheckBrowseMode();
    if (Clear)
        InternalInitRecord(FKeyBuffer);
    else
        SaveRecord(FKeyBuffer, GetActiveBuf());
    SetState(dsSetKey);
    DataEvent(deDataSetChange, 0);
}

bool TIBRowvaneKV::GotoKey(bool Exact, bool ByPrimaryKey, int ColumnCount, bool Centre) {
    if (ByPrimaryKey && !Exact) throw EIBRVError(rveExactPkeySearch);
    if (ByPrimaryKey && ColumnCount >= 0 && ColumnCount != FKeyColumns->GetCount())
        throw EIBRVError(rvePartialPkeySearch);
    CheckSetKeyMode();
    SetState(dsBrowse); // the set-key state ends here, whatever the search finds
    DoBeforeScroll();
    bool found = false;
    try {
        TScratchBuffer owned(AllocRecordBuffer());
        char* buffer = owned.get();
        if (ByPrimaryKey) {
            found = InternalGetRecordFromBuf(buffer, FKeyBuffer);
        } else {
            // "All" are the order columns as written: the key columns that
            // make the order total are not part of what the user searches.
            int count = ColumnCount == -1 && FTieBreakCount > 0 ? GetOrderColumnCount() : ColumnCount;
            // An exact search reads the rows equal to the key, as the
            // engine compares them (trailing blanks, its collation): the
            // first is the one. Otherwise the first row at or after the key.
            InternalCloseSelectQueryFwd();
            InternalPrepareSelectQueryFwd(Exact ? 5 : 2, count);
            SetQueryLocateValues(FQryForward, FKeyBuffer, false, count);
            SetQryParamFromQry(FQrySelect, FQryForward);
            FQryForward->ExecQuery();
            if (FQryForward->Next()) {
                FetchRecordToBuffer(buffer, FQryForward->Current());
                found = true;
            }
        }
        if (found) {
            SetBookmarkFlag(buffer, bfCurrent);
            GetCalcFields(buffer);
            InternalSetToRecord(buffer);
            // The position moved behind the framework's back: should the
            // search fail from here, its idea of where the position stands is void.
            CursorPosChanged();
            if (!FilterRecord(buffer)) {
                if (Exact) throw EIBRVError(rveRecordNotFound);
                if (GetRecord(buffer, gmNext, false) != grOK) throw EIBRVError(rveRecordNotFound);
            }
            TResyncMode mode{rmExact};
            if (Centre) mode.Include(rmCenter);
            FPositionSet = true;
            Resync(mode);
        }
    } catch (...) {
        FPositionSet = false;
        DataEvent(deDataSetChange, 0);
        throw;
    }
    FPositionSet = false;
    DataEvent(deDataSetChange, 0);
    if (found) DoAfterScroll();
    return found;
}
