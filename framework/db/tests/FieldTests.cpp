// Field classes over the native value formats: conversions, text, nulls,
// range and conversion errors, validation, blobs, and field definitions.
#include "MemDataSet.h"

#include "DateUtils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// The message of the exception the call raises; empty when it raises none.
std::string ErrorOf(const std::function<void()>& Call) {
    try {
        Call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

const TDateTime Day = EncodeDate(2024, 3, 1);
const TDateTime Noon = EncodeTime(12, 0, 0, 0);
// 13:30:15.250 is 13×3600000 + 30×60000 + 15×1000 + 250 = 48615250 milliseconds into the day, the
// offset checked for STAMP's native value.
const TDateTime Stamp = EncodeDate(2024, 3, 1) + EncodeTime(13, 30, 15, 250);

class FieldTest : public ::testing::Test {
protected:
    FieldTest() {
        // One value per column, in table order; FromRaw(123400) is 12.34, since Currency keeps
        // four decimals, and DATA holds two raw bytes.
        Table.AddRow({Int64{1}, Int64{12}, Int64{5000000000}, 2.5, Currency::FromRaw(123400), Day, Noon,
                      Stamp, AnsiString("abc"), AnsiString("ab"), AnsiString("hello"),
                      AnsiString("\x01\x02", 2)});
        // The second row sets only ID, leaving every other column null for the null-value test.
        Table.AddRow({Int64{2}});
        // The dataset reads its rows from Table and reports to Events; it is owned by Owner and
        // named so that error messages begin with "Typed: ".
        DS = new TMemDataSet(&Owner, Table, Events);
        DS->SetName("Typed");
        DS->Logging = false;
    }
    // FieldByName ignores case, as the test that looks up "amount" shows.
    TField* F(const char* Name) { return DS->FieldByName(Name); }

    TEventLog Events;
    // Each definition lists name, type, size, required, precision, fixed char, computed and char
    // size, with trailing entries optional; AMOUNT has two decimals and ten digits, and CODE is
    // fixed char.
    TMemTable Table{{{"ID", ftInteger, 0, true},
                     {"SMALL", ftSmallint},
                     {"BIG", ftLargeint},
                     {"RATE", ftFloat},
                     {"AMOUNT", ftBCD, 2, false, 10},
                     {"DAY", ftDate},
                     {"CLOCK", ftTime},
                     {"STAMP", ftDateTime},
                     {"NAME", ftString, 10},
                     {"CODE", ftString, 5, false, 0, true},
                     {"NOTE", ftMemo},
                     {"DATA", ftBlob}}};
    TComponent Owner{nullptr};
    TMemDataSet* DS = nullptr;
};

} // namespace

TEST_F(FieldTest, DefaultFieldsTakeTheirClassAndShapeFromTheDefinitions) {
    DS->Open();
    EXPECT_NE(dynamic_cast<TSmallintField*>(F("SMALL")), nullptr);
    EXPECT_NE(dynamic_cast<TLargeintField*>(F("BIG")), nullptr);
    EXPECT_NE(dynamic_cast<TFloatField*>(F("RATE")), nullptr);
    EXPECT_NE(dynamic_cast<TDateField*>(F("DAY")), nullptr);
    EXPECT_NE(dynamic_cast<TTimeField*>(F("CLOCK")), nullptr);
    EXPECT_NE(dynamic_cast<TDateTimeField*>(F("STAMP")), nullptr);
    EXPECT_NE(dynamic_cast<TMemoField*>(F("NOTE")), nullptr);
    TField* data = F("DATA");
    // An exact typeid is needed because a dynamic_cast to TBlobField would also accept a
    // TMemoField; DATA must be the plain blob class.
    EXPECT_EQ(typeid(*data), typeid(TBlobField));
    auto* amount = dynamic_cast<TBCDField*>(F("AMOUNT"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->GetPrecision(), 10);
    // For a BCD field, Size is the number of decimals and Precision the total number of digits.
    EXPECT_EQ(amount->GetSize(), 2);
    auto* code = dynamic_cast<TStringField*>(F("CODE"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->GetFixedChar());
    EXPECT_FALSE(dynamic_cast<TStringField*>(F("NAME"))->GetFixedChar());
    EXPECT_EQ(F("NAME")->GetSize(), 10);
    // DataSize is Size plus one byte for the terminating zero.
    EXPECT_EQ(F("NAME")->GetDataSize(), 11);
    EXPECT_TRUE(F("ID")->GetRequired());
    EXPECT_EQ(F("ID")->GetAlignment(), taRightJustify);
    EXPECT_EQ(F("NAME")->GetAlignment(), taLeftJustify);
    // FieldNo counts from 1 in definition order, so AMOUNT, the fifth column, is 5.
    EXPECT_EQ(F("AMOUNT")->GetFieldNo(), 5);
    EXPECT_EQ(F("amount"), F("AMOUNT"));
    EXPECT_EQ(DS->FindField("none"), nullptr);
    // FieldByNumber uses the same 1-based numbering: NAME is the ninth definition.
    EXPECT_EQ(DS->FieldByNumber(9), F("NAME"));
    EXPECT_EQ(GetClass("TSmallintField"), &TSmallintField::ClassInfo());
    // GetClass finds registered classes by name, not only field classes.
    EXPECT_EQ(GetClass("TDataSource"), &TDataSource::ClassInfo());
}

TEST_F(FieldTest, ValuesReadAsTextInEveryForm) {
    DS->Open();
    struct Case {
        const char* Field;
        const char* AsString;
        const char* DisplayText;
    };
    // CODE is fixed char and reads padded with spaces to its size of 5; a blob's display text is a
    // placeholder, "(MEMO)" when it holds a value, while its AsString gives the raw content.
    const Case cases[] = {
        {"ID", "1", "1"},
        {"SMALL", "12", "12"},
        {"BIG", "5000000000", "5000000000"},
        {"RATE", "2.5", "2.5"},
        {"AMOUNT", "12.34", "12.34"},
        {"DAY", "2024-03-01", "2024-03-01"},
        {"CLOCK", "12:00:00", "12:00:00"},
        {"STAMP", "2024-03-01 13:30:15", "2024-03-01 13:30:15"},
        {"NAME", "abc", "abc"},
        {"CODE", "ab   ", "ab   "},
        {"NOTE", "hello", "(MEMO)"},
        {"DATA", "\x01\x02", "(BLOB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Field);
        EXPECT_EQ(F(c.Field)->GetAsString(), c.AsString);
        EXPECT_EQ(F(c.Field)->GetDisplayText(), c.DisplayText);
        EXPECT_FALSE(F(c.Field)->GetIsNull());
    }
    EXPECT_EQ(F("SMALL")->GetAsInteger(), 12);
    EXPECT_EQ(F("BIG")->GetAsLargeint(), 5000000000);
    EXPECT_DOUBLE_EQ(F("RATE")->GetAsFloat(), 2.5);
    EXPECT_EQ(F("AMOUNT")->GetAsCurrency().Raw(), 123400);
    EXPECT_DOUBLE_EQ(F("STAMP")->GetAsDateTime(), Stamp);
    // An integer read as Currency scales by four decimals: 1 becomes raw 10000.
    EXPECT_EQ(F("ID")->GetAsCurrency().Raw(), 10000);
}

TEST_F(FieldTest, NativeFormatsAreDayNumbersMillisecondsAndScaledDecimals) {
    DS->Open();
    std::int32_t day = 0, clock = 0;
    double stamp = 0;
    ASSERT_TRUE(F("DAY")->GetData(&day));
    ASSERT_TRUE(F("CLOCK")->GetData(&clock));
    ASSERT_TRUE(F("STAMP")->GetData(&stamp));
    // DAY's native value is the day number that DateTimeToTimeStamp gives as Date.
    EXPECT_EQ(day, DateTimeToTimeStamp(Day).Date);
    // CLOCK stores milliseconds since midnight: 12 × 3600000 = 43200000.
    EXPECT_EQ(clock, 43200000);
    // STAMP stores one double of milliseconds: the day number times 86400000 plus 48615250 for
    // 13:30:15.250.
    EXPECT_DOUBLE_EQ(stamp, static_cast<double>(DateTimeToTimeStamp(Day).Date) * 86400000.0 + 48615250.0);
    TBcd bcd;
    ASSERT_TRUE(F("AMOUNT")->GetData(&bcd));
    EXPECT_EQ(BcdToStr(bcd), "12.34");
    std::int32_t small = 0;
    EXPECT_EQ(F("SMALL")->GetDataSize(), 4); // the 32-bit form: a dataset may hold smallints in 4 bytes
    ASSERT_TRUE(F("SMALL")->GetData(&small));
    EXPECT_EQ(small, 12);

    DS->Edit();
    F("DAY")->SetAsDateTime(EncodeDate(1, 1, 1));
    ASSERT_TRUE(F("DAY")->GetData(&day));
    EXPECT_EQ(day, 1); // 1 January of the year 1 is day 1
    F("DAY")->SetAsDateTime(EncodeDate(1, 1, 2));
    ASSERT_TRUE(F("DAY")->GetData(&day));
    EXPECT_EQ(day, 2);
    // The lowest smallint, -32768, is accepted at its boundary.
    F("SMALL")->SetAsInteger(-32768);
    EXPECT_EQ(F("SMALL")->GetAsInteger(), -32768);
}

TEST_F(FieldTest, NullValuesReadAsZeroAndEmptyText) {
    DS->Open();
    // Next moves to the second row, where only ID has a value.
    DS->Next();
    for (const char* name :
         {"SMALL", "BIG", "RATE", "AMOUNT", "DAY", "CLOCK", "STAMP", "NAME", "NOTE", "DATA"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(F(name)->GetIsNull());
        // Blobs are skipped because a null memo still displays "(memo)" rather than empty text.
        if (!F(name)->IsBlob()) {
            EXPECT_EQ(F(name)->GetDisplayText(), "");
        }
    }
    // Null numbers read as zero and null strings as empty text, with no error.
    EXPECT_EQ(F("SMALL")->GetAsInteger(), 0);
    EXPECT_EQ(F("AMOUNT")->GetAsCurrency().Raw(), 0);
    EXPECT_EQ(F("RATE")->GetAsFloat(), 0);
    EXPECT_EQ(F("NAME")->GetAsString(), "");
    EXPECT_EQ(F("NOTE")->GetAsString(), "");
    EXPECT_EQ(F("NOTE")->GetDisplayText(), "(memo)");

    // Back on the first row, whose values are all set, to clear them in an edit.
    DS->Prior();
    DS->Edit();
    F("NAME")->Clear();
    // ID is required, yet clearing it through empty text raises nothing while editing.
    F("ID")->SetAsString(""); // empty text clears a number
    EXPECT_TRUE(F("NAME")->GetIsNull());
    EXPECT_TRUE(F("ID")->GetIsNull());
    // Cancel drops the edit, leaving the row's values as they were.
    DS->Cancel();
}

TEST_F(FieldTest, WritesConvertAndRefuseBadValuesWithoutChangingTheField) {
    DS->Open();
    DS->Edit();
    struct Case {
        const char* What;
        std::function<void()> Write;
        const char* Error; // empty: accepted
        std::function<bool()> Check;
    };
    auto* id = dynamic_cast<TIntegerField*>(F("ID"));
    auto* rate = dynamic_cast<TFloatField*>(F("RATE"));
    // The cases run in order on one edited record, and each check sees what earlier cases left:
    // the MinValue case expects 42 from the rounding case before it, and the bad-BCD case expects
    // the "-1.5" written just before. Among the rest, raw 123450 (12.345) rounds half away from
    // zero to 12.35, and "Käse-Würf" is nine characters but eleven UTF-8 bytes.
    const Case cases[] = {
        {"smallint above its range", [&] { F("SMALL")->SetAsInteger(40000); },
         "40000 is not a valid value for field 'SMALL'. The allowed range is -32768 to 32767",
         [&] { return F("SMALL")->GetAsInteger() == 12; }},
        {"smallint from text", [&] { F("SMALL")->SetAsString("-7"); }, "",
         [&] { return F("SMALL")->GetAsInteger() == -7; }},
        {"integer from non-numeric text", [&] { F("ID")->SetAsString("abc"); },
         "'abc' is not a valid integer value for field 'ID'", [&] { return F("ID")->GetAsInteger() == 1; }},
        {"integer from a float beyond 32 bits", [&] { F("ID")->SetAsFloat(1e12); },
         "1000000000000 is not a valid value for field 'ID'. The allowed range is -2147483648 to 2147483647",
         [&] { return F("ID")->GetAsInteger() == 1; }},
        {"integer from a float rounds", [&] { F("ID")->SetAsFloat(41.6); }, "",
         [&] { return F("ID")->GetAsInteger() == 42; }},
        {"integer outside MinValue .. MaxValue",
         [&] {
             id->SetMinValue(1);
             id->SetMaxValue(100);
             // 101 lies above the new MaxValue of 100, so the message names the field's own range
             // instead of the 32-bit one.
             id->SetAsInteger(101);
         },
         "101 is not a valid value for field 'ID'. The allowed range is 1 to 100",
         [&] { return F("ID")->GetAsInteger() == 42; }},
        {"largeint read as integer beyond 32 bits", [&] { (void)F("BIG")->GetAsInteger(); },
         "5000000000 is not a valid value for field 'BIG'. The allowed range is -2147483648 to 2147483647",
         [&] { return F("BIG")->GetAsLargeint() == 5000000000; }},
        {"largeint from text", [&] { F("BIG")->SetAsString("-9000000000"); }, "",
         [&] { return F("BIG")->GetAsLargeint() == -9000000000; }},
        {"float from bad text", [&] { F("RATE")->SetAsString("2,5x"); },
         "'2,5x' is not a valid floating point value for field 'RATE'",
         [&] { return F("RATE")->GetAsFloat() == 2.5; }},
        {"float outside its range",
         [&] {
             rate->SetMinValue(0);
             rate->SetMaxValue(10);
             // The range of 0 to 10 stays set for the later RATE cases; 1E-6 lies inside it.
             rate->SetAsFloat(10.5);
         },
         "10.5 is not a valid value for field 'RATE'. The allowed range is 0 to 10",
         [&] { return F("RATE")->GetAsFloat() == 2.5; }},
        {"bcd rounds to its decimals", [&] { F("AMOUNT")->SetAsCurrency(Currency::FromRaw(123450)); }, "",
         [&] { return F("AMOUNT")->GetAsCurrency().Raw() == 123500; }},
        {"bcd from text", [&] { F("AMOUNT")->SetAsString("-1.5"); }, "",
         [&] { return F("AMOUNT")->GetAsString() == "-1.5"; }},
        {"bcd from bad text", [&] { F("AMOUNT")->SetAsString("zz"); },
         "'zz' is not a valid floating point value for field 'AMOUNT'",
         [&] { return F("AMOUNT")->GetAsString() == "-1.5"; }},
        {"string longer than its size", [&] { F("NAME")->SetAsString("eleven char"); },
         "Value of field 'NAME' is too long: 11 bytes, at most 10 are allowed",
         [&] { return F("NAME")->GetAsString() == "abc"; }},
        {"a byte-counted string counts the bytes of its UTF-8", [&] { F("NAME")->SetAsString("Käse-Würf"); },
         "Value of field 'NAME' is too long: 11 bytes, at most 10 are allowed",
         [&] { return F("NAME")->GetAsString() == "abc"; }},
        {"bcd beyond Currency, exactly", [&] { F("AMOUNT")->SetAsString("9999999999999999.99"); }, "",
         [&] { return F("AMOUNT")->GetAsString() == "9999999999999999.99"; }},
        {"only its Currency raises", [&] { (void)F("AMOUNT")->GetAsCurrency(); },
         "Value of field 'AMOUNT' is out of range",
         [&] {
             // The BCD value itself still reads back whole; only its conversion to Currency
             // raised.
             return BcdToStr(dynamic_cast<TBCDField*>(F("AMOUNT"))->GetAsBCD()) == "9999999999999999.99";
         }},
        {"bcd beyond Currency from a float", [&] { F("AMOUNT")->SetAsFloat(5e15); }, "",
         [&] {
             // 5e15 lies beyond Currency's range, yet both the text and the float read it back
             // exactly.
             return F("AMOUNT")->GetAsString() == "5000000000000000" && F("AMOUNT")->GetAsFloat() == 5e15;
         }},
        {"bcd from a float rounds to its decimals", [&] { F("AMOUNT")->SetAsFloat(0.125); }, "",
         [&] { return F("AMOUNT")->GetAsString() == "0.13"; }},
        {"bcd from a large integer", [&] { F("AMOUNT")->SetAsLargeint(-9000000000000000); }, "",
         [&] { return F("AMOUNT")->GetAsLargeint() == -9000000000000000; }},
        {"string with a zero byte", [&] { F("NAME")->SetAsString(AnsiString("a\0b", 3)); },
         "Value of field 'NAME' contains a zero character",
         [&] { return F("NAME")->GetAsString() == "abc"; }},
        {"string of exactly its size", [&] { F("NAME")->SetAsString("ten chars!"); }, "",
         [&] { return F("NAME")->GetAsString() == "ten chars!"; }},
        {"impossible date", [&] { F("DAY")->SetAsString("2023-02-29"); },
         "'2023-02-29' is not a valid date for field 'DAY'",
         [&] { return F("DAY")->GetAsDateTime() == Day; }},
        {"leap day", [&] { F("DAY")->SetAsString("2024-02-29"); }, "",
         [&] { return F("DAY")->GetAsDateTime() == EncodeDate(2024, 2, 29); }},
        {"impossible time", [&] { F("CLOCK")->SetAsString("25:00"); },
         "'25:00' is not a valid time for field 'CLOCK'",
         [&] { return F("CLOCK")->GetAsDateTime() == Noon; }},
        {"date and time from text", [&] { F("STAMP")->SetAsString("2024-03-01 08:05"); }, "",
         [&] { return F("STAMP")->GetAsString() == "2024-03-01 08:05:00"; }},
        {"a date beyond the year 9999", [&] { F("STAMP")->SetAsDateTime(3e6); },
         "'3000000' is not a valid date and time for field 'STAMP'",
         [&] { return F("STAMP")->GetAsString() == "2024-03-01 08:05:00"; }},
        {"a date written as an integer", [&] { F("DAY")->SetAsInteger(3); },
         "Cannot access field 'DAY' as type Integer",
         [&] { return F("DAY")->GetAsDateTime() == EncodeDate(2024, 2, 29); }},
        // Before 1899-12-30 the time of day counts away from zero.
        {"noon of the first day", [&] { F("STAMP")->SetAsDateTime(EncodeDate(1, 1, 1) - 0.5); }, "",
         [&] { return F("STAMP")->GetAsString() == "0001-01-01 12:00:00"; }},
        {"the day before the first", [&] { F("STAMP")->SetAsDateTime(EncodeDate(1, 1, 1) - 1); },
         "'-693594' is not a valid date and time for field 'STAMP'",
         [&] { return F("STAMP")->GetAsString() == "0001-01-01 12:00:00"; }},
        {"the engine's text of a time stamp, to 1/10000 s",
         [&] { F("STAMP")->SetAsString("2021-01-01 10:11:12.1234"); }, "",
         [&] { return DateTimeToTimeStamp(F("STAMP")->GetAsDateTime()).Time == 36672123; }},
        {"five decimals of a second", [&] { F("CLOCK")->SetAsString("10:11:12.12345"); },
         "'10:11:12.12345' is not a valid time for field 'CLOCK'",
         [&] { return F("CLOCK")->GetAsDateTime() == Noon; }},
        // Numbers in the forms the engine's CAST takes; beyond the field, its range message.
        {"smallint from the exponent form", [&] { F("SMALL")->SetAsString("1.5e1"); }, "",
         [&] { return F("SMALL")->GetAsInteger() == 15; }},
        {"smallint from decimals, rounded half away from zero", [&] { F("SMALL")->SetAsString("-2.5"); }, "",
         [&] { return F("SMALL")->GetAsInteger() == -3; }},
        {"smallint beyond its range in the exponent form", [&] { F("SMALL")->SetAsString(" 4e4 "); },
         "4e4 is not a valid value for field 'SMALL'. The allowed range is -32768 to 32767",
         [&] { return F("SMALL")->GetAsInteger() == -3; }},
        {"largeint beyond 64 bits", [&] { F("BIG")->SetAsString("9.3e18"); },
         "9.3e18 is not a valid value for field 'BIG'. The allowed range is -9223372036854775808 to "
         "9223372036854775807",
         [&] { return F("BIG")->GetAsLargeint() == -9000000000; }},
        {"an exponent without digits", [&] { F("BIG")->SetAsString("1e"); },
         "'1e' is not a valid integer value for field 'BIG'",
         [&] { return F("BIG")->GetAsLargeint() == -9000000000; }},
        {"float from the exponent form", [&] { F("RATE")->SetAsString("1E-6"); }, "",
         [&] { return F("RATE")->GetAsFloat() == 1e-6; }},
        {"float beyond a double", [&] { F("RATE")->SetAsString("1e400"); },
         "Value of field 'RATE' is out of range", [&] { return F("RATE")->GetAsFloat() == 1e-6; }},
        {"bcd from the exponent form", [&] { F("AMOUNT")->SetAsString("-1.235e1"); }, "",
         [&] { return F("AMOUNT")->GetAsString() == "-12.35"; }},
        {"bcd beyond its digits from text", [&] { F("AMOUNT")->SetAsString("1e40"); },
         "Value of field 'AMOUNT' is out of range", [&] { return F("AMOUNT")->GetAsString() == "-12.35"; }},
        {"bcd beyond its digits from a float", [&] { F("AMOUNT")->SetAsFloat(1e40); },
         "Value of field 'AMOUNT' is out of range", [&] { return F("AMOUNT")->GetAsString() == "-12.35"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A refused write must raise exactly the expected message, and the check that follows
        // confirms the field kept its earlier value.
        EXPECT_EQ(ErrorOf(c.Write), c.Error);
        EXPECT_TRUE(c.Check());
    }
}

// A string's Size counts bytes, or the characters of UTF-8 text in a
// field whose characters take up to CharSize bytes; the limit, its message
// and the field's buffer all follow that unit.
TEST(StringFieldUnits, TheLimitAndItsMessageCountTheFieldsUnit) {
    TEventLog events;
    // BYTES has no char size and so counts bytes; CHARS and FIXED allow up to 4 bytes per
    // character.
    TMemTable table{{{"ID", ftInteger, 0, true},
                     {"BYTES", ftString, 5},
                     {"CHARS", ftString, 5, false, 0, false, false, 4},
                     {"FIXED", ftString, 3, false, 0, true, false, 4}}};
    table.AddRow({Int64{1}});
    TMemDataSet ds(nullptr, table, events);
    ds.Logging = false;
    ds.Open();
    auto* bytes = dynamic_cast<TStringField*>(ds.FieldByName("BYTES"));
    auto* chars = dynamic_cast<TStringField*>(ds.FieldByName("CHARS"));
    ASSERT_TRUE(bytes && chars);
    EXPECT_TRUE(bytes->GetCountsBytes());
    // Five bytes plus the terminating zero.
    EXPECT_EQ(bytes->GetDataSize(), 6);
    EXPECT_FALSE(chars->GetCountsBytes());
    EXPECT_EQ(chars->GetCharSize(), 4);
    // Five characters of up to four bytes each, plus the terminating zero: 5 × 4 + 1 = 21.
    EXPECT_EQ(chars->GetDataSize(), 21);
    ds.Edit();
    struct Case {
        TStringField* Field;
        const char* Value;
        const char* Error;
    };
    // In UTF-8, "äöü" is six bytes and exceeds BYTES' limit of 5, while "äö" is four; in CHARS,
    // "äöüßé" is five characters (ten bytes), while "Würfel" is six characters.
    const Case cases[] = {
        {bytes, "abcde", ""},
        {bytes, "äöü", "Value of field 'BYTES' is too long: 6 bytes, at most 5 are allowed"},
        {bytes, "äö", ""},
        {chars, "äöüßé", ""},
        {chars, "Würfel", "Value of field 'CHARS' is too long: 6 characters, at most 5 are allowed"},
        {chars, "😀😀😀😀😀", ""}, // 4 bytes each
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(ErrorOf([&] { c.Field->SetAsString(c.Value); }), c.Error);
        // An empty Error marks an accepted write, which must read back unchanged.
        if (!*c.Error) {
            EXPECT_EQ(c.Field->GetAsString(), c.Value);
        }
    }
    // Cancel, then Close, before a second dataset over the same table binds a persistent field.
    ds.Cancel();
    ds.Close();

    // A persistent field takes its CharSize from its definition when it is bound.
    TComponent owner(nullptr);
    TMemDataSet persistent(&owner, table, events);
    persistent.Logging = false;
    // A new field starts with CharSize 1 until opening the dataset binds it to the CHARS
    // definition.
    auto* word = new TStringField(&owner);
    word->SetFieldName("CHARS");
    word->SetSize(5);
    word->SetDataSet(&persistent);
    EXPECT_EQ(word->GetCharSize(), 1);
    persistent.Open();
    EXPECT_EQ(word->GetCharSize(), 4);
    // Binding also sets DataSize from the bound CharSize: 5 × 4 + 1.
    EXPECT_EQ(word->GetDataSize(), 21);
    // SetCharSize refuses on an open dataset because it calls CheckInactive first.
    EXPECT_EQ(ErrorOf([&] { word->SetCharSize(2); }), "Cannot perform this operation on an open dataset");
}

// What an edit may still put in, cut at the byte limit of a field that
// counts bytes: whole characters only, and a line break whole.
TEST(StringFieldUnits, AnEditsTextIsCutBetweenWholeCharactersAtTheByteLimit) {
    // Fields without a dataset: FittingText depends only on Size and CharSize, and with no open
    // dataset SetCharSize passes its check.
    TStringField bytes(nullptr);
    bytes.SetSize(5);
    TStringField chars(nullptr);
    chars.SetSize(5);
    chars.SetCharSize(4);
    struct Case {
        TStringField* Field;
        size_t Kept;
        const char* Text;
        const char* Fits;
    };
    // Tracing a few cases: Kept 3 leaves room 2, so the two-byte ä fits; Kept 4 leaves room 1,
    // which lands inside ä, and the cut backs up to 0. "a😀b" with Kept 1 leaves room 4, so the cut
    // steps back over the emoji's three continuation bytes to 1. "abc\r\nx" cuts at 5, after the
    // LF, so the CR and LF stay together.
    const Case cases[] = {
        {&bytes, 0, "abcde", "abcde"},
        {&bytes, 0, "abcdef", "abcde"},
        {&bytes, 0, "abcdä", "abcd"}, // the umlaut's two bytes straddle the limit
        {&bytes, 3, "ä", "ä"},
        {&bytes, 4, "ä", ""},
        {&bytes, 0, "a😀b", "a😀"},
        {&bytes, 1, "a😀b", "a"},
        {&bytes, 0, "abcd\r\nx", "abcd"}, // never a CR without its LF
        {&bytes, 0, "abc\r\nx", "abc\r\n"},
        {&bytes, 7, "a", ""},                // already more than the field takes
        {&chars, 0, "äöüßéxyz", "äöüßéxyz"}, // characters: the edit's MaxLength limits them
    };
    for (const Case& c : cases) {
        // The trace names both the text and the Kept count, since the same text appears with
        // different counts.
        SCOPED_TRACE(std::string(c.Text) + " beside " + std::to_string(c.Kept));
        EXPECT_EQ(c.Field->FittingText(c.Text, c.Kept), c.Fits);
    }
}

TEST_F(FieldTest, ValidationSeesTheNewValueAndCanRefuseIt) {
    DS->Open();
    int seen = 0;
    TDateTime seenDay = 0;
    // OnValidate runs with the new value already readable through the field, before the write is
    // kept.
    F("ID")->OnValidate = [&](TField* field) {
        seen = field->GetAsInteger();
        // Throwing from OnValidate refuses the write, and the exception reaches the caller.
        if (seen < 0) throw EDatabaseError("negative");
    };
    F("DAY")->OnValidate = [&](TField* field) { seenDay = field->GetAsDateTime(); };
    DS->Edit();
    F("ID")->SetAsInteger(7);
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(ErrorOf([&] { F("ID")->SetAsInteger(-3); }), "negative");
    EXPECT_EQ(seen, -3);
    // The refused -3 left no trace: the field still holds the 7 written before it.
    EXPECT_EQ(F("ID")->GetAsInteger(), 7);
    F("DAY")->SetAsDateTime(EncodeDate(2000, 1, 2));
    EXPECT_EQ(seenDay, EncodeDate(2000, 1, 2));
}

TEST_F(FieldTest, DisplayAndEditFormats) {
    DS->Open();
    auto* rate = dynamic_cast<TFloatField*>(F("RATE"));
    struct Case {
        const char* Format;
        double Value;
        const char* Text;
    };
    // Sections split by ';' serve positive, negative and zero values; "0" rounds 2.5 half away to
    // "3", and -0.001 rounds to zero and shows no minus sign.
    const Case cases[] = {
        {"0.00", 2.5, "2.50"},
        {"#.##", 0.5, ".5"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"0.0E+00", 12345, "1.2E+04"},
        {"0.00E-0", 0.00125, "1.25E-3"},
        {"0.00;(0.00)", -2.5, "(2.50)"},
        {"0.00;-0.00;'zero'", 0, "zero"},
        {"'$'0.00", 3, "$3.00"},
        {"000", 7, "007"},
        {"0", 2.5, "3"},
        {"0.###", 1.23456, "1.235"},
        {"0.00", -0.001, "0.00"},
    };
    DS->Edit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        // The format is set before each value is written, so every case is formatted afresh.
        rate->SetDisplayFormat(c.Format);
        rate->SetAsFloat(c.Value);
        EXPECT_EQ(rate->GetDisplayText(), c.Text);
    }
    DS->Cancel();

    auto* big = dynamic_cast<TLargeintField*>(F("BIG"));
    big->SetDisplayFormat("#,##0");
    EXPECT_EQ(big->GetDisplayText(), "5,000,000,000");
    DS->Edit();
    big->SetAsLargeint(1234567890123456789); // every digit, not a float's fifteen
    EXPECT_EQ(big->GetDisplayText(), "1,234,567,890,123,456,789");
    DS->Cancel();

    auto* amount = dynamic_cast<TBCDField*>(F("AMOUNT"));
    amount->SetDisplayFormat("#,##0.00");
    EXPECT_EQ(amount->GetDisplayText(), "12.34");
    EXPECT_EQ(amount->GetText(), "12.34"); // no edit format: the display format serves
    amount->SetEditFormat("0.000");
    EXPECT_EQ(amount->GetText(), "12.340");
    // One handler serves both texts; its flag tells display text from edit text, and it overrides
    // both formats.
    amount->OnGetText = [](TField*, AnsiString& text, bool display) { text = display ? "shown" : "edited"; };
    EXPECT_EQ(amount->GetDisplayText(), "shown");
    EXPECT_EQ(amount->GetText(), "edited");
    AnsiString received;
    amount->OnSetText = [&](TField*, const AnsiString& text) { received = text; };
    // SetText passes the text to OnSetText unchanged.
    amount->SetText("5");
    EXPECT_EQ(received, "5");

    // An integer field refuses letters, a float field accepts the decimal point, and a string
    // field accepts any character.
    EXPECT_TRUE(F("ID")->IsValidChar('7'));
    EXPECT_FALSE(F("ID")->IsValidChar('a'));
    EXPECT_TRUE(F("RATE")->IsValidChar('.'));
    EXPECT_TRUE(F("NAME")->IsValidChar('a'));
}

TEST_F(FieldTest, BlobsAreReadAndWrittenThroughStreamsAndMarkedModified) {
    DS->Open();
    auto* note = dynamic_cast<TBlobField*>(F("NOTE"));
    // BlobSize is the byte count of "hello".
    EXPECT_EQ(note->GetBlobSize(), 5);
    EXPECT_FALSE(ErrorOf([&] { note->SetAsString("x"); }).empty()); // not while browsing

    DS->Edit();
    EXPECT_FALSE(note->GetModified());
    note->SetAsString("changed");
    // A blob write marks both the field and the dataset modified.
    EXPECT_TRUE(note->GetModified());
    EXPECT_TRUE(DS->Modified());
    EXPECT_EQ(note->GetAsString(), "changed");
    // Clear makes the blob null.
    note->Clear();
    EXPECT_TRUE(note->GetIsNull());
    TMemoryStream source;
    source.WriteBuffer("streamed", 8);
    // After WriteBuffer the stream's position is at its end, yet the value that is loaded still
    // reads "streamed".
    note->LoadFromStream(source);
    DS->Post();
    EXPECT_FALSE(note->GetModified()); // posting ends the change
    EXPECT_EQ(note->GetAsString(), "streamed");
    TMemoryStream copy;
    note->SaveToStream(copy);
    EXPECT_EQ(AnsiString(copy.Memory(), static_cast<size_t>(copy.GetSize())), "streamed");
}

TEST_F(FieldTest, PersistentFieldsAreBoundByNameAndCheckedAtOpen) {
    auto* id = new TIntegerField(&Owner);
    // A persistent field binds by name ignoring case, so "id" finds ID.
    id->SetFieldName("id");
    id->SetDataSet(DS);
    auto* missing = new TStringField(&Owner);
    missing->SetFieldName("NOPE");
    missing->SetDataSet(DS);
    // Opening checks every persistent field against the definitions and fails on the first that is
    // missing.
    EXPECT_EQ(ErrorOf([&] { DS->Open(); }), "Typed: Field 'NOPE' not found");
    EXPECT_FALSE(DS->Active());
    // A failed open leaves the dataset closed with no record buffers still held.
    EXPECT_EQ(DS->LiveBuffers, 0);
    // Deleting the missing field lets the next open check the mistyped field alone.
    delete missing;

    auto* wrongType = new TStringField(&Owner);
    wrongType->SetFieldName("SMALL");
    wrongType->SetDataSet(DS);
    EXPECT_EQ(ErrorOf([&] { DS->Open(); }),
              "Typed: Type mismatch for field 'SMALL', expecting: String actual: SmallInt");
    delete wrongType;

    auto* twin = new TIntegerField(&Owner);
    twin->SetFieldName("ID");
    // The duplicate check ignores case: "ID" clashes with the bound "id" at SetDataSet time,
    // before any open.
    EXPECT_EQ(ErrorOf([&] { twin->SetDataSet(DS); }), "Typed: Duplicate field name 'ID'");
    auto* nameless = new TIntegerField(&Owner);
    // A field with no name cannot be added to the dataset.
    EXPECT_EQ(ErrorOf([&] { nameless->SetDataSet(DS); }), "Typed: Field name missing");

    DS->Open();
    // With persistent fields present, the open creates no default fields for the other columns.
    EXPECT_EQ(DS->GetFieldCount(), 1); // only the persistent field
    EXPECT_EQ(id->GetFieldNo(), 1);
    EXPECT_EQ(id->GetAsInteger(), 1);
    // Renaming and rebinding are refused while the dataset is open.
    EXPECT_EQ(ErrorOf([&] { id->SetFieldName("OTHER"); }),
              "Typed: Cannot perform this operation on an open dataset");
    EXPECT_EQ(ErrorOf([&] { twin->SetDataSet(DS); }),
              "Typed: Cannot perform this operation on an open dataset");

    delete id; // a field cannot leave an open dataset: it closes
    EXPECT_FALSE(DS->Active());
    EXPECT_EQ(DS->GetFieldCount(), 0);
}

TEST_F(FieldTest, FieldDefinitionsRefuseDuplicateNamesIgnoringCase) {
    TFieldDefs* defs = DS->FieldDefs();
    defs->Update(); // asks the closed dataset for its definitions
    EXPECT_EQ(defs->Count(), 12);
    // IndexOf counts from 0, while FieldNo counts from 1: AMOUNT is index 4 and field number 5.
    EXPECT_EQ(defs->IndexOf("amount"), 4);
    EXPECT_EQ(defs->Find("Amount")->GetFieldNo(), 5);
    EXPECT_EQ(ErrorOf([&] { defs->Find("X"); }), "Typed: Field 'X' not found");
    // Add refuses "id" because names compare without case, and the count stays at 12.
    EXPECT_EQ(ErrorOf([&] { defs->Add("id", ftInteger); }), "Duplicate name 'id' in TFieldDefs");
    EXPECT_EQ(defs->Count(), 12);

    TFieldDef* added = defs->AddFieldDef();
    // A new definition takes the next field number after the twelve that exist.
    EXPECT_EQ(added->GetFieldNo(), 13);
    // SetName also compares without case: "Note" clashes with NOTE.
    EXPECT_EQ(ErrorOf([&] { added->SetName("Note"); }), "Duplicate name 'Note' in TFieldDefs");
    added->SetName("EXTRA");
    added->SetRequired(true);
    EXPECT_TRUE(added->GetAttributes().Contains(faRequired));
    // The 0-based index 12 is what Delete takes to remove the definition again.
    EXPECT_EQ(added->GetIndex(), 12);
    defs->Delete(12);
    EXPECT_EQ(defs->IndexOf("EXTRA"), -1);
}

TEST_F(FieldTest, ColumnsWithoutAFieldTypeGetNoDefaultField) {
    TMemTable table{{{"ID", ftInteger, 0, true}, {"ARR", ftUnknown}}};
    table.AddRow({Int64{1}});
    TMemDataSet ds(nullptr, table, Events);
    ds.Open();
    // The ftUnknown column keeps its definition but gets no default field, so only ID becomes a
    // field.
    EXPECT_EQ(ds.GetFieldCount(), 1);
    EXPECT_EQ(ds.FieldDefs()->Count(), 2);
}

namespace {

// A descendant's own string class, as a database layer supplies one.
class TShoutingField : public TStringField {
public:
    KV_METACLASS_DECL
    using TStringField::TStringField;
    // Upper-cases whatever the base string field reads.
    AnsiString GetAsString() override { return UpperCase(TStringField::GetAsString()); }
};
// Registers the class with TStringField as its parent class.
KV_METACLASS(TShoutingField, &TStringField::ClassInfo())

class TShoutingDataSet : public TMemDataSet {
public:
    using TMemDataSet::TMemDataSet;

protected:
    // Only string columns get the descendant's class; every other type falls back to the base
    // choice.
    TFieldClass GetFieldClass(TFieldType FieldType) override {
        return FieldType == ftString ? &TShoutingField::ClassInfo() : TMemDataSet::GetFieldClass(FieldType);
    }
};

} // namespace

TEST_F(FieldTest, ADescendantChoosesTheClassOfItsDefaultFields) {
    TShoutingDataSet ds(nullptr, Table, Events);
    ds.Open();
    EXPECT_NE(dynamic_cast<TShoutingField*>(ds.FieldByName("NAME")), nullptr);
    // The default NAME field is the descendant's, so "abc" reads as "ABC".
    EXPECT_EQ(ds.FieldByName("NAME")->GetAsString(), "ABC");
    EXPECT_NE(dynamic_cast<TIntegerField*>(ds.FieldByName("ID")), nullptr);
}

// A read-only field refuses every write at once; nothing of the record changes.
TEST_F(FieldTest, AReadOnlyFieldRefusesWritesAndTheRecordStaysUnmodified) {
    DS->Open();
    for (const char* name : {"NAME", "AMOUNT", "STAMP", "NOTE"})
        F(name)->SetReadOnly(true);
    DS->Edit();
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"NAME", [&] { F("NAME")->SetAsString("changed"); }},
        {"NAME", [&] { F("NAME")->Clear(); }},
        {"AMOUNT", [&] { F("AMOUNT")->SetAsString("1"); }},
        {"STAMP", [&] { F("STAMP")->SetAsDateTime(Day); }},
        {"NOTE", [&] { F("NOTE")->SetAsString("changed"); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        // Every kind of write, Clear included, raises the same message naming the field.
        EXPECT_EQ(ErrorOf(write), "Field '" + std::string(name) + "' cannot be modified");
    }
    // None of the refused writes marked the record modified.
    EXPECT_FALSE(DS->GetModified());
    EXPECT_EQ(F("NAME")->GetAsString(), "abc");
    EXPECT_EQ(F("AMOUNT")->GetAsString(), "12.34");
    EXPECT_EQ(F("STAMP")->GetAsDateTime(), Stamp);
    EXPECT_EQ(F("NOTE")->GetAsString(), "hello");
    // Its neighbours are written as ever.
    F("ID")->SetAsInteger(5);
    // A write to a field that is not read-only still marks the record modified.
    EXPECT_TRUE(DS->GetModified());
}

TEST_F(FieldTest, ComputedColumnsBecomeReadOnlyInternalCalculatedFields) {
    // The seventh definition entry, true here, marks TOTAL as computed.
    TMemTable table{{{"ID", ftInteger, 0, true}, {"TOTAL", ftInteger, 0, false, 0, false, true}}};
    table.AddRow({Int64{1}, Int64{10}});
    TMemDataSet ds(nullptr, table, Events);
    int calculations = 0;
    ds.OnCalcFields = [&](TDataSet*) { ++calculations; };
    ds.Open();
    TField* total = ds.FieldByName("TOTAL");
    EXPECT_EQ(total->GetFieldKind(), fkInternalCalc);
    EXPECT_TRUE(total->GetReadOnly());
    // Although calculated, TOTAL keeps a field number and reads its value from the record.
    EXPECT_EQ(total->GetFieldNo(), 2); // its value lives in the record like a data field's
    EXPECT_EQ(total->GetAsInteger(), 10);
    EXPECT_FALSE(total->GetCanModify());
    // No calculated-field space is reserved, since the value lives in the record.
    EXPECT_EQ(ds.GetCalcFieldsSize(), 0);
    // OnCalcFields ran once on opening, for the single record.
    EXPECT_EQ(calculations, 1); // calculated per record although no field is fkCalculated
}

TEST_F(FieldTest, ADestroyedDatasetLeavesFieldsOfOtherOwnersToThem) {
    auto* id = new TIntegerField(&Owner);
    id->SetFieldName("ID");
    id->SetDataSet(DS);
    DS->Open();
    delete DS;
    EXPECT_EQ(id->GetDataSet(), nullptr); // still alive, owned by Owner, detached
    // DS was Owner's other component, so deleting it leaves id as Owner's only one.
    EXPECT_EQ(Owner.GetComponentCount(), 1);
}
