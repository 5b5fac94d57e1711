// Hostile property texts against the real engine: a name a property puts
// into a statement is one name of the dialect or refused naming the
// property, before anything is sent; a NUL byte in any SQL text property is
// refused when it is set, and the property keeps its text.
#include "EditingFixture.h"

#include <functional>

namespace {

using namespace std::string_literals;

// Reads go through OtherUser().Value, so each check sees the committed state the engine holds
// rather than the dataset's own buffers.
class PropertyTextTest : public EditingTest {
protected:
    // GEN_ID with an increment of 0 returns the generator's current value without moving it, so
    // reading it never disturbs the count being checked.
    Int64 Generator() {
        return StrToInt64(OtherUser().Value("SELECT GEN_ID(GEN_ITEM_ID, 0) FROM RDB$DATABASE"));
    }
    // The rows of ITEM as the engine has them.
    AnsiString EngineItems() {
        // LIST joins the rows with single spaces, taken from an ordered derived table; a NULL
        // PRICE shows as NULL so it cannot vanish from the text.
        return OtherUser().Value("SELECT LIST(ID || ':' || DESCRIPTION || ':' || COALESCE(CAST(PRICE AS"
                                 " VARCHAR(20)), 'NULL'), ' ') FROM (SELECT * FROM ITEM ORDER BY ID)");
    }
};

// Expects Call to raise the dataset's error with this code, its message
// beginning with the property's name.
void ExpectRefused(const std::function<void()>& Call, TIBRVError Code, const AnsiString& Property) {
    // The message must start with the property name and a blank: the rfind at position 0 is a
    // prefix test, so "MainTable " matches "MainTable is ..." but not "MainTableName". Unlike the
    // helper beside the row-edit tests, this one never cancels a dataset state.
    try {
        Call();
        ADD_FAILURE() << "no error";
    } catch (const EIBRVError& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode), static_cast<int>(Code)) << e.Message();
        EXPECT_EQ(e.Message().rfind(Property + " ", 0), 0u) << e.Message();
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Names

TEST_F(PropertyTextTest, AGeneratorNameIsOneNameOfTheDialectOrRefusedBeforeTheGeneratorMoves) {
    // If the name were pasted into GEN_ID as written, the line would close the call with an
    // increment of 1000 and add a second select; each case using it expects a refusal and an
    // unmoved generator.
    const AnsiString injected =
        "ID;GEN_ITEM_ID, 1000) FROM RDB$DATABASE UNION ALL SELECT GEN_ID(GEN_ITEM_ID;1";
    // Taken: the line is accepted and Append takes the generator's next value; otherwise Append is
    // refused and the generator stays where it was.
    struct Case {
        int Dialect;
        AnsiString Line;
        bool Taken;
    } cases[] = {
        {1, injected, false},
        {3, injected, false},
        {1, "ID;GEN_ITEM_ID;1", true},
        {1, "ID; gen_item_id ;1", true},
        {1, "ID;GEN_ITEM_ID X;1", false},
        {1, "ID;\"GEN_ITEM_ID\";1", false}, // a string at dialect 1
        {1, "ID;1GEN;1", false},
        {1, "ID;GEN_ITEM_ID_AND_MORE_THAN_31_BYTES;1", false},
        {3, "ID;GEN_ITEM_ID;1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line + " at dialect " + IntToStr(c.Dialect));
        Db->SetSQLDialect(c.Dialect);
        Use("SELECT * FROM ITEM");
        DS->GetGeneratorFields()->Add(c.Line);
        DS->Open();
        // Read after Open and before Append, so start is the value before this case's one possible
        // step.
        Int64 start = Generator();
        if (c.Taken) {
            DS->Append();
            EXPECT_EQ(DS->FieldByName("ID")->GetAsInteger(), start + 1);
        } else {
            ExpectRefused([&] { DS->Append(); }, rveGeneratorIncomplete, "GeneratorFields");
        }
        EXPECT_EQ(Generator(), start + (c.Taken ? 1 : 0));
        // Only an accepted Append leaves the dataset in insert state; a refused one is already
        // back in browse.
        if (DS->GetState() == dsInsert) DS->Cancel();
        DS->Close();
    }
}

// Name is the unquoted name the dataset should derive. At dialect 1 double quotes mark a string,
// so "ITEM" in quotes is refused there; at dialect 3 a doubled quote inside quotes stands for one
// quote, giving It"em.
TEST_F(PropertyTextTest, AMainTableIsOneNameOfTheDialectOrRefusedBeforeAnyRowChanges) {
    struct Case {
        int Dialect;
        const char* MainTable;
        const char* Name; // none: refused
    } cases[] = {
        {1, " item ", "ITEM"},
        {3, "ITEM", "ITEM"},
        {3, "\"ITEM\"", "ITEM"},
        {3, "\"It\"\"em\"", "It\"em"},
        {1, "ITEM SET PRICE = 0 WHERE 1 = 1 OR ID", nullptr},
        {3, "ITEM SET PRICE = 0 WHERE 1 = 1 OR ID", nullptr},
        {1, "\"ITEM\"", nullptr},
        {3, "\"ITEM", nullptr},
        {3, "\"IT\"EM\"", nullptr},
        {3, "ITEM;", nullptr},
        {1, "ITEM\tX", nullptr},
    };
    // Snapshot taken once, so every refused case is compared with the same rows.
    const AnsiString rows = EngineItems();
    for (const Case& c : cases) {
        SCOPED_TRACE(AnsiString(c.MainTable) + " at dialect " + IntToStr(c.Dialect));
        Db->SetSQLDialect(c.Dialect);
        Use("SELECT * FROM ITEM");
        DS->SetKeyColumns("ID");
        DS->SetMainTable(c.MainTable);
        if (c.Name) {
            EXPECT_EQ(DS->GetMainTableName(), c.Name);
            // Accepted names are only resolved, never opened.
            continue;
        }
        // The refusal comes both from resolving the name alone and from Open, with the same code,
        // and leaves the dataset closed and ITEM unchanged.
        ExpectRefused([&] { DS->GetMainTableName(); }, rveTableNameEmpty, "MainTable");
        // The field definitions read the main table: the open is refused.
        ExpectRefused([&] { DS->Open(); }, rveTableNameEmpty, "MainTable");
        EXPECT_FALSE(DS->GetActive());
        EXPECT_EQ(EngineItems(), rows);
    }
}

TEST_F(PropertyTextTest, AKeyColumnGoesIntoTheStatementsAsOneNameOrTheOpenIsRefused) {
    // The doubled quote makes the column's engine name I"D.
    ExecSQL("CREATE TABLE Q (\"I\"\"D\" INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
    Commit();
    ExecSQL("INSERT INTO Q VALUES (1, 10)");
    ExecSQL("INSERT INTO Q VALUES (2, 20)");
    Commit();
    Use("SELECT * FROM Q");
    // Read as the engine's name I"D, but written as no name of the dialect.
    DS->SetKeyColumns("\"I\"D\"");
    ExpectRefused([&] { DS->Open(); }, rveKeyColumnsMissing, "KeyColumns");
    EXPECT_FALSE(DS->GetActive());
    // Qualified and correctly escaped: the same column, accepted.
    DS->SetKeyColumns("Q.\"I\"\"D\"");
    DS->Open();
    // With no order item the key orders the rows, so Last is ID 2; the expected text 10,21 shows
    // that only that row was written.
    DS->Last();
    DS->Edit();
    DS->FieldByName("V")->SetAsInteger(21);
    DS->Post();
    Commit();
    EXPECT_EQ(OtherUser().Value("SELECT LIST(V, ',') FROM (SELECT V FROM Q ORDER BY 1)"), "10,21");
}

// ---------------------------------------------------------------------------
// NUL bytes

TEST_F(PropertyTextTest, ANulByteInAnyTextPropertyIsRefusedWhenSetAndTheOldTextStays) {
    Use("SELECT * FROM ITEM");
    TTestRowvane& ds = *DS;
    struct Case {
        const char* Property;
        TIBRVError Code;
        AnsiString Valid;
        std::function<void(const AnsiString&)> Set;
        std::function<AnsiString()> Get;
    };
    // Wraps a TStrings property as a setter and getter pair over SetText and GetText, so list and
    // plain-text properties share one table of cases.
    auto lines = [](TStrings* List) {
        return std::pair{[List](const AnsiString& Text) { List->SetText(Text); },
                         [List] { return List->GetText(); }};
    };
    auto [setSelect, getSelect] = lines(ds.GetSelectSQL());
    auto [setModify, getModify] = lines(ds.GetModifySQL());
    auto [setInsert, getInsert] = lines(ds.GetInsertSQL());
    auto [setOrder, getOrder] = lines(ds.GetOrderItems());
    auto [setGens, getGens] = lines(ds.GetGeneratorFields());
    // SelectSQL and WhereClause report the same error code; only the message prefix tells them
    // apart.
    const Case cases[] = {
        {"SelectSQL", rveInvalidOrderByClause, "SELECT * FROM ITEM\r\nWHERE ID > 0\r\n", setSelect,
         getSelect},
        {"ModifySQL", rveInvalidModifySQL, "PRICE=:PRICE\r\n", setModify, getModify},
        {"InsertSQL", rveInvalidInsertSQL, "ID=:ID\r\nPRICE=:PRICE\r\n", setInsert, getInsert},
        {"OrderItems", rveOrderItemsIncomplete, "1;ID\r\n2;PRICE\r\n", setOrder, getOrder},
        {"GeneratorFields", rveGeneratorIncomplete, "ID;GEN_ITEM_ID;1\r\n", setGens, getGens},
        {"WhereClause", rveInvalidOrderByClause, "ID > 0", [&](const AnsiString& T) { ds.SetWhereClause(T); },
         [&] { return ds.GetWhereClause(); }},
        {"KeyColumns", rveKeyColumnsMissing, "ID", [&](const AnsiString& T) { ds.SetKeyColumns(T); },
         [&] { return ds.GetKeyColumns(); }},
        {"MainTable", rveTableNameEmpty, "ITEM", [&](const AnsiString& T) { ds.SetMainTable(T); },
         [&] { return ds.GetMainTable(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Property);
        // Setting the valid text first gives every case a known text that the refusals must leave
        // in place.
        c.Set(c.Valid);
        const AnsiString before = c.Get();
        // The s suffix keeps the NUL inside the std::string. The three texts put it after valid
        // text, as the whole text, and between two names.
        for (const AnsiString& hostile : {c.Valid + "\0 OR 1=1"s, "\0"s, "ID\0ID"s})
            ExpectRefused([&] { c.Set(hostile); }, c.Code, c.Property);
        EXPECT_EQ(c.Get(), before);
    }
    // Every way into a list of lines refuses it, before the list changes.
    TStrings* select = ds.GetSelectSQL();
    const AnsiString before = select->GetText();
    TStringList source;
    source.SetText("SELECT *\r\nFROM ITEM");
    // The source is a plain TStringList, which accepts the NUL; the refusal must come from the
    // dataset's list when the text is copied in.
    source.Add("WHERE ID = 1\0 OR 1=1"s);
    ExpectRefused([&] { select->Assign(&source); }, rveInvalidOrderByClause, "SelectSQL");
    ExpectRefused([&] { ds.SetSelectSQL(&source); }, rveInvalidOrderByClause, "SelectSQL");
    // Add, Insert, Put and InsertObject each change one line, and each is refused before that line
    // changes.
    ExpectRefused([&] { select->Add("AND 1\0"s); }, rveInvalidOrderByClause, "SelectSQL");
    ExpectRefused([&] { select->Insert(0, "\0"s); }, rveInvalidOrderByClause, "SelectSQL");
    ExpectRefused([&] { select->Put(1, "WHERE 1\0=1"s); }, rveInvalidOrderByClause, "SelectSQL");
    ExpectRefused([&] { ds.GetModifySQL()->Put(0, "PRICE=\0"s); }, rveInvalidModifySQL, "ModifySQL");
    ExpectRefused([&] { ds.GetModifySQL()->InsertObject(0, "\0"s, nullptr); }, rveInvalidModifySQL,
                  "ModifySQL");
    EXPECT_EQ(select->GetText(), before);
    EXPECT_EQ(ds.GetModifySQL()->GetText(), "PRICE=:PRICE\r\n");

    // A whole text refused at a later line, for any cause, leaves the old text too.
    TStrings* gens = ds.GetGeneratorFields();
    gens->SetText("ID;GEN_ITEM_ID;1");
    // The second line lacks its increment; the first, valid line must not be applied on its own.
    EXPECT_RV_ERROR(gens->SetText("ID;GEN_ITEM_ID;2\r\nPRICE;GEN_ITEM_ID"), rveGeneratorIncomplete);
    EXPECT_EQ(gens->GetText(), "ID;GEN_ITEM_ID;1\r\n");
    TStrings* order = ds.GetOrderItems();
    order->SetText("1;ID");
    // Likewise a later line holding only a number fails the whole text.
    EXPECT_RV_ERROR(order->SetText("2;PRICE\r\n3"), rveOrderItemsIncomplete);
    EXPECT_EQ(order->GetText(), "1;ID\r\n");
}

TEST_F(PropertyTextTest, AWhereClauseCutAtANulNeverReachesTheEngine) {
    Use("SELECT * FROM ITEM");
    DS->SetKeyColumns("ID");
    // Were the text cut at the NUL, the engine would get ID = 1; the refusal keeps the clause
    // empty.
    ExpectRefused([&] { DS->SetWhereClause("ID = 1\0 OR 1=1"s); }, rveInvalidOrderByClause, "WhereClause");
    EXPECT_EQ(DS->GetWhereClause(), "");
    DS->Open();
    int rows = 0;
    for (DS->First(); !DS->GetEof(); DS->Next())
        ++rows;
    // The open returns the four rows the test expects with no filter, not the one row that ID = 1
    // would leave.
    EXPECT_EQ(rows, 4);
}
