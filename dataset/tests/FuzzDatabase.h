// What the dataset's fuzz targets share: one small database for the whole
// run, made through the embedded engine and dropped at exit, with a
// connection and a transaction over it.
#pragma once

#include "IBRowvaneKV.h"
#include "IBTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace FuzzDatabase {

struct TDatabase {
    explicit TDatabase(const std::vector<AnsiString>& Statements) {
        Test = std::make_unique<IBTest::TTestDatabase>();
        Test->Execute(Statements);
        Db = std::make_unique<TIBDatabase>(nullptr);
        Test->Configure(*Db);
        Db->Open();
        Tr = std::make_unique<TIBTransaction>(nullptr);
        Tr->SetDefaultDatabase(Db.get());
        Tr->SetDefaultAction(TARollback);
        Other = Test->Attach();
    }
    ~TDatabase() {
        Tr.reset();
        Db.reset();
        Other.reset();
        Test.reset();
    }

    // The first column of the first row as text, read by an attachment of
    // its own in a transaction of its own: the engine's view, not the dataset's.
    AnsiString Value(const AnsiString& SQL) {
        TIBTransaction tr(nullptr);
        tr.SetDefaultDatabase(Other.get());
        tr.StartTransaction();
        TIBSQL query(nullptr);
        query.SetDatabase(Other.get());
        query.SetTransaction(&tr);
        query.GetSQL()->SetText(SQL);
        query.ExecQuery();
        AnsiString value = query.GetEOF() || query.GetFields(0)->GetIsNull()
                               ? AnsiString("NULL")
                               : query.GetFields(0)->GetAsString();
        query.Close();
        tr.Commit();
        return value;
    }

    std::unique_ptr<IBTest::TTestDatabase> Test;
    std::unique_ptr<TIBDatabase> Db;
    std::unique_ptr<TIBTransaction> Tr;
    std::unique_ptr<TIBDatabase> Other;
};

[[noreturn]] inline void Fault(const char* What, const AnsiString& Detail) {
    std::fprintf(stderr, "%s: %s\n", What, Detail.c_str());
    std::abort();
}

} // namespace FuzzDatabase
