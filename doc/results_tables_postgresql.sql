-- The results tables of cadencemeter in one PostgreSQL database for every bench of a lab:
-- numbers as numbers, times as timestamptz, an empty field (a counter the driver keeps none
-- of, an exchange time of a window without exchanges) as NULL. A run is told by the bench's
-- host name and its start, a window by its run, pass, baud and the command sent, so the rows
-- of two benches never meet. Run once (again at any time: it changes no data) by a role that
-- may create tables:
--
--   psql -d lab -f /usr/share/doc/cadencemeter/results_tables_postgresql.sql
--
-- and give the role that loads the tables (cadencemeter-load, from each bench) what it needs:
--
--   GRANT SELECT, INSERT ON windows, runs TO bench_loader;
--
-- cadencemeter-load stages each CSV table by its column names into a copy of these tables
-- and adds the rows that are not there yet; a column that a later version of the program
-- writes is added below as ALTER TABLE ... ADD COLUMN IF NOT EXISTS, so that this script
-- brings an older database up to date.

CREATE TABLE IF NOT EXISTS windows (
  host text NOT NULL,
  run_start timestamptz NOT NULL,
  pass text NOT NULL CHECK (pass IN ('plain', 'checksum')),
  baud integer NOT NULL,
  baud_read_back integer,
  command_label text,
  command_sent text NOT NULL,
  exchanges bigint,
  elapsed_s double precision,
  rate_per_s double precision,
  line_limit_per_s double precision,
  utilisation double precision,
  exchange_min_ms double precision,
  exchange_p50_ms double precision,
  exchange_p90_ms double precision,
  exchange_p99_ms double precision,
  exchange_max_ms double precision,
  turnaround_p50_ms double precision,
  frame_errors bigint,
  parity_errors bigint,
  overruns bigint,
  breaks bigint,
  last_reply text,
  replies_cut bigint,
  mark text,
  PRIMARY KEY (host, run_start, pass, baud, command_sent)
);

-- A run killed before its end has its windows but no row here.
CREATE TABLE IF NOT EXISTS runs (
  host text NOT NULL,
  run_start timestamptz NOT NULL,
  program_version text,
  module_type text,
  settings text,
  port_device text,
  real_path text,
  first_window_baud_read_back integer,
  driver text,
  latency_timer_before_ms integer,
  latency_timer_ms integer,
  low_latency text,
  low_latency_note text,
  rx_trigger_before_bytes integer,
  rx_trigger_bytes integer,
  rx_trigger_note text,
  error_counters boolean,
  ending text,
  port_by_id text,
  run_end timestamptz,
  duration_s double precision,
  drive_failures text,
  report text,
  windows_compared integer,
  windows_flagged integer,
  change_median_percent double precision,
  largest_fall_percent double precision,
  PRIMARY KEY (host, run_start)
);

-- The latest run of every bench and module type (by its start), with the rates of its
-- windows.
CREATE OR REPLACE VIEW latest_rates AS
SELECT r.host, r.module_type, r.run_start, r.ending, w.pass, w.baud, w.command_label,
  w.command_sent, w.rate_per_s, w.line_limit_per_s, w.utilisation, w.mark
FROM (SELECT DISTINCT ON (host, module_type) host, module_type, run_start, ending
      FROM runs
      ORDER BY host, module_type, run_start DESC) AS r
JOIN windows AS w USING (host, run_start);

-- The noise of one window's rate (exchanges per second, a standard uncertainty), as
-- cadencemeter-compare and the report reckon it: from the spread of the usual exchange
-- times (p50 to p90, at least the resolution of the histogram's buckets, 1/128 of their
-- value), from the time lost to stalls, and from one exchange in the window's length.
-- NULL for a window without exchanges or length, which no change can be measured against.
CREATE OR REPLACE FUNCTION rate_noise(w windows) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN w.exchanges > 0 AND w.elapsed_s > 0 THEN
    sqrt(CASE WHEN w.exchange_p50_ms IS NULL THEN 0 ELSE
           -- spread: the window's time is the sum of its exchanges' times
           (w.rate_per_s ^ 2
             * greatest((w.exchange_p90_ms - w.exchange_p50_ms) / 1.2815516,
                        w.exchange_p50_ms / (128 * sqrt(12.0::double precision))) / 1000
             / sqrt(w.exchanges::double precision)) ^ 2
           -- stalls: the time beyond the median exchanges, in stalls at most max - p50 long
           + (w.rate_per_s
             * sqrt(greatest(w.elapsed_s - w.exchanges * w.exchange_p50_ms / 1000, 0)
                    * greatest(w.exchange_max_ms - w.exchange_p50_ms, 0) / 1000)
             / w.elapsed_s) ^ 2
         END
         + (1 / w.elapsed_s) ^ 2)
  END
$$;

-- The comparison cadencemeter-compare makes between two runs, here between runs of any two
-- benches, each named by its host and start; the one that started first is the earlier.
-- Each window of the later run is set beside the same window (pass, baud, command sent) of
-- the earlier run, with the change in percent, the noise of the difference, and a flag:
-- 'fall' or 'rise' where the difference exceeds 4 times that noise, 'marked' where the
-- later window is marked (replies cut, above the line limit) and the earlier one is not. A
-- window marked in either run is never flagged as a fall or a rise.
CREATE OR REPLACE FUNCTION compare_runs(host_a text, start_a timestamptz, host_b text, start_b timestamptz)
RETURNS TABLE (pass text, baud integer, command_label text, command_sent text,
               earlier_rate double precision, rate double precision,
               change_percent double precision, noise double precision, flag text)
LANGUAGE sql STABLE AS $$
  WITH runs_in_order AS (
    SELECT CASE WHEN start_b < start_a THEN host_b ELSE host_a END AS earlier_host,
      least(start_a, start_b) AS earlier_start,
      CASE WHEN start_b < start_a THEN host_a ELSE host_b END AS later_host,
      greatest(start_a, start_b) AS later_start)
  SELECT c.pass, c.baud, c.command_label, c.command_sent, c.earlier_rate, c.rate,
    (c.rate - c.earlier_rate) / nullif(c.earlier_rate, 0) * 100, c.noise,
    CASE
      WHEN c.earlier_rate IS NOT NULL AND c.mark IS NOT NULL AND c.earlier_mark IS NULL THEN 'marked'
      WHEN c.mark IS NULL AND c.earlier_mark IS NULL AND abs(c.rate - c.earlier_rate) > 4 * c.noise
        THEN CASE WHEN c.rate < c.earlier_rate THEN 'fall' ELSE 'rise' END
    END
  FROM (SELECT b.pass, b.baud, b.command_label, b.command_sent, a.rate_per_s AS earlier_rate,
          b.rate_per_s AS rate, sqrt(rate_noise(a) ^ 2 + rate_noise(b) ^ 2) AS noise,
          b.mark, a.mark AS earlier_mark
        FROM runs_in_order AS o
        JOIN windows AS b ON b.host = o.later_host AND b.run_start = o.later_start
        LEFT JOIN windows AS a
          ON a.host = o.earlier_host AND a.run_start = o.earlier_start AND a.pass = b.pass
            AND a.baud = b.baud AND a.command_sent = b.command_sent) AS c
  ORDER BY c.pass = 'checksum', c.baud DESC, c.command_sent
$$;
