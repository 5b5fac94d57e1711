// Values written through the fields compared after Post with the engine's
// own text of what it stored: fields the dataset cannot write.
#include "RowvaneFixture.h"

#include "DateUtils.h"
#include "FMTBcd.h"

#include <gmock/gmock.h>

#include <functional>
#include <limits>

namespace {

class FieldValuesTest : public RowvaneTest {
protected:
    void SetUp() override {
        RowvaneTest::SetUp();
        ExecSQL("CREATE TABLE W (ID INTEGER NOT NULL PRIMARY KEY, D DATE, T TIME, TS TIMESTAMP,"
                " N1818 NUMERIC(18,18), N182 NUMERIC(18,2), N92 NUMERIC(9,2), N41 NUMERIC(4,1),"
                " I INTEGER, B BIGINT, F FLOAT, DP DOUBLE PRECISION)");
        Commit();
        ExecSQL("INSERT INTO W (ID) VALUES (1)");
        Commit();
    }

    // The engine's text of a column of the row, or of any expression ("NULL" for
    // null); the engine's refusal of the expression as "refused".
    AnsiString EngineText(const AnsiString& Expression, const AnsiString& From = "W") {
        TIBSQL* q = NewSQL("SELECT CAST(" + Expression + " AS VARCHAR(60)) FROM " + From);
        if (!Tr->GetInTransaction()) Tr->StartTransaction();
        try {
            q->ExecQuery();
        } catch (const EIBError&) {
            return "refused";
        }
        AnsiString text = q->GetFields(0)->GetIsNull() ? AnsiString("NULL") : q->GetFields(0)->GetAsString();
        q->Close();
        return text;
    }

    // The dataset over the row's ID and one column, at the row, in Edit.
    TField* Edit(const AnsiString& Column) {
        if (DS && DS->GetActive()) DS->Close();
        Use("SELECT ID, " + Column + " FROM W");
        DS->SetKeyColumns("ID");
        DS->Open();
        DS->Edit();
        return DS->FieldByName(Column);
    }

    // The message of what Write raises ("" when it raises none); posted when
    // it raises none, cancelled otherwise.
    AnsiString WriteAndPost(const std::function<void()>& Write) {
        AnsiString message;
        try {
            Write();
        } catch (const Exception& e) {
            message = e.Message();
        }
        if (message.empty())
            DS->Post();
        else
            DS->Cancel();
        return message;
    }
};

} // namespace

// A joined table's columns beside the main table's and computed columns are
// read-only: a write raises at once, the field keeps its value, the record
// is not modified, and nothing reaches the engine.
TEST_F(FieldValuesTest, AReadOnlyFieldRefusesAWriteAtOnceAndNothingIsWritten) {
    ExecSQL("UPDATE TYPES SET C_INT = 21, C_MEMO = 'text' WHERE ID = 1");
    Commit();
    Use("SELECT I.ID, I.DESCRIPTION, T.C_VARCHAR, T.C_MEMO, T.C_TWICE FROM ITEM I JOIN TYPES T ON T.ID = "
        "I.ID");
    DS->SetKeyColumns("I.ID");
    DS->Open();
    struct TCase {
        const char* Field;
        std::function<void(TField*)> Write;
    } cases[] = {
        {"C_VARCHAR", [](TField* f) { f->SetAsString("Changed"); }},
        {"C_VARCHAR", [](TField* f) { f->Clear(); }},
        {"C_MEMO", [](TField* f) { f->SetAsString("Changed"); }},
        {"C_TWICE", [](TField* f) { f->SetAsLargeint(7); }},
        {"C_TWICE", [](TField* f) { f->SetAsString("7"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Field);
        TField* field = DS->FieldByName(c.Field);
        EXPECT_TRUE(field->GetReadOnly());
        AnsiString before = field->GetAsString();
        DS->Edit();
        AnsiString message;
        try {
            c.Write(field);
        } catch (const EDatabaseError& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, AnsiString("Field '") + c.Field + "' cannot be modified");
        EXPECT_FALSE(DS->GetModified());
        EXPECT_EQ(field->GetAsString(), before);
        DS->Post();
    }
    // The main table's field beside them is written as before.
    DS->Edit();
    DS->FieldByName("DESCRIPTION")->SetAsString("Apricot");
    DS->Post();
    EXPECT_EQ(EngineText("C_VARCHAR", "TYPES WHERE ID = 1"), "abc");
    EXPECT_EQ(EngineText("C_MEMO", "TYPES WHERE ID = 1"), "text");
    EXPECT_EQ(EngineText("C_TWICE", "TYPES WHERE ID = 1"), "42");
    EXPECT_EQ(EngineText("DESCRIPTION", "ITEM WHERE ID = 1"), "Apricot");
    // A key search still takes a value for such a field.
    DS->SetKey(true);
    EXPECT_NO_THROW(DS->FieldByName("C_VARCHAR")->SetAsString("abc"));
    DS->Cancel();
}

// A persistent field bound to a computed column is read-only as the
// column is.
TEST_F(FieldValuesTest, APersistentFieldOfAComputedColumnIsReadOnly) {
    Use("SELECT ID, C_INT, C_TWICE FROM TYPES");
    DS->SetKeyColumns("ID");
    auto* id = new TIntegerField(DS.get());
    id->SetFieldName("ID");
    id->SetDataSet(DS.get());
    auto* twice = new TLargeintField(DS.get());
    twice->SetFieldName("C_TWICE");
    twice->SetDataSet(DS.get());
    EXPECT_FALSE(twice->GetReadOnly());
    DS->Open();
    EXPECT_TRUE(twice->GetReadOnly());
    DS->Edit();
    EXPECT_EQ(WriteAndPost([&] { twice->SetAsLargeint(7); }), "Field 'C_TWICE' cannot be modified");
}
