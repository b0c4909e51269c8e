import { describe, expect, it } from "vitest";
import type { HistoryEntry, HistoryEvent } from "../history";
import type { HostBridge } from "../host";
import { task } from "../testing";
import { EstimateRecord } from "./estimateRecord";
import { forecastText, statusForecast } from "./forecastText";

const NOW = Date.parse("2026-12-18T12:00:00.000Z");

const finished = (id: string, estimate: number, used: number): HistoryEntry => ({
  taskId: id,
  title: id,
  budgetSeconds: estimate,
  usedSeconds: used,
  kind: "completed",
  addedSeconds: 0,
  scoreChange: 2,
});

function setUp(stored: HistoryEvent[]) {
  let now = NOW;
  let resolveLoad: () => void = () => {};
  const asked: unknown[] = [];
  const host: HostBridge = {
    invoke: <T>(command: string, args?: unknown) => {
      asked.push([command, args]);
      return new Promise<T>((resolve) => {
        resolveLoad = () => resolve({ events: stored, skipped: 0 } as T);
      });
    },
    listen: () => () => {},
  };
  let reader: (entries: readonly HistoryEntry[]) => void = () => {};
  const record = new EstimateRecord(host, { readHistory: (r) => ((reader = r), () => {}) }, () => now);
  record.start();
  return {
    record,
    asked,
    load: async () => {
      resolveLoad();
      await Promise.resolve();
    },
    write: (...entries: HistoryEntry[]) => reader(entries),
    pass: (ms: number) => (now += ms),
  };
}

const at = (entry: HistoryEntry): HistoryEvent => ({ ...entry, at: "2026-12-17T09:00:00.000Z" });

describe("the record", () => {
  it("reads 90 days, and keeps what was made during the read once", async () => {
    const written = finished("a", 600, 900);
    const { record, asked, load, write } = setUp([
      at(written),
      ...["b", "c", "d"].map((id) => at(finished(id, 600, 900))),
    ]);
    expect(asked).toEqual([["load_history", { since: "2026-09-19T12:00:00.000Z" }]]);
    write(written, finished("e", 600, 900));
    await load();
    expect(record.calibration.overall).toMatchObject({ tasks: 5, median: 1.5 });
  });

  it("works the forecast out again when the queue changes or a minute has passed, not on each tick", async () => {
    const { record, load, pass, write } = setUp([]);
    await load();
    const counting = (remaining: number) => [
      task("a", { timeAssignedSeconds: 600, remainingSeconds: remaining }),
    ];
    const first = record.forecast(counting(600))!;
    expect(first).toMatchObject({ likelySeconds: 600, likelyEndMs: NOW + 600_000 });
    pass(59_000);
    expect(record.forecast(counting(541))).toBe(first);
    pass(1_000);
    expect(record.forecast(counting(540))).toMatchObject({ likelyEndMs: NOW + 600_000, atMs: NOW + 60_000 });
    const added = [task("a", { timeAssignedSeconds: 900, remainingSeconds: 840 })];
    expect(record.forecast(added)).toMatchObject({ likelySeconds: 840 });
    // Five tasks that took twice their time: the same queue is forecast again at once.
    write(...["p", "q", "r", "s", "t"].map((id) => finished(id, 600, 1200)));
    expect(record.forecast(added)).toMatchObject({ likelySeconds: 1800 - 60, basedOn: 5 });
  });

  it("names an end any clock can show, whatever the record says", async () => {
    // Five tasks of a second that each took a year: a hundred 4-hour tasks
    // would end past the last date a clock can show.
    const { record, load, write } = setUp([]);
    await load();
    write(...["p", "q", "r", "s", "t"].map((id) => finished(id, 1, 31_622_400)));
    const queue = Array.from({ length: 100 }, (_, i) =>
      task(`q${i}`, { timeAssignedSeconds: 14_400, remainingSeconds: 14_400 }),
    );
    const forecast = record.forecast(queue)!;
    expect(forecast.likelyEndMs - NOW).toBeLessThanOrEqual(10 * 365 * 86_400_000);
    expect(() => forecastText(forecast)).not.toThrow();
    expect(statusForecast(forecast).likelyEnd).toMatch(/^20\d\d-/);
  });
});
