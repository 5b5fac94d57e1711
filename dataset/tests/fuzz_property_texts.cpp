// Arbitrary text for one of the dataset's property texts (SelectSQL,
// WhereClause, OrderItems, KeyColumns, GeneratorFields, MainTable) at
// dialect 1 or 3, then a short life of the dataset over a small table: open,
// a few moves, a new row given up, the current row written back unchanged.
// A refused text must leave the property as it was; whatever the text, no
// row of the table changes and the generator moves only by the steps of
// the lines that name it, never by anything a text smuggles in.
// The input's first byte chooses property and dialect, the rest is the text.
#include "FuzzDatabase.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace {

const std::vector<AnsiString> Schema = {
    "CREATE TABLE ITEM (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20) NOT NULL UNIQUE, PRICE "
    "NUMERIC(8,2))",
    "CREATE GENERATOR GEN_ITEM_ID",
    "INSERT INTO ITEM VALUES (1, 'Apple', 2.25)",
    "INSERT INTO ITEM VALUES (2, 'Pear', NULL)",
    "INSERT INTO ITEM VALUES (3, 'Cherry', 1.00)",
    "INSERT INTO ITEM VALUES (4, 'Banana split', 99.99)",
    "INSERT INTO ITEM VALUES (5, 'Fig', 0.50)",
};

const char* const Rows = "SELECT LIST(ID || ':' || NAME || ':' || COALESCE(PRICE, 'NULL'), ' ')"
                         " FROM (SELECT * FROM ITEM ORDER BY ID)";
const char* const GeneratorValue = "SELECT GEN_ID(GEN_ITEM_ID, 0) FROM RDB$DATABASE";

FuzzDatabase::TDatabase& Base() {
    static FuzzDatabase::TDatabase base(Schema);
    return base;
}

// The steps by which the generator may have moved: the sums of the first
// lines, up to any line, of those lines that name it at the dialect.
std::vector<Int64> AllowedMoves(TIBRVGeneratorFields* Lines, int Dialect) {
    std::vector<Int64> moves{0};
    Int64 sum = 0;
    for (int i = 0; i < Lines->GetCount(); ++i) {
        const AnsiString& name = Lines->GetItem(i)->GetGeneratorName();
        if ((Dialect == 1 ? UpperCase(name) : name) == "GEN_ITEM_ID")
            sum += Lines->GetItem(i)->GetIncrement();
        moves.push_back(sum);
    }
    return moves;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0) return 0;
    FuzzDatabase::TDatabase& base = Base();
    const int property = Data[0] % 6, dialect = Data[0] & 0x80 ? 1 : 3;
    const AnsiString text(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    const AnsiString rows = base.Value(Rows);
    const Int64 generator = StrToInt64(base.Value(GeneratorValue));

    base.Db->SetSQLDialect(dialect);
    TIBRowvaneKV ds(nullptr);
    ds.SetDatabase(base.Db.get());
    ds.SetTransaction(base.Tr.get());
    ds.GetSelectSQL()->SetText("SELECT ID, NAME, PRICE FROM ITEM");
    ds.SetKeyColumns("ID");
    ds.GetOrderItems()->SetText("1;NAME\r\n2;PRICE DESC, ID");
    ds.GetGeneratorFields()->SetText("ID;GEN_ITEM_ID;1");

    struct TProperty {
        std::function<void(const AnsiString&)> Set;
        std::function<AnsiString()> Get;
    };
    const TProperty properties[] = {
        {[&](const AnsiString& T) { ds.GetSelectSQL()->SetText(T); },
         [&] { return ds.GetSelectSQL()->GetText(); }},
        {[&](const AnsiString& T) { ds.SetWhereClause(T); }, [&] { return ds.GetWhereClause(); }},
        {[&](const AnsiString& T) {
             ds.GetOrderItems()->SetText(T);
             if (ds.GetOrderItems()->GetCount() > 0)
                 ds.SetOrderItemId(ds.GetOrderItems()->GetItem(0)->GetId());
         },
         [&] { return ds.GetOrderItems()->GetText(); }},
        {[&](const AnsiString& T) { ds.SetKeyColumns(T); }, [&] { return ds.GetKeyColumns(); }},
        {[&](const AnsiString& T) { ds.GetGeneratorFields()->SetText(T); },
         [&] { return ds.GetGeneratorFields()->GetText(); }},
        {[&](const AnsiString& T) { ds.SetMainTable(T); }, [&] { return ds.GetMainTable(); }},
    };
    const TProperty& chosen = properties[property];
    const AnsiString before = chosen.Get();
    bool set = true;
    try {
        chosen.Set(text);
    } catch (const Exception&) {
        set = false;
    }
    // The order items may take the text and then refuse the chosen item.
    if (!set && property != 2 && chosen.Get() != before) FuzzDatabase::Fault("a refused text changed", text);

    const std::vector<Int64> moves = AllowedMoves(ds.GetGeneratorFields(), dialect);
    try {
        ds.Open();
        ds.First();
        ds.MoveBy(2);
        ds.MoveBy(-1);
        if (property >= 3) { // the texts the editing statements are made of
            ds.Append();
            ds.Cancel();
            ds.First();
            ds.Edit();
            ds.FieldByName("PRICE")->SetAsString(ds.FieldByName("PRICE")->GetAsString());
            ds.Post();
        }
    } catch (const Exception&) {
        // Refused or failed: what counts is what reached the table.
    }
    try {
        if (ds.GetState() != dsBrowse && ds.GetActive()) ds.Cancel();
        ds.Close();
    } catch (const Exception&) {
    }
    if (base.Tr->GetInTransaction()) base.Tr->Commit();
    base.Db->SetSQLDialect(3);

    if (base.Value(Rows) != rows) FuzzDatabase::Fault("the table changed", text);
    // A select of the user's may fetch from the generator itself.
    AnsiString upper = UpperCase(text);
    if (property <= 2 && (upper.find("GEN_ID") != AnsiString::npos || upper.find("NEXT") != AnsiString::npos))
        return 0;
    Int64 moved = StrToInt64(base.Value(GeneratorValue)) - generator;
    bool allowed = false;
    for (Int64 m : moves)
        allowed = allowed || m == moved;
    if (!allowed)
        FuzzDatabase::Fault("the generator moved by a step no line names", IntToStr(moved) + " " + text);
    return 0;
}
