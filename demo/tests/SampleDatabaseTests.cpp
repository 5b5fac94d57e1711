// Creating the sample database through the embedded engine.
#include "DemoTestEnv.h"
#include "Frm_main.h"
#include "IBTestSupport.h"
#include "Unt_settings.h"

#include <filesystem>
#include <memory>

namespace {

using IBTest::TTempFolder;

// Each test gets a fresh temporary folder with a database path inside it, plus the same database,
// transaction and statement objects that the main window hands to CreateDemoDatabase, wired
// together by the constructor.
class SampleDatabaseTest : public ::testing::Test {
protected:
    // Links the transaction and the database both ways, turns off the login prompt and asks for
    // SQL dialect 3, then points the settings, which CreateDemoDatabase reads, at Path with the
    // SYSDBA login.
    SampleDatabaseTest() {
        Tr->SetDefaultDatabase(Db);
        Tr->SetDefaultAction(TARollback);
        Db->SetDefaultTransaction(Tr);
        Db->SetLoginPrompt(false);
        Db->SetSQLDialect(3);
        IBSQL->SetDatabase(Db);
        IBSQL->SetTransaction(Tr);
        Store->SetDatabase(Path);
        Store->SetUsername("SYSDBA");
        Store->SetPassword("masterkey");
    }
    ~SampleDatabaseTest() override {
        // A database left connected by a failure goes before its folder.
        Db->ForceClose();
    }

    // A connection of its own to the created file, as the program's Open makes it.
    std::unique_ptr<TIBDatabase> Attach(const AnsiString& User = "SYSDBA") {
        // The user goes in as USER_NAME, not in the USER form that CreateDemoDatabase writes into
        // Db's parameters, and the connection comes back already open.
        auto db = std::make_unique<TIBDatabase>(nullptr);
        db->SetDatabaseName(Path);
        db->SetLoginPrompt(false);
        db->GetParams()->Add("USER_NAME=" + User);
        db->GetParams()->Add("PASSWORD=masterkey");
        db->Open();
        return db;
    }
    // The rows of a query, each as its columns' texts joined by "|".
    static std::vector<AnsiString> Rows(TIBDatabase& DbToAsk, const AnsiString& SQL) {
        // Runs in a transaction of its own that is committed after the last row, so Tr and the
        // caller's connection are left untouched; each column is trimmed, which drops the padding
        // of CHAR columns in the system tables, and a NULL column reads as the text null.
        TIBTransaction tr(nullptr);
        tr.SetDefaultDatabase(&DbToAsk);
        TIBSQL q(nullptr);
        q.SetDatabase(&DbToAsk);
        q.SetTransaction(&tr);
        tr.StartTransaction();
        q.GetSQL()->SetText(SQL);
        q.ExecQuery();
        std::vector<AnsiString> rows;
        while (!q.GetEOF()) {
            AnsiString row;
            // For example, a row with ID 2, DESCRIPTION Banana and two null columns becomes
            // 2|Banana|null|null.
            for (int i = 0; i < q.GetFieldCount(); ++i)
                row += (i ? "|" : "") + (q.GetFields(i)->GetIsNull() ? AnsiString("null")
                                                                     : Trim(q.GetFields(i)->GetAsString()));
            rows.push_back(row);
            q.Next();
        }
        q.Close();
        tr.Commit();
        return rows;
    }
    // Like Rows, but for statements without a result; the commit comes at once, so a later Rows or
    // Attach sees the change.
    static void Exec(TIBDatabase& DbToUse, const AnsiString& SQL) {
        TIBTransaction tr(nullptr);
        tr.SetDefaultDatabase(&DbToUse);
        TIBSQL q(nullptr);
        q.SetDatabase(&DbToUse);
        q.SetTransaction(&tr);
        tr.StartTransaction();
        q.GetSQL()->SetText(SQL);
        q.ExecQuery();
        tr.Commit();
    }

    TProgramFolder Program;
    TTempFolder Data;
    // Path is built from Data, so Data must stay declared above it, because members are
    // initialized in declaration order.
    AnsiString Path = Data.Path() + "/demo.fdb";
    std::unique_ptr<TSettings> Store = std::make_unique<TSettings>();
    TComponent Owner{nullptr}; // the main window's part: database, transaction, statement
    // The three objects are created with Owner as their owner, so Owner must be declared before
    // them.
    TIBDatabase* Db = new TIBDatabase(&Owner);
    TIBTransaction* Tr = new TIBTransaction(&Owner);
    TIBSQL* IBSQL = new TIBSQL(&Owner);
};

// After creation, the database must be closed again with no transaction running, and Db keeps the
// name and the parameters it was created with, one per line.
TEST_F(SampleDatabaseTest, MakesTheSchemaAndLeavesTheDatabaseClosed) {
    CreateDemoDatabase(*Db, *Tr, *IBSQL, *Store);
    EXPECT_FALSE(Db->GetConnected());
    EXPECT_FALSE(Tr->GetInTransaction());
    EXPECT_EQ(Db->GetDatabaseName(), Path);
    EXPECT_EQ(Db->GetParams()->GetText(), "USER \"SYSDBA\"\r\nPASSWORD \"masterkey\"\r\nPAGE_SIZE 4096\r\n"
                                          "DEFAULT CHARACTER SET UTF8\r\n");
    // The trigger's text stays in the statement.
    EXPECT_EQ(
        IBSQL->GetSQL()->GetText(),
        "CREATE TRIGGER TRG_ITEM_BI_PKY\r\nFOR ITEM\r\nACTIVE BEFORE INSERT POSITION 0\r\nAS\r\nBEGIN\r\n"
        "IF (\r\nNEW.ID IS NULL\r\nOR\r\nNEW.ID > GEN_ID(GEN_ITEM_ID, 0)\r\n)\r\nTHEN\r\n"
        "NEW.ID = GEN_ID(GEN_ITEM_ID, 1);\r\nEND\r\n");

    // A second connection reads the result back: the dialect, then page size 4096 and the UTF8
    // default character set.
    auto db = Attach();
    EXPECT_EQ(db->GetDBSQLDialect(), 3);
    EXPECT_EQ(Rows(*db, "SELECT MON$PAGE_SIZE FROM MON$DATABASE"), (std::vector<AnsiString>{"4096"}));
    EXPECT_EQ(Rows(*db, "SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE"),
              (std::vector<AnsiString>{"UTF8"}));
    // DESCRIPTION counts characters: 30 of them, up to 4 bytes each.
    EXPECT_EQ(Rows(*db,
                   "SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_PRECISION, "
                   "-F.RDB$FIELD_SCALE, F.RDB$CHARACTER_LENGTH, COALESCE(RF.RDB$NULL_FLAG, 0), "
                   "F.RDB$CHARACTER_SET_ID, F.RDB$FIELD_LENGTH "
                   "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                   "WHERE RF.RDB$RELATION_NAME = 'ITEM' ORDER BY RF.RDB$FIELD_POSITION"),
              (std::vector<AnsiString>{"ID|8|0|0|null|1|null|4", "DESCRIPTION|37|null|0|30|1|4|120",
                                       "QUANTITY|8|5|2|null|0|null|4", "PRICE|8|8|2|null|0|null|4"}));
    // The primary key constraint PKY_ITEM is backed by an index of the same name.
    EXPECT_EQ(Rows(*db, "SELECT RDB$CONSTRAINT_NAME, RDB$CONSTRAINT_TYPE, RDB$INDEX_NAME FROM "
                        "RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = 'ITEM' AND "
                        "RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
              (std::vector<AnsiString>{"PKY_ITEM|PRIMARY KEY|PKY_ITEM"}));
    // Four unique indices, ordered by name: ascending and descending ones on DESCRIPTION, a
    // descending one on ID and the key index; COALESCE turns an unset index type into 0, the
    // ascending form.
    EXPECT_EQ(Rows(*db, "SELECT I.RDB$INDEX_NAME, I.RDB$UNIQUE_FLAG, COALESCE(I.RDB$INDEX_TYPE, 0), "
                        "S.RDB$FIELD_NAME FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON "
                        "S.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME = 'ITEM' "
                        "ORDER BY I.RDB$INDEX_NAME"),
              (std::vector<AnsiString>{"IXA_ITEM_DESCRIPTION|1|0|DESCRIPTION",
                                       "IXD_ITEM_DESCRIPTION|1|1|DESCRIPTION", "IXD_ITEM_ID|1|1|ID",
                                       "PKY_ITEM|1|0|ID"}));
    EXPECT_EQ(
        Rows(*db, "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_ITEM_ID'"),
        (std::vector<AnsiString>{"GEN_ITEM_ID"}));
    // A new generator stands at 0, so the first row the trigger numbers gets 1.
    EXPECT_EQ(Rows(*db, "SELECT GEN_ID(GEN_ITEM_ID, 0) FROM RDB$DATABASE"), (std::vector<AnsiString>{"0"}));
    // Exactly one trigger with system flag 0: on ITEM, type 1 (before insert in Firebird),
    // position 0 and active.
    EXPECT_EQ(Rows(*db, "SELECT RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, "
                        "COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0"),
              (std::vector<AnsiString>{"TRG_ITEM_BI_PKY|ITEM|1|0|0"}));
}

// Trace of the generator: Apple has no ID, so the generator goes from 0 to 1 and Apple gets 1.
// Banana's 100 is above the current 1 and is replaced by 2. Taking a value by hand gives 3, and 3
// is not above 3, so Cherry keeps it. The jump by 10 leaves 13, so Date's 7 is kept.
TEST_F(SampleDatabaseTest, TheTriggerGivesIdsFromTheGenerator) {
    CreateDemoDatabase(*Db, *Tr, *IBSQL, *Store);
    auto db = Attach();
    Exec(*db,
         "INSERT INTO ITEM (DESCRIPTION, QUANTITY, PRICE) VALUES ('Apple', 1.5, 2.25)"); // null: next value
    Exec(*db, "INSERT INTO ITEM (ID, DESCRIPTION) VALUES (100, 'Banana')"); // above the generator: next value
    // What the dataset does for a new row: take the value itself; the trigger keeps it.
    AnsiString taken = Rows(*db, "SELECT GEN_ID(GEN_ITEM_ID, 1) FROM RDB$DATABASE")[0];
    Exec(*db, "INSERT INTO ITEM (ID, DESCRIPTION) VALUES (" + taken + ", 'Cherry')");
    Rows(*db, "SELECT GEN_ID(GEN_ITEM_ID, 10) FROM RDB$DATABASE");
    Exec(*db, "INSERT INTO ITEM (ID, DESCRIPTION) VALUES (7, 'Date')"); // below the generator: kept
    // Apple's quantity 1.5 reads back as 1.50 because the column has scale 2.
    EXPECT_EQ(Rows(*db, "SELECT ID, DESCRIPTION, QUANTITY, PRICE FROM ITEM ORDER BY ID"),
              (std::vector<AnsiString>{"1|Apple|1.50|2.25", "2|Banana|null|null", "3|Cherry|null|null",
                                       "7|Date|null|null"}));
    // Unique descriptions and keys.
    EXPECT_THROW(Exec(*db, "INSERT INTO ITEM (DESCRIPTION) VALUES ('Apple')"), EIBError);
    // Both refusals come from unique indices: the second Apple gets a fresh ID from the trigger
    // but repeats a description, and this 7 repeats a key.
    EXPECT_THROW(Exec(*db, "INSERT INTO ITEM (ID, DESCRIPTION) VALUES (7, 'Elder')"), EIBError);
    // Neither refused insert left a row behind.
    EXPECT_EQ(Rows(*db, "SELECT COUNT(*) FROM ITEM"), (std::vector<AnsiString>{"4"}));
}

// A second call on a file that already exists must throw EIBError with a message, leave Db and Tr
// closed, and keep the file's size and its one row.
TEST_F(SampleDatabaseTest, AnExistingDatabaseIsRefusedAndKeepsItsRows) {
    CreateDemoDatabase(*Db, *Tr, *IBSQL, *Store);
    {
        // The block ends this connection's life before the second create is tried.
        auto db = Attach();
        Exec(*db, "INSERT INTO ITEM (DESCRIPTION) VALUES ('kept')");
    }
    // The size taken here is compared after the refused create, to show the file was not
    // rewritten.
    auto size = std::filesystem::file_size(Path);
    try {
        CreateDemoDatabase(*Db, *Tr, *IBSQL, *Store);
        ADD_FAILURE() << "a second database was created on the same file";
    } catch (const EIBError& e) {
        EXPECT_FALSE(e.Message().empty());
    }
    EXPECT_FALSE(Db->GetConnected());
    EXPECT_FALSE(Tr->GetInTransaction());
    EXPECT_EQ(std::filesystem::file_size(Path), size);
    auto db = Attach();
    // The kept row has ID 1, the first value the trigger gives.
    EXPECT_EQ(Rows(*db, "SELECT ID, DESCRIPTION FROM ITEM"), (std::vector<AnsiString>{"1|kept"}));
}

// The path holds single quotes and the user and password hold double quotes, each with a PAGE_SIZE
// clause; the quote characters must be doubled so that the page size stays 4096.
TEST_F(SampleDatabaseTest, QuotesInPathUserAndPasswordStayInsideTheirStrings) {
    // Each text tries to end its string and add a clause of its own.
    Path = Data.Path() + "/it's' PAGE_SIZE 16384 '.fdb";
    Store->SetDatabase(Path);
    Store->SetUsername("O\"Brien");
    Store->SetPassword("pw\" PAGE_SIZE 16384 \"");
    CreateDemoDatabase(*Db, *Tr, *IBSQL, *Store);
    // Doubling a double quote keeps it inside the quoted string: O"Brien is sent as "O""Brien".
    EXPECT_EQ(Db->GetParams()->Get(0), "USER \"O\"\"Brien\"");
    EXPECT_EQ(Db->GetParams()->Get(1), "PASSWORD \"pw\"\" PAGE_SIZE 16384 \"\"\"");
    ASSERT_TRUE(std::filesystem::exists(Path));
    // The page size shows that no smuggled clause took effect, and ITEM's recorded owner is the
    // user given at creation, quote and all.
    auto db = Attach("SYSDBA");
    EXPECT_EQ(Rows(*db, "SELECT MON$PAGE_SIZE FROM MON$DATABASE"), (std::vector<AnsiString>{"4096"}));
    EXPECT_EQ(Rows(*db, "SELECT TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ITEM'"),
              (std::vector<AnsiString>{"O\"Brien"}));
}

TEST_F(SampleDatabaseTest, AServerNameGoesBeforeThePath) {
    // No server listens on this name's port: the attempt fails, with the name as sent.
    Store->SetServer("127.0.0.1/1");
    try {
        CreateDemoDatabase(*Db, *Tr, *IBSQL, *Store);
        ADD_FAILURE() << "created on a server that is not there";
    } catch (const EIBError&) {
    }
    // With a server set, the database name is the server, a colon, then the path.
    EXPECT_EQ(Db->GetDatabaseName(), "127.0.0.1/1:" + Path);
    EXPECT_FALSE(Db->GetConnected());
    // The failed attempt leaves no local file at Path.
    EXPECT_FALSE(std::filesystem::exists(Path));
}

} // namespace
