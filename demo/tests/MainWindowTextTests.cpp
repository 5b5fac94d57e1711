// The sample database's texts: a database the program creates holds 30
// characters of any script in DESCRIPTION, typed through the grid and the
// data-aware edit; one an earlier build created in the character set NONE
// still opens, scrolls, searches and edits, counting bytes as before.
#include "MainWindowFixture.h"

#include "DBEditKV.h"
#include "DBGrids.h"

#include <QApplication>
#include <QtTest/QTest>

namespace {

const QString German = QString::fromUtf8("Türschloss mit Schlüsselsätzen"); // 30 characters, 33 bytes

AnsiString Utf8(const QString& S) {
    return S.toUtf8().toStdString();
}

class MainWindowTextTest : public MainWindowTest {
protected:
    // Text typed a character at a time; a character beyond 16 bits goes as
    // one key with both halves, as a keyboard sends it.
    static void TypeChars(const QString& Text) {
        for (char32_t c : Text.toUcs4())
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown,
                                QString::fromUcs4(&c, 1), Qt::NoModifier);
    }
    // A new row through the grid: Insert, the description typed key by key
    // and one key more, then up to post it. Returns what the cell editor
    // held before the row was left.
    QString InsertThroughGrid(const QString& Description, const QString& OneMore) {
        TDBGrid& grid = *Win->DbGrid;
        grid.SetFocus();
        Press(Qt::Key_Insert);
        EXPECT_EQ(Win->DataSet->GetState(), dsInsert);
        grid.SetSelectedIndex(1);
        TypeChars(Description);
        TypeChars(OneMore);
        QString held =
            grid.GetInplaceEditor() ? QString::fromStdString(grid.GetInplaceEditor()->GetText()) : QString();
        Press(Qt::Key_Up);
        EXPECT_EQ(Win->DataSet->GetState(), dsBrowse) << Utf8(Description);
        return held;
    }
};

// Scripts with one, two, three and four bytes a character: each fills the
// column with 30 characters, and a 31st key is refused in the cell editor.
TEST_F(MainWindowTextTest, TheGridTakesThirtyCharactersOfAnyScript) {
    UseDatabase(Path);
    CreateDb();
    Open();
    const QString cases[] = {
        German,
        QString::fromUtf8("Ærøskøbing, Łódź, Nîmes, Évian"),
        QString::fromUtf8("Σχοινί και κλειδαριά πόρτας ΑΒ"),
        QString::fromUtf8("扉の錠前と鍵のセット、真鍮製の高級品です。三十文字ちょうど。"),
        QString::fromUtf8("🔑🔒🚪🔑🔒🚪🔑🔒🚪🔑🔒🚪🔑🔒🚪🔑🔒🚪🔑🔒🚪🔑🔒🚪🔑🔒🚪🔑🔒🚪"),
    };
    std::vector<AnsiString> expected;
    int id = 0;
    for (const QString& text : cases) {
        ASSERT_EQ(text.toUcs4().size(), 30) << Utf8(text);
        EXPECT_EQ(Utf8(InsertThroughGrid(text, "x")), Utf8(text));
        expected.push_back(IntToStr(++id) + "|" + Utf8(text) + "|30");
    }
    Click(Win->BtnCommit);
    // What the engine holds, read by a connection that takes texts as UTF-8.
    auto db = Attach("UTF8");
    EXPECT_EQ(Rows(*db, "SELECT ID, CAST(DESCRIPTION AS VARCHAR(30)), CHAR_LENGTH(DESCRIPTION) FROM ITEM "
                        "ORDER BY ID"),
              expected);
    // The window shows them whole, as the engine has them.
    Win->DataSet->First();
    EXPECT_EQ(Win->DataSetDESCRIPTION->GetAsString(), Utf8(German));
    EXPECT_EQ(Win->DbGrid->GetCellText(1, 0), Utf8(German));
    EXPECT_TRUE(ErrorTexts().empty());
}

// The same through a server, named as the settings dialog takes it
// (host/port): the database it creates there counts characters too.
TEST_F(MainWindowTextTest, ADatabaseCreatedOnAServerTakesThirtyCharacters) {
    AnsiString unavailable = IBTest::ServerUnavailableReason();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    IBTest::TServerSettings server = IBTest::ServerSettings();
    IBTest::TTempFolder shared(true); // the server may run as another user
    AnsiString path = shared.Path() + "/demo.fdb";
    UseDatabase(path, server.Password, server.Host + "/" + IntToStr(server.Port), server.User);
    CreateDb();
    Open();
    EXPECT_EQ(Utf8(InsertThroughGrid(German, "x")), Utf8(German));
    Click(Win->BtnCommit);
    Click(Win->BtnOpenClose);
    {
        TIBDatabase db(nullptr);
        db.SetDatabaseName(server.ConnectString(path));
        db.SetLoginPrompt(false);
        db.GetParams()->Add("USER_NAME=" + server.User);
        db.GetParams()->Add("PASSWORD=" + server.Password);
        db.GetParams()->Add("lc_ctype=UTF8");
        db.Open();
        EXPECT_EQ(Rows(db, "SELECT CAST(DESCRIPTION AS VARCHAR(30)), CHAR_LENGTH(DESCRIPTION) FROM ITEM"),
                  std::vector<AnsiString>{Utf8(German) + "|30"});
        db.DropDatabase();
    }
    EXPECT_TRUE(ErrorTexts().empty());
}

// The program carries the controls: a data-aware edit on DESCRIPTION stops
// at the 30th character too, and what it posts is what the engine keeps.
TEST_F(MainWindowTextTest, TheDataAwareEditStopsAtTheThirtiethCharacter) {
    UseDatabase(Path);
    CreateDb();
    Open();
    auto* edit = new TDBEditKV(Win.get());
    edit->SetParent(Win->PnlMain);
    edit->SetBounds(10, 10, 300, 21);
    edit->SetDataSource(Win->DataSrc);
    edit->SetDataField("DESCRIPTION");
    Click(Win->Nav->GetButton(nbInsert));
    ASSERT_EQ(Win->DataSet->GetState(), dsInsert);
    edit->SetFocus();
    TypeChars(German + "!");
    EXPECT_EQ(edit->GetText(), Utf8(German));
    Click(Win->Nav->GetButton(nbPost));
    EXPECT_EQ(Win->DataSet->GetState(), dsBrowse);
    Click(Win->BtnCommit);
    auto db = Attach("UTF8");
    EXPECT_EQ(Rows(*db, "SELECT CAST(DESCRIPTION AS VARCHAR(30)), OCTET_LENGTH(DESCRIPTION) FROM ITEM"),
              std::vector<AnsiString>{Utf8(German) + "|33"});
    EXPECT_TRUE(ErrorTexts().empty());
}

// A sample database as the earlier build made it: no default character set
// (NONE), texts written as UTF-8 bytes. It opens, scrolls, searches and
// edits; its DESCRIPTION holds 30 bytes, as it did.
TEST_F(MainWindowTextTest, ADatabaseOfTheCharacterSetNoneStillWorks) {
    {
        TIBDatabase db(nullptr);
        TIBTransaction tr(nullptr);
        TIBSQL sql(nullptr);
        db.SetSQLDialect(3);
        db.SetLoginPrompt(false);
        db.SetDatabaseName(Path);
        db.GetParams()->Add("USER \"SYSDBA\"");
        db.GetParams()->Add("PASSWORD \"masterkey\"");
        db.GetParams()->Add("PAGE_SIZE 4096");
        db.CreateDatabase();
        tr.SetDefaultDatabase(&db);
        sql.SetDatabase(&db);
        sql.SetTransaction(&tr);
        tr.StartTransaction();
        for (const char* statement : {
                 "CREATE TABLE ITEM (ID INTEGER NOT NULL, DESCRIPTION VARCHAR(30) NOT NULL, "
                 "QUANTITY NUMERIC(5,2), PRICE NUMERIC(8,2), CONSTRAINT PKY_ITEM PRIMARY KEY (ID))",
                 "CREATE UNIQUE DESC INDEX IXD_ITEM_ID ON ITEM ID",
                 "CREATE UNIQUE ASC INDEX IXA_ITEM_DESCRIPTION ON ITEM DESCRIPTION",
                 "CREATE UNIQUE DESC INDEX IXD_ITEM_DESCRIPTION ON ITEM DESCRIPTION",
                 "CREATE GENERATOR GEN_ITEM_ID",
                 "CREATE TRIGGER TRG_ITEM_BI_PKY FOR ITEM ACTIVE BEFORE INSERT POSITION 0 AS BEGIN "
                 "IF (NEW.ID IS NULL OR NEW.ID > GEN_ID(GEN_ITEM_ID, 0)) THEN "
                 "NEW.ID = GEN_ID(GEN_ITEM_ID, 1); END",
             }) {
            sql.GetSQL()->SetText(statement);
            sql.ExecQuery();
            tr.CommitRetaining();
        }
        tr.Commit();
    }
    {
        auto db = Attach();
        ASSERT_EQ(Rows(*db, "SELECT TRIM(COALESCE(RDB$CHARACTER_SET_NAME, 'NONE')) FROM RDB$DATABASE"),
                  std::vector<AnsiString>{"NONE"});
        for (const char* row : {"'Apfel'", "'Birne'", "'Mühle'", "'Zwetschge'", "'Äpfel, getrocknet'"})
            Exec(*db, AnsiString("INSERT INTO ITEM (DESCRIPTION) VALUES (") + row + ")");
    }
    UseDatabase(Path);
    Open();
    EXPECT_EQ(DataSetIds(), (std::vector<int>{1, 2, 3, 4, 5}));
    Click(Win->BtnSortDescrAsc);
    EXPECT_EQ(DataSetIds(), (std::vector<int>{1, 2, 3, 4, 5}));
    // NONE sorts by bytes: "Ä" (C3 84) after "Z".
    Click(Win->BtnSortDescrDesc);
    EXPECT_EQ(DataSetIds(), (std::vector<int>{5, 4, 3, 2, 1}));
    Click(Win->BtnSortDescrAsc);

    // The search box finds "Mühle" by its first bytes.
    Win->EdtSearch->SetFocus();
    TypeChars(QString::fromUtf8("Mü"));
    EXPECT_EQ(CurrentId(), 3);
    EXPECT_EQ(Win->DataSetDESCRIPTION->GetAsString(), "Mühle");

    // Editing through the grid: the column counts bytes, so the cell stops
    // at 30 bytes, between whole characters.
    Win->DbGrid->SetFocus();
    Win->DbGrid->SetSelectedIndex(1);
    Press(Qt::Key_F2);
    Press(Qt::Key_End);
    TypeChars(QString::fromUtf8(" mit Mühlrädern"));
    Press(Qt::Key_Down);
    EXPECT_EQ(Win->DataSet->GetState(), dsBrowse);
    EXPECT_EQ(Utf8(InsertThroughGrid(German, "x")), "Türschloss mit Schlüsselsät");
    Click(Win->BtnCommit);
    auto db = Attach();
    EXPECT_EQ(Rows(*db, "SELECT ID, CAST(DESCRIPTION AS VARCHAR(30)), OCTET_LENGTH(DESCRIPTION) FROM ITEM "
                        "WHERE ID IN (3, 6) ORDER BY ID"),
              (std::vector<AnsiString>{"3|Mühle mit Mühlrädern|23", "6|Türschloss mit Schlüsselsät|30"}));
    EXPECT_TRUE(ErrorTexts().empty());
}

} // namespace
