-- The results tables of cadencemeter as typed sqlite3 tables: numbers as numbers, an empty
-- field (a counter the driver keeps none of, an exchange time of a window without
-- exchanges) as NULL. The CSV files are imported first as text, into window_rows and
-- run_rows, then this script moves them over:
--
--   sqlite3 lab.db ".import --csv run-results/n7cadenc-windows.csv window_rows" \
--                  ".import --csv run-results/n7cadenc-runs.csv run_rows"
--   sqlite3 lab.db < results_tables.sql
--
-- The import takes the column names from each file's header, so the staged columns are
-- read here by name. A run is its host and its start. Rows already in the typed tables
-- (the same run, pass, baud and command) are kept as they are, so a table that has grown since can be imported again,
-- and the tables of several data files can share one database.

CREATE TABLE IF NOT EXISTS windows (
  run_start TEXT NOT NULL,
  host TEXT NOT NULL,
  pass TEXT NOT NULL,
  baud INTEGER NOT NULL,
  baud_read_back INTEGER,
  command_label TEXT,
  command_sent TEXT NOT NULL,
  exchanges INTEGER,
  elapsed_s REAL,
  rate_per_s REAL,
  line_limit_per_s REAL,
  utilisation REAL,
  exchange_min_ms REAL,
  exchange_p50_ms REAL,
  exchange_p90_ms REAL,
  exchange_p99_ms REAL,
  exchange_max_ms REAL,
  turnaround_p50_ms REAL,
  frame_errors INTEGER,
  parity_errors INTEGER,
  overruns INTEGER,
  breaks INTEGER,
  last_reply TEXT,
  replies_cut INTEGER,
  mark TEXT,
  PRIMARY KEY (run_start, host, pass, baud, command_sent)
);

CREATE TABLE IF NOT EXISTS runs (
  run_start TEXT NOT NULL,
  host TEXT NOT NULL,
  program_version TEXT,
  module_type TEXT,
  settings TEXT,
  port_device TEXT,
  real_path TEXT,
  first_window_baud_read_back INTEGER,
  driver TEXT,
  latency_timer_before_ms INTEGER,
  latency_timer_ms INTEGER,
  low_latency TEXT,
  low_latency_note TEXT,
  rx_trigger_before_bytes INTEGER,
  rx_trigger_bytes INTEGER,
  rx_trigger_note TEXT,
  error_counters TEXT,
  ending TEXT,
  port_by_id TEXT,
  run_end TEXT,
  duration_s REAL,
  drive_failures TEXT,
  report TEXT,
  windows_compared INTEGER,
  windows_flagged INTEGER,
  change_median_percent REAL,
  largest_fall_percent REAL,
  PRIMARY KEY (run_start, host)
);

-- A run killed before its end leaves no runs table: an empty one stands in for it.
CREATE TABLE IF NOT EXISTS window_rows (run_start, host, pass, baud, baud_read_back, command_label, command_sent,
  exchanges, elapsed_s, rate_per_s, line_limit_per_s, utilisation, exchange_min_ms,
  exchange_p50_ms, exchange_p90_ms, exchange_p99_ms, exchange_max_ms, turnaround_p50_ms,
  frame_errors, parity_errors, overruns, breaks, last_reply, replies_cut, mark);
CREATE TABLE IF NOT EXISTS run_rows (run_start, host, program_version, module_type, settings,
  port_device, real_path, first_window_baud_read_back, driver, latency_timer_before_ms,
  latency_timer_ms, low_latency, low_latency_note, rx_trigger_before_bytes, rx_trigger_bytes,
  rx_trigger_note, error_counters, ending, port_by_id, run_end, duration_s, drive_failures, report,
  windows_compared, windows_flagged, change_median_percent, largest_fall_percent);

-- A header row that two runs both wrote shows up as a row of column names; it is left out.
INSERT OR IGNORE INTO windows
SELECT
  run_start,
  host,
  pass,
  CAST(baud AS INTEGER),
  CAST(NULLIF(baud_read_back, '') AS INTEGER),
  command_label,
  command_sent,
  CAST(NULLIF(exchanges, '') AS INTEGER),
  CAST(NULLIF(elapsed_s, '') AS REAL),
  CAST(NULLIF(rate_per_s, '') AS REAL),
  CAST(NULLIF(line_limit_per_s, '') AS REAL),
  CAST(NULLIF(utilisation, '') AS REAL),
  CAST(NULLIF(exchange_min_ms, '') AS REAL),
  CAST(NULLIF(exchange_p50_ms, '') AS REAL),
  CAST(NULLIF(exchange_p90_ms, '') AS REAL),
  CAST(NULLIF(exchange_p99_ms, '') AS REAL),
  CAST(NULLIF(exchange_max_ms, '') AS REAL),
  CAST(NULLIF(turnaround_p50_ms, '') AS REAL),
  CAST(NULLIF(frame_errors, '') AS INTEGER),
  CAST(NULLIF(parity_errors, '') AS INTEGER),
  CAST(NULLIF(overruns, '') AS INTEGER),
  CAST(NULLIF(breaks, '') AS INTEGER),
  last_reply,
  CAST(NULLIF(replies_cut, '') AS INTEGER),
  NULLIF(mark, '')
FROM window_rows
WHERE run_start <> 'run_start';

INSERT OR IGNORE INTO runs
SELECT
  run_start,
  host,
  program_version,
  module_type,
  settings,
  port_device,
  real_path,
  CAST(NULLIF(first_window_baud_read_back, '') AS INTEGER),
  driver,
  CAST(NULLIF(latency_timer_before_ms, '') AS INTEGER),
  CAST(NULLIF(latency_timer_ms, '') AS INTEGER),
  NULLIF(low_latency, ''),
  NULLIF(low_latency_note, ''),
  CAST(NULLIF(rx_trigger_before_bytes, '') AS INTEGER),
  CAST(NULLIF(rx_trigger_bytes, '') AS INTEGER),
  NULLIF(rx_trigger_note, ''),
  error_counters,
  ending,
  NULLIF(port_by_id, ''),
  NULLIF(run_end, ''),
  CAST(NULLIF(duration_s, '') AS REAL),
  NULLIF(drive_failures, ''),
  NULLIF(report, ''),
  CAST(NULLIF(windows_compared, '') AS INTEGER),
  CAST(NULLIF(windows_flagged, '') AS INTEGER),
  CAST(NULLIF(change_median_percent, '') AS REAL),
  CAST(NULLIF(largest_fall_percent, '') AS REAL)
FROM run_rows
WHERE run_start <> 'run_start';

DROP TABLE window_rows;
DROP TABLE run_rows;
