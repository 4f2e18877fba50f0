#pragma once
// The report's tables of one pass (how much of the line each command used, and the
// exchange times of every window) and of the run's and adapter's facts.

#include <string>

#include "results/report_model.h"
#include "results/run_record.h"

namespace cadence {

/// The colour step of a utilisation (rate / line limit) as the report shows it, taken on
/// the percentage rounded to the one decimal shown: 0 below 50 %, 1 from 50 %, 2 from 80 %,
/// 3 from 95 %.
int utilisationStep(double utilisation);

/// A cell per command and baud: the share of the line limit used, coloured by its step.
std::string utilisationTable(const ReportPass& pass);

/// A row per window, in the order they ran: rate, line limit, exchange times, line time,
/// turnaround and line errors.
std::string windowTable(const ReportPass& pass);

/// The facts of the run and its adapter.
std::string factsTable(const RunFacts& facts);

}  // namespace cadence
