// The benchmark's results: collected from Google Benchmark's runs and printed
// as the table of times and ratios, memory and transactions.
#include "BenchReport.h"

#include "SysUtils.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Converts a Google Benchmark time to milliseconds by its unit, e.g. 2,500,000 ns gives 2.5. A
// unit not handled by the switch returns the value unchanged.
double ToMilliseconds(double Value, benchmark::TimeUnit Unit) {
    switch (Unit) {
    case benchmark::kNanosecond:
        return Value / 1e6;
    case benchmark::kMicrosecond:
        return Value / 1e3;
    case benchmark::kMillisecond:
        return Value;
    case benchmark::kSecond:
        return Value * 1e3;
    }
    return Value;
}

// The vector is taken by value, so the sort leaves the caller's copy alone. Empty input gives NaN,
// which the text helpers print as "n/a". {3, 1, 2, 4} sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 =
// 2.5.
double Median(std::vector<double> V) {
    if (V.empty()) return NAN;
    std::sort(V.begin(), V.end());
    size_t n = V.size();
    return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

AnsiString TimeText(double Ms) {
    if (std::isnan(Ms)) return "n/a";
    char text[32];
    // The unit is chosen by magnitude: 0.25 gives "250.0 us", 12.3 gives "12.30 ms", and 2500
    // gives "2.500 s".
    if (Ms < 1)
        std::snprintf(text, sizeof text, "%.1f us", Ms * 1e3);
    else if (Ms < 1000)
        std::snprintf(text, sizeof text, "%.2f ms", Ms);
    else
        std::snprintf(text, sizeof text, "%.3f s", Ms / 1e3);
    return text;
}

AnsiString RatioText(double R) {
    if (std::isnan(R)) return "n/a";
    char text[32];
    // Two decimals below 100, none from 100 up: 1.234 gives "1.23" and 150.6 gives "151".
    std::snprintf(text, sizeof text, R < 100 ? "%.2f" : "%.0f", R);
    return text;
}

// Every operation of the dataset within this factor of the bare client, embedded.
constexpr double TargetRatio = 1.15;

AnsiString RowsText(Int64 Rows) {
    AnsiString digits = IntToStr(Rows), out;
    // A comma goes before position i when the number of digits from i to the end is a multiple of
    // three, so 1234567 gives "1,234,567".
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// A null figure, or an invalid one without an error, prints as "n/a", and an invalid one with an
// error as "failed". Otherwise the growth (or peak growth) in KiB prints as signed MiB: 1536 KiB
// gives "+1.50 MiB".
AnsiString MiBText(const TMemoryFigure* M, bool Peak = false) {
    if (!M) return "n/a";
    if (!M->Valid) return M->Error.empty() ? AnsiString("n/a") : AnsiString("failed");
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f MiB",
                  static_cast<double>(Peak ? M->PeakGrowthKiB() : M->GrowthKiB()) / 1024.0);
    return text;
}

// The table's heading of a side's time column.
const char* SideTitle(const AnsiString& Side) {
    if (Side == "qt") return "Qt SQL";
    if (Side == "offset") return "OFFSET";
    if (Side == "bounded") return "ROWS";
    // A side with no heading of its own prints as its name; the pointer is into Side's buffer, so
    // Side must outlive its use.
    return Side.c_str();
}

// The ratio columns: numerator and denominator side.
struct TRatioColumn {
    const char* Title;
    const char* Side;
    const char* Base;
};
// Each column divides the Side's times by the Base's. PrintTable keeps only the columns whose two
// sides are both in the run.
const TRatioColumn RatioColumns[] = {
    {"ds/bare", "dataset", "bare"},  {"ds/lean", "dataset", "lean"},   {"Qt/ds", "qt", "dataset"},
    {"OFF/ds", "offset", "dataset"}, {"ROWS/lean", "bounded", "lean"},
};

} // namespace

void TBenchResults::Add(const benchmark::BenchmarkReporter::Run& Run) {
    auto name = FNames.find(Run.run_name.function_name);
    // Only per-repetition runs of registered names count; aggregate rows such as means or medians
    // and unknown benchmarks are ignored.
    if (name == FNames.end() || Run.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration) return;
    const TBenchCase& c = name->second;
    // Series are keyed by rows, order, operation and side, and the repetition keys the times
    // within a series.
    TSeries& s = FSeries[{c.Rows, int(c.Order), int(c.Op), c.Side}];
    if (Run.error_occurred) {
        // Only the first error of a series is kept. A failed run adds no time, so a series may
        // hold an error and no times, which the table shows as "failed".
        if (s.Error.empty()) s.Error = Run.error_message;
        return;
    }
    // The time per iteration is converted from the run's own unit into milliseconds.
    s.Milliseconds[c.Repetition] = ToMilliseconds(Run.GetAdjustedRealTime(), Run.time_unit);
}

bool TBenchResults::IsUnavailableSkip(const benchmark::BenchmarkReporter::Run& Run) const {
    auto name = FNames.find(Run.run_name.function_name);
    // A run counts as unavailable only when its error message equals its side's unavailability
    // reason. Such runs are kept out of ErrorCount and out of the console output.
    return Run.error_occurred && name != FNames.end() &&
           Run.error_message == SideUnavailableReason(name->second.Side);
}

void TBenchResults::SetMemory(Int64 Rows, TBenchOrder Order, const AnsiString& Side,
                              const TMemoryFigure& Figure) {
    // A later figure for the same rows, order and side replaces the earlier one.
    FMemory[{Rows, int(Order), Side}] = Figure;
}

void TBenchResults::AddTransactions(Int64 Rows, TBenchOp Op, const AnsiString& Side, Int64 Transactions,
                                    Int64 Iterations) {
    // Tallies sum over every timed run with the same rows, operation and side. The table prints
    // the sums, not a per-run ratio.
    TTally& t = FTransactions[{Rows, int(Op), Side}];
    t.Transactions += Transactions;
    t.Operations += Iterations;
}

const TBenchResults::TSeries* TBenchResults::Find(Int64 Rows, TBenchOrder Order, TBenchOp Op,
                                                  const AnsiString& Side) const {
    auto i = FSeries.find({Rows, int(Order), int(Op), Side});
    return i == FSeries.end() ? nullptr : &i->second;
}

const TMemoryFigure* TBenchResults::FindMemory(Int64 Rows, TBenchOrder Order, const char* Side) const {
    auto i = FMemory.find({Rows, int(Order), Side});
    return i == FMemory.end() ? nullptr : &i->second;
}

double TBenchResults::MedianTime(const TSeries* S) {
    // A missing series gives NaN, which prints as "n/a".
    if (!S) return NAN;
    std::vector<double> v;
    for (const auto& [rep, ms] : S->Milliseconds)
        v.push_back(ms);
    return Median(v);
}

double TBenchResults::MedianRatio(const TSeries* A, const TSeries* B) {
    if (!A || !B) return NAN;
    std::vector<double> v;
    // Only repetitions both series ran with positive times count. With A = {0: 2, 1: 3} and B =
    // {0: 1, 1: 2}, the ratios are 2 and 1.5 and their median is 1.75, whereas the ratio of the
    // medians would be 2.5 / 1.5 ≈ 1.67.
    for (const auto& [rep, ms] : A->Milliseconds) {
        auto b = B->Milliseconds.find(rep);
        if (b != B->Milliseconds.end() && b->second > 0 && ms > 0) v.push_back(ms / b->second);
    }
    return Median(v);
}

int TBenchResults::ErrorCount() const {
    int n = 0;
    for (const auto& [key, s] : FSeries)
        if (!s.Error.empty() && s.Error != SideUnavailableReason(std::get<3>(key))) ++n;
    for (const auto& [key, m] : FMemory)
        if (!m.Valid && !m.Error.empty()) ++n;
    return n;
}

void TBenchResults::PrintTable(std::FILE* Out, const TBenchRunInfo& Info, const std::vector<Int64>& Rows,
                               const std::vector<TBenchOrder>& Orders) const {
    auto has = [&Info](const char* Side) {
        return std::find(Info.Sides.begin(), Info.Sides.end(), AnsiString(Side)) != Info.Sides.end();
    };
    std::vector<const TRatioColumn*> ratios;
    // A ratio column is shown only when both its sides are among the run's sides.
    for (const TRatioColumn& r : RatioColumns)
        if (has(r.Side) && has(r.Base)) ratios.push_back(&r);

    std::fprintf(Out, "\nIBRowvane benchmark: %s, a window of 20 rows; time per operation%s.\n",
                 Info.Where.c_str(), Info.Repetitions > 1 ? ", median of the repetitions" : "");
    std::fprintf(Out,
                 "Ratios: the median of the ratios within each repetition, where the sides ran one after "
                 "the other (bench/README.md explains each).\n");
    // One note per unavailable side explains the n/a cells that follow.
    for (const AnsiString& side : Info.Sides)
        if (AnsiString why = SideUnavailableReason(side); !why.empty())
            std::fprintf(Out, "Side %s: %s; its figures read n/a.\n", side.c_str(), why.c_str());
    for (Int64 rows : Rows)
        for (TBenchOrder order : Orders) {
            bool any = false;
            for (const TBenchOpInfo& op : BenchOps())
                for (const AnsiString& side : Info.Sides)
                    any = any || Find(rows, order, op.Op, side);
            // A row count and order with no series for any operation or side prints no block at
            // all.
            if (!any) continue;
            std::fprintf(Out, "\n%s rows, order %s\n", RowsText(rows).c_str(), OrderName(order));
            AnsiString line = Format("%-24s", {"operation"});
            for (const AnsiString& side : Info.Sides)
                line += Format(" %10s", {SideTitle(side)});
            line += " |";
            for (const TRatioColumn* r : ratios) {
                line += Format(" %9s", {r->Title});
                // The target column appears only for embedded runs and only next to ratios against
                // the bare side.
                if (!Info.Remote && AnsiString(r->Base) == "bare") line += Format(" %-13s", {"target"});
            }
            std::fprintf(Out, "%s\n", line.c_str());
            for (const TBenchOpInfo& op : BenchOps()) {
                bool measured = false;
                for (const AnsiString& side : Info.Sides)
                    measured = measured || Find(rows, order, op.Op, side);
                if (!measured) continue; // filtered out
                line = Format("%-24s", {op.Title});
                for (const AnsiString& side : Info.Sides) {
                    const TSeries* s = Find(rows, order, op.Op, side);
                    // "-" marks a side that does not measure this operation. "failed" marks a
                    // series with an error and no times. Otherwise the median time prints, or
                    // "n/a" when no series exists.
                    AnsiString cell = !Measured(side, order, op.Op) ? AnsiString("-")
                                      : s && s->Milliseconds.empty() && !s->Error.empty()
                                          ? AnsiString("failed")
                                          : TimeText(MedianTime(s));
                    line += Format(" %10s", {cell});
                }
                line += " |";
                for (const TRatioColumn* r : ratios) {
                    bool both = Measured(r->Side, order, op.Op) && Measured(r->Base, order, op.Op);
                    double ratio =
                        MedianRatio(Find(rows, order, op.Op, r->Side), Find(rows, order, op.Op, r->Base));
                    line += Format(" %9s", {both ? RatioText(ratio) : AnsiString("-")});
                    if (!Info.Remote && AnsiString(r->Base) == "bare") {
                        // The verdict is left blank when no ratio could be taken. A ratio of 1.10
                        // gives "<=1.15 met", and 1.20 gives "<=1.15 MISSED".
                        AnsiString verdict = std::isnan(ratio)      ? AnsiString()
                                             : ratio <= TargetRatio ? AnsiString("met")
                                                                    : AnsiString("MISSED");
                        line += Format(" %-13s", {Format("<=%.2f ", {TargetRatio}) + verdict});
                    }
                }
                // Trimming drops the padding of the last column.
                std::fprintf(Out, "%s\n", TrimRight(line).c_str());
            }
        }
    PrintTransactions(Out, Info, Rows);
    PrintMemory(Out, Rows, Orders);
}

void TBenchResults::PrintTransactions(std::FILE* Out, const TBenchRunInfo& Info,
                                      const std::vector<Int64>& Rows) const {
    if (FTransactions.empty()) return;
    std::fprintf(Out,
                 "\nTransactions started in the timed runs, set-up and clean-up included (each edit-and-post "
                 "rolls back and starts anew in its clean-up): transactions / operations run\n");
    AnsiString line = Format("%-12s %-16s", {"rows", "operations"});
    for (const AnsiString& side : Info.Sides)
        line += Format(" %16s", {SideTitle(side)});
    std::fprintf(Out, "%s\n", line.c_str());
    struct TGroup {
        const char* Title;
        bool (*Takes)(TBenchOp);
    };
    // Each operation falls into exactly one of the two groups, so every tally is printed once for
    // its row count and side.
    const TGroup groups[] = {
        {"open and Last", [](TBenchOp Op) { return Op == TBenchOp::Open || Op == TBenchOp::Last; }},
        {"all others", [](TBenchOp Op) { return Op != TBenchOp::Open && Op != TBenchOp::Last; }},
    };
    for (Int64 rows : Rows)
        for (const TGroup& g : groups) {
            line = Format("%-12s %-16s", {RowsText(rows), g.Title});
            for (const AnsiString& side : Info.Sides) {
                // Sums every tally of this row count and side whose operation the group takes,
                // e.g. "40 / 20". "-" marks a side with no operations in the group.
                TTally sum;
                for (const auto& [key, t] : FTransactions)
                    if (std::get<0>(key) == rows && std::get<2>(key) == side &&
                        g.Takes(static_cast<TBenchOp>(std::get<1>(key)))) {
                        sum.Transactions += t.Transactions;
                        sum.Operations += t.Operations;
                    }
                line += Format(" %16s", {sum.Operations == 0 ? AnsiString("-")
                                                             : IntToStr(sum.Transactions) + " / " +
                                                                   IntToStr(sum.Operations)});
            }
            std::fprintf(Out, "%s\n", TrimRight(line).c_str());
        }
}

void TBenchResults::PrintMemory(std::FILE* Out, const std::vector<Int64>& Rows,
                                const std::vector<TBenchOrder>& Orders) const {
    if (FMemory.empty()) return;
    std::fprintf(Out,
                 "\nResident memory growth over open, Last, First, 100 page-downs and a whole scan (Qt SQL: "
                 "open and Last), the result still open; each side in a process of its own (peak in "
                 "brackets)\n");
    const char* memHead = "%-12s %-12s %-24s %-24s %-14s %-26s\n";
    std::fprintf(Out, memHead, "rows", "order", "bare", "dataset", "dataset-bare", "Qt SQL");
    // Only valid figures come back, so the net and cross-size differences are "n/a" whenever
    // either figure is missing or failed.
    auto growth = [this](Int64 Rows, TBenchOrder Order, const char* Side) -> const TMemoryFigure* {
        const TMemoryFigure* m = FindMemory(Rows, Order, Side);
        return m && m->Valid ? m : nullptr;
    };
    auto mib = [](double KiB) {
        char text[32];
        std::snprintf(text, sizeof text, "%+.2f MiB", KiB / 1024.0);
        return AnsiString(text);
    };
    for (Int64 rows : Rows)
        for (TBenchOrder order : Orders) {
            // Row counts and orders with neither a bare nor a dataset figure are skipped; a Qt SQL
            // figure alone does not print a row.
            if (!FindMemory(rows, order, "bare") && !FindMemory(rows, order, "dataset")) continue;
            AnsiString cells[3];
            // cells[0], cells[1] and cells[2] fill the bare, dataset and Qt SQL columns in that
            // order, so MemorySideNames must list the sides in that same order. The peak is added
            // in brackets only for valid figures.
            for (int i = 0; i < 3; ++i) {
                const TMemoryFigure* m = FindMemory(rows, order, MemorySideNames[i]);
                cells[i] = MiBText(m);
                if (m && m->Valid) cells[i] += " (" + MiBText(m, true) + ")";
            }
            const TMemoryFigure* b = growth(rows, order, "bare");
            const TMemoryFigure* d = growth(rows, order, "dataset");
            // The net figure is the dataset's growth less the bare client's for the same rows and
            // order.
            AnsiString net = b && d ? mib(double(d->GrowthKiB() - b->GrowthKiB())) : AnsiString("n/a");
            std::fprintf(Out, memHead, RowsText(rows).c_str(), OrderName(order), cells[0].c_str(),
                         cells[1].c_str(), net.c_str(), cells[2].c_str());
        }
    // The size comparison needs at least two row counts; it takes the first and last entries of
    // Rows as the small and large sizes.
    if (Rows.size() < 2) return;
    Int64 small = Rows.front(), large = Rows.back();
    for (TBenchOrder order : Orders) {
        if (!FindMemory(large, order, "dataset")) continue;
        const TMemoryFigure* a = growth(small, order, "dataset");
        const TMemoryFigure* b = growth(large, order, "dataset");
        const TMemoryFigure* ea = growth(small, order, "bare");
        const TMemoryFigure* eb = growth(large, order, "bare");
        AnsiString verdict = "n/a";
        if (a && b) {
            double d = double(b->GrowthKiB() - a->GrowthKiB());
            // The target holds when the dataset's growth differs by at most 1024 KiB between the
            // two sizes. For example, 2.7 MiB at the small size and 3.2 MiB at the large one give
            // "+0.50 MiB, met".
            verdict = mib(d) + (std::fabs(d) <= 1024.0 ? ", met" : ", MISSED");
        }
        // The bare client's own difference between the sizes is printed beside it as the engine's
        // share.
        AnsiString engine = ea && eb ? mib(double(eb->GrowthKiB() - ea->GrowthKiB())) : AnsiString("n/a");
        std::fprintf(
            Out,
            "dataset growth at %s rows against %s rows, order %s: %s (target: within 1 MiB; the bare "
            "client's own difference, the engine's part: %s)\n",
            RowsText(large).c_str(), RowsText(small).c_str(), OrderName(order), verdict.c_str(),
            engine.c_str());
    }
}

void TCollectingReporter::ReportRuns(const std::vector<Run>& Reports) {
    // Runs of a side that is not available here show in the table only.
    std::vector<Run> shown;
    // Every run goes into the results, but the console gets only the runs not skipped as
    // unavailable. When every run in a batch was skipped, the console reporter is not called at
    // all.
    for (const Run& r : Reports) {
        FResults.Add(r);
        if (!FResults.IsUnavailableSkip(r)) shown.push_back(r);
    }
    if (!shown.empty()) benchmark::ConsoleReporter::ReportRuns(shown);
}
