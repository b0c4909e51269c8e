// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { task } from "../../engine/testing";
import type { Task } from "../../engine/types";
import { AUTO_SPOTLIGHT_MS, IDLE_SPOTLIGHT_MS, type SpotlightInputs, useSpotlight } from "./useSpotlight";

let requests: string[];
const host = {
  setSize: async (size: { width: number; height: number }) => {
    requests.push(`size ${size.width}x${size.height}`);
  },
  shrinkToCorner: async () => {
    requests.push("shrink_to_corner");
  },
  enableFocusMode: async () => {
    requests.push("enable_focus_mode");
  },
  growFromCorner: async (size: { width: number; height: number }) => {
    requests.push(`grow ${size.width}x${size.height}`);
  },
  setSeeThrough: async (enabled: boolean) => {
    requests.push(`see_through ${enabled}`);
  },
};

beforeEach(() => {
  vi.useFakeTimers();
  requests = [];
  Object.assign(window, { innerWidth: 400, innerHeight: 600 });
});
afterEach(() => vi.useRealTimers());

let busy = false;
beforeEach(() => {
  busy = false;
});

/** All tasks done, one of them finished. */
const allDone = (alwaysOnTop = true): SpotlightInputs => ({
  hydrated: true,
  anyFinished: true,
  allTasksDone: true,
  alwaysOnTop,
  activeTask: undefined,
});

function spotlight(inputs: Partial<SpotlightInputs> & { activeTask?: Task }) {
  const initial: SpotlightInputs = {
    hydrated: true,
    allTasksDone: !inputs.activeTask,
    anyFinished: true,
    alwaysOnTop: true,
    ...inputs,
    activeTask: inputs.activeTask,
  };
  return renderHook((props: SpotlightInputs) => useSpotlight(props, host, () => busy), {
    initialProps: initial,
  });
}

it("opens after 40 s without input; ticks don't restart the wait, input does", () => {
  const active = task("a", { remainingSeconds: 100 });
  const { result, rerender } = spotlight({ activeTask: active });
  act(() => vi.advanceTimersByTime(30_000));
  rerender({
    hydrated: true,
    anyFinished: true,
    activeTask: { ...active, remainingSeconds: 70 },
    allTasksDone: false,
    alwaysOnTop: true,
  });
  act(() => vi.advanceTimersByTime(9_000));
  window.dispatchEvent(new Event("keydown"));
  act(() => vi.advanceTimersByTime(IDLE_SPOTLIGHT_MS - 1));
  expect(result.current.spotlightOpen).toBe(false);
  act(() => vi.advanceTimersByTime(1));
  expect(result.current.spotlightOpen).toBe(true);
  expect(result.current.focusModeActive).toBe(false);
});

it("a new active task restarts the idle wait", () => {
  const { result, rerender } = spotlight({ activeTask: task("a") });
  act(() => vi.advanceTimersByTime(30_000));
  rerender({
    hydrated: true,
    anyFinished: true,
    activeTask: task("b"),
    allTasksDone: false,
    alwaysOnTop: true,
  });
  act(() => vi.advanceTimersByTime(30_000));
  expect(result.current.spotlightOpen).toBe(false);
  act(() => vi.advanceTimersByTime(10_000));
  expect(result.current.spotlightOpen).toBe(true);
});

it("all done and pinned: minimal mode after 30 s in the corner; Show more restores the saved size", async () => {
  const { result } = spotlight({});
  await act(async () => vi.advanceTimersByTime(AUTO_SPOTLIGHT_MS));
  expect(result.current.minimalMode).toBe(true);
  expect(requests).toEqual(["shrink_to_corner", "see_through true"]);
  await act(async () => result.current.leaveMinimalMode());
  expect(result.current.spotlightOpen).toBe(false);
  expect(requests.at(-1)).toBe("size 400x600");
  expect(requests.filter((r) => r === "size 400x600")).toHaveLength(1);
  await act(async () => vi.advanceTimersByTime(AUTO_SPOTLIGHT_MS));
  expect(result.current.minimalMode).toBe(true);
});

it("a first start with nothing finished is not all done: no minimal mode until a task is", async () => {
  const { result, rerender } = spotlight({ anyFinished: false });
  await act(async () => vi.advanceTimersByTime(4 * AUTO_SPOTLIGHT_MS));
  expect(result.current.spotlightOpen).toBe(false);
  rerender(allDone());
  await act(async () => vi.advanceTimersByTime(AUTO_SPOTLIGHT_MS));
  expect(result.current.minimalMode).toBe(true);
});

it("the automatic spotlight waits while a menu or dialog is open, and activity restarts its wait", async () => {
  const { result } = spotlight({});
  busy = true;
  await act(async () => vi.advanceTimersByTime(3 * AUTO_SPOTLIGHT_MS));
  expect(result.current.spotlightOpen).toBe(false);
  busy = false;
  act(() => vi.advanceTimersByTime(AUTO_SPOTLIGHT_MS - 5_000));
  window.dispatchEvent(new Event("mousemove"));
  await act(async () => vi.advanceTimersByTime(AUTO_SPOTLIGHT_MS - 1));
  expect(result.current.spotlightOpen).toBe(false);
  await act(async () => vi.advanceTimersByTime(1));
  expect(result.current.minimalMode).toBe(true);
  expect(requests).toEqual(["shrink_to_corner", "see_through true"]);
});

it("unpinning inside the 30 s wait cancels it; pinning starts it again", async () => {
  const { result, rerender } = spotlight({ alwaysOnTop: false });
  await act(async () => vi.advanceTimersByTime(AUTO_SPOTLIGHT_MS));
  expect(result.current.spotlightOpen).toBe(false);
  rerender(allDone());
  act(() => vi.advanceTimersByTime(20_000));
  rerender(allDone(false));
  await act(async () => vi.advanceTimersByTime(AUTO_SPOTLIGHT_MS));
  expect(result.current.spotlightOpen).toBe(false);
});

it("focus mode opens the spotlight without badge, asks the host, and survives minimal mode until closed", async () => {
  const active = task("a", { remainingSeconds: 5 });
  const { result, rerender } = spotlight({ activeTask: active });
  await act(async () => result.current.enterFocusMode());
  expect(result.current).toMatchObject({ spotlightOpen: true, focusModeActive: true });
  expect(requests).toEqual(["enable_focus_mode", "see_through true"]);
  // The last task ends while the spotlight is open: minimal mode at once.
  rerender(allDone());
  await act(async () => {});
  expect(result.current.minimalMode).toBe(true);
  await act(async () => result.current.leaveMinimalMode());
  // The size from before focus mode, not the card's.
  expect(requests.at(-1)).toBe("size 400x600");
  expect(result.current.focusModeActive).toBe(true);
  act(() => result.current.closeSpotlight());
  expect(result.current.focusModeActive).toBe(false);
  expect(requests.filter((r) => r.startsWith("grow"))).toEqual([]);
});

it("closing focus mode's spotlight gives the window back its size from before, once", async () => {
  const { result } = spotlight({ activeTask: task("a", { remainingSeconds: 500 }) });
  await act(async () => result.current.enterFocusMode());
  Object.assign(window, { innerWidth: 340, innerHeight: 240 });
  await act(async () => result.current.enterFocusMode()); // again, from the card
  act(() => result.current.closeSpotlight());
  expect(requests.filter((r) => r.startsWith("grow"))).toEqual(["grow 400x600"]);
  act(() => result.current.seeSpotlight());
  act(() => result.current.closeSpotlight());
  expect(requests.filter((r) => r.startsWith("grow"))).toEqual(["grow 400x600"]);
});

it("the desktop shows through while the spotlight is open and its closing fade runs", async () => {
  const { result } = spotlight({ activeTask: task("a", { remainingSeconds: 60 }) });
  expect(requests).toEqual([]);
  act(() => result.current.seeSpotlight());
  expect(requests).toEqual(["see_through true"]);
  // Said shown once the host has it on, and no longer once the spotlight closes.
  expect(result.current.seeThroughShown).toBe(false);
  await act(async () => {});
  expect(result.current.seeThroughShown).toBe(true);
  act(() => result.current.closeSpotlight());
  expect(result.current.seeThroughShown).toBe(false);
  // Opened again within the fade: it never stopped.
  await act(async () => vi.advanceTimersByTime(200));
  act(() => result.current.seeSpotlight());
  expect(result.current.seeThroughShown).toBe(true);
  await act(async () => vi.advanceTimersByTime(1000));
  expect(requests).toEqual(["see_through true"]);
  act(() => result.current.closeSpotlight());
  await act(async () => vi.advanceTimersByTime(399));
  expect(requests).toEqual(["see_through true"]);
  await act(async () => vi.advanceTimersByTime(1));
  expect(requests).toEqual(["see_through true", "see_through false"]);
});

it("nothing runs before hydration", async () => {
  const { result } = spotlight({ hydrated: false });
  await act(async () => vi.advanceTimersByTime(120_000));
  expect(result.current.spotlightOpen).toBe(false);
});
