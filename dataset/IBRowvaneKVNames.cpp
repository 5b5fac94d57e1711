// The checks of property texts: the names a property puts into statements
// and the NUL bytes no SQL text property takes.
#include "IBRowvaneKVInternal.h"

namespace {

// The longest name the engine keeps, in bytes.
constexpr size_t MaxNameBytes = 31;

bool IsLetter(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

// A letter first, then letters, digits, "_" or "$"; an empty name is false. The loop tests the
// first byte again, which the letter check has already passed.
bool IsPlainName(const AnsiString& Name) {
    if (Name.empty() || !IsLetter(Name[0])) return false;
    for (char c : Name)
        if (!IsLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$') return false;
    return true;
}

// A double-quoted name: quotes inside doubled, something between them.
bool IsQuotedName(const AnsiString& Name, size_t& Bytes) {
    // At least three bytes, so "" (nothing between the quotes) is refused. Bytes counts the name
    // as stored, a doubled quote as one: "a""b" gives 3. A quote just before the closing one has
    // no partner and is refused.
    if (Name.size() < 3 || Name.front() != '"' || Name.back() != '"') return false;
    Bytes = 0;
    for (size_t i = 1; i + 1 < Name.size(); ++i, ++Bytes) {
        if (Name[i] == '\0') return false;
        if (Name[i] != '"') continue;
        if (i + 2 >= Name.size() || Name[i + 1] != '"') return false;
        ++i;
    }
    return true;
}

// The code whose text belongs to each property.
TIBRVError PropertyError(const AnsiString& Property) {
    if (Property == "ModifySQL") return rveInvalidModifySQL;
    if (Property == "InsertSQL") return rveInvalidInsertSQL;
    if (Property == "GeneratorFields") return rveGeneratorIncomplete;
    if (Property == "KeyColumns") return rveKeyColumnsMissing;
    if (Property == "MainTable") return rveTableNameEmpty;
    if (Property == "OrderItems") return rveOrderItemsIncomplete;
    // Any other property (SelectSQL, WhereClause) falls back to the statement's code.
    return rveInvalidOrderByClause; // SelectSQL, WhereClause: the statement's
}

// The code comes from the property and the text is replaced by the property's name and the cause,
// so callers that test the code still see the property's own error.
[[noreturn]] void RefuseProperty(const AnsiString& Property, const AnsiString& Cause) {
    EIBRVError error(PropertyError(Property));
    error.SetMessage(Property + " " + Cause);
    throw error;
}

// Cuts the shown text at 60 bytes and marks the cut with "...", so a long text cannot swamp the
// message.
AnsiString Quoted(const AnsiString& Text) {
    return "\"" + (Text.size() > 60 ? Text.substr(0, 60) + "..." : Text) + "\"";
}

} // namespace

namespace Ibrowvanekv {

AnsiString CheckSQLName(int Dialect, const AnsiString& Name, const AnsiString& Property) {
    AnsiString name = Trim(Name);
    size_t bytes = name.size();
    // A plain name counts all its bytes; a quoted one (dialect 3 only) counts the bytes it stands
    // for, as IsQuotedName leaves them in bytes.
    bool valid = IsPlainName(name) || (Dialect != 1 && IsQuotedName(name, bytes));
    if (!valid || bytes > MaxNameBytes)
        RefuseProperty(Property,
                       "holds " + Quoted(Name) + " where one name belongs: at SQL dialect " +
                           IntToStr(Dialect) +
                           (Dialect == 1 ? " a name is a letter followed by letters, digits, _ and $"
                                         : " a name is a letter followed by letters, digits, _ and $, or"
                                           " any text in double quotes") +
                           ", at most " + IntToStr(static_cast<int>(MaxNameBytes)) + " bytes");
    // The trimmed name, while the message above quotes Name untrimmed, as it was given.
    return name;
}

void CheckGeneratorName(int Dialect, const AnsiString& Name) {
    if (Dialect == 1) {
        CheckSQLName(1, Name, "GeneratorFields");
        return;
    }
    // Not trimmed here: at dialect 3 the name is quoted as written, so only its length is checked.
    if (Name.empty() || Name.size() > MaxNameBytes)
        RefuseProperty("GeneratorFields", "holds the generator name " + Quoted(Name) +
                                              ", which is no name: at SQL dialect " + IntToStr(Dialect) +
                                              " it is taken as written, 1 to " +
                                              IntToStr(static_cast<int>(MaxNameBytes)) + " bytes");
}

void CheckNoNul(const AnsiString& Property, const AnsiString& Text) {
    size_t at = Text.find('\0');
    if (at == AnsiString::npos) return;
    // The position is 1-based: a NUL as the first byte is reported as "byte 1".
    RefuseProperty(Property, "cannot hold a NUL byte (found at byte " + IntToStr(static_cast<int>(at) + 1) +
                                 "): the statement would end there; " + Property + " keeps its text");
}

} // namespace Ibrowvanekv
