import { describe, expect, it } from "vitest";
import type { HostBridge } from "./host";
import { StatusFeed, panelStatus } from "./panelStatus";
import { stateWith, task, refuseUnknown } from "./testing";
import type { AppState } from "./types";

const counting = (remainingSeconds: number, isPaused = false) =>
  stateWith([
    task("a", {
      title: "Write the report",
      status: "in_progress",
      timeAssignedSeconds: 1800,
      remainingSeconds,
      isPaused,
    }),
  ]);

describe("panel status", () => {
  it("carries the line, the fields, the clock and the budget", () => {
    expect(panelStatus(counting(1453), false)).toEqual({
      line: "Write the report 24:13",
      status: {
        title: "Write the report",
        remainingSeconds: 1453,
        paused: false,
        away: false,
        score: 0,
        tasksLeft: 1,
      },
      clock: "24:13",
      budgetSeconds: 1800,
      taskId: "a",
      forecast: null,
      at: expect.any(Number),
    });
    expect(panelStatus(stateWith([]), true)).toMatchObject({
      line: "No active task (away)",
      clock: null,
      budgetSeconds: null,
      taskId: null,
    });
  });

  it("adds the forecast: its ends in UTC for scripts, and its line for a tooltip", () => {
    const atMs = new Date(2026, 11, 18, 17, 0, 0).getTime();
    const forecast = {
      tasks: 2,
      untimed: 1,
      likelySeconds: 2400,
      lateSeconds: 3000.4,
      basedOn: 12,
      atMs,
      likelyEndMs: atMs + 2_400_000,
      lateEndMs: atMs + 3_000_400,
    };
    const status = panelStatus(counting(1453), false, forecast);
    expect(status.status.forecast).toEqual({
      likelyEnd: new Date(atMs + 2_400_000).toISOString().replace(".000Z", "Z"),
      lateEnd: new Date(atMs + 3_000_000).toISOString().replace(".000Z", "Z"),
      basedOn: 12,
    });
    expect(status.forecast).toBe(
      "All 2 done around 5:40 PM (4 in 5 chances by 5:50 PM) · left out without a time: 1",
    );
    const one = { ...forecast, tasks: 1, untimed: 0, lateEndMs: forecast.likelyEndMs + 20_000 };
    expect(panelStatus(counting(1453), false, one).forecast).toBe("Done around 5:40 PM");
    expect(panelStatus(counting(1453), false).status).not.toHaveProperty("forecast");
  });

  it("is pushed while followed, once for each change that reads differently", () => {
    let state: AppState = counting(1453);
    const listeners = new Set<() => void>();
    const change = (next: AppState) => {
      state = next;
      listeners.forEach((listener) => listener());
    };
    const sent: unknown[] = [];
    const host = {
      invoke: async (command: string, args?: Record<string, unknown>) => {
        refuseUnknown(command);
        sent.push([command, (args?.status as { line: string }).line]);
        return Promise.resolve(null);
      },
      listen: () => () => {},
    } as unknown as HostBridge;
    const feed = new StatusFeed(host, {
      get state() {
        return state;
      },
      away: false,
      forecast: null,
      subscribe: (listener) => {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
    });

    change(counting(1452));
    expect(sent).toEqual([]);
    feed.watch(true);
    change(counting(1452)); // a change elsewhere that the panel doesn't show
    change(counting(1451));
    change(counting(1451, true));
    feed.watch(false);
    change(counting(1450));
    expect(sent).toEqual([
      ["publish_status", "Write the report 24:12"],
      ["publish_status", "Write the report 24:11"],
      ["publish_status", "Write the report 24:11 (paused)"],
    ]);
    expect(listeners.size).toBe(0);
  });
});
