// Column lists, order items, the table-alias list and the SQL text property.
#include "IBRowvaneKVInternal.h"

using Ibrowvanekv::InsertRangeError;
using Ibrowvanekv::NewParser;
using Ibrowvanekv::Refuse;

// ---------------------------------------------------------------------------
// TIBRVColumn

TIBRVColumn::TIBRVColumn(TObject* AOwner) : FOwner(AOwner) {}

// The table name is used as stored, not normalised; for example, table "T" and column "ID" give
// "T.ID", and an empty table gives just "ID".
AnsiString TIBRVColumn::GetFullColumnName() const {
    if (FTableName.empty()) return FColumnName;
    return FTableName + "." + FColumnName;
}

// Both the table and column forms are normalised with ExtractIdentifier at the dialect of the
// owning list, so quoting follows the dialect that list reports.
AnsiString TIBRVColumn::GetTableNameEx() const {
    return ExtractIdentifier(GetSQLDialect(), FTableName);
}

AnsiString TIBRVColumn::GetColumnNameEx() const {
    return ExtractIdentifier(GetSQLDialect(), FColumnName);
}

AnsiString TIBRVColumn::GetFullColumnNameEx() const {
    // The test is made on the normalised qualifier: blanks count as none.
    AnsiString table = GetTableNameEx();
    if (table.empty()) return GetColumnNameEx();
    return table + "." + GetColumnNameEx();
}

// Only a column whose owner is a TIBRVColumnList asks for the dialect; any other owner, including
// none, gets dialect 1.
int TIBRVColumn::GetSQLDialect() const {
    if (auto* list = dynamic_cast<const TIBRVColumnList*>(FOwner)) return list->GetSQLDialect();
    return 1;
}

// ---------------------------------------------------------------------------
// TIBRVColumnList

TIBRVColumn* TIBRVColumnList::AddItem() {
    return InsertItem(GetCount());
}

// The unique_ptr frees the new column if FItems.Insert throws; it is released only after the
// insert has returned.
TIBRVColumn* TIBRVColumnList::InsertItem(int Index) {
    auto column = std::make_unique<TIBRVColumn>(this);
    FItems.Insert(Index, column.get());
    return column.release();
}

void TIBRVColumnList::Delete(int Index) {
    FItems.Delete(Index);
}

// Deletes from the front, one item at a time, until the count reaches zero.
void TIBRVColumnList::Clear() {
    while (GetCount() > 0)
        Delete(0);
}

int TIBRVColumnList::GetSQLDialect() const {
    // Dialect 1 unless an OnGetSQLDialect handler sets another.
    int dialect = 1;
    if (OnGetSQLDialect) OnGetSQLDialect(dialect);
    return dialect;
}

// ---------------------------------------------------------------------------
// TIBRVKeyColumns

AnsiString TIBRVKeyColumns::GetText() const {
    // Names are joined with a bare comma and keep their table qualifier, in the form that SetText
    // reads back.
    AnsiString text;
    for (TIBRVColumn* column : FItems) {
        if (!text.empty()) text += ",";
        text += column->GetFullColumnName();
    }
    return text;
}

// Each '.' ends a qualifier and each ',' ends a column. For example, "T.ID,NAME" gives ID on table
// T and NAME with no table. In "A.B.C" the last qualifier wins (table B, column C). Empty text
// still adds one column with an empty name.
void TIBRVKeyColumns::SetText(const AnsiString& Text) {
    Clear();
    size_t start = 0;
    AnsiString table;
    for (size_t i = 0;; ++i) {
        bool atEnd = i == Text.size();
        // The end of the text is read as one more comma, so the last name is added too.
        char c = atEnd ? ',' : Text[i];
        if (c == '.') {
            table = Text.substr(start, i - start);
            start = i + 1;
        } else if (c == ',') {
            TIBRVColumn* column = AddItem();
            column->SetColumnName(Text.substr(start, i - start));
            column->SetTableName(table);
            // The qualifier is cleared so that the next column does not inherit it.
            table.clear();
            if (atEnd) break;
            start = i + 1;
        }
    }
}

// ---------------------------------------------------------------------------
// TIBRVOrderColumns

int TIBRVOrderColumns::AddItem(TIBRVColumn* Column) {
    InsertItem(GetCount(), Column);
    // The new item is always at the end, so its index is the count less one.
    return GetCount() - 1;
}

void TIBRVOrderColumns::InsertItem(int Index, TIBRVColumn* Column) {
    // An Index equal to the count appends; a larger one raises through InsertRangeError.
    if (Index > GetCount()) InsertRangeError(Index);
    FItems.Insert(Index, Column);
}

AnsiString TIBRVOrderColumns::GetOrderBy() const {
    // Items are joined with ", ". For example, T.ID ascending and NAME descending give "T.ID ASC,
    // NAME DESC". Any other order type adds no direction word.
    AnsiString text;
    for (TIBRVColumn* column : FItems) {
        if (!text.empty()) text += ", ";
        text += column->GetFullColumnName();
        if (column->GetOrderType() == sitAsc)
            text += " ASC";
        else if (column->GetOrderType() == sitDesc)
            text += " DESC";
    }
    return text;
}

namespace {

// The dataset compares and binds order values column by column: an item
// that is not a column name is refused, saying what it is and what to write.
[[noreturn]] void RefuseOrderItem(const TSQLSelectParserSectionKV& Order, int Index) {
    const TSQLSelectParserItemKV* item = Order.GetItem(Index);
    const TSQLSelectParserItemKV* before = Index > 0 ? Order.GetItem(Index - 1) : nullptr;
    AnsiString text = item->GetQuotedText();
    if (item->ItemType == sitNumber)
        Refuse(rveInvalidOrderByClause, {},
               "ORDER BY " + text +
                   " names a column by its number, which the dataset cannot compare with a row's"
                   " values; order by the column's name");
    if (item->ItemType == sitCollate)
        Refuse(rveInvalidOrderByClause, {},
               "COLLATE in the order is not supported: the dataset compares the values as the column's"
               " own collation does; give the column its collation in the select list (B COLLATE UNICODE"
               " AS B_CS) or in a view, and order by that name");
    // A function name is either the item itself, or a column item just before "(". For example,
    // "UPPER(NAME)" reports "UPPER(...) is an expression".
    AnsiString function = item->ItemType == sitFunction ? text
                          : item->ItemType == sitOpenParen && before && before->ItemType == sitColumn
                              ? before->GetQuotedText()
                              : AnsiString();
    if (!function.empty())
        Refuse(rveInvalidOrderByClause, {},
               function +
                   "(...) is an expression, and the dataset orders by columns only; name the expression in"
                   " the select list (" +
                   function + "(...) AS X) and order by that name");
    // This is reached for any item that none of the cases above named.
    Refuse(rveInvalidOrderByClause, {},
           "\"" + text +
               "\" is not a column name; order by columns of the select list, an expression by the name"
               " the select list gives it");
}

} // namespace

// A pending column is built from the parsed items and added once the next name begins. For
// example, "T.ID DESC, NAME": table T opens a pending column, ID completes it, and DESC sets its
// direction. NAME then appends T.ID DESC and opens a new column, which is appended as ascending at
// the end.
void TIBRVOrderColumns::SetOrderBy(const AnsiString& Text) {
    if (GetCount() > 0) Clear();
    auto parser = NewParser(GetSQLDialect());
    TSQLSelectParserSectionKV* section = parser->GetSectionByType(sitOrderBy);
    section->SetSQLText(Text);

    // The pending column is held by a unique_ptr, so a Refuse thrown mid-parse frees it;
    // appendPending releases it only after AddItem has returned.
    std::unique_ptr<TIBRVColumn> pending;
    auto appendPending = [&] {
        if (!pending) return;
        AddItem(pending.get());
        pending.release();
    };
    auto newPending = [&] {
        pending = std::make_unique<TIBRVColumn>(this);
        pending->SetOrderType(sitAsc);
    };
    // A quoted item or an index past the end gives an empty word, so a quoted identifier spelled
    // NULLS is not read as the keyword.
    auto word = [section](int Index) {
        const TSQLSelectParserItemKV* item = Index < section->GetCount() ? section->GetItem(Index) : nullptr;
        return item && item->QuoteKind == 0 ? UpperCase(item->Text) : AnsiString();
    };
    for (int i = 0; i < section->GetCount(); ++i) {
        TSQLSelectParserItemKV* item = section->GetItem(i);
        // Read as two columns, NULLS FIRST would reach the engine as such.
        if (word(i) == "NULLS" && (word(i + 1) == "FIRST" || word(i + 1) == "LAST"))
            Refuse(rveInvalidOrderByClause, {},
                   "NULLS " + word(i + 1) +
                       " is not supported: the dataset places NULL where the engine does"
                       " by default (first ascending, last descending); leave it out");
        switch (item->ItemType) {
        case sitAsc:
        case sitDesc:
            // ASC or DESC before any column has nothing to apply to and is ignored.
            if (pending) pending->SetOrderType(item->ItemType);
            break;
        case sitTable:
            appendPending();
            newPending();
            pending->SetTableName(item->GetQuotedText());
            break;
        case sitColumn:
            if (pending && pending->GetColumnName().empty()) {
                pending->SetColumnName(item->GetQuotedText()); // completes a qualified name
            } else {
                appendPending();
                newPending();
                pending->SetColumnName(item->GetQuotedText());
            }
            break;
        case sitDot:
        case sitComma:
            break;
        default:
            RefuseOrderItem(*section, i);
        }
    }
    // A qualifier without a column name is dropped.
    if (pending && !pending->GetColumnName().empty()) appendPending();
}

void TIBRVOrderColumns::InvertOrderTypes() {
    // Only ascending becomes descending; every other order type, descending included, becomes
    // ascending.
    for (TIBRVColumn* column : FItems)
        column->SetOrderType(column->GetOrderType() == sitAsc ? sitDesc : sitAsc);
}

// ---------------------------------------------------------------------------
// TIBRVOrderItems

AnsiString TIBRVOrderItems::Get(int Index) const {
    TIBRVOrderItemsItem* item = FItems.Get(Index);
    // For example, Id 3 with order "NAME DESC" gives "3;NAME DESC", the form that Insert parses.
    return IntToStr(item->GetId()) + ";" + item->GetOrderBy();
}

// Text is read as "Id;OrderBy[;...]". For example, "3; NAME DESC ;x" gives Id 3 and order "NAME
// DESC"; anything after a second semicolon is dropped. Without a semicolon, StrToInt still runs on
// the whole text before the incomplete error is raised.
void TIBRVOrderItems::Insert(int Index, const AnsiString& S) {
    BeginUpdate();
    TIBRVOrderItemsItem* item = nullptr;
    try {
        item = InsertItem(Index);
        size_t semicolon = S.find(';');
        item->SetId(StrToInt(S.substr(0, semicolon)));
        if (semicolon == AnsiString::npos) throw EIBRVError(rveOrderItemsIncomplete);
        size_t end = S.find(';', semicolon + 1);
        item->SetOrderBy(Trim(S.substr(semicolon + 1, end == AnsiString::npos ? end : end - semicolon - 1)));
    } catch (...) {
        if (item) DeleteItem(item);
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TIBRVOrderItems::Delete(int Index) {
    InUpdate([&] { FItems.Delete(Index); });
}

void TIBRVOrderItems::Clear() {
    ClearByDelete();
}

TIBRVOrderItemsItem* TIBRVOrderItems::InsertItem(int Index) {
    if (Index > GetCount()) InsertRangeError(Index);
    auto item = std::make_unique<TIBRVOrderItemsItem>();
    FItems.Insert(Index, item.get());
    return item.release();
}

TIBRVOrderItemsItem* TIBRVOrderItems::GetItemById(int Id) const {
    // With duplicate ids the first in list order is returned; an id with no match throws instead
    // of returning null.
    for (TIBRVOrderItemsItem* item : FItems)
        if (item->GetId() == Id) return item;
    throw EIBRVError(rveInvalidOrderItemId);
}

void TIBRVOrderItems::DeleteItem(TIBRVOrderItemsItem* Item) {
    // An item not in the list is ignored.
    int index = FItems.IndexOf(Item);
    if (index >= 0) Delete(index);
}

// Starting an update fires OnChanging and ending one fires OnChange.
void TIBRVOrderItems::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

void TIBRVOrderItems::Changing() {
    if (OnChanging) OnChanging(this);
}

void TIBRVOrderItems::Changed() {
    if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// TIBRVTableAliasList

TIBRVTableAliasList::TIBRVTableAliasList() : FAliases(std::make_unique<TStringList>()) {}

// Adds one "table=alias" line for each table in FROM that is followed by an alias; a table without
// an alias adds nothing. For example, "FROM EMP E JOIN DEPT D ON E.D = D.ID" gives "EMP=E" and
// "DEPT=D", while the ON condition is skipped up to the next JOIN or comma.
void TIBRVTableAliasList::BuildList(TIBSQL* Query) {
    // At the database's dialect, so that a table or alias written in double
    // quotes (dialect 3) is a name here as it is to the engine.
    int dialect = Query->GetSQLDialect();
    auto parser = NewParser(dialect);
    parser->SetSQLText(Query->GetSQL()->GetText());
    TSQLSelectParserSectionKV* from = parser->GetSectionByType(sitFrom);
    // The list is rebuilt from scratch, so lines from an earlier statement never remain.
    if (FAliases->GetCount() > 0) FAliases->Clear();
    bool skip = false;
    AnsiString table;
    for (int i = 0; i < from->GetCount(); ++i) {
        TSQLSelectParserItemKV* item = from->GetItem(i);
        if (item->ItemType == sitOn) {
            skip = true; // the join condition that follows is not read
        } else if (item->ItemType == sitJoin || item->ItemType == sitComma) {
            skip = false;
        } else if (skip) {
            continue;
        } else if (item->ItemType == sitTable) {
            table = ExtractIdentifier(dialect, item->GetQuotedText());
        } else if (item->ItemType == sitTableAlias && !table.empty()) {
            FAliases->Add(table + "=" + ExtractIdentifier(dialect, item->GetQuotedText()));
            // The table is cleared so that a second alias item cannot pair with the same table.
            table.clear();
        }
    }
}

AnsiString TIBRVTableAliasList::GetAlias(const AnsiString& Table) const {
    for (int i = 0; i < FAliases->GetCount(); ++i) {
        AnsiString line = FAliases->Get(i);
        size_t eq = line.find('=');
        // The whole text before '=' must equal Table exactly. The first matching line wins, and an
        // empty string means no alias.
        if (eq != AnsiString::npos && line.compare(0, eq, Table) == 0) return line.substr(eq + 1);
    }
    return AnsiString();
}

// ---------------------------------------------------------------------------
// TIBRVSQLText

AnsiString TIBRVSQLText::Get(int Index) const {
    // Reads go straight to the query's SQL lines; TIBRVSQLText keeps no copy of its own.
    return FQuery->GetSQL()->Get(Index);
}

int TIBRVSQLText::GetCount() const {
    return FQuery->GetSQL()->GetCount();
}

void TIBRVSQLText::Insert(int Index, const AnsiString& S) {
    // Edits to the query's SQL are wrapped in InUpdate so that the change notifications surround
    // them.
    InUpdate([&] { FQuery->GetSQL()->Insert(Index, S); });
}

void TIBRVSQLText::Delete(int Index) {
    InUpdate([&] { FQuery->GetSQL()->Delete(Index); });
}

void TIBRVSQLText::Clear() {
    ClearByDelete();
}

// Starting an update fires OnChanging and ending one fires OnChange, in the same way as for the
// order items.
void TIBRVSQLText::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

void TIBRVSQLText::Changing() {
    if (OnChanging) OnChanging(this);
}

void TIBRVSQLText::Changed() {
    if (OnChange) OnChange(this);
}
