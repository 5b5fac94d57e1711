// Arbitrary bytes laid over a bookmark (each byte of the input xor-ed into
// the byte at its place) and the block, exactly a bookmark's size, handed to
// GotoBookmark: it must be refused with the bookmark error and move nothing,
// or not find a row, or land on the row whose key it holds; never read
// outside the block.
#include "FuzzDatabase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using RB = TIBRVRecordBuffer;

// A key of each kind the bookmark check bounds; one row per R, keys of many lengths.
const std::vector<AnsiString> Schema = {
    "CREATE TABLE BK (K VARCHAR(20) NOT NULL, N NUMERIC(9,2) NOT NULL, S SMALLINT NOT NULL,"
    " D DATE NOT NULL, T TIMESTAMP NOT NULL, M TIME NOT NULL, V INTEGER NOT NULL, PRIMARY KEY (K, N, S, D, "
    "T, M))",
    "EXECUTE BLOCK AS DECLARE R INTEGER = 1; BEGIN WHILE (R <= 12) DO BEGIN"
    " INSERT INTO BK VALUES (RPAD('k', :R, 'x'), :R * 1.25, :R, DATEADD(:R DAY TO DATE '2020-01-01'),"
    " DATEADD(:R HOUR TO TIMESTAMP '2020-01-01 00:00:00.0001'), DATEADD(:R MINUTE TO TIME '10:00:00'), :R);"
    " R = R + 1; END END"};

// The dataset, its bookmark size in view.
class TFuzzRowvane : public TIBRowvaneKV {
public:
    using TIBRowvaneKV::GetBookmarkSize;
    using TIBRowvaneKV::TIBRowvaneKV;
};

struct TState {
    FuzzDatabase::TDatabase Base{Schema};
    TFuzzRowvane DataSet{nullptr};
    std::vector<char> Original;
    TState() {
        DataSet.SetDatabase(Base.Db.get());
        DataSet.SetTransaction(Base.Tr.get());
        DataSet.GetSelectSQL()->SetText("SELECT V, K, N, S, D, T, M FROM BK ORDER BY V");
        DataSet.SetKeyColumns("K,N,S,D,T,M");
        DataSet.Open();
        DataSet.MoveBy(6);
        TBookmark bookmark = DataSet.GetBookmark();
        Original.assign(static_cast<char*>(bookmark),
                        static_cast<char*>(bookmark) + DataSet.GetBookmarkSize());
        DataSet.FreeBookmark(bookmark);
    }
    ~TState() { DataSet.Close(); }
};

TState& State() {
    static TState state;
    return state;
}

// The key values of a bookmark of this dataset as the engine compares them:
// a text without its trailing blanks, every other value by its bytes.
std::string KeyOf(char* Bookmark) {
    std::string key;
    for (int i = 0; i < RB::GetFieldCount(Bookmark); ++i) {
        PFieldHdr hdr = RB::FieldHdr(Bookmark, i);
        const char* value = Bookmark + hdr.GetOffset();
        std::string part = hdr.GetFieldType() == ftString
                               ? std::string(value, static_cast<size_t>(hdr.GetActualLength()))
                               : std::string(value, static_cast<size_t>(hdr.GetDataSize()));
        if (hdr.GetFieldType() == ftString) part.erase(part.find_last_not_of(' ') + 1);
        key += part + '\1';
    }
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    TState& state = State();
    TFuzzRowvane& ds = state.DataSet;
    const size_t size = state.Original.size();
    auto block = std::make_unique<char[]>(size); // nothing past it may be read
    std::memcpy(block.get(), state.Original.data(), size);
    for (size_t i = 0; i < Size && i < size; ++i)
        block[i] = static_cast<char>(block[i] ^ static_cast<char>(Data[i]));
    ds.First();
    int first = ds.FieldByName("V")->GetAsInteger();
    bool valid = ds.BookmarkValid(block.get());
    try {
        ds.GotoBookmark(block.get());
    } catch (const EIBRVError& e) {
        if (e.ErrorCode == rveBmRecMismatch ? valid : (e.ErrorCode != rveRecordNotFound || !valid))
            FuzzDatabase::Fault("a bookmark's refusal and its check disagree", e.Message());
        if (ds.FieldByName("V")->GetAsInteger() != first) FuzzDatabase::Fault("a refused bookmark moved", "");
        return 0;
    }
    if (!valid) FuzzDatabase::Fault("a bookmark the check refuses was gone to", "");
    TBookmark landed = ds.GetBookmark();
    std::string key = KeyOf(static_cast<char*>(landed));
    ds.FreeBookmark(landed);
    if (key != KeyOf(block.get())) FuzzDatabase::Fault("a bookmark landed on another key's row", "");
    return 0;
}
