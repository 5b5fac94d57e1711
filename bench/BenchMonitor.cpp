// The engine monitor of the benchmark: an attachment of its own that reads
// the monitoring tables, one snapshot per short transaction.
#include "BenchMonitor.h"

#include "IBDatabase.h"
#include "IBSQL.h"

#include <functional>

// TImpl keeps the monitor's own attachment, one transaction object reused for every snapshot, and
// three statements bound to both. Read, Transactions and TransactionKinds each run one of the
// statements inside InSnapshot.
struct TEngineMonitor::TImpl {
    TIBDatabase Db{nullptr};
    TIBTransaction Tr{nullptr};
    TIBSQL Work{nullptr};
    TIBSQL Counter{nullptr};
    TIBSQL Kinds{nullptr};
    // The transactions this monitor started, its current one included: each
    // moves the database's counter too.
    Int64 OwnTransactions = 0;

    // Runs Body in a transaction of its own: a new snapshot of the
    // monitoring tables each time.
    void InSnapshot(const std::function<void()>& Body) {
        // A transaction started for each call is what gives a fresh view of the monitoring tables.
        // The count goes up before Body runs, so the transaction counter Body reads and
        // OwnTransactions both include the current transaction.
        Tr.StartTransaction();
        ++OwnTransactions;
        try {
            Body();
            Tr.Commit();
        } catch (...) {
            // Any exception rolls the transaction back, so the next InSnapshot can start it again,
            // and is then rethrown unchanged. OwnTransactions keeps its increment, since the
            // transaction was started all the same.
            Tr.Rollback();
            throw;
        }
    }
    // Binds a statement to the monitor's attachment and transaction and sets its text; the :ID
    // parameter is set before each execution.
    void Prepare(TIBSQL& Q, const char* Text) {
        Q.SetDatabase(&Db);
        Q.SetTransaction(&Tr);
        Q.GetSQL()->SetText(Text);
    }
};

// The attachment opens here, with the user and password given as parameters and no login prompt.
// The transaction's default database is set before any statement can run in it.
TEngineMonitor::TEngineMonitor(const TBenchTarget& Target) : F(std::make_unique<TImpl>()) {
    F->Db.SetDatabaseName(Target.DatabaseName);
    F->Db.SetLoginPrompt(false);
    F->Db.GetParams()->Add("USER_NAME=" + Target.User);
    F->Db.GetParams()->Add("PASSWORD=" + Target.Password);
    F->Db.Open();
    F->Tr.SetDefaultDatabase(&F->Db);
    // One row of this join gives the attachment's record reads (sequential plus indexed), its page
    // fetches and the database's transaction counter, all from the same snapshot; no row means no
    // attachment has that id.
    F->Prepare(F->Work, "SELECT R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS, I.MON$PAGE_FETCHES,\n"
                        "  D.MON$NEXT_TRANSACTION\n"
                        "FROM MON$ATTACHMENTS A\n"
                        "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID\n"
                        "JOIN MON$IO_STATS I ON I.MON$STAT_ID = A.MON$STAT_ID\n"
                        "CROSS JOIN MON$DATABASE D\n"
                        "WHERE A.MON$ATTACHMENT_ID = :ID");
    F->Prepare(F->Counter, "SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE");
    F->Prepare(F->Kinds, "SELECT MON$ISOLATION_MODE, MON$LOCK_TIMEOUT, MON$READ_ONLY FROM MON$TRANSACTIONS\n"
                         "WHERE MON$ATTACHMENT_ID = :ID ORDER BY MON$TRANSACTION_ID");
}

TEngineMonitor::~TEngineMonitor() = default;

TEngineWork TEngineMonitor::Read(Int64 AttachmentId) {
    TEngineWork w;
    F->InSnapshot([&] {
        F->Work.ParamByName("ID")->SetAsInt64(AttachmentId);
        F->Work.ExecQuery();
        if (F->Work.GetEOF())
            throw Exception("no attachment " + IntToStr(AttachmentId) + " in the monitoring tables");
        w.RecordReads = F->Work.GetFields(0)->GetAsInt64();
        w.PageFetches = F->Work.GetFields(1)->GetAsInt64();
        // With a counter of 500 after the monitor started 3 transactions, this gives 497. The
        // difference of two Reads thus counts the transactions started between them by attachments
        // other than the monitor.
        w.Transactions = F->Work.GetFields(2)->GetAsInt64() - F->OwnTransactions;
        F->Work.Close();
    });
    return w;
}

Int64 TEngineMonitor::Transactions() {
    Int64 n = 0;
    F->InSnapshot([&] {
        F->Counter.ExecQuery();
        n = F->Counter.GetFields(0)->GetAsInt64() - F->OwnTransactions;
        F->Counter.Close();
    });
    return n;
}

std::vector<TTransactionKind> TEngineMonitor::TransactionKinds(Int64 AttachmentId) {
    // Isolation codes 0 to 3 index this table; any other code prints as "isolation" and its
    // number.
    static const char* const Isolation[] = {"consistency", "snapshot", "read committed (record version)",
                                            "read committed (no record version)"};
    std::vector<TTransactionKind> kinds;
    F->InSnapshot([&] {
        F->Kinds.ParamByName("ID")->SetAsInt64(AttachmentId);
        for (F->Kinds.ExecQuery(); !F->Kinds.GetEOF(); F->Kinds.Next()) {
            int mode = F->Kinds.GetFields(0)->GetAsLong();
            int timeout = F->Kinds.GetFields(1)->GetAsLong();
            TTransactionKind k;
            k.ReadOnly = F->Kinds.GetFields(2)->GetAsLong() != 0;
            k.Text = mode >= 0 && mode < 4 ? AnsiString(Isolation[mode]) : "isolation " + IntToStr(mode);
            // A negative timeout prints as wait, zero as nowait, and a positive one as its
            // seconds. Mode 1 with timeout -1 and read-only 0 gives "snapshot, wait, read-write".
            k.Text += timeout < 0    ? ", wait"
                      : timeout == 0 ? ", nowait"
                                     : ", wait " + IntToStr(timeout) + " s";
            k.Text += k.ReadOnly ? ", read-only" : ", read-write";
            kinds.push_back(k);
        }
        F->Kinds.Close();
    });
    return kinds;
}
