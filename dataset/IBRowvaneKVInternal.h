// Helpers shared by the implementation files of the IBRowvaneKV unit.
#pragma once

#include "IBRowvaneKV.h"

#include "DateUtils.h"

#include <memory>
#include <utility>

namespace Ibrowvanekv {

// The framework's ERangeError of an insertion beyond the end, carrying the index.
[[noreturn]] void InsertRangeError(int Index);

// The dataset's error of Code, its text followed by what the dataset cannot
// do and what to write instead.
[[noreturn]] void Refuse(TIBRVError Code, std::initializer_list<TVarRec> Args, const AnsiString& Why);

// Property texts. A property that puts a name into a statement checks it
// first, and a text property refuses a NUL byte when it is set: a statement
// would end there. Both refuse with the dataset's error, its message naming
// the property and the cause first.

// The one name Name stands for, as it goes into a statement at Dialect:
// blanks around it dropped; at dialect 1 a plain identifier (a letter, then
// letters, digits, "_" and "$"), at dialect 3 that or a double-quoted one.
// Anything else (or more than 31 bytes) is refused naming Property.
AnsiString CheckSQLName(int Dialect, const AnsiString& Name, const AnsiString& Property);
// A generator name as GeneratorFields gives it: at dialect 1 a plain
// identifier; at dialect 3 it is quoted as written, so any text of 1 to 31
// bytes is one name.
void CheckGeneratorName(int Dialect, const AnsiString& Name);
// Refuses a text that holds a NUL byte, naming Property.
void CheckNoNul(const AnsiString& Property, const AnsiString& Text);

// A property's list of lines that refuses a NUL byte in any line it is
// given before it changes anything, so the property keeps its old text; a
// whole new text that the list refuses part of leaves the old one too.
template <class TBase> class TNulFreeLines : public TBase {
public:
    template <class... TArgs>
    explicit TNulFreeLines(const char* Property, TArgs&&... Args)
        : TBase(std::forward<TArgs>(Args)...), FProperty(Property) {}

    using TBase::Assign;
    void Assign(const TPersistent* Source) override {
        if (auto* lines = dynamic_cast<const TStrings*>(Source))
            for (int i = 0; i < lines->GetCount(); ++i)
                CheckNoNul(FProperty, lines->Get(i));
        KeepOnError([&] { TBase::Assign(Source); });
    }
    void SetText(const AnsiString& Text) override {
        CheckNoNul(FProperty, Text);
        KeepOnError([&] { TBase::SetText(Text); });
    }
    void Put(int Index, const AnsiString& S) override {
        CheckNoNul(FProperty, S);
        TBase::Put(Index, S);
    }
    void Insert(int Index, const AnsiString& S) override {
        CheckNoNul(FProperty, S);
        TBase::Insert(Index, S);
    }
    void InsertObject(int Index, const AnsiString& S, TObject* Object) override {
        CheckNoNul(FProperty, S);
        TBase::InsertObject(Index, S, Object);
    }
    int Add(const AnsiString& S) override {
        CheckNoNul(FProperty, S);
        return TBase::Add(S);
    }
    int AddObject(const AnsiString& S, TObject* Object) override {
        CheckNoNul(FProperty, S);
        return TBase::AddObject(S, Object);
    }

private:
    // The framework replaces a text line by line: a line refused halfway
    // would leave the lines before it in place of the old text.
    template <class F> void KeepOnError(F&& Change) {
        AnsiString old = this->GetText();
        try {
            Change();
        } catch (...) {
            if (this->GetText() != old) {
                try {
                    TBase::SetText(old);
                } catch (...) {
                    // The old lines were taken before; the first error is the one to report.
                }
            }
            throw;
        }
    }

    const char* FProperty;
};

// A parser for one operation, at the given dialect.
std::unique_ptr<TSQLSelectParserKV> NewParser(int Dialect);

// The lock clause WITH LOCK closes a select, after its ORDER BY; the parser
// reads it into whatever clause stands last. TakeLockClause takes it out of
// that clause (true when it was there; after FOR UPDATE it stays, that clause
// is last anyway), WithLockClause writes the statement with it at its end.
bool TakeLockClause(TSQLSelectParserKV& Parser);
AnsiString WithLockClause(const TSQLSelectParserKV& Parser, bool Locks);

// "_LOCATE" and the 1-based index: the name of a position parameter.
AnsiString LocateParamName(int Index);

// TIME and TIMESTAMP columns are held to 1/10000 s, as the engine keeps
// them: a TIME as its 32-bit count of these units since midnight, a
// TIMESTAMP as the double day number x TimeUnitsPerDay + that count (exact:
// below 2^53 for every day up to the year 9999). The fields see whole
// milliseconds, cut, never rounded into the next second or day.
constexpr Int64 TimeUnitsPerDay = 864000000;
constexpr int TimeUnitsPerMSec = 10;
// The day number of 17 November 1858, the client's day 0.
constexpr int ISCDateDelta = DateDelta - 15018;

inline double TimeStampToBuffer(const ISC_TIMESTAMP& Value) {
    return static_cast<double>((static_cast<Int64>(Value.timestamp_date) + ISCDateDelta) * TimeUnitsPerDay +
                               static_cast<Int64>(Value.timestamp_time));
}

inline ISC_TIMESTAMP BufferToTimeStamp(double Value) {
    auto units = static_cast<Int64>(Value);
    ISC_TIMESTAMP x;
    x.timestamp_date = static_cast<ISC_DATE>(units / TimeUnitsPerDay - ISCDateDelta);
    x.timestamp_time = static_cast<ISC_TIME>(units % TimeUnitsPerDay);
    return x;
}

} // namespace Ibrowvanekv
