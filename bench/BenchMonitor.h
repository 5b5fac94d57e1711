// The engine's own count of the work an attachment did (records read, pages
// fetched) and of the transactions started in the database, read from the
// monitoring tables through an attachment of its own. The check compares
// them between the sides: the dataset and the bare client must make the
// engine read the same records, and no side may end its transaction within
// a measured operation.
#pragma once

#include "BenchSide.h"

#include <memory>
#include <vector>

struct TEngineWork {
    Int64 RecordReads = 0; // sequential and indexed
    Int64 PageFetches = 0;
    // The database's transaction counter less the monitor's own reads: the
    // difference of two figures is what the sides started in between.
    Int64 Transactions = 0;
    TEngineWork operator-(const TEngineWork& B) const {
        return {RecordReads - B.RecordReads, PageFetches - B.PageFetches, Transactions - B.Transactions};
    }
};

// One open transaction as the engine sees it.
struct TTransactionKind {
    AnsiString Text; // "snapshot, wait, read-write" and the like
    bool ReadOnly = false;
};

class TEngineMonitor {
public:
    explicit TEngineMonitor(const TBenchTarget& Target);
    ~TEngineMonitor();
    TEngineWork Read(Int64 AttachmentId);
    // The transaction counter alone, as in TEngineWork.
    Int64 Transactions();
    // The attachment's open transactions, oldest first.
    std::vector<TTransactionKind> TransactionKinds(Int64 AttachmentId);

private:
    struct TImpl;
    std::unique_ptr<TImpl> F;
};
