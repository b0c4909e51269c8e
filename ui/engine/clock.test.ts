import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CLOCK_DRIVE_MS, HOST_TICK_GRACE_MS, TickClock } from "./clock";
import type { HostEvent } from "./host";

describe("TickClock's two feeders", () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }));
  afterEach(() => vi.useRealTimers());

  it("wakes once a second while the host ticks, and falls back to its own timer when the ticks stop", async () => {
    let tick: ((event: HostEvent<unknown>) => void) | undefined;
    const host = {
      invoke: () => Promise.resolve(null as never),
      listen: <T>(_: string, handler: (event: HostEvent<T>) => void) => {
        tick = handler as (event: HostEvent<unknown>) => void;
        return () => {};
      },
    };
    const ownReadings = vi.fn(() => Date.now());
    const seconds: number[] = [];
    const clock = new TickClock(host, ownReadings, (at) => seconds.push(at));
    clock.start();
    expect(ownReadings).toHaveBeenCalledTimes(1); // the baseline

    // The host's tick lands a few milliseconds after each second.
    for (let second = 1; second <= 10; second++) {
      await vi.advanceTimersByTimeAsync(CLOCK_DRIVE_MS);
      tick!({ event: "timer-tick", payload: Date.now() });
    }
    expect(seconds).toHaveLength(10);
    // The page's timer woke once, in the first second, before the first tick
    // put it off; never after.
    expect(ownReadings).toHaveBeenCalledTimes(2);

    // No more ticks: the page's timer steps in a moment after the next was due.
    await vi.advanceTimersByTimeAsync(CLOCK_DRIVE_MS + HOST_TICK_GRACE_MS);
    expect(ownReadings).toHaveBeenCalledTimes(3);
    await vi.advanceTimersByTimeAsync(3 * CLOCK_DRIVE_MS);
    expect(ownReadings).toHaveBeenCalledTimes(6);
    expect(seconds).toHaveLength(14); // one second per elapsed second, the grace carried

    clock.stop();
    await vi.advanceTimersByTimeAsync(5 * CLOCK_DRIVE_MS);
    expect(ownReadings).toHaveBeenCalledTimes(6);
  });

  it("paced, wakes only at the moment named, then hands over every second in between", async () => {
    const asked: unknown[] = [];
    const host = {
      invoke: (command: string, args?: unknown) => {
        asked.push([command, args]);
        return Promise.resolve(null as never);
      },
      listen: () => () => {},
    };
    const ownReadings = vi.fn(() => Date.now());
    const seconds: number[] = [];
    const clock = new TickClock(host, ownReadings, (at) => seconds.push(at));
    clock.start();
    clock.pace(1_000_000 + 30_000);
    expect(asked).toEqual([["pace_ticks", { untilMs: 1_030_000 }]]);
    await vi.advanceTimersByTimeAsync(29_999);
    expect(seconds).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(seconds).toHaveLength(30);

    // Seen again: a reading at once, and each second after.
    await vi.advanceTimersByTimeAsync(4_500);
    clock.pace(null);
    expect(asked.at(-1)).toEqual(["pace_ticks", { untilMs: null }]);
    expect(seconds).toHaveLength(34);
    await vi.advanceTimersByTimeAsync(2 * CLOCK_DRIVE_MS);
    expect(seconds).toHaveLength(36);
    clock.stop();
  });
});
