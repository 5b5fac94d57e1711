/*
 * Exercises the SELECT parser through its public objects: a statement is split into clause
 * sections of typed items, and each section's items are rebuilt into text with spacing rules. Most
 * tests give a statement to SetSQLText and then compare one of three things: the rebuilt text from
 * GetSQLText, the items of one section copied into TItem triples, or the verdict of
 * ParserRoundTrip::Check, where an empty string means the rebuilt text splits into the same items.
 * Other tests drive sections, items and the section table directly, covering index errors,
 * sections added by the caller and the localized message for an unknown section type.
 */
#include "SQLSelectParserKV.h"

#include "Dbconstkv.h"
#include "Ibconstkv.h"
#include "MessagesDe.h"
#include "ParserRoundTrip.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs a statement through a fresh parser and returns the rebuilt text, so each case starts with
// empty sections. The dialect is set before SetSQLText because it decides during the split whether
// double-quoted text is a string or a name.
AnsiString Rebuilt(const AnsiString& statement, int dialect = 1) {
    TSQLSelectParserKV parser;
    parser.SQLDialect = dialect;
    parser.SetSQLText(statement);
    return parser.GetSQLText();
}

// A plain copy of one parsed item, used for comparing and printing. The type is held as an int so
// expected lists can be written as numbers. QuoteKind defaults to 0 so unquoted items need only
// two fields; the cases use 1 for single quotes and 2 for double quotes.
struct TItem {
    std::string Text;
    int Type;
    int QuoteKind = 0;
    bool operator==(const TItem&) const = default;
};

// Lets gtest print a mismatching item as [text]/type/qkind.
std::ostream& operator<<(std::ostream& os, const TItem& i) {
    return os << "[" << i.Text << "]/" << i.Type << "/q" << i.QuoteKind;
}

// Copies every item of a section in order. Along the way it checks that each item points back to
// the section that holds it, so every test that compares item lists also checks that back-pointer.
std::vector<TItem> Items(const TSQLSelectParserSectionKV& section) {
    std::vector<TItem> result;
    for (int i = 0; i < section.GetCount(); ++i) {
        const TSQLSelectParserItemKV* item = section.GetItem(i);
        EXPECT_EQ(item->Section, &section);
        result.push_back({item->Text, item->ItemType, item->QuoteKind});
    }
    return result;
}

// A new parser holds the nine standard clauses in a fixed order, each typed with its position plus
// one. Dialect starts at 1, and with no items the rebuilt text is empty.
TEST(SelectParser, ConstructorBuildsTheClauseTable) {
    TSQLSelectParserKV parser;
    EXPECT_EQ(parser.SQLDialect, 1);
    const char* names[] = {"SELECT", "FROM", "WHERE",    "GROUP BY",  "HAVING",
                           "UNION",  "PLAN", "ORDER BY", "FOR UPDATE"};
    ASSERT_EQ(parser.GetCount(), 9);
    for (int i = 0; i < 9; ++i) {
        TSQLSelectParserSectionKV* section = parser.GetSection(i);
        EXPECT_EQ(section->Name, names[i]);
        EXPECT_EQ(section->SectionType, i + 1);
        EXPECT_EQ(section->Parser, &parser);
        EXPECT_EQ(section->GetCount(), 0);
        // The cast works because the clause types are numbered 1 to 9 in table order, so
        // GetSectionByType and GetSection reach the same object.
        EXPECT_EQ(parser.GetSectionByType(static_cast<TSQLItemType>(i + 1)), section);
    }
    EXPECT_EQ(parser.GetSQLText(), "");
}

// Each statement and its rebuilt text; lines are joined by CR LF.
TEST(SelectParser, SplitsAndRebuildsStatements) {
    // The expected texts show the rebuild rules. Each non-empty clause gets one line, in table
    // order, with its keyword upper-cased. Tokens are joined by one blank, with none before a
    // comma and none around a dot between names. An open literal is closed at its end. Text before
    // the first clause keyword is dropped, so "xyz SELECT a FROM t" loses xyz.
    struct Case {
        const char* Statement;
        const char* Expected;
    } cases[] = {
        {"SELECT a, b FROM t WHERE x = 1 ORDER BY a", "SELECT a, b\r\nFROM t\r\nWHERE x = 1\r\nORDER BY a"},
        {"select a from t", "SELECT a\r\nFROM t"},
        {"xyz SELECT a FROM t", "SELECT a\r\nFROM t"},
        {"SELECT\r\n\ta,\t  b\r\nFROM   t\r\n", "SELECT a, b\r\nFROM t"},
        {"SELECT T.A, COUNT(*) FROM T X", "SELECT T.A, COUNT (*)\r\nFROM T X"},
        {"SELECT a FROM t WHERE a = 'it''s'", "SELECT a\r\nFROM t\r\nWHERE a = 'it''s'"},
        {"SELECT \"a\" FROM t", "SELECT \"a\"\r\nFROM t"},
        {"SELECT a FROM t WHERE a = 'abc", "SELECT a\r\nFROM t\r\nWHERE a = 'abc'"},
        {"SELECT a FROM t LEFT  OUTER JOIN u ON t.id=u.id",
         "SELECT a\r\nFROM t LEFT OUTER JOIN u ON t.id = u.id"},
        {"SELECT a FROM t WHERE (a>=:p1 OR b<>-1.5) AND c IS NOT NULL",
         "SELECT a\r\nFROM t\r\nWHERE (a >= :p1 OR b <> - 1.5) AND c IS NOT NULL"},
        {"SELECT CAST(a AS VARCHAR(10)) FROM t", "SELECT CAST (a AS VARCHAR (10))\r\nFROM t"},
        // Clauses come back in table order, whatever order they were written in.
        {"SELECT a FROM t ORDER BY a WHERE b = 1", "SELECT a\r\nFROM t\r\nWHERE b = 1\r\nORDER BY a"},
        {"SELECT a FROM t WHERE b = 1 GROUP BY a HAVING COUNT(*) > 1 UNION SELECT c FROM u "
         "PLAN (t NATURAL) ORDER BY 1 FOR UPDATE OF a",
         "SELECT a\r\nFROM t\r\nWHERE b = 1\r\nGROUP BY a\r\nHAVING COUNT (*) > 1\r\nUNION SELECT c FROM "
         "u\r\n"
         "PLAN (t NATURAL)\r\nORDER BY 1\r\nFOR UPDATE OF a"},
        // A nested select stays in a condition up to a keyword that ends the condition.
        {"SELECT a FROM t WHERE a IN (SELECT b FROM c WHERE d = 1)",
         "SELECT a\r\nFROM t\r\nWHERE a IN (SELECT b FROM c WHERE d = 1)"},
        {"SELECT a FROM t WHERE a IN (SELECT b FROM c GROUP BY b)",
         "SELECT a\r\nFROM t\r\nWHERE a IN (SELECT b FROM c\r\nGROUP BY b)"},
        {"SELECT a FROM t UNION SELECT b FROM u WHERE c = 1",
         "SELECT a\r\nFROM t\r\nUNION SELECT b FROM u WHERE c = 1"},
        // Known limits: a repeated clause keyword restarts its clause...
        {"SELECT a FROM (SELECT b FROM c) x", "SELECT b\r\nFROM c) x"},
        {"SELECT a FROM t ORDER BY a ORDER BY b", "SELECT a\r\nFROM t\r\nORDER BY b"},
        // ...and comments are split like other text.
        {"SELECT a /* FROM x */ FROM t", "SELECT a / *\r\nFROM t"},
        {"-- note\nSELECT a FROM t", "SELECT a\r\nFROM t"},
        // Clauses without items leave no line.
        {"SELECT A FROM T FOR UPDATE", "SELECT A\r\nFROM T"},
        {"SELECT A FROM T ORDER BY A FOR UPDATE OF B", "SELECT A\r\nFROM T\r\nORDER BY A\r\nFOR UPDATE OF B"},
        {"SELECT", ""},
        {"", ""},
        {"   ", ""},
        {"no clause here", ""},
        // A clause may repeat its keyword once; WHERE stays an item in a condition after that.
        {"SELECT SELECT a FROM FROM t", "SELECT a\r\nFROM t"},
        {"SELECT a FROM t WHERE WHERE x", "SELECT a\r\nFROM t\r\nWHERE x"},
        {"SELECT a FROM t WHERE x = 1 WHERE y", "SELECT a\r\nFROM t\r\nWHERE x = 1 WHERE y"},
    };
    // Every case runs at dialect 1, the parser's default.
    for (const auto& c : cases)
        EXPECT_EQ(Rebuilt(c.Statement), c.Expected) << "statement: " << c.Statement;
}

// A literal written right after a word reaches the rebuilt text unchanged and
// does not swallow the clauses after it.
TEST(SelectParser, LiteralAfterWordStaysWhole) {
    struct Case {
        const char* Statement;
        const char* Expected;
    } cases[] = {
        {"SELECT X||'a,b' FROM t", "SELECT X|| 'a,b'\r\nFROM t"},
        {"SELECT X||' - '||Y FROM t WHERE Z = 1", "SELECT X|| ' - ' ||Y\r\nFROM t\r\nWHERE Z = 1"},
        {"SELECT a FROM t WHERE n LIKE 'x%'||'  y' ORDER BY a",
         "SELECT a\r\nFROM t\r\nWHERE n LIKE 'x%' || '  y'\r\nORDER BY a"},
        {"SELECT a FROM t WHERE n=\"A  B\"", "SELECT a\r\nFROM t\r\nWHERE n = \"A  B\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rebuilt(c.Statement), c.Expected) << "statement: " << c.Statement;

    // These items show where the blanks in "X|| ' - ' ||Y" come from. The tokenizer ends the word
    // X|| at the quote and starts ||Y after the closing quote. That gives three items, and the
    // literal is stored without its quotes, with QuoteKind 1.
    TSQLSelectParserKV parser;
    parser.SetSQLText("SELECT X||' - '||Y FROM t WHERE Z = 1");
    EXPECT_EQ(Items(*parser.GetSectionByType(sitSelect)),
              (std::vector<TItem>{{"X||", 35}, {" - ", 50, 1}, {"||Y", 35}}));
    // The WHERE after the literal is still found, so the literal's blanks and dash did not hide
    // the keyword behind it.
    EXPECT_EQ(parser.GetSectionByType(sitWhere)->GetSQLText(), "Z = 1");
}

// The rebuild never glues tokens that would read back as one.
TEST(SelectParser, RebuildKeepsTokensApart) {
    struct Case {
        const char* Statement;
        const char* Expected;
    } cases[] = {
        // "1" and "." glued would read back as the number "1.".
        {"SELECT 1 . x FROM t", "SELECT 1 .x\r\nFROM t"},
        {"SELECT a FROM t WHERE b = 1 .5", "SELECT a\r\nFROM t\r\nWHERE b = 1 .5"},
        {"SELECT a FROM t WHERE b = :p . c", "SELECT a\r\nFROM t\r\nWHERE b = :p.c"},
        // The clause's own keyword as first item is written twice, as a second split skips one.
        {"SELECT a FROM t WHERE WHERE WHERE x", "SELECT a\r\nFROM t\r\nWHERE WHERE WHERE x"},
    };
    // Each case must match its expected text and also pass the round-trip check. The round trip
    // shows that the blanks kept in the rebuild are needed: with "1" and "." glued, the text would
    // split differently.
    for (const auto& c : cases) {
        EXPECT_EQ(Rebuilt(c.Statement), c.Expected) << "statement: " << c.Statement;
        EXPECT_EQ(ParserRoundTrip::Check(c.Statement, 1), "") << "statement: " << c.Statement;
    }
}

// Parsing the rebuilt text gives the same items and the same text again.
TEST(SelectParser, RebuiltTextSplitsIntoTheSameItems) {
    // Each statement mixes features whose rebuild could change the split. These include quoted
    // names, strings with doubled quotes, escape characters, comments, numbers next to dots,
    // unclosed literals, line breaks inside literals and clause keywords in odd places.
    const char* statements[] = {
        "SELECT a, b FROM t WHERE x = 1 ORDER BY a",
        "select T.A, count(*), sum(t.b) from T X, U where X.ID = U.ID and U.N starting with 'A'",
        "SELECT DISTINCT I.ID, I.DESCRIPTION FROM ITEM I LEFT OUTER JOIN ORDERS O ON O.ITEM = I.ID "
        "WHERE I.QUANTITY > 5 AND (O.ID IS NULL OR O.DATE >= '2001-01-01') ORDER BY I.DESCRIPTION DESC, I.ID",
        "SELECT \"Mixed Case\".\"Col\" FROM \"Mixed Case\" WHERE \"Col\" <> 'x''y' COLLATE DE_DE",
        "SELECT * FROM T WHERE A BETWEEN :LO AND :HI AND B NOT LIKE 'a\\_%' ESCAPE '\\'",
        "SELECT A FROM T WHERE EXISTS (SELECT 1 FROM U WHERE U.A = T.A) OR SINGULAR (SELECT * FROM V)",
        "SELECT A FROM T GROUP BY A HAVING MAX(B) > ALL (SELECT C FROM U) UNION SELECT D FROM V",
        "SELECT GEN_ID(G, 1) FROM RDB$DATABASE PLAN (RDB$DATABASE NATURAL)",
        "SELECT X||' - '||Y, 'a,b'||Z FROM T WHERE N CONTAINING 'q' FOR UPDATE OF X",
        "SELECT 1.5 . x, 2 .y, .5, 1.e3 FROM t WHERE a !< 1 AND b != 2 AND c !> 3 AND d = -.1",
        "SELECT a FROM t WHERE WHERE WHERE x AND a = 'unterminated",
        "SELECT a FROM (SELECT b FROM c) x WHERE y IN (SELECT z FROM w ORDER BY z)",
        "xyz SELECT ORDER FOR GROUP LEFT OUTER FROM t STARTING x FULL JOIN u ON 1=1",
        "SELECT \"\" , '' , 'it''s' , \"a\"\"b\" FROM t -- comment\r\n/* x */",
        "SELECT a FROM t WHERE b = 'line\r\nbreak' AND c = \"tab\there\"",
        "SELECT a FROM t ORDER BY a COLLATE PXW_CSY ASCENDING, b DESCENDING",
    };
    // Both dialects are tried because dialect 3 reads double-quoted text as names rather than
    // strings, which changes item types and the quoting the rebuild writes.
    for (const char* statement : statements)
        for (int dialect : {1, 3})
            EXPECT_EQ(ParserRoundTrip::Check(statement, dialect), "")
                << "dialect " << dialect << ", statement: " << statement;
}

// A clause keyword between parentheses that hold no select belongs to a
// function or a window and stays an item of its clause; only one at depth 0
// (or in a nested select's parentheses, as ever) ends the clause.
TEST(SelectParser, ClauseKeywordsInsideFunctionParenthesesAreItems) {
    // Each case names the section whose items are compared. A FROM inside function parentheses
    // keeps the keyword type 2, the FROM section's type, yet stays an item of the clause around
    // it. The rebuild still puts a blank before each opening parenthesis.
    struct Case {
        const char* Statement;
        TSQLItemType Section;
        std::vector<TItem> Expected;
        const char* Rebuilt;
    } cases[] = {
        {"SELECT EXTRACT(YEAR FROM D) AS Y FROM T",
         sitSelect,
         {{"EXTRACT", 35}, {"(", 37}, {"YEAR", 35}, {"FROM", 2}, {"D", 35}, {")", 38}, {"AS", 35}, {"Y", 35}},
         "SELECT EXTRACT (YEAR FROM D) AS Y\r\nFROM T"},
        {"select substring(b from 2 for 1), trim(leading 'b' from b) from t",
         sitSelect,
         {{"substring", 35},
          {"(", 37},
          {"b", 35},
          {"from", 2},
          {"2", 49},
          {"for", 35},
          {"1", 49},
          {")", 38},
          {",", 44},
          {"trim", 35},
          {"(", 37},
          {"leading", 35},
          {"b", 50, 1},
          {"from", 2},
          {"b", 35},
          {")", 38}},
         "SELECT substring (b from 2 for 1), trim (leading 'b' from b)\r\nFROM t"},
        {"SELECT COALESCE(EXTRACT(YEAR FROM D), 0) FROM T WHERE A = 1",
         sitFrom,
         {{"T", 34}},
         "SELECT COALESCE (EXTRACT (YEAR FROM D), 0)\r\nFROM T\r\nWHERE A = 1"},
        {"SELECT SUM(A) OVER (PARTITION BY B ORDER BY C) FROM T ORDER BY A",
         sitOrderBy,
         {{"A", 35}},
         "SELECT SUM (A) OVER (PARTITION BY B ORDER BY C)\r\nFROM T\r\nORDER BY A"},
        {"SELECT A FROM T JOIN U ON EXTRACT(YEAR FROM T.D) = U.Y WHERE B = 1",
         sitFrom,
         {{"T", 34},
          {"JOIN", 20},
          {"U", 34},
          {"ON", 47},
          {"EXTRACT", 34},
          {"(", 37},
          {"YEAR", 34},
          {"FROM", 2},
          {"T", 34},
          {".", 43},
          {"D", 34},
          {")", 38},
          {"=", 25},
          {"U", 34},
          {".", 43},
          {"Y", 34}},
         "SELECT A\r\nFROM T JOIN U ON EXTRACT (YEAR FROM T.D) = U.Y\r\nWHERE B = 1"},
        {"SELECT A FROM T GROUP BY EXTRACT(YEAR FROM D) ORDER BY SUBSTRING(B FROM 1 FOR 2)",
         sitOrderBy,
         {{"SUBSTRING", 35}, {"(", 37}, {"B", 35}, {"FROM", 2}, {"1", 49}, {"FOR", 35}, {"2", 49}, {")", 38}},
         "SELECT A\r\nFROM T\r\nGROUP BY EXTRACT (YEAR FROM D)\r\nORDER BY SUBSTRING (B FROM 1 FOR 2)"},
        // Inside a nested select of a condition: the function's FROM is an
        // item, the select's GROUP BY still ends the condition.
        {"SELECT A FROM T WHERE A IN (SELECT B FROM C WHERE EXTRACT(YEAR FROM D) = 1 GROUP BY B)",
         sitWhere,
         {{"A", 35},
          {"IN", 35},
          {"(", 37},
          {"SELECT", 1},
          {"B", 35},
          {"FROM", 2},
          {"C", 35},
          {"WHERE", 3},
          {"EXTRACT", 35},
          {"(", 37},
          {"YEAR", 35},
          {"FROM", 2},
          {"D", 35},
          {")", 38},
          {"=", 25},
          {"1", 49}},
         "SELECT A\r\nFROM T\r\nWHERE A IN (SELECT B FROM C WHERE EXTRACT (YEAR FROM D) = 1\r\nGROUP BY B)"},
        // A select in parentheses, also one further in, ends them as before.
        {"SELECT A FROM T WHERE X IN ((SELECT A FROM B) UNION (SELECT C FROM D))",
         sitWhere,
         {{"X", 35},
          {"IN", 35},
          {"(", 37},
          {"(", 37},
          {"SELECT", 1},
          {"A", 35},
          {"FROM", 2},
          {"B", 35},
          {")", 38}},
         "SELECT A\r\nFROM T\r\nWHERE X IN ((SELECT A FROM B)\r\nUNION (SELECT C FROM D))"},
        {"SELECT COALESCE((SELECT MAX(A) FROM U), 0) FROM T",
         sitSelect,
         {{"MAX", 31}, {"(", 37}, {"A", 35}, {")", 38}},
         "SELECT MAX (A)\r\nFROM T"},
        // Only on the parenthesis' own line.
        {"SELECT SUBSTRING(B\r\n  FROM 2) FROM T",
         sitSelect,
         {{"SUBSTRING", 35}, {"(", 37}, {"B", 35}},
         "SELECT SUBSTRING (B\r\nFROM T"},
        {"SELECT SUBSTRING('a\nb' FROM 2) FROM T",
         sitSelect,
         {{"SUBSTRING", 35}, {"(", 37}, {"a\nb", 50, 1}},
         "SELECT SUBSTRING ('a\nb'\r\nFROM T"},
    };
    // Each case is checked three ways: the items of the chosen section, the whole rebuilt text,
    // and the round trip at dialect 1. The round trip shows that the blank added before "(" does
    // not change which FROM is taken as an item.
    for (const auto& c : cases) {
        TSQLSelectParserKV parser;
        parser.SetSQLText(c.Statement);
        EXPECT_EQ(Items(*parser.GetSectionByType(c.Section)), c.Expected) << "statement: " << c.Statement;
        EXPECT_EQ(parser.GetSQLText(), c.Rebuilt) << "statement: " << c.Statement;
        EXPECT_EQ(ParserRoundTrip::Check(c.Statement, 1), "") << "statement: " << c.Statement;
    }

    // A clause read on its own follows the same rule.
    TSQLSelectParserKV parser;
    TSQLSelectParserSectionKV* order = parser.GetSectionByType(sitOrderBy);
    // The FROM inside EXTRACT stays an item. The FROM after DESC is at depth 0 and ends the
    // clause, so "FROM T" is missing from the ORDER BY text.
    order->SetSQLText("EXTRACT(MONTH FROM D) DESC, A FROM T");
    EXPECT_EQ(order->GetSQLText(), "EXTRACT (MONTH FROM D) DESC, A");
}

// A q-literal is one string: its value is the item's text, and the rebuild
// writes it in plain quotes, which the engine reads as the same string.
TEST(SelectParser, QLiteralsAreStrings) {
    // Worked values: in q'!a!!' the delimiter is ! and the first !' closes it, so the value is a!.
    // In q' b ' the delimiter is a blank, so the value is b. An unclosed q'{abc keeps abc and is
    // written with a closing quote.
    struct Case {
        const char* Statement;
        TSQLItemType Section;
        std::vector<TItem> Expected;
        const char* Rebuilt;
    } cases[] = {
        {"SELECT q'{a;b}' AS S FROM T",
         sitSelect,
         {{"a;b", 50, 1}, {"AS", 35}, {"S", 35}},
         "SELECT 'a;b' AS S\r\nFROM T"},
        {"SELECT A FROM T WHERE N = Q'(it's)' OR N = q'[x FROM y]' OR N = q'<>' ORDER BY A",
         sitWhere,
         {{"N", 35},
          {"=", 25},
          {"it's", 50, 1},
          {"OR", 22},
          {"N", 35},
          {"=", 25},
          {"x FROM y", 50, 1},
          {"OR", 22},
          {"N", 35},
          {"=", 25},
          {"", 50, 1}},
         "SELECT A\r\nFROM T\r\nWHERE N = 'it''s' OR N = 'x FROM y' OR N = ''\r\nORDER BY A"},
        {"SELECT X||q'!a!!'||Y, q' b ' FROM T",
         sitSelect,
         {{"X||", 35}, {"a!", 50, 1}, {"||Y", 35}, {",", 44}, {"b", 50, 1}},
         "SELECT X|| 'a!' ||Y, 'b'\r\nFROM T"},
        {"SELECT A FROM T WHERE N = q'{abc",
         sitWhere,
         {{"N", 35}, {"=", 25}, {"abc", 50, 1}},
         "SELECT A\r\nFROM T\r\nWHERE N = 'abc'"},
        // At dialect 3 too; a q before a blank is a name.
        {"SELECT q \"q\" FROM T", sitSelect, {{"q", 35}, {"q", 50, 2}}, "SELECT q \"q\"\r\nFROM T"},
    };
    for (const auto& c : cases)
        for (int dialect : {1, 3}) {
            TSQLSelectParserKV parser;
            parser.SQLDialect = dialect;
            parser.SetSQLText(c.Statement);
            // Items are compared only at dialect 1 because at dialect 3 the double-quoted item of
            // the last case becomes a name with another type. The rebuilt text and the round trip
            // must match at both dialects.
            if (dialect == 1) {
                EXPECT_EQ(Items(*parser.GetSectionByType(c.Section)), c.Expected)
                    << "statement: " << c.Statement;
            }
            EXPECT_EQ(parser.GetSQLText(), c.Rebuilt) << "statement: " << c.Statement;
            EXPECT_EQ(ParserRoundTrip::Check(c.Statement, dialect), "") << "statement: " << c.Statement;
        }
}

// Clauses out of order around unbalanced parentheses: the rebuild still
// splits into the same items, as no clause is taken into a parenthesis left
// open by the clause before it.
TEST(SelectParser, RebuildOfUnbalancedParenthesesSplitsTheSame) {
    const char* statements[] = {
        "SELECT a WHERE x) FROM f(",
        "SELECT a ORDER BY z) FROM f(x WHERE y",
        "FROM (SELECT b FROM c) x SELECT f(",
        "SELECT a FROM t JOIN (SELECT b) WHERE y = 1",
        "SELECT a FROM t ORDER BY (SELECT 1 FROM u) FOR UPDATE OF a",
        "SELECT EXTRACT(Y ORDER BY z FROM t",
        "SELECT SUM(b) OVER (ORDER\nBY c) FROM t",
        "SELECT f(a FROM g(b FROM c) FROM d) FROM t WHERE (x ORDER BY y",
    };
    // No single rebuilt text is asserted here; only the round-trip verdict is checked, at both
    // dialects.
    for (const char* statement : statements)
        for (int dialect : {1, 3})
            EXPECT_EQ(ParserRoundTrip::Check(statement, dialect), "")
                << "dialect " << dialect << ", statement: " << statement;
}

// Item types after the clause is read: keywords keep the tokenizer's type,
// words and stars get theirs from the clause and their neighbours.
TEST(SelectParser, ReclassifiesItemsByClauseAndNeighbours) {
    struct Case {
        const char* Statement;
        int Dialect;
        TSQLItemType Section;
        std::vector<TItem> Expected;
    } cases[] = {
        {"SELECT T.A, COUNT(*) FROM T X",
         1,
         sitSelect,
         {{"T", 34}, {".", 43}, {"A", 35}, {",", 44}, {"COUNT", 35}, {"(", 37}, {"*", 13}, {")", 38}}},
        {"SELECT T.A, COUNT(*) FROM T X", 1, sitFrom, {{"T", 34}, {"X", 36}}},
        {"SELECT * FROM T", 1, sitSelect, {{"*", 13}}},
        {"SELECT T.* FROM T", 1, sitSelect, {{"T", 34}, {".", 43}, {"*", 13}}},
        {"SELECT a.b.c FROM T", 1, sitSelect, {{"a", 34}, {".", 43}, {"b", 34}, {".", 43}, {"c", 35}}},
        // AS before an alias is no alias itself.
        {"SELECT X FROM A AS X", 1, sitFrom, {{"A", 34}, {"AS", 51}, {"X", 36}}},
        {"SELECT X FROM A as X JOIN B AS Y ON X.I = Y.I, C",
         1,
         sitFrom,
         {{"A", 34},
          {"as", 51},
          {"X", 36},
          {"JOIN", 20},
          {"B", 34},
          {"AS", 51},
          {"Y", 36},
          {"ON", 47},
          {"X", 34},
          {".", 43},
          {"I", 34},
          {"=", 25},
          {"Y", 34},
          {".", 43},
          {"I", 34},
          {",", 44},
          {"C", 34}}},
        {"SELECT X FROM \"T\" AS \"as\"", 3, sitFrom, {{"T", 34, 2}, {"AS", 51}, {"as", 36, 2}}},
        {"SELECT X FROM A B C", 1, sitFrom, {{"A", 34}, {"B", 36}, {"C", 34}}},
        {"SELECT X FROM ITEM I JOIN ORDERS O ON I.ID = O.ITEM",
         1,
         sitFrom,
         {{"ITEM", 34},
          {"I", 36},
          {"JOIN", 20},
          {"ORDERS", 34},
          {"O", 36},
          {"ON", 47},
          {"I", 34},
          {".", 43},
          {"ID", 34},
          {"=", 25},
          {"O", 34},
          {".", 43},
          {"ITEM", 34}}},
        {"SELECT X FROM T ORDER BY a DESC, b",
         1,
         sitOrderBy,
         {{"a", 35}, {"DESC", 19}, {",", 44}, {"b", 35}}},
        {"SELECT X FROM T WHERE x COLLATE DE_DE", 1, sitWhere, {{"x", 35}, {"COLLATE", 16}, {"DE_DE", 17}}},
        {"SELECT X FROM T PLAN (T NATURAL)", 1, sitPlan, {{"(", 37}, {"T", 51}, {"NATURAL", 51}, {")", 38}}},
        {"SELECT X FROM T WHERE a = 'it''s'", 1, sitWhere, {{"a", 35}, {"=", 25}, {"it's", 50, 1}}},
        {"SELECT X FROM T HAVING COUNT(*) > 1",
         1,
         sitHaving,
         {{"COUNT", 35}, {"(", 37}, {"*", 32}, {")", 38}, {">", 25}, {"1", 49}}},
        // A star counts only between parentheses and with two items ahead of it.
        {"SELECT X FROM T WHERE (*) = a * b",
         1,
         sitWhere,
         {{"(", 37}, {"*", 41}, {")", 38}, {"=", 25}, {"a", 35}, {"*", 41}, {"b", 35}}},
        {"SELECT X FROM T WHERE ID = :_LOCATE1 AND N IS NOT NULL",
         1,
         sitWhere,
         {{"ID", 35},
          {"=", 25},
          {":_LOCATE1", 33},
          {"AND", 21},
          {"N", 35},
          {"IS", 24},
          {"NOT", 23},
          {"NULL", 48}}},
        {"SELECT X FROM T WHERE A IN (SELECT B FROM C)",
         1,
         sitWhere,
         {{"A", 35}, {"IN", 35}, {"(", 37}, {"SELECT", 1}, {"B", 35}, {"FROM", 2}, {"C", 35}, {")", 38}}},
        // Double quotes: a string below dialect 3, a name from dialect 3 on.
        {"SELECT X FROM T WHERE \"Name\" = 1", 1, sitWhere, {{"Name", 50, 2}, {"=", 25}, {"1", 49}}},
        {"SELECT X FROM T WHERE \"Name\" = 1", 3, sitWhere, {{"Name", 35, 2}, {"=", 25}, {"1", 49}}},
        {"SELECT \"T\".\"C\" FROM T", 3, sitSelect, {{"T", 34, 2}, {".", 43}, {"C", 35, 2}}},
        {"SELECT X FROM \"Item\" I", 3, sitFrom, {{"Item", 34, 2}, {"I", 36}}},
        {"SELECT X FROM \"Item\" I", 1, sitFrom, {{"Item", 50, 2}, {"I", 34}}},
        {"SELECT X FROM T WHERE a = 'x' COLLATE \"C\"",
         3,
         sitWhere,
         {{"a", 35}, {"=", 25}, {"x", 50, 1}, {"COLLATE", 16}, {"C", 17, 2}}},
    };
    // Each case builds a fresh parser at its own dialect before splitting, because item types
    // depend on it. In FROM, words alternate in type: "A B C" gives A and C one type and B
    // another, since B follows a table word and C follows an alias.
    for (const auto& c : cases) {
        TSQLSelectParserKV parser;
        parser.SQLDialect = c.Dialect;
        parser.SetSQLText(c.Statement);
        EXPECT_EQ(Items(*parser.GetSectionByType(c.Section)), c.Expected)
            << "dialect " << c.Dialect << ", statement: " << c.Statement;
    }
}

// A section's SetSQLText accepts its text with or without a leading keyword of its own type. The
// keyword is not stored as an item, because both forms give equal item lists.
TEST(SelectParserSection, ReadsAClauseWithOrWithoutItsKeyword) {
    TSQLSelectParserKV parser;
    TSQLSelectParserSectionKV* where = parser.GetSectionByType(sitWhere);
    where->SetSQLText("WHERE QUANTITY > 5");
    const auto withKeyword = Items(*where);
    where->SetSQLText("QUANTITY > 5");
    EXPECT_EQ(Items(*where), withKeyword);
    EXPECT_EQ(where->GetSQLText(), "QUANTITY > 5");

    // Text after a keyword that ends the clause is dropped; other clauses stay as they were.
    parser.GetSectionByType(sitOrderBy)->SetSQLText("ORDER BY A");
    where->SetSQLText("x = 1 ORDER BY y");
    EXPECT_EQ(where->GetSQLText(), "x = 1");
    EXPECT_EQ(parser.GetSectionByType(sitOrderBy)->GetSQLText(), "A");

    where->SetSQLText("");
    EXPECT_EQ(where->GetCount(), 0);
    EXPECT_EQ(where->GetSQLText(), "");
    // SELECT and FROM were never filled, so the rebuilt statement holds only the ORDER BY line,
    // with no SELECT before it.
    EXPECT_EQ(parser.GetSQLText(), "ORDER BY A");
}

// InternalSetSQLText reads from a cursor shared with the caller. It stops at the next clause
// keyword and returns that keyword's type, so the same cursor can be handed to the section of the
// returned type. At the end it returns sitEnd with the cursor on the NUL.
TEST(SelectParserSection, InternalSetSQLTextReturnsTheKeywordThatEndedTheClause) {
    TSQLSelectParserKV parser;
    const std::string text = "a, b FROM t ORDER BY c";
    const char* cursor = text.c_str();
    EXPECT_EQ(parser.GetSectionByType(sitSelect)->InternalSetSQLText(cursor), sitFrom);
    EXPECT_EQ(parser.GetSectionByType(sitFrom)->InternalSetSQLText(cursor), sitOrderBy);
    EXPECT_EQ(parser.GetSectionByType(sitOrderBy)->InternalSetSQLText(cursor), sitEnd);
    EXPECT_EQ(*cursor, '\0');
    EXPECT_EQ(parser.GetSQLText(), "SELECT a, b\r\nFROM t\r\nORDER BY c");
}

// SetSQLText empties every section first, so WHERE and ORDER BY from the first statement do not
// survive the second. ClearSections empties the items but keeps all nine sections.
TEST(SelectParser, SettingTextAgainReplacesEveryClause) {
    TSQLSelectParserKV parser;
    parser.SetSQLText("SELECT a FROM t WHERE b = 1 ORDER BY a");
    parser.SetSQLText("SELECT c FROM u");
    EXPECT_EQ(parser.GetSQLText(), "SELECT c\r\nFROM u");
    parser.ClearSections();
    EXPECT_EQ(parser.GetCount(), 9);
    EXPECT_EQ(parser.GetSQLText(), "");
}

// The items callers insert keep text and type; the clause rebuilds them with
// the spacing rules (here the keyset and refresh conditions of the dataset).
TEST(SelectParserSection, CallerItemsRebuildWithTheSpacingRules) {
    TSQLSelectParserKV parser;
    parser.SetSQLText("SELECT ID FROM ITEM WHERE QUANTITY > 5");
    TSQLSelectParserSectionKV* w = parser.GetSectionByType(sitWhere);
    // The inserts wrap the existing condition. First "(" and ")" go around QUANTITY > 5. Then AND
    // and an empty pair of parentheses go in front of it. Finally three items fill that pair at
    // positions 1, 2 and 3.
    w->InsertItem(0, "(", sitOpenParen);
    w->AddItem(")", sitCloseParen);
    w->InsertItem(0, "AND", sitAnd);
    w->InsertItem(0, ")", sitCloseParen);
    w->InsertItem(0, "(", sitOpenParen);
    int at = 1;
    for (auto [text, type] : {std::pair{"A", sitColumn}, {">=", sitComparison}, {":_LOCATE1", sitParameter}})
        w->InsertItem(at++, text, type);
    // There is no blank after "(" and none before ")", and single blanks separate the rest. These
    // are the same rules the parsed items follow.
    EXPECT_EQ(w->GetSQLText(), "(A >= :_LOCATE1) AND (QUANTITY > 5)");
    EXPECT_EQ(parser.GetSQLText(), "SELECT ID\r\nFROM ITEM\r\nWHERE (A >= :_LOCATE1) AND (QUANTITY > 5)");

    // A section outside any parser still rebuilds, and AddItem returns each new item's index. A
    // text given with its quotes and type sitOther keeps QuoteKind 0, so GetSQLText writes it
    // exactly as given.
    TSQLSelectParserSectionKV lone;
    EXPECT_EQ(lone.AddItem("T", sitTable), 0);
    EXPECT_EQ(lone.AddItem(".", sitDot), 1);
    EXPECT_EQ(lone.AddItem("C", sitColumn), 2);
    EXPECT_EQ(lone.AddItem(",", sitComma), 3);
    EXPECT_EQ(lone.AddItem("'x'", sitOther), 4);
    EXPECT_EQ(lone.GetSQLText(), "T.C, 'x'");
    EXPECT_EQ(lone.GetItem(4)->QuoteKind, 0);
    EXPECT_EQ(lone.GetItem(4)->ItemType, sitOther);
}

// QuoteKind 1 wraps the text in single quotes and 2 in double quotes, doubling only that quote
// inside. Kind 0 returns the text unchanged. So it's becomes 'it''s', while a"b with kind 1 keeps
// its double quote single.
TEST(SelectParserItem, GetQuotedTextRestoresQuotes) {
    struct Case {
        const char* Text;
        int QuoteKind;
        const char* Expected;
    } cases[] = {
        {"it's", 1, "'it''s'"}, {"a\"b", 2, "\"a\"\"b\""}, {"a\"b", 1, "'a\"b'"},
        {"", 1, "''"},          {"x'y", 0, "x'y"},
    };
    for (const auto& c : cases) {
        TSQLSelectParserItemKV item;
        item.Text = c.Text;
        item.QuoteKind = c.QuoteKind;
        EXPECT_EQ(item.GetQuotedText(), c.Expected);
    }
    // A default item is empty, typed sitOther, unquoted and attached to no section.
    TSQLSelectParserItemKV fresh;
    EXPECT_EQ(fresh.Text, "");
    EXPECT_EQ(fresh.ItemType, sitOther);
    EXPECT_EQ(fresh.QuoteKind, 0);
    EXPECT_EQ(fresh.Section, nullptr);
}

// A section without a parser reports dialect 1. A section in a parser reads the parser's current
// dialect, so setting SQLDialect after construction reaches sections that already exist.
TEST(SelectParserSection, DialectComesFromTheParser) {
    TSQLSelectParserSectionKV lone;
    EXPECT_EQ(lone.GetSQLDialect(), 1);
    EXPECT_EQ(lone.SectionType, sitOther);
    EXPECT_EQ(lone.Name, "");
    EXPECT_EQ(lone.Parser, nullptr);
    TSQLSelectParserKV parser;
    parser.SQLDialect = 3;
    EXPECT_EQ(parser.GetSection(0)->GetSQLDialect(), 3);
}

// Passes only if f throws EListError whose message carries the given index. A call that returns
// normally is reported as a failure; any other exception propagates out of the helper.
void ExpectListError(const std::function<void()>& f, int index) {
    try {
        f();
        ADD_FAILURE() << "no error for index " << index;
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(index) + ")");
    }
}

// Insert positions run from 0 to Count inclusive, while GetItem and DeleteItem take 0 to Count-1.
// Each failing call raises before changing the list, as the text "a b" afterwards shows.
TEST(SelectParserSection, IndexErrorsLeaveTheItemsAlone) {
    TSQLSelectParserSectionKV section;
    section.AddItem("a", sitColumn);
    section.AddItem("b", sitColumn);
    ExpectListError([&] { section.InsertItem(3, "x", sitOther); }, 3);
    ExpectListError([&] { section.InsertItem(-1, "x", sitOther); }, -1);
    ExpectListError([&] { section.GetItem(2); }, 2);
    ExpectListError([&] { section.DeleteItem(2); }, 2);
    ExpectListError([&] { section.DeleteItem(-1); }, -1);
    TSQLSelectParserSectionKV other;
    other.AddItem("c", sitColumn);
    // Deleting by pointer searches only this section. An item of another section is not found, so
    // the call reports index -1, and the other section keeps its item.
    ExpectListError([&] { section.DeleteItem(other.GetItem(0)); }, -1);
    EXPECT_EQ(section.GetSQLText(), "a b");
    EXPECT_EQ(other.GetCount(), 1);

    section.InsertItem(2, "c", sitColumn);
    section.InsertItem(0, "z", sitColumn);
    EXPECT_EQ(section.GetSQLText(), "z a b c");
    // From "z a b c", item 1 is a; deleting it and then index 0 (z) leaves "b c".
    section.DeleteItem(section.GetItem(1));
    section.DeleteItem(0);
    EXPECT_EQ(section.GetSQLText(), "b c");
    section.Clear();
    EXPECT_EQ(section.GetCount(), 0);
}

// AddSection appends after the nine standard sections and returns the new index. A type already in
// the table is accepted, but GetSectionByType returns the first match. An added section rebuilds
// with its own name as the line's keyword, in table order after the others.
TEST(SelectParser, SectionsAddedByTheCaller) {
    TSQLSelectParserKV parser;
    EXPECT_EQ(parser.AddSection("ROWS", sitOther), 9);
    EXPECT_EQ(parser.AddSection("AGAIN", sitWhere), 10);
    TSQLSelectParserSectionKV* rows = parser.GetSection(9);
    EXPECT_EQ(rows->Parser, &parser);
    EXPECT_EQ(rows->Name, "ROWS");
    EXPECT_EQ(parser.GetSectionByType(sitWhere), parser.GetSection(2)); // first in table order
    rows->AddItem("10", sitNumber);
    parser.GetSection(0)->AddItem("a", sitColumn);
    EXPECT_EQ(parser.GetSQLText(), "SELECT a\r\nROWS 10");
    ExpectListError([&] { parser.GetSection(11); }, 11);
    ExpectListError([&] { parser.GetSection(-1); }, -1);
}

// GetSectionByType raises EDatabaseError for any type no section has. Here that covers
// sitTransaction, sitOther and sitEnd.
TEST(SelectParser, UnknownSectionTypeRaisesDatabaseError) {
    TSQLSelectParserKV parser;
    for (TSQLItemType type : {sitTransaction, sitOther, sitEnd}) {
        try {
            parser.GetSectionByType(type);
            ADD_FAILURE() << "no error for type " << int(type);
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), "SQL-Parser section not found");
        }
    }
    // Binds the German message tables for the rest of the scope and unbinds both modules at scope
    // exit, so later tests see the default messages again. The same parser then raises German
    // text, which shows that the message is looked up when it is raised.
    struct GermanBound {
        GermanBound() { BindGermanMessages(); }
        ~GermanBound() {
            UnbindLanguageTable(IbconstkvModule);
            UnbindLanguageTable(DbconstkvModule);
        }
    } german;
    try {
        parser.GetSectionByType(sitTransaction);
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "SQL-Parser Sektion nicht gefunden");
    }
}

} // namespace
