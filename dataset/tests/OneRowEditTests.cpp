// An edit reaches the one table row the dataset shows, or nothing: grouped,
// DISTINCT and aggregate selects are read-only, a key that need not name one
// row of the main table is checked at every statement, and a key of another
// table is refused. Every case compares the engine's text of every row of
// every table before and after.
#include "RowvaneFixture.h"

#include <functional>

namespace {

class OneRowEditTest : public RowvaneTest {
protected:
    void SetUp() override {
        RowvaneTest::SetUp();
        for (const char* statement :
             {"CREATE TABLE L (ID INTEGER NOT NULL PRIMARY KEY, GRP INTEGER, V INTEGER)",
              "CREATE TABLE K1 (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(5), N INTEGER)",
              "CREATE TABLE K2 (ID INTEGER NOT NULL PRIMARY KEY, K1_ID INTEGER, T VARCHAR(5))",
              // Unique, but over a column that may be NULL.
              "CREATE TABLE U (ID INTEGER NOT NULL, C INTEGER, N INTEGER, CONSTRAINT U_C UNIQUE (C))"}) {
            ExecSQL(statement);
            Commit();
        }
        for (const char* row : {"INSERT INTO L VALUES (1, 1, 10)", "INSERT INTO L VALUES (2, 1, 20)",
                                "INSERT INTO L VALUES (3, 1, 30)", "INSERT INTO L VALUES (4, 2, 40)",
                                "INSERT INTO L VALUES (5, 2, 50)", "INSERT INTO L VALUES (6, 3, 60)",
                                "INSERT INTO K1 VALUES (1, 'a', 1)", "INSERT INTO K1 VALUES (2, 'a', 2)",
                                "INSERT INTO K1 VALUES (3, 'a', 3)", "INSERT INTO K1 VALUES (4, 'a', 4)",
                                "INSERT INTO K1 VALUES (5, 'b', 5)", "INSERT INTO K1 VALUES (7, 'c', 7)",
                                "INSERT INTO K2 VALUES (7, 1, 'x')", "INSERT INTO K2 VALUES (8, 5, 'y')",
                                "INSERT INTO U VALUES (1, 1, 1)", "INSERT INTO U VALUES (2, 2, 2)"})
            ExecSQL(row);
        Commit();
    }

    // Every row of every table here as the engine writes it, read in the
    // dataset's transaction (uncommitted changes included).
    AnsiString Tables() {
        AnsiString text;
        for (const char* select :
             {"SELECT 'L' || ID || ':' || COALESCE(CAST(GRP AS VARCHAR(12)), 'NULL') || ','"
              " || COALESCE(CAST(V AS VARCHAR(12)), 'NULL') FROM L ORDER BY ID",
              "SELECT 'K1:' || ID || ':' || COALESCE(CAST(S AS VARCHAR(12)), 'NULL') || ','"
              " || COALESCE(CAST(N AS VARCHAR(12)), 'NULL') FROM K1 ORDER BY ID",
              "SELECT 'K2:' || ID || ':' || COALESCE(CAST(K1_ID AS VARCHAR(12)), 'NULL') || ','"
              " || COALESCE(CAST(T AS VARCHAR(12)), 'NULL') FROM K2 ORDER BY ID",
              "SELECT 'U:' || ID || ':' || COALESCE(CAST(C AS VARCHAR(12)), 'NULL') || ','"
              " || COALESCE(CAST(N AS VARCHAR(12)), 'NULL') FROM U ORDER BY ID"}) {
            TIBSQL* q = NewSQL(select);
            if (!Tr->GetInTransaction()) Tr->StartTransaction();
            for (q->ExecQuery(); !q->GetEOF(); q->Next())
                text += q->GetFields(0)->GetAsString() + " ";
            q->Close();
        }
        return text;
    }

    void Open(const char* Select, const char* Keys, const char* MainTable = "") {
        Use(Select);
        if (*Keys) DS->SetKeyColumns(Keys);
        DS->SetMainTable(MainTable);
        DS->Open();
    }

    // The engine's own count of the savepoints this attachment's statements
    // set: the statements the dataset prepared, as the monitoring tables list them.
    int SavepointStatements() {
        TIBTransaction look(nullptr);
        look.SetDefaultDatabase(Db.get());
        TIBSQL q(nullptr);
        q.SetDatabase(Db.get());
        q.SetTransaction(&look);
        q.GetSQL()->SetText("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"
                            " AND MON$SQL_TEXT STARTING WITH 'SAVEPOINT'");
        look.StartTransaction();
        q.ExecQuery();
        int n = q.GetFields(0)->GetAsLong();
        q.Close();
        look.Commit();
        return n;
    }
};

// Runs Action and expects EIBRVError with Code whose text names the cause
// after the message; the dataset is back in the browse state.
void ExpectRefused(TTestRowvane& DS, const std::function<void()>& Action, TIBRVError Code,
                   const char* Cause) {
    try {
        Action();
        ADD_FAILURE() << "no error raised";
    } catch (const EIBRVError& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode), static_cast<int>(Code)) << e.Message();
        EXPECT_NE(e.Message().find(Cause), AnsiString::npos) << e.Message();
    }
    if (DS.GetState() != dsBrowse) DS.Cancel();
}

} // namespace

TEST_F(OneRowEditTest, GroupedDistinctAndAggregateSelectsAreReadOnlyAndRefuseEveryChange) {
    struct TCase {
        const char* Select;
        const char* Keys;
        const char* Cause;
    };
    const TCase cases[] = {
        {"SELECT GRP, COUNT(*) AS N FROM L GROUP BY GRP", "GRP", "GROUP BY"},
        {"SELECT GRP, MAX(V) AS M FROM L GROUP BY GRP HAVING COUNT(*) > 1", "GRP", "GROUP BY"},
        {"SELECT DISTINCT GRP FROM L", "GRP", "DISTINCT"},
        {"select distinct GRP, V from L", "GRP,V", "DISTINCT"},
        {"SELECT COUNT(*) AS N, MAX(V) AS M FROM L", "", "COUNT"},
        {"SELECT COALESCE(SUM(V), 0) AS TOTAL FROM L WHERE ID > 2", "", "SUM"},
        {"SELECT MIN(ID) AS ID FROM L HAVING COUNT(*) > 0", "", "HAVING"},
    };
    AnsiString before = Tables();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Select);
        try {
            Open(c.Select, c.Keys);
            EXPECT_FALSE(DS->CanModify());
            ASSERT_FALSE(DS->IsEmpty());
            for (TField* field : *DS->GetFields())
                EXPECT_FALSE(field->CanModify()) << field->GetFieldName();
            ExpectRefused(
                *DS, [this] { DS->Edit(); }, rveCannotUpdate, c.Cause);
            ExpectRefused(
                *DS,
                [this] {
                    DS->Insert();
                    DS->Post();
                },
                rveCannotUpdate, c.Cause);
            ExpectRefused(
                *DS, [this] { DS->Append(); }, rveCannotUpdate, c.Cause);
            ExpectRefused(
                *DS, [this] { DS->Delete(); }, rveCannotUpdate, c.Cause);
            EXPECT_EQ(DS->GetState(), dsBrowse);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message();
        }
        EXPECT_EQ(Tables(), before);
        DS.reset();
    }
}

TEST_F(OneRowEditTest, RowsOfOneTableStayEditableBesideAWindowFunctionOrANestedAggregate) {
    // A window function gives one value per row, and so does an aggregate of
    // a nested select in WHERE: the rows are the table's rows.
    for (const char* select : {"SELECT ID, V, SUM(V) OVER (PARTITION BY GRP) AS T FROM L",
                               "SELECT ID, V FROM L WHERE V < (SELECT MAX(V) FROM L)"}) {
        SCOPED_TRACE(select);
        Open(select, "ID");
        EXPECT_TRUE(DS->CanModify());
        DS->Edit();
        DS->FieldByName("V")->SetAsInteger(11);
        DS->Post();
        EXPECT_EQ(Tables(), "L1:1,11 L2:1,20 L3:1,30 L4:2,40 L5:2,50 L6:3,60 K1:1:a,1 K1:2:a,2 K1:3:a,3 "
                            "K1:4:a,4 K1:5:b,5 K1:7:c,7 K2:7:1,x K2:8:5,y U:1:1,1 U:2:2,2 ");
        DS.reset();
        Tr->Rollback();
    }
}

TEST_F(OneRowEditTest, AKeyThatNamesSeveralRowsOrAnotherTablesRowChangesNothing) {
    struct TCase {
        const char* Select;
        const char* Keys;
        const char* MainTable;
        bool Locking;
        const char* Cause;
    };
    // The first row of each is K1's row 1 ('a', shared with rows 2 to 4).
    const TCase cases[] = {
        {"SELECT ID, S, N FROM K1 ORDER BY ID", "S", "", false, "name 4 rows of K1"},
        {"SELECT ID, S, N FROM K1 ORDER BY ID", "S", "", true, "name 4 rows of K1"},
        // Another table's key: the statement on K1 would find K1's row 7.
        {"SELECT K1.ID, K1.N, K2.ID AS ID2 FROM K1 JOIN K2 ON K2.K1_ID = K1.ID ORDER BY K1.ID", "K2.ID", "K1",
         false, "K2.ID is a column of K2, not of the main table K1"},
        {"SELECT K2.ID, K1.N, K1.ID AS ID1 FROM K1 JOIN K2 ON K2.K1_ID = K1.ID ORDER BY K1.ID", "ID", "K1",
         true, "ID is a column of K2"},
    };
    AnsiString before = Tables();
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Select << " by " << c.Keys << (c.Locking ? " locking" : ""));
        try {
            Use(c.Select);
            DS->SetKeyColumns(c.Keys);
            DS->SetMainTable(c.MainTable);
            // The key alone is in the WHERE: the engine's primary key does not stop the statement.
            DS->GetModifySQL()->SetText("N = :N");
            DS->SetPessimisticLocking(c.Locking);
            DS->Open();
            EXPECT_TRUE(DS->CanModify()); // the row may be one, and then it is written
            if (c.Locking) {
                ExpectRefused(
                    *DS, [this] { DS->Edit(); }, rveCannotUpdate, c.Cause);
            } else {
                ExpectRefused(
                    *DS,
                    [this] {
                        DS->Edit();
                        DS->FieldByName("N")->SetAsInteger(99);
                        DS->Post();
                    },
                    rveCannotUpdate, c.Cause);
            }
            EXPECT_EQ(Tables(), before);
            ExpectRefused(
                *DS, [this] { DS->Delete(); }, rveCannotDelete, c.Cause);
            EXPECT_EQ(DS->FieldByName("N")->GetAsInteger(), 1);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message();
        }
        EXPECT_EQ(Tables(), before);
        DS.reset();
    }
    // Nothing was left to undo, and the transaction goes on.
    Commit();
    EXPECT_EQ(Tables(), before);
}

TEST_F(OneRowEditTest, AKeyNotKnownUniqueWritesTheOneRowItNamesInsideASavepoint) {
    // An update of K1 also changes both rows of K2: the engine counts the
    // statement's own rows only.
    ExecSQL("CREATE TRIGGER K1_AU FOR K1 AFTER UPDATE AS BEGIN UPDATE K2 SET T = T; END");
    Commit();
    Open("SELECT ID, S, N FROM K1 ORDER BY ID", "S");
    DS->SetPessimisticLocking(true);
    DS->MoveBy(4); // ID 5, the one row with 'b'
    ASSERT_EQ(DS->FieldByName("ID")->GetAsInteger(), 5);
    DS->Edit();
    DS->FieldByName("N")->SetAsInteger(55);
    DS->Post();
    EXPECT_EQ(Tables(), "L1:1,10 L2:1,20 L3:1,30 L4:2,40 L5:2,50 L6:3,60 K1:1:a,1 K1:2:a,2 K1:3:a,3 "
                        "K1:4:a,4 K1:5:b,55 K1:7:c,7 K2:7:1,x K2:8:5,y U:1:1,1 U:2:2,2 ");
    EXPECT_EQ(SavepointStatements(), 1);
    DS->Next();
    DS->Delete(); // ID 7, 'c'
    EXPECT_EQ(Tables(), "L1:1,10 L2:1,20 L3:1,30 L4:2,40 L5:2,50 L6:3,60 K1:1:a,1 K1:2:a,2 K1:3:a,3 "
                        "K1:4:a,4 K1:5:b,55 K2:7:1,x K2:8:5,y U:1:1,1 U:2:2,2 ");
    // The savepoints were released: rolling back to one now fails.
    EXPECT_THROW(ExecSQL("ROLLBACK TO SAVEPOINT KV_ONE_ROW"), EIBError);
    DS.reset();

    // A unique index over a column that may be NULL is checked too.
    Open("SELECT ID, C, N FROM U", "C");
    DS->Edit();
    DS->FieldByName("N")->SetAsInteger(11);
    DS->Post();
    EXPECT_EQ(Tables(), "L1:1,10 L2:1,20 L3:1,30 L4:2,40 L5:2,50 L6:3,60 K1:1:a,1 K1:2:a,2 K1:3:a,3 "
                        "K1:4:a,4 K1:5:b,55 K2:7:1,x K2:8:5,y U:1:1,11 U:2:2,2 ");
}

TEST_F(OneRowEditTest, AKeyCoveringAUniqueIndexOfTheMainTableSendsTheStatementAlone) {
    // The demonstration program's dataset, a key through an alias, and a
    // join whose key is the main table's primary key.
    struct TCase {
        const char* Select;
        const char* Keys;
        const char* After;
    };
    const TCase cases[] = {
        {"SELECT * FROM K1", "ID",
         "K1:1:a,1 K1:2:a,2 K1:3:a,3 K1:4:a,40 K1:5:b,5 K2:7:1,x K2:8:5,y U:1:1,1 U:2:2,2 "},
        {"SELECT X.N, X.ID FROM K1 X ORDER BY X.ID", "X.ID",
         "K1:1:a,1 K1:2:a,2 K1:3:a,3 K1:4:a,40 K1:5:b,5 K2:7:1,x K2:8:5,y U:1:1,1 U:2:2,2 "},
        {"SELECT K1.ID, K1.N, K2.T FROM K1 LEFT JOIN K2 ON K2.K1_ID = K1.ID ORDER BY K1.ID", "K1.ID",
         "K1:1:a,1 K1:2:a,2 K1:3:a,3 K1:4:a,40 K1:5:b,5 K2:7:1,x K2:8:5,y U:1:1,1 U:2:2,2 "},
    };
    const AnsiString tablesL = "L1:1,10 L2:1,20 L3:1,30 L4:2,40 L5:2,50 L6:3,60 ";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Select);
        Open(c.Select, c.Keys);
        DS->SetPessimisticLocking(true);
        DS->MoveBy(3); // ID 4
        DS->Edit();
        DS->FieldByName("N")->SetAsInteger(40);
        DS->Post();
        DS->Last(); // ID 7
        DS->Delete();
        EXPECT_EQ(Tables(), tablesL + c.After);
        EXPECT_EQ(SavepointStatements(), 0);
        DS.reset();
        Tr->Rollback();
    }
}
