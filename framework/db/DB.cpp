/*
 * Implements the dataset base: a window of record buffers kept as a ring, navigation that fills
 * it, the edit and insert states, and the events sent to data sources. FBuffers holds FBufferCount
 * + 1 buffers: records occupy indexes 0 to FRecordCount - 1 and the buffer at FRecordCount is a
 * spare that every read goes into first, so a failed read leaves the window unchanged. FRingStart
 * lets whole-ring shifts happen without moving pointers. Descendants supply the Internal* hooks
 * and GetRecord; opening must finish InternalOpen before UpdateBufferCount sizes the ring, and
 * each change in position or state ends in DataEvent calls that links use to redraw.
 */
#include "DB.h"

#include "DateUtils.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <exception>
#include <utility>

using namespace Dbconsts;

KV_ABSTRACT_METACLASS(TDataSet, nullptr)

void DatabaseError(const AnsiString& Message, const TComponent* Component) {
    // A named component prefixes the message, so a dataset named Orders raises "Orders: " followed
    // by the message; an unnamed or absent component raises the bare message.
    if (Component && !Component->GetName().empty())
        throw EDatabaseError(Component->GetName() + ": " + Message);
    throw EDatabaseError(Message);
}

void DatabaseErrorFmt(const TResStringRec& Message, std::initializer_list<AnsiString> Args,
                      const TComponent* Component) {
    DatabaseError(LoadDBMessage(Message, Args), Component);
}

const char* FieldTypeName(TFieldType Type) {
    // Indexed by the numeric value of TFieldType, so the order here must follow the enumeration;
    // the 26 names cover values 0 to 25.
    static const char* const Names[] = {
        "Unknown",     "String", "SmallInt",  "Integer",    "Word",     "Boolean",    "Float",
        "Currency",    "BCD",    "Date",      "Time",       "DateTime", "Bytes",      "VarBytes",
        "AutoInc",     "Blob",   "Memo",      "Graphic",    "FmtMemo",  "ParadoxOle", "DBaseOle",
        "TypedBinary", "Cursor", "FixedChar", "WideString", "Largeint"};
    auto i = static_cast<size_t>(Type);
    // A value past the table, such as 26, gives "Unknown" rather than reading beyond it.
    return i < sizeof(Names) / sizeof(Names[0]) ? Names[i] : "Unknown";
}

// ---------------------------------------------------------------------------
// Construction

TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner), FFields(std::make_unique<TFields>(this)),
      FFieldDefs(std::make_unique<TFieldDefs>(this)) {}

TDataSet::~TDataSet() {
    // Marks the dataset as destroying first, so a close reached from here skips BeforeClose and
    // AfterClose.
    Destroying();
    // Closing needs the descendant's overrides: its destructor closes.
    assert(FState == dsInactive && FBuffers.empty());
    // Sources are removed from the end; each removal also clears the source's dataset pointer and
    // shrinks the ring.
    while (FDataSources.GetCount() > 0) {
        try {
            RemoveDataSource(FDataSources.Last());
        } catch (...) {
            // A link's handler failed while it was told: nothing is left to report it to.
        }
    }
    // Our own fields go with us; fields of another owner stay its to free.
    while (FFields->GetCount() > 0) {
        // The field leaves the list and loses its dataset pointer before it is deleted, so its own
        // destructor finds no dataset to call back into.
        TField* field = FFields->GetField(FFields->GetCount() - 1);
        FFields->Remove(field);
        field->FDataSet = nullptr;
        if (field->GetOwner() == this && !field->IsDestroying()) delete field;
    }
}

void TDataSet::Loaded() {
    TComponent::Loaded();
    try {
        // Active read from the stream is applied only now, once every property is loaded.
        if (FStreamedActive) SetActive(true);
    } catch (...) {
        // At design time an open that fails is handled here instead of stopping the load.
        if (!IsDesigning()) throw;
        InternalHandleException();
    }
}

// ---------------------------------------------------------------------------
// Opening and closing

void TDataSet::SetActive(bool Value) {
    if (IsLoading()) {
        // During loading only the wish is stored; Loaded applies it.
        FStreamedActive = Value;
        return;
    }
    if (GetActive() == Value) return;
    if (Value) {
        DoBeforeOpen();
        try {
            OpenCursor();
        } catch (...) {
            // The flag is still false when InternalOpen itself failed; when it is true the failure
            // came from sizing or filling the ring afterwards.
            if (!FInternalOpenComplete) {
                // The descendant frees whatever its partial open made.
                try {
                    // A failure while closing is dropped so that the open's own error is the one
                    // that propagates.
                    CloseCursor();
                } catch (...) {
                }
                throw;
            }
            // Opened, but filling the window failed: the dataset stays open
            // with the records it got, and the error is reported.
            SetState(dsBrowse);
            DoAfterOpen();
            if (!IsEmpty()) DoAfterScroll();
            throw;
        }
        SetState(dsBrowse);
        DoAfterOpen();
        if (!IsEmpty()) DoAfterScroll();
    } else {
        if (!IsDestroying()) DoBeforeClose();
        // Links see the inactive state before CloseCursor frees the buffers they would read.
        SetState(dsInactive);
        CloseCursor();
        if (!IsDestroying()) DoAfterClose();
    }
}

void TDataSet::OpenCursor() {
    // The window is emptied before the open so that no index from a previous session survives.
    ClearBuffers();
    FReadFailed = false;
    FKeptFailure = nullptr;
    // Records whether any field existed before InternalOpen ran.
    FDefaultFields = GetFieldCount() == 0;
    InternalOpen();
    // Set before UpdateBufferCount, which does nothing while the flag is false.
    FInternalOpenComplete = true;
    UpdateBufferCount();
    FBOF = true;
    CheckRing();
}

void TDataSet::CloseCursor() {
    // Cleared first so that buffer-count updates during the close do nothing.
    FInternalOpenComplete = false;
    FKeptFailure = nullptr;
    FreeFieldBuffers();
    ClearBuffers();
    // A count of zero frees every buffer, spare included, while the descendant that allocated them
    // is still open.
    SetBufferCount(0);
    InternalClose();
}

void TDataSet::InitFieldDefs() {
    InternalInitFieldDefs();
    // A dePropertyChange event clears this flag again.
    FFieldDefs->SetUpdated(true);
}

void TDataSet::CheckActive() const {
    if (FState == dsInactive) DatabaseErrorFmt(SDataSetClosed, {}, this);
}

void TDataSet::CheckInactive() {
    if (GetActive()) DatabaseErrorFmt(SDataSetOpen, {}, this);
}

void TDataSet::CheckCanModify() {
    if (!GetCanModify()) DatabaseErrorFmt(SDataSetReadOnly, {}, this);
}

// ---------------------------------------------------------------------------
// The buffer ring

char* TDataSet::ActiveBuffer() const {
    // A closed dataset has no buffers, so there is no active buffer either.
    return FBuffers.empty() ? nullptr : Slot(FActiveRecord);
}

char* TDataSet::GetBuffer(int Index) const {
    // The spare at FRecordCount is a valid index here, one past the last record.
    assert(Index >= 0 && Index < static_cast<int>(FBuffers.size()));
    return Slot(Index);
}

// Only debug builds check: one spare beyond the buffer count, an active index inside the records
// (0 when there are none), and a current index from -1 to the last record, where -1 means the
// descendant's cursor is on no record of the window.
void TDataSet::CheckRing() const {
#ifndef NDEBUG
    if (FBuffers.empty()) {
        assert(FBufferCount == 0 && FRecordCount == 0);
        return;
    }
    assert(static_cast<int>(FBuffers.size()) == FBufferCount + 1);
    assert(FRecordCount >= 0 && FRecordCount <= FBufferCount);
    assert(FActiveRecord >= 0 && (FRecordCount == 0 ? FActiveRecord == 0 : FActiveRecord < FRecordCount));
    assert(FCurrentRecord >= -1 && FCurrentRecord < FRecordCount);
#endif
}

void TDataSet::ClearBuffers() {
    // Only the counts reset; the buffers stay allocated and are reused.
    FRecordCount = 0;
    FActiveRecord = 0;
    FCurrentRecord = -1;
    FBOF = true;
    FEOF = true;
}

void TDataSet::ActivateBuffers() {
    // The window becomes the single record already placed at index 0; callers set FCurrentRecord
    // themselves.
    FReadFailed = false;
    FRecordCount = 1;
    FActiveRecord = 0;
    FEOF = false;
    FBOF = false;
}

void TDataSet::MoveBuffer(int CurIndex, int NewIndex) {
    // Moves one buffer to a new index and shifts those between by one place. With five buffers,
    // MoveBuffer(1, 3) copies slots 2 and 3 down to 1 and 2 and puts the old slot 1 at 3.
    if (CurIndex == NewIndex) return;
    int last = static_cast<int>(FBuffers.size()) - 1;
    // Moving the first buffer to the end, or the last to the front, is a shift of the whole ring,
    // done through FRingStart alone.
    if (CurIndex == 0 && NewIndex == last) {
        TurnRing();
    } else if (CurIndex == last && NewIndex == 0) {
        // With five buffers (last 4) and FRingStart 0 this gives 4, wrapping instead of going
        // below zero.
        FRingStart = FRingStart == 0 ? static_cast<size_t>(last) : FRingStart - 1;
    } else {
        // The general case moves pointers one slot at a time, so its cost grows with the distance.
        char* buffer = Slot(CurIndex);
        int step = CurIndex < NewIndex ? 1 : -1;
        for (int i = CurIndex; i != NewIndex; i += step)
            Slot(i) = Slot(i + step);
        Slot(NewIndex) = buffer;
    }
    // The cursor stays on its record wherever that buffer went.
    if (FCurrentRecord == CurIndex)
        FCurrentRecord = NewIndex;
    else if (CurIndex < NewIndex && FCurrentRecord > CurIndex && FCurrentRecord <= NewIndex)
        --FCurrentRecord;
    else if (NewIndex < CurIndex && FCurrentRecord >= NewIndex && FCurrentRecord < CurIndex)
        ++FCurrentRecord;
}

void TDataSet::SetCurrentRecord(int Index) {
    if (FCurrentRecord == Index) return;
    // Places the descendant's cursor by the buffer's bookmark flag: real and inserted records by
    // their own record, the BOF and EOF buffers at the first or last row.
    char* buffer = GetBuffer(Index);
    switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted:
        InternalSetToRecord(buffer);
        break;
    case bfBOF:
        InternalFirst();
        break;
    case bfEOF:
        InternalLast();
        break;
    }
    // Set only after positioning succeeded; a throw above leaves the old index.
    FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos() {
    // An empty window has no record to position on.
    if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

TGetResult TDataSet::FetchRecord(char* Buffer, TGetMode Mode, bool DoCheck) {
    try {
        return GetRecord(Buffer, Mode, DoCheck);
    } catch (...) {
        // The ring is as it was, but the descendant's cursor may have moved:
        // the next fetch places it again. An empty ring now says nothing
        // about the rows there are.
        CursorPosChanged();
        // FReadFailed lets Edit tell a window emptied by an error from a dataset that has no rows.
        if (FRecordCount == 0) FReadFailed = true;
        throw;
    }
}

bool TDataSet::ReadEndRecord(TGetMode Mode) {
    // Into the spare buffer: should the read fail, the window stays as it was.
    if (FetchRecord(Slot(FRecordCount), Mode, true) != grOK) {
        ClearBuffers();
        FReadFailed = false; // there is no row
        return false;
    }
    // The record read moves from the spare to index 0 and becomes the only record of the window.
    MoveBuffer(FRecordCount, 0);
    ActivateBuffers();
    FCurrentRecord = 0;
    return true;
}

// Reads the record after the last one of the window into the spare and adds it at the end.
bool TDataSet::GetNextRecord() {
    TGetMode mode = gmNext;
    if (FRecordCount > 0) {
        SetCurrentRecord(FRecordCount - 1);
        // An inserted record at the end stands for the record it was
        // inserted before, which left the ring: that record comes next.
        if (FState == dsInsert && FCurrentRecord == FActiveRecord &&
            GetBookmarkFlag(ActiveBuffer()) == bfInserted)
            mode = gmCurrent;
    }
    // The spare always sits at index FRecordCount, so a failed read touches no record of the
    // window.
    bool ok = FetchRecord(Slot(FRecordCount), mode, true) == grOK;
    if (ok) {
        // When the ring is not full, counting one more record takes the spare in, and the buffer
        // after it becomes the new spare. When full, as with three buffers holding A B C and D
        // read into the spare, TurnRing leaves B C D and A's buffer as spare; FActiveRecord keeps
        // its number and so now names the next record, which MoveBy counts as a scroll.
        if (FRecordCount == 0)
            ActivateBuffers();
        else if (FRecordCount < FBufferCount)
            ++FRecordCount;
        else
            TurnRing(); // MoveBuffer(0, FRecordCount): the row read is the last
        // The cursor stands on the record just read, now the last of the window.
        FCurrentRecord = FRecordCount - 1;
    } else {
        // A read that found nothing may still have moved the descendant's cursor.
        CursorPosChanged();
    }
    CheckRing();
    return ok;
}

// Reads the record before the first one of the window into the spare and puts it at index 0.
bool TDataSet::GetPriorRecord() {
    if (FRecordCount > 0) SetCurrentRecord(0);
    bool ok = FetchRecord(Slot(FRecordCount), gmPrior, true) == grOK;
    if (ok) {
        if (FRecordCount == 0) {
            ActivateBuffers();
        } else {
            // Every record moves down one place; in a full ring this is the FRingStart path, and
            // the last record falls into the spare.
            MoveBuffer(FRecordCount, 0);
            if (FRecordCount < FBufferCount) {
                ++FRecordCount;
                // A growing ring keeps the active index on the same record; a full one leaves it
                // on the record just read.
                ++FActiveRecord;
            }
        }
        FCurrentRecord = 0;
    } else {
        CursorPosChanged();
    }
    CheckRing();
    return ok;
}

int TDataSet::GetNextRecords() {
    int count = 0;
    // Stops when the ring is full or a read finds no row; the count says how many records were
    // added.
    while (FRecordCount < FBufferCount && GetNextRecord())
        ++count;
    return count;
}

int TDataSet::GetPriorRecords() {
    int count = 0;
    while (FRecordCount < FBufferCount && GetPriorRecord())
        ++count;
    return count;
}

void TDataSet::AdjustFirstRecord(int Delta) {
    if (Delta == 0) return;
    // Links index the window by FFirstRecord; when records shift by Delta, every active link
    // shifts with them, never below 0.
    for (TDataSource* source : FDataSources)
        for (TDataLink* link : source->FDataLinks)
            if (link->FActive) link->FFirstRecord = std::max(0, link->FFirstRecord + Delta);
}

void TDataSet::UpdateBufferCount() {
    // Does nothing until the descendant's open has finished and its cursor is open.
    if (!FInternalOpenComplete || !IsCursorOpen()) return;
    // The ring is as large as the largest window any link wants, and at least one record.
    int wanted = 1;
    for (TDataSource* source : FDataSources)
        for (TDataLink* link : source->FDataLinks)
            wanted = std::max(wanted, link->FBufferCount);
    SetBufferCount(wanted);
}

void TDataSet::StraightenRing() {
    // Afterwards physical order equals logical order, so rotate, push_back and pop_back act on
    // logical positions.
    std::rotate(FBuffers.begin(), FBuffers.begin() + static_cast<long>(FRingStart), FBuffers.end());
    FRingStart = 0;
}

void TDataSet::SetBufferCount(int Value) {
    assert(Value >= 0);
    if (FBufferCount == Value) return;
    // Resizing appends and removes at the vector's end, which must be the logical end.
    StraightenRing();
    if (Value < FBufferCount && FRecordCount > 0) {
        // Keep the active record, and as much of the links' windows as fits.
        int first = FActiveRecord;
        for (TDataSource* source : FDataSources)
            for (TDataLink* link : source->FDataLinks)
                if (link->FActive) first = std::min(first, link->FFirstRecord);
        // The kept part starts no earlier than what fits before the active record and no later
        // than the active record. With FActiveRecord 5, Value 3 and the links' lowest FFirstRecord
        // 2, the clamp to 3 through 5 gives 3: records 3 to 5 remain, as 0 to 2.
        int start = Value == 0 ? 0 : std::clamp(first, std::max(0, FActiveRecord - Value + 1), FActiveRecord);
        if (start > 0) {
            std::rotate(FBuffers.begin(), FBuffers.begin() + start, FBuffers.end());
            FRecordCount -= start;
            FActiveRecord -= start;
            // A current record that was dropped becomes unknown.
            FCurrentRecord = FCurrentRecord >= start ? FCurrentRecord - start : -1;
            AdjustFirstRecord(-start);
        }
        if (FRecordCount > Value) FRecordCount = Value;
        // The cap above may also have cut off the current record.
        if (FCurrentRecord >= FRecordCount) FCurrentRecord = -1;
    }
    // One buffer more than the window for the spare, and none once the count falls to zero.
    size_t wanted = Value == 0 ? 0 : static_cast<size_t>(Value) + 1;
    if (FBuffers.size() < wanted) {
        size_t before = FBuffers.size();
        FBuffers.reserve(wanted);
        try {
            while (FBuffers.size() < wanted)
                FBuffers.push_back(AllocRecordBuffer());
        } catch (...) {
            // A failed allocation frees the buffers added so far, so the ring keeps its old size
            // and FBufferCount stays true.
            while (FBuffers.size() > before) {
                FreeRecordBuffer(FBuffers.back());
                FBuffers.pop_back();
            }
            throw;
        }
    }
    // After straightening and the cap on FRecordCount, the buffers removed here hold no record of
    // the window.
    while (FBuffers.size() > wanted) {
        FreeRecordBuffer(FBuffers.back());
        FBuffers.pop_back();
    }
    bool grows = Value > FBufferCount;
    FBufferCount = Value;
    if (FRecordCount == 0) FActiveRecord = 0;
    CheckRing();
    // A smaller window holds what it had: a link going away (often in a
    // destructor) reads nothing from the database.
    if (!grows) return;
    // A larger window reads forwards first; records read before the start shift every index, so
    // the links' windows move by that count.
    GetNextRecords();
    AdjustFirstRecord(GetPriorRecords());
}

// ---------------------------------------------------------------------------
// Navigation

// First and Last read their first record before they give up the window:
// when that read fails, the window and the current record stay as they were.
// A later read that fails leaves a shorter window of the right records.
void TDataSet::First() {
    // Pending edits are posted or cancelled before the move.
    CheckBrowseMode();
    DoBeforeScroll();
    bool read = false;
    try {
        // After InternalFirst a gmNext read gives the first row.
        InternalFirst();
        read = ReadEndRecord(gmNext);
        if (read) GetNextRecords();
    } catch (...) {
        // BOF holds only when the first row was read; otherwise the old window is kept along with
        // its flags.
        if (read) FBOF = true;
        // Links are told of the change even when a read failed, so they show what the window now
        // holds.
        DataEvent(deDataSetChange, 0);
        DoAfterScroll();
        throw;
    }
    FBOF = true;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

void TDataSet::Last() {
    CheckBrowseMode();
    DoBeforeScroll();
    bool read = false;
    try {
        InternalLast();
        // After InternalLast a gmPrior read gives the last row.
        read = ReadEndRecord(gmPrior);
        if (read) GetPriorRecords();
    } catch (...) {
        if (read) FEOF = true;
        DataEvent(deDataSetChange, 0);
        DoAfterScroll();
        throw;
    }
    FEOF = true;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

// Moves the active record by Distance and returns how far it moved, negative backwards; the result
// is shorter than Distance when the data ends first.
int TDataSet::MoveBy(int Distance) {
    CheckBrowseMode();
    int result = 0;
    DoBeforeScroll();
    // Nothing moves when the dataset already stands at the end in that direction.
    if ((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF)) {
        FBOF = false;
        FEOF = false;
        // Counts the places by which records shifted under the indexes, which deDataSetScroll
        // passes to the links.
        int scrollCount = 0;
        auto finish = [&] {
            // Runs after a failure too, so links see the records that were reached.
            DataEvent(deDataSetScroll, scrollCount);
            DoAfterScroll();
        };
        try {
            while (Distance > 0) {
                if (FActiveRecord < FRecordCount - 1) {
                    ++FActiveRecord;
                } else {
                    bool full = FRecordCount >= FBufferCount;
                    if (!GetNextRecord()) {
                        FEOF = true;
                        break;
                    }
                    // A full ring shifted down under the active index; a
                    // growing one gained a record after it.
                    if (full)
                        ++scrollCount;
                    else
                        FActiveRecord = FRecordCount - 1;
                }
                --Distance;
                ++result;
            }
            while (Distance < 0) {
                if (FActiveRecord > 0) {
                    --FActiveRecord;
                } else {
                    bool full = FRecordCount >= FBufferCount;
                    if (!GetPriorRecord()) {
                        FBOF = true;
                        break;
                    }
                    // Either way the records moved up one place; a growing
                    // ring kept the active index on the old record.
                    --scrollCount;
                    // GetPriorRecord raised the index in a growing ring; it goes back to 0, the
                    // record just read.
                    if (!full) FActiveRecord = 0;
                }
                ++Distance;
                --result;
            }
        } catch (...) {
            finish();
            throw;
        }
        CheckRing();
        finish();
    }
    return result;
}

void TDataSet::Refresh() {
    DoBeforeRefresh();
    CheckBrowseMode();
    // Places the descendant's cursor on the active record, so the refresh and the resync read
    // around it.
    UpdateCursorPos();
    InternalRefresh();
    Resync({});
    DoAfterRefresh();
}

void TDataSet::Resync(TResyncMode Mode) {
    CheckActive();
    char* spare = Slot(FRecordCount);
    // With rmExact the record at the cursor must still exist, or SRecordNotFound is raised.
    if (Mode.Contains(rmExact)) {
        CursorPosChanged();
        if (FetchRecord(spare, gmCurrent, true) != grOK) DatabaseErrorFmt(SRecordNotFound, {}, this);
    } else if (FetchRecord(spare, gmCurrent, false) != grOK && FetchRecord(spare, gmNext, false) != grOK &&
               FetchRecord(spare, gmPrior, false) != grOK) {
        ClearBuffers();
        FReadFailed = false; // there is no row
        DataEvent(deDataSetChange, 0);
        return;
    }
    // The number of records to read before the found one: with rmCenter and FBufferCount 5 this is
    // 2, putting it in the middle; otherwise it keeps its old index.
    int count = Mode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
    MoveBuffer(FRecordCount, 0);
    ActivateBuffers();
    FCurrentRecord = 0; // the cursor stands on the record just read
    try {
        // Reads back first, then forward, then back again, so a short tail is made up from before:
        // with five buffers, 2 before and only 1 after, a third earlier record fills the window.
        while (count > 0 && GetPriorRecord())
            --count;
        GetNextRecords();
        GetPriorRecords();
    } catch (...) {
        DataEvent(deDataSetChange, 0);
        throw;
    }
    CheckRing();
    DataEvent(deDataSetChange, 0);
}

// ---------------------------------------------------------------------------
// Editing

void TDataSet::CheckOperation(TDataOperation Operation, const TDataSetErrorEvent& ErrorEvent) {
    // Runs Operation until it succeeds; only EDatabaseError reaches the handler, and each attempt
    // first places the cursor on the active record.
    for (;;) {
        try {
            UpdateCursorPos();
            (this->*Operation)();
            return;
        } catch (EDatabaseError& E) {
            TDataAction action = daFail;
            if (ErrorEvent) ErrorEvent(this, E, action);
            // daFail, also the default with no handler, rethrows; daAbort calls Abort; any other
            // action runs the operation again.
            if (action == daFail) throw;
            if (action == daAbort) Abort();
        }
    }
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    // A failure kept by KeepFailure surfaces here once; the exchange clears it so the next call
    // goes on.
    if (FKeptFailure) std::rethrow_exception(std::exchange(FKeptFailure, nullptr));
    DataEvent(deCheckBrowseMode, 0);
    switch (FState) {
    case dsEdit:
    case dsInsert:
        UpdateRecord();
        // A record with no changes is cancelled rather than posted.
        if (FModified)
            Post();
        else
            Cancel();
        break;
    case dsSetKey:
        // The dsSetKey state is ended through Post.
        Post();
        break;
    default:
        break;
    }
}

void TDataSet::UpdateRecord() {
    // Outside the edit states this raises SNotEditing.
    if (!dsEditModes.Contains(FState)) DatabaseErrorFmt(SNotEditing, {}, this);
    DataEvent(deUpdateRecord, 0);
}

void TDataSet::InitRecord(char* Buffer) {
    InternalInitRecord(Buffer);
    ClearCalcFields(Buffer);
    // Every new record starts as inserted; Insert and Append change the flag where the record is
    // the only one or the last.
    SetBookmarkFlag(Buffer, bfInserted);
}

bool TDataSet::BookmarkAvailable() {
    // Inserted records and BOF or EOF buffers have no bookmark of their own.
    return (FState == dsBrowse || FState == dsEdit || FState == dsInsert) && !IsEmpty() &&
           GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

void TDataSet::Edit() {
    // A dataset already editing or inserting stays as it is.
    if (FState == dsEdit || FState == dsInsert) return;
    if (FRecordCount == 0) {
        // An empty window after a failed read need not be an empty dataset.
        if (FReadFailed) DatabaseErrorFmt(SDataSetNeedsRefresh, {}, this);
        // An empty dataset is edited by inserting its first record.
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeEdit();
    // Goes through CheckOperation so OnEditError can retry or abort.
    CheckOperation(&TDataSet::InternalEdit, OnEditError);
    // Calculated fields are recomputed for the record about to be edited.
    GetCalcFields(ActiveBuffer());
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    DoAfterEdit();
}

void TDataSet::BeginInsertAppend() {
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeInsert();
    DoBeforeScroll();
}

// The state is dsInsert before OnNewRecord, so that handler can assign fields.
void TDataSet::EndInsertAppend() {
    SetState(dsInsert);
    try {
        DoOnNewRecord();
    } catch (...) {
        // The new record is dropped as a cancel would drop it.
        try {
            UpdateCursorPos();
            InternalCancel();
        } catch (...) {
        }
        EndCancel();
        throw;
    }
    // Values OnNewRecord assigned do not count as changes, so an untouched new record is
    // cancelled, not posted, by CheckBrowseMode.
    FModified = false;
    DataEvent(deDataSetChange, 0);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Insert() {
    BeginInsertAppend();
    std::vector<char> oldCurrent;
    // The active record's bookmark is saved so the new record stands for the record it is inserted
    // before.
    bool haveBookmark = BookmarkAvailable();
    if (haveBookmark) {
        // At least one byte, so the buffer's data pointer is usable when FBookmarkSize is 0.
        oldCurrent.assign(static_cast<size_t>(std::max(FBookmarkSize, 1)), 0);
        GetBookmarkData(ActiveBuffer(), oldCurrent.data());
    }
    int oldCount = FRecordCount;
    // The spare moves to the active index and the records from there on move down. With three
    // buffers holding A B C and the active record at 1, this gives A, new, B, with C in the spare.
    MoveBuffer(FRecordCount, FActiveRecord);
    try {
        char* buffer = ActiveBuffer();
        InitRecord(buffer);
        // In an empty window the new record is marked as BOF.
        if (FRecordCount == 0)
            SetBookmarkFlag(buffer, bfBOF);
        else if (haveBookmark)
            SetBookmarkData(buffer, oldCurrent.data());
        // A full ring keeps its count, so the record pushed into the spare leaves the window;
        // FInsertGrewRing tells DropInsertedRecord which case happened.
        if (FRecordCount < FBufferCount) ++FRecordCount;
        FInsertGrewRing = FRecordCount > oldCount;
        // The move may have pushed the cursor's record out of the window.
        if (FCurrentRecord >= FRecordCount) CursorPosChanged();
        InternalInsert();
    } catch (...) {
        // A failure puts the moved buffer back in the spare and restores the old count.
        FRecordCount = oldCount;
        MoveBuffer(FActiveRecord, FRecordCount);
        CursorPosChanged();
        throw;
    }
    CheckRing();
    EndInsertAppend();
}

void TDataSet::Append() {
    BeginInsertAppend();
    // The window is discarded; the new record becomes slot 0 with the EOF flag.
    ClearBuffers();
    try {
        char* buffer = Slot(0);
        InitRecord(buffer);
        SetBookmarkFlag(buffer, bfEOF);
        FRecordCount = 1;
        FBOF = false;
        // Positioning on the EOF buffer calls InternalLast, so the prior reads fill the window
        // with the last rows above the new record, which ends at the bottom.
        GetPriorRecords();
    } catch (...) {
        ClearBuffers();
        try {
            // A failure rebuilds the window around the cursor; if that fails too, links are still
            // told of the change.
            Resync({});
        } catch (...) {
            DataEvent(deDataSetChange, 0);
        }
        throw;
    }
    CheckRing();
    EndInsertAppend();
}

void TDataSet::Post() {
    UpdateRecord();
    // UpdateRecord raised for states outside dsEditModes; the remaining states other than dsEdit
    // and dsInsert end here without posting.
    if (FState != dsEdit && FState != dsInsert) return;
    DataEvent(deCheckBrowseMode, 0);
    DoBeforePost();
    // Required fields are checked again on each retry that OnPostError asks for.
    CheckOperation(&TDataSet::CheckedInternalPost, OnPostError);
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync({});
    DoAfterPost();
}

void TDataSet::CheckRequiredFields() {
    // The first required, writable data field that is null takes the focus and raises
    // SFieldRequired, which carries no dataset name.
    for (TField* field : *FFields)
        if (field->GetRequired() && !field->GetReadOnly() && field->GetFieldKind() == fkData &&
            field->GetIsNull()) {
            field->FocusControl();
            DatabaseErrorFmt(SFieldRequired, {field->GetDisplayName()});
        }
}

void TDataSet::CheckedInternalPost() {
    CheckRequiredFields();
    InternalPost();
}

void TDataSet::Cancel() {
    if (FState != dsEdit && FState != dsInsert) return;
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeCancel();
    // Only a cancelled insert removes a record, so only it is a scroll.
    bool scrolls = FState == dsInsert;
    if (scrolls) DoBeforeScroll();
    UpdateCursorPos();
    InternalCancel();
    EndCancel();
    DoAfterCancel();
    if (scrolls) DoAfterScroll();
}

void TDataSet::EndCancel() {
    // Read before SetState changes FState.
    bool inserted = FState == dsInsert;
    FreeFieldBuffers();
    SetState(dsBrowse);
    // The inserted record leaves the window before it is read again.
    if (inserted) DropInsertedRecord();
    try {
        Resync({});
    } catch (...) {
        // Dropping the edit needs no database; reading the window again
        // does. Without it the window stays as the drop left it, and the
        // next read meets the failure and reports it.
        CursorPosChanged();
        DataEvent(deDataSetChange, 0);
    }
}

void TDataSet::DropInsertedRecord() {
    // An empty window has nothing to drop.
    if (FRecordCount == 0) return;
    char* inserted = ActiveBuffer();
    // An appended record carries EOF and sits last.
    if (GetBookmarkFlag(inserted) == bfEOF) {
        // Appended: the last record, after the rows read before it.
        --FRecordCount;
        FActiveRecord = std::max(FRecordCount - 1, 0);
    } else {
        // Inserted before the active record: the records after it move back
        // up, and the one a full ring had pushed into the spare returns.
        MoveBuffer(FActiveRecord, FRecordCount);
        // Only an insert that grew the ring gives back its count.
        if (FInsertGrewRing) --FRecordCount;
        if (FRecordCount == 0) FActiveRecord = 0;
    }
    CursorPosChanged();
    CheckRing();
}

void TDataSet::Delete() {
    CheckActive();
    // A record being inserted or a key being set is cancelled instead of deleted.
    if (FState == dsInsert || FState == dsSetKey) {
        Cancel();
        return;
    }
    // An empty window raises SDataSetEmpty before any event.
    if (FRecordCount == 0) DatabaseErrorFmt(SDataSetEmpty, {}, this);
    CheckCanModify();
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeDelete();
    DoBeforeScroll();
    // OnDeleteError can retry or abort the deletion.
    CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
    FreeFieldBuffers();
    SetState(dsBrowse);
    // The window is read again around where the deleted record stood.
    Resync({});
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::ClearFields() {
    // Outside the edit states this raises SNotEditing.
    if (!dsEditModes.Contains(FState)) DatabaseErrorFmt(SNotEditing, {}, this);
    DataEvent(deCheckBrowseMode, 0);
    FreeFieldBuffers();
    // The active buffer is reset to an empty record; calculated fields follow except while a key
    // is set.
    InternalInitRecord(ActiveBuffer());
    if (FState != dsSetKey) GetCalcFields(ActiveBuffer());
    DataEvent(deRecordChange, 0);
}

void TDataSet::FreeFieldBuffers() {
    for (TField* field : *FFields)
        field->FreeBuffers();
}

// ---------------------------------------------------------------------------
// State, events and calculated fields

void TDataSet::SetState(TDataSetState Value) {
    // Each real change of state clears FModified and tells the data sources.
    if (FState == Value) return;
    FState = Value;
    FModified = false;
    DataEvent(deUpdateState, 0);
}

// A temporary state sends no event; the raised FDisableCount also keeps DataEvent from
// broadcasting until RestoreState.
TDataSetState TDataSet::SetTempState(TDataSetState Value) {
    TDataSetState old = FState;
    FState = Value;
    ++FDisableCount;
    return old;
}

void TDataSet::RestoreState(TDataSetState Value) {
    // Each RestoreState must match one earlier SetTempState.
    assert(FDisableCount > 0);
    FState = Value;
    --FDisableCount;
}

void TDataSet::DisableControls() {
    // Only the outermost call records the state and resets the event to send at the end.
    if (FDisableCount == 0) {
        FDisableState = FState;
        FEnableEvent = deDataSetChange;
    }
    ++FDisableCount;
}

void TDataSet::EnableControls() {
    // Calls beyond the matching DisableControls are ignored.
    if (FDisableCount == 0) return;
    if (--FDisableCount != 0) return;
    // Links hear of a state that changed while they were disabled, then get the saved event if the
    // dataset was open before and is open now.
    if (FDisableState != FState) DataEvent(deUpdateState, 0);
    if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent, 0);
}

void TDataSet::DataEvent(TDataEvent Event, TDataEventInfo Info) {
    switch (Event) {
    case deFieldChange: {
        // For deFieldChange the info carries the field that changed.
        TField* field = reinterpret_cast<TField*>(Info);
        assert(field);
        TFieldKind kind = field->GetFieldKind();
        // Only data fields and internally calculated fields mark the record as modified.
        if (kind == fkData || kind == fkInternalCalc) SetModified(true);
        // While a key is set, no fields are calculated and no Change handler runs.
        if (FState != dsSetKey) {
            if (FInternalCalcFields && kind == fkData) RefreshInternalCalcFields(ActiveBuffer());
            if (FCalcFieldsSize != 0 && FAutoCalcFields && kind == fkData) CalculateFields(ActiveBuffer());
            field->Change();
        }
        break;
    }
    case dePropertyChange:
        // A property change means the field definitions must be read again.
        FFieldDefs->SetUpdated(false);
        break;
    default:
        break;
    }
    // While controls are disabled nothing is broadcast; a layout change is remembered so
    // EnableControls sends it instead of deDataSetChange.
    if (FDisableCount == 0) {
        // A handler may detach a data source.
        FDataSources.ForEachListed([Event, Info](TDataSource* Source) { Source->DataEvent(Event, Info); });
    } else if (Event == deLayoutChange) {
        FEnableEvent = deLayoutChange;
    }
}

void TDataSet::GetCalcFields(char* Buffer) {
    // With no calculated fields there is nothing to compute.
    if (FCalcFieldsSize == 0 && !FInternalCalcFields) return;
    // Fields are computed in the temporary dsCalcFields state, which is restored whether or not
    // the handler throws.
    TDataSetState saved = SetTempState(dsCalcFields);
    try {
        CalculateFields(Buffer);
    } catch (...) {
        RestoreState(saved);
        throw;
    }
    RestoreState(saved);
}

void TDataSet::CalculateFields(char* Buffer) {
    // Kept so that calculated fields read and write this buffer during OnCalcFields.
    FCalcBuffer = Buffer;
    // The dsInternalCalc state keeps the calculated values already in the buffer.
    if (FState != dsInternalCalc) ClearCalcFields(Buffer);
    DoOnCalcFields();
}

void TDataSet::SetFiltered(bool Value) {
    // A closed dataset only stores the setting.
    if (!GetActive()) {
        FFiltered = Value;
        return;
    }
    // Pending edits are posted or cancelled even when the setting does not change.
    CheckBrowseMode();
    if (FFiltered == Value) return;
    FFiltered = Value;
    // The window is rebuilt from the first row under the new filtering.
    First();
}

void TDataSet::SetOnFilterRecord(const TFilterRecordEvent& Value) {
    if (!GetActive()) {
        FOnFilterRecord = Value;
        return;
    }
    CheckBrowseMode();
    FOnFilterRecord = Value;
    // A new handler changes the window only while filtering is on.
    if (FFiltered) First();
}

// ---------------------------------------------------------------------------
// Fields

void TDataSet::BindFields(bool Binding) {
    // The calculated area is counted again on each binding.
    FCalcFieldsSize = 0;
    FInternalCalcFields = false;
    for (TField* field : *FFields) {
        // Unbinding clears each field's number and offset.
        if (!Binding) {
            field->Bind(false);
            field->FFieldNo = 0;
            field->FOffset = 0;
            continue;
        }
        if (field->GetFieldKind() == fkCalculated || field->GetFieldKind() == fkLookup) {
            field->FFieldNo = -1;
            // Calculated and lookup fields get slots in the calculated area, each one byte longer
            // than its data: sizes 4 and 8 give offsets 0 and 5 and a total of 14.
            field->FOffset = FCalcFieldsSize;
            FCalcFieldsSize += field->GetDataSize() + 1;
        } else {
            int index = FFieldDefs->IndexOf(field->GetFieldName());
            // A data field needs a definition of the same name and the same type, or binding
            // raises.
            if (index < 0) DatabaseErrorFmt(SFieldNotFound, {field->GetDisplayName()}, this);
            TFieldDef* def = FFieldDefs->GetItem(index);
            if (def->GetDataType() != field->GetDataType())
                DatabaseErrorFmt(SFieldTypeMismatch,
                                 {field->GetDisplayName(), FieldTypeName(field->GetDataType()),
                                  FieldTypeName(def->GetDataType())},
                                 this);
            if (field->GetFieldKind() == fkInternalCalc || def->GetInternalCalcField())
                FInternalCalcFields = true;
            // A column the dataset cannot write (computed, or another table's)
            // makes its field read-only, as the definition's own field is.
            if (def->GetAttributes().Contains(faReadonly)) field->SetReadOnly(true);
            // A text counts in its column's unit, which the definition knows.
            if (auto* text = dynamic_cast<TStringField*>(field)) text->FCharSize = def->GetCharSize();
            // Data fields take their number from the definition; FFieldNo -1 marks a calculated or
            // lookup field.
            field->FFieldNo = def->GetFieldNo();
            field->FOffset = 0;
        }
        field->Bind(true);
    }
}

void TDataSet::CreateFields() {
    for (int i = 0; i < FFieldDefs->GetCount(); ++i) {
        TFieldDef* def = FFieldDefs->GetItem(i);
        // Definitions of unknown type and hidden columns get no field.
        if (def->GetDataType() != ftUnknown && !def->GetAttributes().Contains(faHiddenCol))
            def->CreateField(this);
    }
}

void TDataSet::DestroyFields() {
    // Unlike the destructor, this deletes every field that is not already being destroyed, whoever
    // owns it.
    while (FFields->GetCount() > 0) {
        TField* field = FFields->GetField(FFields->GetCount() - 1);
        FFields->Remove(field);
        field->FDataSet = nullptr;
        // A field that is being destroyed (and closed us) finishes on its own.
        if (!field->IsDestroying()) delete field;
    }
}

TField* TDataSet::FindField(const AnsiString& FieldName) const {
    return FFields->FindField(FieldName);
}

TField* TDataSet::FieldByName(const AnsiString& FieldName) const {
    TField* field = FindField(FieldName);
    // FindField returns nullptr for a missing name; FieldByName raises SFieldNotFound.
    if (!field) DatabaseErrorFmt(SFieldNotFound, {FieldName}, this);
    return field;
}

TField* TDataSet::FieldByNumber(int FieldNo) const {
    return FFields->FieldByNumber(FieldNo);
}

bool TDataSet::GetFieldData(TField* Field, void* Buffer) {
    (void)Field;
    (void)Buffer;
    // The base has no data; descendants override this to read a field.
    return false;
}

bool TDataSet::GetFieldData(int FieldNo, void* Buffer) {
    TField* field = FieldByNumber(FieldNo);
    // An unknown field number reads as no data.
    return field && GetFieldData(field, Buffer);
}

namespace {

// Room for any native value a field reads: its own size, and at least a
// BCD record, which a dataset may deliver for a field that reports less.
class TScratch {
public:
    explicit TScratch(const TField* Field) {
        // A negative data size counts as 0, and sizeof(TBcd) is the least.
        size_t size = std::max<size_t>(static_cast<size_t>(std::max(Field->GetDataSize(), 0)), sizeof(TBcd));
        // Values larger than the 64-byte inline array go to a zeroed heap vector.
        if (size > sizeof(FSmall)) {
            FLarge.assign(size, 0);
            FData = FLarge.data();
        }
    }
    void* Data() { return FData; }

private:
    // Inline room, 8-byte aligned, used for most values without allocating.
    alignas(8) char FSmall[64] = {};
    std::vector<char> FLarge;
    char* FData = FSmall;
};

} // namespace

bool TDataSet::GetFieldData(TField* Field, void* Buffer, bool NativeFormat) {
    // Native format, or a null buffer, goes to the descendant unchanged.
    if (NativeFormat) return GetFieldData(Field, Buffer);
    if (!Buffer) return GetFieldData(Field, nullptr);
    TScratch scratch(Field);
    // The native value is read into scratch space and converted into the caller's format only when
    // there is data.
    bool result = GetFieldData(Field, scratch.Data());
    if (result) DataConvert(Field, scratch.Data(), Buffer, false);
    return result;
}

void TDataSet::SetFieldData(TField* Field, void* Buffer) {
    (void)Field;
    (void)Buffer;
}

void TDataSet::SetFieldData(TField* Field, void* Buffer, bool NativeFormat) {
    // Native format, or a null buffer, is passed to the descendant unchanged.
    if (NativeFormat || !Buffer) {
        SetFieldData(Field, Buffer);
        return;
    }
    TScratch scratch(Field);
    // The caller's value is converted to native format in scratch space before it is stored.
    DataConvert(Field, Buffer, scratch.Data(), true);
    SetFieldData(Field, scratch.Data());
}

void TDataSet::DataConvert(TField* Field, void* Source, void* Dest, bool ToNative) {
    switch (Field->GetDataType()) {
    case ftDate:
    case ftTime: {
        if (ToNative) {
            TDateTime value;
            std::memcpy(&value, Source, sizeof value);
            TTimeStamp ts = DateTimeToTimeStamp(value);
            // A native date is the time stamp's day count, a native time its time of day, each as
            // a 32-bit integer.
            std::int32_t native = Field->GetDataType() == ftDate ? ts.Date : ts.Time;
            std::memcpy(Dest, &native, sizeof native);
        } else {
            std::int32_t native;
            std::memcpy(&native, Source, sizeof native);
            TTimeStamp ts;
            if (Field->GetDataType() == ftDate) {
                ts.Date = native;
            } else {
                // A time has no date of its own, so DateDelta fills the date part for the
                // conversion.
                ts.Date = DateDelta;
                ts.Time = native;
            }
            TDateTime value = TimeStampToDateTime(ts);
            std::memcpy(Dest, &value, sizeof value);
        }
        break;
    }
    case ftDateTime: {
        double value;
        std::memcpy(&value, Source, sizeof value);
        // A native date-time is the time stamp as milliseconds, stored in the same eight bytes as
        // the TDateTime.
        value = ToNative ? TimeStampToMSecs(DateTimeToTimeStamp(value))
                         : TimeStampToDateTime(MSecsToTimeStamp(value));
        std::memcpy(Dest, &value, sizeof value);
        break;
    }
    case ftBCD: {
        if (ToNative) {
            Int64 raw;
            std::memcpy(&raw, Source, sizeof raw);
            TBcd bcd;
            // The Currency's raw 64-bit value becomes a BCD of precision 32 with the field's size
            // as scale; a value that does not fit raises SFieldOutOfRange.
            if (!CurrToBCD(Currency::FromRaw(raw), bcd, 32, Field->GetSize()))
                DatabaseErrorFmt(SFieldOutOfRange, {Field->GetDisplayName()});
            std::memcpy(Dest, &bcd, sizeof bcd);
        } else {
            TBcd bcd;
            std::memcpy(&bcd, Source, sizeof bcd);
            Currency value;
            // A BCD that no Currency can hold raises SFieldOutOfRange.
            if (!BCDToCurr(bcd, value)) DatabaseErrorFmt(SFieldOutOfRange, {Field->GetDisplayName()});
            Int64 raw = value.Raw();
            std::memcpy(Dest, &raw, sizeof raw);
        }
        break;
    }
    default:
        // Other types need no conversion: their data size is copied as it is.
        std::memcpy(Dest, Source, static_cast<size_t>(std::max(Field->GetDataSize(), 0)));
        break;
    }
}

TStream* TDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    (void)Field;
    (void)Mode;
    // The base offers no blob stream; descendants that hold blobs override this.
    return nullptr;
}

TFieldClass TDataSet::GetFieldClass(TFieldType FieldType) {
    switch (FieldType) {
    case ftString:
        return &TStringField::ClassInfo();
    case ftSmallint:
        return &TSmallintField::ClassInfo();
    case ftInteger:
        return &TIntegerField::ClassInfo();
    case ftLargeint:
        return &TLargeintField::ClassInfo();
    case ftFloat:
        return &TFloatField::ClassInfo();
    case ftBCD:
        return &TBCDField::ClassInfo();
    case ftDate:
        return &TDateField::ClassInfo();
    case ftTime:
        return &TTimeField::ClassInfo();
    case ftDateTime:
        return &TDateTimeField::ClassInfo();
    case ftBlob:
        return &TBlobField::ClassInfo();
    case ftMemo:
        return &TMemoField::ClassInfo();
    case ftGraphic:
        return &TGraphicField::ClassInfo();
    default:
        // A type with no field class gives nullptr.
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Bookmarks

TBookmark TDataSet::GetBookmark() {
    // Only a real record in browse, edit or insert state has a bookmark; otherwise nullptr.
    if (!BookmarkAvailable()) return nullptr;
    // Zeroed, so that bookmarks of one record compare equal byte for byte.
    std::unique_ptr<char[]> bookmark(new char[static_cast<size_t>(std::max(FBookmarkSize, 1))]());
    GetBookmarkData(ActiveBuffer(), bookmark.get());
    // The caller owns the bookmark and frees it with FreeBookmark.
    return bookmark.release();
}

void TDataSet::GotoBookmark(TBookmark Bookmark) {
    // A null bookmark is ignored.
    if (!Bookmark) return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(Bookmark);
    // The exact resync raises SRecordNotFound when the record is gone, and centres the window on
    // it otherwise.
    Resync({rmExact, rmCenter});
    DoAfterScroll();
}

void TDataSet::FreeBookmark(TBookmark Bookmark) {
    delete[] static_cast<char*>(Bookmark);
}

bool TDataSet::BookmarkValid(TBookmark Bookmark) {
    (void)Bookmark;
    // The base cannot check a bookmark and calls none valid.
    return false;
}

int TDataSet::CompareBookmarks(TBookmark Bookmark1, TBookmark Bookmark2) {
    // The same pointer, two nulls included, is equal; a null sorts before any bookmark.
    if (Bookmark1 == Bookmark2) return 0;
    if (!Bookmark1) return -1;
    if (!Bookmark2) return 1;
    // Otherwise the bookmarks compare byte for byte over FBookmarkSize bytes, and the result is
    // reduced to -1, 0 or 1.
    int r = std::memcmp(Bookmark1, Bookmark2, static_cast<size_t>(std::max(FBookmarkSize, 0)));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Data sources

void TDataSet::AddDataSource(TDataSource* DataSource) {
    FDataSources.Add(DataSource);
    DataSource->FDataSet = this;
    // The ring grows to the new source's links before the source learns the dataset's state.
    UpdateBufferCount();
    DataSource->UpdateState();
}

void TDataSet::RemoveDataSource(TDataSource* DataSource) {
    // The source is detached before it is told, so it sees no dataset.
    DataSource->FDataSet = nullptr;
    FDataSources.Remove(DataSource);
    // The ring shrinks to what the remaining links want even when a link's
    // handler fails while it is told.
    std::exception_ptr failure;
    try {
        DataSource->UpdateState();
    } catch (...) {
        failure = std::current_exception();
    }
    UpdateBufferCount();
    // The failure is rethrown only once the ring size is right.
    if (failure) std::rethrow_exception(failure);
}

void TDataSet::KeepFailure() noexcept {
    // Called from a handler: keeps the first failure while the dataset is open, for
    // CheckBrowseMode to raise later.
    if (!FKeptFailure && GetActive()) FKeptFailure = std::current_exception();
}

// ---------------------------------------------------------------------------
// Event hooks

#define KV_DATASET_EVENT(Hook, Event)                                                                        \
    void TDataSet::Hook() {                                                                                  \
        if (Event) Event(this);                                                                              \
    }
// Each hook calls its event handler, if one is assigned, with the dataset.
KV_DATASET_EVENT(DoAfterCancel, AfterCancel)
KV_DATASET_EVENT(DoAfterClose, AfterClose)
KV_DATASET_EVENT(DoAfterDelete, AfterDelete)
KV_DATASET_EVENT(DoAfterEdit, AfterEdit)
KV_DATASET_EVENT(DoAfterInsert, AfterInsert)
KV_DATASET_EVENT(DoAfterOpen, AfterOpen)
KV_DATASET_EVENT(DoAfterPost, AfterPost)
KV_DATASET_EVENT(DoAfterRefresh, AfterRefresh)
KV_DATASET_EVENT(DoAfterScroll, AfterScroll)
KV_DATASET_EVENT(DoBeforeCancel, BeforeCancel)
KV_DATASET_EVENT(DoBeforeClose, BeforeClose)
KV_DATASET_EVENT(DoBeforeDelete, BeforeDelete)
KV_DATASET_EVENT(DoBeforeEdit, BeforeEdit)
KV_DATASET_EVENT(DoBeforeInsert, BeforeInsert)
KV_DATASET_EVENT(DoBeforeOpen, BeforeOpen)
KV_DATASET_EVENT(DoBeforePost, BeforePost)
KV_DATASET_EVENT(DoBeforeRefresh, BeforeRefresh)
KV_DATASET_EVENT(DoBeforeScroll, BeforeScroll)
KV_DATASET_EVENT(DoOnCalcFields, OnCalcFields)
KV_DATASET_EVENT(DoOnNewRecord, OnNewRecord)
#undef KV_DATASET_EVENT
