// Statements as users write them into SelectSQL (a table alias with AS, a
// quoted table, an order by the name of an expression, GROUP BY with HAVING,
// DISTINCT, a join, PLAN, FOR UPDATE): each is scrolled in a grid's window
// through open, Last, page moves both ways, turns and a refresh, against the
// engine's own reading of the same rows, and edited where it has a main
// table. The statements the dataset refuses at open are in ComponentTests.
#include "RowvaneFixture.h"

#include <algorithm>
#include <vector>

namespace {

struct TShape {
    const char* Select;
    const char* Keys;
    const char* Order;          // the order item; nullptr: none (the key columns order then)
    const char* Engine;         // the same rows in the same order, first column first
    const char* Edit = nullptr; // a field to edit, and the engine's text of it by the row's ID
    const char* EditedText = nullptr;
};

class SelectShapesTest : public RowvaneTest {
protected:
    void SetUp() override {
        RowvaneTest::SetUp();
        ExecSQL("CREATE TABLE \"Item\" (ID INTEGER NOT NULL PRIMARY KEY, QTY INTEGER, NAME VARCHAR(20))");
        Commit();
        // ITEM: DESCRIPTION unique and scattered, QUANTITY repeating, PRICE unique but NULL once.
        ExecSQL("DELETE FROM ITEM");
        ExecSQL("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 60) DO BEGIN"
                " INSERT INTO ITEM (ID, DESCRIPTION, QUANTITY, PRICE) VALUES (:I,"
                " 'D' || LPAD(CAST(MOD(:I * 17, 61) AS VARCHAR(2)), 2, '0'), MOD(:I, 5),"
                " IIF(:I = 13, NULL, :I * 1.25));"
                " INSERT INTO \"Item\" VALUES (:I, MOD(:I, 17), 'N' || :I); I = I + 1; END END");
        Commit();
    }

    // Open, the ends, every page both ways, turns, a refresh and an edit.
    void Walk(const TShape& Shape);

    AnsiString EngineText(const AnsiString& Select) {
        TIBSQL* q = NewSQL(Select);
        q->ExecQuery();
        AnsiString text = q->GetEOF() ? AnsiString("none") : q->GetFields(0)->GetAsString();
        q->Close();
        return text;
    }
};

std::vector<int> Slice(const std::vector<int>& Rows, size_t Top) {
    Top = std::min(Top, Rows.size() > 7 ? Rows.size() - 7 : 0);
    return std::vector<int>(Rows.begin() + static_cast<long>(Top),
                            Rows.begin() + static_cast<long>(std::min(Rows.size(), Top + 7)));
}

void SelectShapesTest::Walk(const TShape& Shape) {
    Use(Shape.Select);
    DS->SetKeyColumns(Shape.Keys);
    if (Shape.Order) {
        DS->GetOrderItems()->SetText(AnsiString("1;") + Shape.Order);
        DS->SetOrderItemId(1);
    }
    TDataSource source(nullptr);
    source.SetDataSet(DS.get());
    TGridLink grid(7);
    grid.SetDataSource(&source);
    DS->Open();
    std::vector<int> expected = EngineColumn(Shape.Engine);
    AnsiString first = DS->GetFields()->GetField(0)->GetFieldName();
    ASSERT_GT(expected.size(), 14u);
    size_t last = expected.size() - 7;

    EXPECT_EQ(grid.Window(first), Slice(expected, 0));
    DS->Last();
    EXPECT_EQ(grid.Window(first), Slice(expected, last));
    for (size_t top = last; top > 0;) {
        grid.PageUp();
        top = top >= 7 ? top - 7 : 0;
        ASSERT_EQ(grid.Window(first), Slice(expected, top)) << "page up to " << top;
    }
    for (size_t top = 0; top < last;) {
        grid.PageDown();
        top = std::min(top + 7, last);
        ASSERT_EQ(grid.Window(first), Slice(expected, top)) << "page down to " << top;
    }
    DS->First();
    size_t at = 0;
    for (int step : {10, -4, 3, -8, 11}) {
        DS->MoveBy(step);
        at = static_cast<size_t>(static_cast<long>(at) + step);
        ASSERT_EQ(DS->FieldByName(first)->GetAsInteger(), expected[at]) << "moved by " << step;
    }
    std::vector<int> window = grid.Window(first);
    DS->RefreshRows();
    EXPECT_EQ(grid.Window(first), window);
    EXPECT_EQ(DS->FieldByName(first)->GetAsInteger(), expected[at]);

    if (Shape.Edit) {
        DS->Edit(); // every first column here is the row's ID
        DS->FieldByName(Shape.Edit)->SetAsString("7.5");
        DS->Post();
        EXPECT_EQ(DS->FieldByName(first)->GetAsInteger(), expected[at]);
        EXPECT_EQ(EngineText(Shape.EditedText + IntToStr(expected[at])),
                  Shape.Edit == AnsiString("PRICE") ? "7.50" : "7.5");
    }
}

} // namespace

TEST_F(SelectShapesTest, EachStatementScrollsBothWaysRefreshesAndPostsAsTheEngineReadsIt) {
    const TShape cases[] = {
        {"SELECT * FROM ITEM AS X", "X.ID", "X.QUANTITY", "SELECT ID FROM ITEM ORDER BY QUANTITY, ID",
         "DESCRIPTION", "SELECT DESCRIPTION FROM ITEM WHERE ID = "},
        {"SELECT * FROM ITEM AS X", "ID", nullptr, "SELECT ID FROM ITEM ORDER BY ID", "PRICE",
         "SELECT CAST(PRICE AS VARCHAR(20)) FROM ITEM WHERE ID = "},
        {"SELECT * FROM \"Item\" x", "X.ID", "X.QTY DESC", "SELECT ID FROM \"Item\" ORDER BY QTY DESC, ID",
         "NAME", "SELECT NAME FROM \"Item\" WHERE ID = "},
        {"SELECT I.ID, I.DESCRIPTION, T.QTY FROM ITEM AS I JOIN \"Item\" AS T ON T.ID = I.ID", "I.ID",
         "T.QTY, I.DESCRIPTION",
         "SELECT I.ID FROM ITEM I JOIN \"Item\" T ON T.ID = I.ID ORDER BY T.QTY, I.DESCRIPTION, I.ID",
         "DESCRIPTION", "SELECT DESCRIPTION FROM ITEM WHERE ID = "},
        // Orders by the names the select list gives, NULL among the values.
        {"SELECT ID, DESCRIPTION, PRICE * 2 AS TOTAL FROM ITEM", "ID", "TOTAL DESC",
         "SELECT ID FROM ITEM ORDER BY PRICE * 2 DESC, ID", "DESCRIPTION",
         "SELECT DESCRIPTION FROM ITEM WHERE ID = "},
        {"SELECT ID AS K, DESCRIPTION FROM ITEM", "ID", "K DESC", "SELECT ID FROM ITEM ORDER BY ID DESC",
         "DESCRIPTION", "SELECT DESCRIPTION FROM ITEM WHERE ID = "},
        // Groups: read, ordered and re-read as groups.
        {"SELECT QTY, COUNT(*) AS N, MAX(ID) AS TOP FROM \"Item\" GROUP BY QTY", "QTY", nullptr,
         "SELECT QTY FROM \"Item\" GROUP BY QTY ORDER BY QTY"},
        {"SELECT QTY, COUNT(*) AS N FROM \"Item\" WHERE ID > 2 GROUP BY QTY HAVING COUNT(*) > 1", "QTY",
         "N DESC",
         "SELECT QTY FROM \"Item\" WHERE ID > 2 GROUP BY QTY HAVING COUNT(*) > 1 ORDER BY COUNT(*) DESC, "
         "QTY"},
        {"SELECT DISTINCT QTY FROM \"Item\"", "QTY", nullptr,
         "SELECT DISTINCT QTY FROM \"Item\" ORDER BY QTY"},
        // Clauses the cursors keep as written.
        {"SELECT * FROM ITEM PLAN (ITEM NATURAL)", "ID", "DESCRIPTION DESC",
         "SELECT ID FROM ITEM ORDER BY DESCRIPTION DESC", "PRICE",
         "SELECT CAST(PRICE AS VARCHAR(20)) FROM ITEM WHERE ID = "},
        {"SELECT * FROM ITEM FOR UPDATE WITH LOCK", "ID", "PRICE", "SELECT ID FROM ITEM ORDER BY PRICE, ID",
         "DESCRIPTION", "SELECT DESCRIPTION FROM ITEM WHERE ID = "},
        {"SELECT I.* FROM ITEM I WHERE I.QUANTITY > 1", "I.ID", nullptr,
         "SELECT ID FROM ITEM WHERE QUANTITY > 1 ORDER BY ID", "DESCRIPTION",
         "SELECT DESCRIPTION FROM ITEM WHERE ID = "},
    };
    for (const TShape& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Select << " by " << (c.Order ? c.Order : "the key"));
        try {
            Walk(c);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message();
        }
        DS.reset();
        if (Tr->GetInTransaction()) Tr->Rollback(); // the edit goes
    }
}

namespace {

// A statement whose rows the dataset walks in every way a user moves,
// compared row by row (every column's text) with the engine's own reading
// of the same statement in the order named.
struct TWalkShape {
    const char* Select;
    const char* Keys;
    const char* Order;       // the order item; nullptr: none
    const char* EngineOrder; // the engine's ORDER BY of the same rows
    int SearchColumn = 0;    // the select column of the first order column
    int Compared = 0;        // the first columns compared; 0: all
};

class WalkShapesTest : public RowvaneTest {
protected:
    void SetUp() override {
        RowvaneTest::SetUp();
        // Orders 1-9 of customers 1-3, CODE unique; 0 to 4 lines each, LINE
        // numbers repeating from order to order, order 3 and 7 without lines.
        ExecSQL("CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, CUST INTEGER NOT NULL,"
                " CODE INTEGER NOT NULL UNIQUE)");
        ExecSQL("CREATE TABLE LINES (ORDER_ID INTEGER NOT NULL, LINE INTEGER NOT NULL, QTY INTEGER,"
                " PRIMARY KEY (ORDER_ID, LINE))");
        Commit();
        ExecSQL("EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE J INTEGER; BEGIN WHILE (I <= 9) DO BEGIN"
                " INSERT INTO ORDERS VALUES (:I, MOD(:I, 3) + 1, MOD(:I * 7, 10)); J = 1;"
                " WHILE (J <= MOD(:I * 5, 7) AND :I NOT IN (3, 7)) DO BEGIN"
                " INSERT INTO LINES VALUES (:I, :J, MOD(:I + :J, 4)); J = J + 1; END I = I + 1; END END");
        Commit();
    }

    // Every column of the current row as text, NULL as NULL.
    AnsiString Row(int Compared = 0) {
        AnsiString text;
        for (int i = 0; i < (Compared ? Compared : DS->GetFieldCount()); ++i) {
            TField* field = DS->GetFields()->GetField(i);
            text += (i ? "/" : "") + (field->GetIsNull() ? AnsiString("NULL") : field->GetAsString());
        }
        return text;
    }

    std::vector<std::vector<AnsiString>> EngineRows(const AnsiString& Select) {
        TIBSQL* q = NewSQL(Select);
        if (!Tr->GetInTransaction()) Tr->StartTransaction();
        std::vector<std::vector<AnsiString>> rows;
        for (q->ExecQuery(); !q->GetEOF(); q->Next()) {
            rows.emplace_back();
            for (int i = 0; i < q->Current()->GetCount(); ++i)
                rows.back().push_back(q->GetFields(i)->GetIsNull() ? AnsiString("NULL")
                                                                   : q->GetFields(i)->GetAsString());
        }
        q->Close();
        return rows;
    }

    void Walk(const TWalkShape& Shape);
};

void WalkShapesTest::Walk(const TWalkShape& Shape) {
    Use(Shape.Select);
    DS->SetKeyColumns(Shape.Keys);
    if (Shape.Order) {
        DS->GetOrderItems()->SetText(AnsiString("1;") + Shape.Order);
        DS->SetOrderItemId(1);
    }
    DS->Open();
    // The engine's ORDER BY stands before a lock clause.
    AnsiString select = Shape.Select, lock = " WITH LOCK";
    bool locks =
        select.size() > lock.size() && select.compare(select.size() - lock.size(), lock.size(), lock) == 0;
    if (locks) select.resize(select.size() - lock.size());
    std::vector<std::vector<AnsiString>> rows =
        EngineRows(select + " ORDER BY " + Shape.EngineOrder + (locks ? lock : AnsiString()));
    std::vector<AnsiString> expected;
    for (const auto& row : rows) {
        AnsiString text;
        for (size_t i = 0; i < (Shape.Compared ? static_cast<size_t>(Shape.Compared) : row.size()); ++i)
            text += (i ? "/" : "") + row[i];
        expected.push_back(text);
    }
    const int n = static_cast<int>(expected.size());
    ASSERT_GE(n, 8);
    auto at = [&](int Index, const char* How) {
        ASSERT_FALSE(DS->GetEof() && DS->GetBof()) << How;
        ASSERT_EQ(Row(Shape.Compared), expected[static_cast<size_t>(Index)]) << How << " to row " << Index;
    };

    DS->First();
    for (int i = 0; i < n; ++i, DS->Next())
        ASSERT_NO_FATAL_FAILURE(at(i, "forward"));
    EXPECT_TRUE(DS->GetEof());
    DS->Last();
    for (int i = n - 1; i >= 0; --i, DS->Prior())
        ASSERT_NO_FATAL_FAILURE(at(i, "backward"));
    EXPECT_TRUE(DS->GetBof());

    // Zig-zag: +3/-2 from the first row to the end, -3/+2 from the last to the start.
    DS->First();
    for (int i = 0; i + 3 < n;) {
        DS->MoveBy(3);
        ASSERT_NO_FATAL_FAILURE(at(i += 3, "+3"));
        DS->MoveBy(-2);
        ASSERT_NO_FATAL_FAILURE(at(i -= 2, "-2"));
    }
    DS->Last();
    for (int i = n - 1; i - 3 >= 0;) {
        DS->MoveBy(-3);
        ASSERT_NO_FATAL_FAILURE(at(i -= 3, "-3"));
        DS->MoveBy(2);
        ASSERT_NO_FATAL_FAILURE(at(i += 2, "+2"));
    }

    // After a bookmark and after a nearest search by the first order column:
    // the neighbours both ways.
    for (int k : {1, n / 3, n / 2, n - 2}) {
        SCOPED_TRACE(testing::Message() << "search at row " << k);
        DS->First();
        DS->MoveBy(k);
        TBookmark bookmark = DS->GetBookmark();
        DS->First();
        DS->GotoBookmark(bookmark);
        DS->FreeBookmark(bookmark);
        ASSERT_NO_FATAL_FAILURE(at(k, "bookmark"));
        DS->Prior();
        ASSERT_NO_FATAL_FAILURE(at(k - 1, "prior after the bookmark"));
        DS->MoveBy(2);
        ASSERT_NO_FATAL_FAILURE(at(k + 1, "+2 after the bookmark"));

        const AnsiString value = rows[static_cast<size_t>(k)][static_cast<size_t>(Shape.SearchColumn)];
        // A string field's text ends at a NUL byte: such a value cannot be typed into it.
        if (value == "NULL" || value.find('\0') != AnsiString::npos) continue;
        int found = 0;
        while (rows[static_cast<size_t>(found)][static_cast<size_t>(Shape.SearchColumn)] != value)
            ++found;
        DS->SetKey(true);
        DS->GetFields()->GetField(Shape.SearchColumn)->SetAsString(value);
        ASSERT_TRUE(DS->GotoKey(false, false, 1, true));
        ASSERT_NO_FATAL_FAILURE(at(found, "search"));
        for (int step : {1, 1, -3, 2}) {
            if (found + step < 0 || found + step >= n) continue;
            DS->MoveBy(step);
            ASSERT_NO_FATAL_FAILURE(at(found += step, "after the search"));
        }
    }
}

} // namespace

TEST_F(WalkShapesTest, JoinsAndLockedSelectsWalkEveryWayAsTheEngineOrdersThem) {
    const TWalkShape cases[] = {
        // A unique key of the main table orders the main table's rows, not
        // the rows of a join, which repeat them: the key columns follow.
        {"SELECT O.ID, L.LINE, L.QTY FROM ORDERS O JOIN LINES L ON L.ORDER_ID = O.ID", "O.ID, L.LINE", "O.ID",
         "O.ID, L.LINE"},
        {"SELECT O.ID, L.LINE, L.QTY FROM ORDERS O JOIN LINES L ON L.ORDER_ID = O.ID", "O.ID, L.LINE",
         "O.ID DESC", "O.ID DESC, L.LINE"},
        {"SELECT O.CODE, O.ID, L.LINE FROM ORDERS O JOIN LINES L ON L.ORDER_ID = O.ID", "O.ID, L.LINE",
         "O.CODE", "O.CODE, O.ID, L.LINE"},
        {"SELECT O.ID, L.LINE FROM ORDERS O, LINES L WHERE L.ORDER_ID = O.ID", "O.ID, L.LINE", "O.ID",
         "O.ID, L.LINE"},
        {"SELECT L.QTY, L.ORDER_ID, L.LINE FROM LINES L JOIN ORDERS O ON O.ID = L.ORDER_ID",
         "L.ORDER_ID, L.LINE", "L.QTY", "L.QTY, L.ORDER_ID, L.LINE"},
        // Orders without lines come once, with NULL lines.
        {"SELECT O.ID, L.LINE, L.QTY FROM ORDERS O LEFT JOIN LINES L ON L.ORDER_ID = O.ID", "O.ID, L.LINE",
         "O.ID", "O.ID, L.LINE"},
        {"SELECT O.CUST, O.ID, L.LINE FROM ORDERS O LEFT JOIN LINES L ON L.ORDER_ID = O.ID", "O.ID, L.LINE",
         "O.CUST DESC", "O.CUST DESC, O.ID, L.LINE"},
        // A table joined to itself: each order beside every order of its customer.
        {"SELECT A.ID, B.CODE FROM ORDERS A JOIN ORDERS B ON B.CUST = A.CUST", "A.ID, B.CODE", "A.ID",
         "A.ID, B.CODE"},
        {"SELECT A.ID, B.ID AS BID, B.CODE FROM ORDERS A JOIN ORDERS B ON B.CUST = A.CUST", "A.ID, B.ID",
         "B.CODE DESC", "B.CODE DESC, A.ID, B.ID", 2},
        // One table: its unique key alone orders it.
        {"SELECT CODE, ID FROM ORDERS", "ID", "CODE", "CODE"},
        // The lock clause closes the statement, after the dataset's ORDER BY.
        {"SELECT O.ID, O.CODE FROM ORDERS O WITH LOCK", "O.ID", "O.CODE DESC", "O.CODE DESC", 1},
        {"SELECT O.CUST, O.ID FROM ORDERS O WHERE O.ID > 1 WITH LOCK", "O.ID", "O.CUST", "O.CUST, O.ID"},
        {"SELECT * FROM LINES WITH LOCK", "ORDER_ID, LINE", nullptr, "ORDER_ID, LINE"},
    };
    for (const TWalkShape& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Select << " by " << (c.Order ? c.Order : "the key"));
        try {
            Walk(c);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message();
        }
        DS.reset();
        if (Tr->GetInTransaction()) Tr->Rollback();
    }
}

// In OCTETS the engine pads with NUL bytes: a trailing blank is a byte of
// the value, and 'ab' and 'ab ' are two keys.
TEST_F(WalkShapesTest, OctetsKeysWalkSearchAndEditByTheirBytes) {
    ExecSQL("CREATE TABLE OV (K VARCHAR(8) CHARACTER SET OCTETS NOT NULL PRIMARY KEY, N INTEGER)");
    // Stored UUIDs: keys that differ only in a trailing blank or NUL byte, and in their last byte.
    ExecSQL("CREATE TABLE OC (K CHAR(16) CHARACTER SET OCTETS NOT NULL PRIMARY KEY, N INTEGER)");
    Commit();
    ExecSQL("INSERT INTO OV VALUES ('ab', 1)");
    ExecSQL("INSERT INTO OV VALUES ('ab ', 2)");
    ExecSQL("INSERT INTO OV VALUES ('ab  ', 3)");
    const char* uuids[] = {"61620000000000000000000000000000", "61622000000000000000000000000000",
                           "61622020000000000000000000000000", "6162000000000000000000000000FF01",
                           "6162000000000000000000000000FF00", "00000000000000000000000000000000",
                           "20202020202020202020202020202020", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF20",
                           "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00", "0A1B2C3D4E5F60718293A4B5C6D7E8F9"};
    int n = 0;
    for (const char* uuid : uuids)
        ExecSQL(AnsiString("INSERT INTO OC VALUES (x'") + uuid + "', " + IntToStr(++n) + ")");
    Commit();

    Use("SELECT N, K FROM OV");
    DS->SetKeyColumns("K");
    DS->Open();
    std::vector<int> engine = EngineColumn("SELECT N FROM OV ORDER BY K");
    std::vector<int> walked;
    DS->First();
    for (int step : {1, -1, 1, 1, -2, 2}) {
        walked.push_back(DS->FieldByName("N")->GetAsInteger());
        DS->MoveBy(step);
    }
    walked.push_back(DS->FieldByName("N")->GetAsInteger());
    auto e = [&engine](size_t I) { return engine[I]; };
    EXPECT_EQ(walked, (std::vector<int>{e(0), e(1), e(0), e(1), e(2), e(0), e(2)}));
    DS.reset();

    // A binary literal in the statement keeps its prefix.
    TWalkShape binary{
        "SELECT N, K FROM OC WHERE K <> x'0A1B2C3D4E5F60718293A4B5C6D7E8F9'", "K", nullptr, "K", 1, 1};
    Walk(binary);
    DS.reset();
    TWalkShape shape{"SELECT N, K FROM OC", "K", nullptr, "K", 1, 1};
    Walk(shape);
    // An edit of the row whose key ends in a NUL byte changes that row only.
    DS->First();
    while (!DS->GetEof() && DS->FieldByName("N")->GetAsInteger() != 1)
        DS->Next();
    ASSERT_FALSE(DS->GetEof());
    DS->Edit();
    DS->FieldByName("N")->SetAsInteger(100);
    DS->Post();
    EXPECT_EQ(EngineColumn("SELECT N FROM OC ORDER BY N"),
              (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 100}));
    TIBSQL* q = NewSQL("SELECT CAST(K AS VARCHAR(40)) FROM OC WHERE N = 100");
    q->ExecQuery();
    EXPECT_EQ(q->GetFields(0)->GetAsString(), AnsiString("ab") + AnsiString(14, '\0'));
    q->Close();
}

// FROM inside a function's parentheses (EXTRACT, SUBSTRING, TRIM) and the
// engine's q-literals, in the select list, in WHERE and behind the names
// the order items use: each walks, searches and posts as the engine reads
// the same statement.
TEST_F(WalkShapesTest, FunctionsWithFromAndQLiteralsWalkSearchAndPostAsTheEngineReadsThem) {
    ExecSQL("CREATE TABLE EV (ID INTEGER NOT NULL PRIMARY KEY, D DATE, B VARCHAR(12))");
    Commit();
    // D over five years, B as "b" or "bb", a letter, ";x": years, letters and trimmed texts repeat.
    ExecSQL("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 40) DO BEGIN"
            " INSERT INTO EV VALUES (:I, DATEADD(:I * 47 DAY TO DATE '2000-01-01'),"
            " LEFT('bb', IIF(MOD(:I, 4) = 0, 2, 1)) || ASCII_CHAR(65 + MOD(:I * 7, 11)) || ';x');"
            " I = I + 1; END END");
    Commit();
    const TWalkShape cases[] = {
        {"SELECT ID, EXTRACT(YEAR FROM D) AS Y, B FROM EV", "ID", "Y DESC", "2 DESC, 1", 1},
        {"SELECT SUBSTRING(B FROM 2 FOR 1) AS S, TRIM(LEADING 'b' FROM B) AS T, ID, B FROM EV", "ID",
         "S, T DESC", "1, 2 DESC, 3"},
        {"SELECT q'{a;b}' || B AS QB, ID, B FROM EV WHERE B <> q'[bC;x]' AND D > Q'(2000-06-01)'", "ID",
         "QB DESC", "1 DESC, 2"},
        {"SELECT B, ID FROM EV WHERE EXTRACT(MONTH FROM D) > 2 AND B <> q'{it's FROM x}'", "ID", "B", "1, 2"},
        {"SELECT ID, B, EXTRACT(YEAR FROM D) Y FROM EV WHERE SUBSTRING(B FROM 2 FOR 1) <> q'<b>'", "ID",
         nullptr, "1"},
        // A binary literal keeps its prefix.
        {"SELECT B, ID FROM EV WHERE B <> x'62413B78' AND B <> X'3B'", "ID", "B", "1, 2"},
    };
    for (const TWalkShape& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Select << " by " << (c.Order ? c.Order : "the key"));
        try {
            Walk(c);
            // A post re-reads the row through the select list as rebuilt.
            DS->Edit();
            DS->FieldByName("B")->SetAsString("bK;y");
            DS->Post();
            AnsiString select = c.Select;
            select += select.find(" WHERE ") == AnsiString::npos ? " WHERE " : " AND ";
            std::vector<std::vector<AnsiString>> row =
                EngineRows(select + "ID = " + DS->FieldByName("ID")->GetAsString());
            AnsiString text;
            for (const AnsiString& value : row.at(0))
                text += (text.empty() ? "" : "/") + value;
            EXPECT_EQ(Row(), text);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message();
        }
        DS.reset();
        if (Tr->GetInTransaction()) Tr->Rollback(); // the edit goes
    }

    // The same set as WhereClause, read forward and backward.
    try {
        Use("SELECT ID, B FROM EV");
        DS->SetKeyColumns("ID");
        DS->SetWhereClause("B <> q'{bA;x}' AND EXTRACT(YEAR FROM D) = 2001");
        DS->Open();
        std::vector<int> rows;
        for (DS->First(); !DS->GetEof(); DS->Next())
            rows.push_back(DS->FieldByName("ID")->GetAsInteger());
        std::vector<int> back;
        for (DS->Last(); !DS->GetBof(); DS->Prior())
            back.insert(back.begin(), DS->FieldByName("ID")->GetAsInteger());
        std::vector<int> engine =
            EngineColumn("SELECT ID FROM EV WHERE B <> 'bA;x' AND EXTRACT(YEAR FROM D) = 2001 ORDER BY ID");
        EXPECT_GT(engine.size(), 3u);
        EXPECT_EQ(rows, engine);
        EXPECT_EQ(back, engine);
    } catch (const Exception& e) {
        ADD_FAILURE() << e.Message();
    }
    DS.reset();

    // Searches by the named expressions: the first row at or after (or equal
    // to) the key in the engine's order, then moves from there.
    struct TSearch {
        const char* Select;
        const char* Order;
        const char* Field;
        const char* Value;
        bool Exact;
        const char* Engine; // the rows in the order, the first column the ID
        const char* First;  // the engine's first row at or after the key
    } searches[] = {
        {"SELECT ID, EXTRACT(YEAR FROM D) AS Y FROM EV", "Y", "Y", "2002", false,
         "SELECT ID FROM EV ORDER BY EXTRACT(YEAR FROM D), ID",
         "SELECT FIRST 1 ID FROM EV WHERE EXTRACT(YEAR FROM D) >= 2002 ORDER BY EXTRACT(YEAR FROM D), ID"},
        {"SELECT ID, SUBSTRING(B FROM 2 FOR 1) AS S FROM EV", "S DESC", "S", "E", true,
         "SELECT ID FROM EV ORDER BY SUBSTRING(B FROM 2 FOR 1) DESC, ID",
         "SELECT FIRST 1 ID FROM EV WHERE SUBSTRING(B FROM 2 FOR 1) = 'E' ORDER BY ID"},
        {"SELECT ID, q'{a;b}' || TRIM(LEADING 'b' FROM B) AS QT FROM EV", "QT", "QT", "a;bF", false,
         "SELECT ID FROM EV ORDER BY q'{a;b}' || TRIM(LEADING 'b' FROM B), ID",
         "SELECT FIRST 1 ID FROM EV WHERE q'{a;b}' || TRIM(LEADING 'b' FROM B) >= 'a;bF'"
         " ORDER BY q'{a;b}' || TRIM(LEADING 'b' FROM B), ID"},
    };
    for (const TSearch& c : searches) {
        SCOPED_TRACE(testing::Message() << c.Select << " by " << c.Order << ", key " << c.Value);
        try {
            Use(c.Select);
            DS->SetKeyColumns("ID");
            DS->GetOrderItems()->SetText(AnsiString("1;") + c.Order);
            DS->SetOrderItemId(1);
            DS->Open();
            std::vector<int> order = EngineColumn(c.Engine);
            std::vector<int> first = EngineColumn(c.First);
            ASSERT_EQ(first.size(), 1u);
            DS->SetKey(true);
            DS->FieldByName(c.Field)->SetAsString(c.Value);
            ASSERT_TRUE(DS->GotoKey(c.Exact, false, -1, true));
            size_t at = static_cast<size_t>(std::find(order.begin(), order.end(), first[0]) - order.begin());
            ASSERT_EQ(DS->FieldByName("ID")->GetAsInteger(), first[0]);
            for (int step : {3, -7, 1, 5}) {
                DS->MoveBy(step);
                at = static_cast<size_t>(static_cast<long>(at) + step);
                ASSERT_EQ(DS->FieldByName("ID")->GetAsInteger(), order.at(at)) << "moved by " << step;
            }
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message();
        }
        DS.reset();
    }
}
