/*
 * Drives the tokenizer directly. GetNextToken is called in a loop until sitEnd, and each token's
 * raw text and type are compared; ScanToken and QLiteralValue are also checked on their own. The
 * cases fix where tokens end: blanks, operators, punctuation and quotes split words. Two- and
 * three-word keywords are joined only after a successful look-ahead. The q'..' and x'..' literals
 * stay one token each, and quotes stay in the raw text.
 */
#include "SQLSelectParserKVInternal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using SQLSelectParserKV::GetNextToken;
using SQLSelectParserKV::ScanToken;

namespace {

struct TToken {
    std::string Text;
    int Type;
    bool operator==(const TToken&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TToken& t) {
    return os << "[" << t.Text << "]/" << t.Type;
}

// Collects every token up to sitEnd. Each call should consume at least one character, so more
// tokens than characters plus one means the cursor stopped moving, and the loop gives up instead
// of running forever. The cursor must end on the NUL.
std::vector<TToken> Tokens(const std::string& text) {
    std::vector<TToken> result;
    const char* cursor = text.c_str();
    AnsiString token;
    for (;;) {
        const TSQLItemType type = GetNextToken(cursor, token);
        if (type == sitEnd) break;
        result.push_back({token, type});
        if (result.size() > text.size() + 1) ADD_FAILURE() << "no progress on " << text;
        if (result.size() > text.size() + 1) break;
    }
    EXPECT_EQ(*cursor, '\0') << text;
    return result;
}

struct TTokenCase {
    const char* Text;
    std::vector<TToken> Expected;
};

void RunCases(const std::vector<TTokenCase>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.Text), c.Expected) << "text: " << c.Text;
}

// Keywords are matched case-insensitively, but the token keeps its written case. The clause
// keywords come back with their section's type, for example select 1 and from 2.
TEST(Tokenizer, WordsKeepTheirCaseAndKeywordsAreFoundInAnyCase) {
    RunCases({
        {"select a from t", {{"select", 1}, {"a", 51}, {"from", 2}, {"t", 51}}},
        {"Where HAVING union Plan", {{"Where", 3}, {"HAVING", 5}, {"union", 6}, {"Plan", 7}}},
        {"asc ascending Desc DESCENDING", {{"asc", 18}, {"ascending", 18}, {"Desc", 19}, {"DESCENDING", 19}}},
        {"transaction distinct all some any collate",
         {{"transaction", 10}, {"distinct", 11}, {"all", 12}, {"some", 14}, {"any", 15}, {"collate", 16}}},
        {"and or not is exists singular containing like between escape on null",
         {{"and", 21},
          {"or", 22},
          {"not", 23},
          {"is", 24},
          {"exists", 26},
          {"singular", 27},
          {"containing", 28},
          {"like", 30},
          {"between", 45},
          {"escape", 46},
          {"on", 47},
          {"null", 48}}},
        {"sum avg max min cast upper gen_id",
         {{"sum", 31}, {"avg", 31}, {"max", 31}, {"min", 31}, {"cast", 31}, {"upper", 31}, {"gen_id", 31}}},
        // COUNT is no function word; a keyword inside quotes is no keyword.
        {"COUNT 'SELECT' \"FROM\"", {{"COUNT", 51}, {"'SELECT'", 51}, {"\"FROM\"", 51}}},
        {"SELECTED FROM_X", {{"SELECTED", 51}, {"FROM_X", 51}}},
        {":_LOCATE1 :x.y", {{":_LOCATE1", 33}, {":x", 33}, {".", 43}, {"y", 51}}},
        // Upper-casing is ASCII only: other bytes are word characters as they stand.
        {"s\xC3\xA9lect \xE9", {{"s\xC3\xA9lect", 51}, {"\xE9", 51}}},
    });
}

// A pair is joined with one blank whatever separated its words. If the second word is missing or
// quoted, the first comes back as a plain word and the next word is read again as its own token.
// STARTING keeps its keyword type even alone.
TEST(Tokenizer, TwoWordKeywordsLookAheadWithoutConsumingOtherWords) {
    RunCases({
        {"order\r\n   \tby", {{"order by", 8}}},
        {"Group By x", {{"Group By", 4}, {"x", 51}}},
        {"GROUP x", {{"GROUP", 51}, {"x", 51}}},
        {"GROUP", {{"GROUP", 51}}},
        {"ORDER \"BY\"", {{"ORDER", 51}, {"\"BY\"", 51}}},
        {"FOR UPDATE", {{"FOR UPDATE", 9}}},
        {"FOR x", {{"FOR", 51}, {"x", 51}}},
        {"STARTING WITH 'a'", {{"STARTING WITH", 29}, {"'a'", 51}}},
        {"STARTING x", {{"STARTING", 29}, {"x", 51}}},
        {"STARTING", {{"STARTING", 29}}},
    });
}

// A join phrase is taken whole only if it ends in JOIN. LEFT OUTER without JOIN still comes back
// as one plain token holding both words.
TEST(Tokenizer, JoinPhrases) {
    RunCases({
        {"JOIN", {{"JOIN", 20}}},
        {"LEFT OUTER JOIN", {{"LEFT OUTER JOIN", 20}}},
        {"left  outer\njoin t", {{"left outer join", 20}, {"t", 51}}},
        {"LEFT OUTER x", {{"LEFT OUTER", 51}, {"x", 51}}},
        {"LEFT OUTER", {{"LEFT OUTER", 51}}},
        {"LEFT x", {{"LEFT", 51}, {"x", 51}}},
        {"LEFT", {{"LEFT", 51}}},
        {"OUTER JOIN", {{"OUTER JOIN", 20}}},
        {"INNER JOIN RIGHT JOIN FULL OUTER JOIN",
         {{"INNER JOIN", 20}, {"RIGHT JOIN", 20}, {"FULL OUTER JOIN", 20}}},
        // The cursor stays after OUTER when no JOIN follows it.
        {"LEFT OUTER OUTER JOIN", {{"LEFT OUTER", 51}, {"OUTER JOIN", 20}}},
    });
}

// A quoted token runs to its matching quote, taking a doubled quote as content, or to the end of
// the text if it is never closed. Line breaks inside do not end it. So 'a'' reads '' as content
// and stays open to the end.
TEST(Tokenizer, QuotedTokens) {
    RunCases({
        {"'it''s'", {{"'it''s'", 51}}},
        {"'abc", {{"'abc", 51}}},
        {"'", {{"'", 51}}},
        {"''''", {{"''''", 51}}},
        {"'a\"b' \"c'd\"", {{"'a\"b'", 51}, {"\"c'd\"", 51}}},
        {"'a, b\r\n FROM x'y", {{"'a, b\r\n FROM x'", 51}, {"y", 51}}},
        {"'a''", {{"'a''", 51}}},
        {"'a' 'b'", {{"'a'", 51}, {"'b'", 51}}},
    });
}

// A quote inside a word ends the word: the literal after it stays whole.
TEST(Tokenizer, QuoteAfterWordStartsQuotedToken) {
    // In it's, the quote starts a literal that is never closed, so 's runs to the end of the text.
    RunCases({
        {"X||'a,b'", {{"X||", 51}, {"'a,b'", 51}}},
        {"X||' - '||Y FROM t", {{"X||", 51}, {"' - '", 51}, {"||Y", 51}, {"FROM", 2}, {"t", 51}}},
        {"abc\"d e\"", {{"abc", 51}, {"\"d e\"", 51}}},
        {"1.5'x'", {{"1.5", 49}, {"'x'", 51}}},
        {":p'q'", {{":p", 33}, {"'q'", 51}}},
        {"it's", {{"it", 51}, {"'s", 51}}},
    });
}

// The engine's q'<d>...<d>' literal is one token whatever it holds; a
// bracket as delimiter closes with its partner, any other with itself.
TEST(Tokenizer, QLiteralsAreOneToken) {
    RunCases({
        {"q'{a;b}'", {{"q'{a;b}'", 51}}},
        {"Q'(it's)' q'[x]' q'<y>'", {{"Q'(it's)'", 51}, {"q'[x]'", 51}, {"q'<y>'", 51}}},
        {"q'{a}b}' q'!a!!' q' a '", {{"q'{a}b}'", 51}, {"q'!a!!'", 51}, {"q' a '", 51}}},
        {"q'{ FROM x'' -- }',y", {{"q'{ FROM x'' -- }'", 51}, {",", 44}, {"y", 51}}},
        {"X||q'{a}'||Y", {{"X||", 51}, {"q'{a}'", 51}, {"||Y", 51}}},
        {"(q'(x)')", {{"(", 37}, {"q'(x)'", 51}, {")", 38}}},
        // Unterminated: to the end of the text.
        {"q'{abc", {{"q'{abc", 51}}},
        {"q'{a}", {{"q'{a}", 51}}},
        // Not a q-literal: a blank before the quote, a longer word, nothing after the quote.
        {"q '{a}'", {{"q", 51}, {"'{a}'", 51}}},
        {"abq'x'", {{"abq", 51}, {"'x'", 51}}},
        {"q'", {{"q", 51}, {"'", 51}}},
    });

    // The value lies between the opening delimiter and the first closing delimiter followed by a
    // quote. For q'}' the closing }' never appears, so Closed is false and the value is the
    // leftover quote.
    struct Case {
        const char* Token;
        bool IsLiteral;
        const char* Value;
        bool Closed;
    } cases[] = {
        {"q'{a;b}'", true, "a;b", true}, {"Q'(it's)'", true, "it's", true}, {"q'!a!!'", true, "a!", true},
        {"q'{}'", true, "", true},       {"q' a '", true, "a", true},       {"q'{abc", true, "abc", false},
        {"q'}'", true, "'", false},      {"'a'", false, "", false},         {"q", false, "", false},
    };
    for (const auto& c : cases) {
        AnsiString value;
        bool closed = false;
        EXPECT_EQ(SQLSelectParserKV::QLiteralValue(c.Token, value, closed), c.IsLiteral) << c.Token;
        // Value and Closed are checked only when the token is a q-literal.
        if (!c.IsLiteral) continue;
        EXPECT_EQ(value, c.Value) << c.Token;
        EXPECT_EQ(closed, c.Closed) << c.Token;
    }
}

// The engine's binary literal keeps its prefix: apart, the engine reads no value.
TEST(Tokenizer, BinaryLiteralsAreOneToken) {
    RunCases({
        {"x'4142' X'00'", {{"x'4142'", 51}, {"X'00'", 51}}},
        {"x'41''' n'a',y", {{"x'41'''", 51}, {"n", 51}, {"'a'", 51}, {",", 44}, {"y", 51}}},
        {"K=x'41'", {{"K", 51}, {"=", 25}, {"x'41'", 51}}},
        {"x'abc", {{"x'abc", 51}}},
        // A blank or a longer word before the quote: a word and a string.
        {"x '41'", {{"x", 51}, {"'41'", 51}}},
        {"ax'41'", {{"ax", 51}, {"'41'", 51}}},
    });
}

// Two-character comparisons are matched from the left: >>= gives > then >=, and !!= gives ! then
// !=. A lone ! or / is a plain token, and -- is two minus signs, not a comment.
TEST(Tokenizer, OperatorsAndPunctuation) {
    RunCases({
        {"a<>b", {{"a", 51}, {"<>", 25}, {"b", 51}}},
        {"a=<b", {{"a", 51}, {"=", 25}, {"<", 25}, {"b", 51}}},
        {"<= >= !< !> != < > =",
         {{"<=", 25}, {">=", 25}, {"!<", 25}, {"!>", 25}, {"!=", 25}, {"<", 25}, {">", 25}, {"=", 25}}},
        {">>=", {{">", 25}, {">=", 25}}},
        {"!x", {{"!", 51}, {"x", 51}}},
        {"!!=", {{"!", 51}, {"!=", 25}}},
        {"a/b", {{"a", 51}, {"/", 51}, {"b", 51}}},
        {"//", {{"/", 51}, {"/", 51}}},
        {"+-*(),.", {{"+", 39}, {"-", 40}, {"*", 41}, {"(", 37}, {")", 38}, {",", 44}, {".", 43}}},
        {"--", {{"-", 40}, {"-", 40}}},
    });
}

// A token starting with a digit also takes letters and dots, so 1.5.6 and 12ab are one number
// each, but a plus sign ends it, giving 1e + 5. A word does not stop at ;, |, : or brackets.
TEST(Tokenizer, WhereWordsEnd) {
    RunCases({
        {"T.COL", {{"T", 51}, {".", 43}, {"COL", 51}}},
        {"1.5 1.5.6 1.x", {{"1.5", 49}, {"1.5.6", 49}, {"1.x", 49}}},
        {".5", {{".", 43}, {"5", 49}}},
        {"12ab", {{"12ab", 49}}},
        {"1e+5", {{"1e", 49}, {"+", 39}, {"5", 49}}},
        {"X; a||b a:b[c]", {{"X;", 51}, {"a||b", 51}, {"a:b[c]", 51}}},
        {"a+b-c>d<e=f!g,h(i)j*k/l",
         {{"a", 51}, {"+", 39}, {"b", 51}, {"-", 40}, {"c", 51}, {">", 25}, {"d", 51}, {"<", 25},
          {"e", 51}, {"=", 25}, {"f", 51}, {"!", 51}, {"g", 51}, {",", 44}, {"h", 51}, {"(", 37},
          {"i", 51}, {")", 38}, {"j", 51}, {"*", 41}, {"k", 51}, {"/", 51}, {"l", 51}}},
        // Only blank, tab, CR and LF separate; other control characters are word characters.
        {"a\tb\rc\nd e", {{"a", 51}, {"b", 51}, {"c", 51}, {"d", 51}, {"e", 51}}},
        {"a\vb\fc", {{"a\vb\fc", 51}}},
    });
}

// At the end of the text GetNextToken leaves the token as it was and the cursor on the NUL, so a
// further call gives sitEnd again.
TEST(Tokenizer, EndOfText) {
    for (const char* text : {"", " ", " \r\n\t  \r\n"}) {
        const char* cursor = text;
        AnsiString token = "kept";
        EXPECT_EQ(GetNextToken(cursor, token), sitEnd) << "[" << text << "]";
        EXPECT_EQ(token, "kept");
        EXPECT_EQ(*cursor, '\0');
        EXPECT_EQ(GetNextToken(cursor, token), sitEnd);
    }
}

// ScanToken skips leading blanks and stops right after the token. Here that is 9 characters in:
// two blanks plus the seven of "Mixed" with its quotes.
TEST(Tokenizer, ScanTokenReadsRawTokensAndMovesTheCursorPastThem) {
    const std::string text = "  \"Mixed\"  , 'x''y'  order  by";
    const char* cursor = text.c_str();
    AnsiString token;
    ASSERT_TRUE(ScanToken(cursor, token));
    EXPECT_EQ(token, "\"Mixed\"");
    EXPECT_EQ(cursor, text.c_str() + 9);
    ASSERT_TRUE(ScanToken(cursor, token));
    EXPECT_EQ(token, ",");
    ASSERT_TRUE(ScanToken(cursor, token));
    EXPECT_EQ(token, "'x''y'");
    // ScanToken itself knows no keywords.
    ASSERT_TRUE(ScanToken(cursor, token));
    EXPECT_EQ(token, "order");
    ASSERT_TRUE(ScanToken(cursor, token));
    EXPECT_EQ(token, "by");
    EXPECT_FALSE(ScanToken(cursor, token));
    EXPECT_EQ(token, "by");
    EXPECT_EQ(cursor, text.c_str() + text.size());
}

// When GROUP finds no BY, the cursor stays right after GROUP, at 5, rather than after the blanks
// or x, and the token is sitOther.
TEST(Tokenizer, LookAheadLeavesCursorAfterFirstWord) {
    const std::string text = "GROUP   x";
    const char* cursor = text.c_str();
    AnsiString token;
    EXPECT_EQ(GetNextToken(cursor, token), sitOther);
    EXPECT_EQ(cursor, text.c_str() + 5);
}

} // namespace
