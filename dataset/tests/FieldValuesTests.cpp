// Values written through the fields, by every path, compared after Post
// with the engine's own text of what it stored: dates and times over the
// whole range the engine keeps, numbers in the forms the engine's CAST
// takes and beyond a column's range, and fields the dataset cannot write.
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

    // Where the engine's CAST refuses the value (Expected "refused"), the
    // field's Refusal and the column still holding the value Before; else no
    // message and the engine's text of the value.
    void ExpectTakenOrRefused(const char* Column, const char* Type, const AnsiString& Expected,
                              const AnsiString& Message, const AnsiString& Refusal, const char* Before) {
        if (Expected == "refused") {
            EXPECT_EQ(Message, Refusal);
            EXPECT_EQ(EngineText(Column),
                      EngineText(AnsiString("CAST(") + Before + " AS " + Type + ")", "RDB$DATABASE"));
        } else {
            EXPECT_EQ(Message, "");
            EXPECT_EQ(EngineText(Column), Expected);
        }
    }
};

struct TDateTimeCase {
    const char* Column;
    const char* Stored; // the engine's text of the value
};

// The edges of each type: the first and last day, the last unit of a day,
// both sides of 1899-12-30 (where TDateTime's time of day turns its sign).
const TDateTimeCase DateTimeCases[] = {
    {"TS", "0001-01-01 00:00:00.0000"},
    {"TS", "0001-01-01 12:00:00.0000"},
    {"TS", "0001-01-01 23:59:59.9999"},
    {"TS", "1899-12-29 18:00:00.1234"},
    {"TS", "1899-12-30 00:00:00.0000"},
    {"TS", "1899-12-30 06:00:00.0001"},
    {"TS", "2021-01-01 10:11:12.1234"},
    {"TS", "9999-12-31 23:59:59.9999"},
    {"D", "0001-01-01"},
    {"D", "1899-12-29"},
    {"D", "9999-12-31"},
    {"T", "00:00:00.0000"},
    {"T", "12:00:00.0001"},
    {"T", "23:59:59.9999"},
};

// The time of the engine's text cut to whole milliseconds: what a field's
// TDateTime holds.
AnsiString CutToMilliseconds(const AnsiString& Stored) {
    size_t point = Stored.find('.');
    return point == AnsiString::npos ? Stored : Stored.substr(0, point + 4) + "0";
}

} // namespace

// The engine's own text goes in through AsString to 1/10000 s; a value read
// goes back through AsDateTime and AsFloat (as its whole milliseconds, never
// rounded into the next second or day).
TEST_F(FieldValuesTest, EveryDateAndTimeTheEngineStoresGoesBackThroughTheFieldItWasReadBy) {
    for (const TDateTimeCase& c : DateTimeCases) {
        SCOPED_TRACE(AnsiString(c.Column) + " " + c.Stored);
        TField* field = Edit(c.Column);
        EXPECT_EQ(WriteAndPost([&] { field->SetAsString(c.Stored); }), "");
        EXPECT_EQ(EngineText(c.Column), c.Stored);

        field = Edit(c.Column);
        EXPECT_EQ(WriteAndPost([&] { field->SetAsDateTime(field->GetAsDateTime()); }), "");
        EXPECT_EQ(EngineText(c.Column), CutToMilliseconds(c.Stored));

        ExecSQL(AnsiString("UPDATE W SET ") + c.Column + " = '" + c.Stored + "'");
        field = Edit(c.Column);
        EXPECT_EQ(WriteAndPost([&] { field->SetAsFloat(field->GetAsFloat()); }), "");
        EXPECT_EQ(EngineText(c.Column), CutToMilliseconds(c.Stored));
    }
}

TEST_F(FieldValuesTest, DateAndTimeTextsBeyondTheEnginesAreRefusedAndChangeNothing) {
    ExecSQL("UPDATE W SET TS = '2000-01-01 00:00:00.0000', T = '01:00:00.0000'");
    struct TCase {
        const char* Column;
        std::function<void(TField*)> Write;
        const char* Message;
    } cases[] = {
        {"TS", [](TField* f) { f->SetAsString("2021-01-01 10:11:12.12345"); },
         "'2021-01-01 10:11:12.12345' is not a valid date and time for field 'TS'"},
        {"T", [](TField* f) { f->SetAsString("24:00:00.0000"); },
         "'24:00:00.0000' is not a valid time for field 'T'"},
        {"TS", [](TField* f) { f->SetAsDateTime(EncodeDate(1, 1, 1) - 1); },
         "'-693594' is not a valid date and time for field 'TS'"},
        {"TS", [](TField* f) { f->SetAsDateTime(2958466); },
         "'2958466' is not a valid date and time for field 'TS'"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        TField* field = Edit(c.Column);
        EXPECT_EQ(WriteAndPost([&] { c.Write(field); }), c.Message);
    }
    EXPECT_EQ(EngineText("TS"), "2000-01-01 00:00:00.0000");
    EXPECT_EQ(EngineText("T"), "01:00:00.0000");
}

namespace {

struct TColumnType {
    const char* Column;
    const char* Type;
};

const TColumnType NumberColumns[] = {
    {"N1818", "NUMERIC(18,18)"},
    {"N182", "NUMERIC(18,2)"},
    {"N92", "NUMERIC(9,2)"},
    {"N41", "NUMERIC(4,1)"},
    {"I", "INTEGER"},
    {"B", "BIGINT"},
    {"F", "FLOAT"},
    {"DP", "DOUBLE PRECISION"},
};

// What the field says of a value the engine's CAST refuses as beyond the column.
AnsiString OutOfRangeMessage(const TColumnType& Column, const AnsiString& Text) {
    AnsiString name = Column.Column;
    if (name == "I")
        return Text + " is not a valid value for field 'I'. The allowed range is -2147483648 to 2147483647";
    if (name == "B")
        return Text + " is not a valid value for field 'B'. The allowed range is -9223372036854775808 to "
                      "9223372036854775807";
    return "Value of field '" + name + "' is out of range";
}

} // namespace

// Where the engine's CAST of a text differs from the value the text names,
// the engine's own text of that value: it reads every digit, those after the
// point too, into the column's integer before it rounds, and reads a double
// from a long text off by a unit in the last place. The field takes the
// value the text names.
struct TOwnReading {
    const char* Column;
    const char* Text;
    const char* Value; // an expression of the value the text names
};
const TOwnReading OwnReadings[] = {
    {"N92", "0.1234567890123456789", "CAST(0.12 AS NUMERIC(9,2))"},
    {"N41", "0.1234567890123456789", "CAST(0.1 AS NUMERIC(4,1))"},
    {"I", "0.1234567890123456789", "CAST(0 AS INTEGER)"},
    {"I", "21474836.48", "CAST(21474836 AS INTEGER)"},
    {"B", "92233720368547758.08", "CAST(92233720368547758 AS BIGINT)"},
    {"DP", "92233720368547758.07", "CAST(9.223372036854776e16 AS DOUBLE PRECISION)"},
    {"DP", "92233720368547758.08", "CAST(9.223372036854776e16 AS DOUBLE PRECISION)"},
    {"DP", "-9223372036854775808", "CAST(-9.223372036854776e18 AS DOUBLE PRECISION)"},
};

// Each text into each numeric type, as the engine's CAST of the same text
// takes it (exponent form, decimals rounded half away from zero) or, where
// the engine finds it beyond the column, refused with the framework's range
// message naming the field, the row unchanged.
TEST_F(FieldValuesTest, NumberTextsAreTakenAsTheEnginesCastTakesThem) {
    const char* const texts[] = {
        "1e-6",
        "1e5",
        "-1.235e1",
        "2.5",
        "-2.5",
        "1E+2",
        ".5",
        " 7 ",
        "0.000001e6",
        "3276.7",
        "3276.8",
        "21474836.47",
        "21474836.48",
        "2147483647",
        "2147483648",
        "92233720368547758.07",
        "92233720368547758.08",
        "9.3e18",
        "-9223372036854775808",
        "0.1234567890123456789",
        "1e400",
    };
    for (const TColumnType& column : NumberColumns)
        for (const char* text : texts) {
            SCOPED_TRACE(AnsiString(column.Column) + " <- '" + text + "'");
            ExecSQL(AnsiString("UPDATE W SET ") + column.Column + " = 1");
            AnsiString value = AnsiString("CAST('") + text + "' AS " + column.Type + ")";
            for (const TOwnReading& own : OwnReadings)
                if (AnsiString(own.Column) == column.Column && AnsiString(own.Text) == text)
                    value = own.Value;
            AnsiString expected = EngineText(value, "RDB$DATABASE");
            TField* field = Edit(column.Column);
            AnsiString message = WriteAndPost([&] { field->SetAsString(text); });
            ExpectTakenOrRefused(column.Column, column.Type, expected, message,
                                 OutOfRangeMessage(column, Trim(text)), "1");
        }
}

// The same value by every path into a NUMERIC column: taken as the engine
// takes its text, or beyond the column refused with the one message.
TEST_F(FieldValuesTest, ANumericValueBeyondItsColumnIsOutOfRangeWhicheverWayItComes) {
    struct TPath {
        const char* Name;
        const char* Text; // the value as the engine's CAST reads it
        std::function<void(TField*)> Write;
    };
    auto bcd = [](const char* Text) {
        TBcd value;
        EXPECT_TRUE(TryStrToBCD(Text, value, 0));
        return value;
    };
    const TPath paths[] = {
        {"AsString", "92233720368547758.07", [](TField* f) { f->SetAsString("92233720368547758.07"); }},
        {"AsFloat", "1e30", [](TField* f) { f->SetAsFloat(1e30); }},
        {"AsFloat", "12.345", [](TField* f) { f->SetAsFloat(12.345); }},
        {"AsBCD", "123456789012345678901234567890",
         [&](TField* f) { dynamic_cast<TBCDField*>(f)->SetAsBCD(bcd("123456789012345678901234567890")); }},
        {"AsLargeint", "9223372036854775807",
         [](TField* f) { f->SetAsLargeint(std::numeric_limits<Int64>::max()); }},
        {"AsCurrency", "922337203685477.5807",
         [](TField* f) { f->SetAsCurrency(Currency::FromRaw(std::numeric_limits<Int64>::max())); }},
        {"AsInteger", "2147483647", [](TField* f) { f->SetAsInteger(std::numeric_limits<int>::max()); }},
        {"AsInteger", "-32768", [](TField* f) { f->SetAsInteger(-32768); }},
    };
    for (const TColumnType& column : NumberColumns) {
        if (AnsiString(column.Type).rfind("NUMERIC", 0) != 0) continue;
        for (const TPath& path : paths) {
            SCOPED_TRACE(AnsiString(column.Column) + " " + path.Name + " " + path.Text);
            ExecSQL(AnsiString("UPDATE W SET ") + column.Column + " = 0");
            AnsiString expected =
                EngineText(AnsiString("CAST('") + path.Text + "' AS " + column.Type + ")", "RDB$DATABASE");
            TField* field = Edit(column.Column);
            AnsiString message = WriteAndPost([&] { path.Write(field); });
            ExpectTakenOrRefused(column.Column, column.Type, expected, message,
                                 AnsiString("Value of field '") + column.Column + "' is out of range", "0");
        }
    }
}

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
