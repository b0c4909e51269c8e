// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { useMinutes } from "./useMinutes";

beforeEach(() => vi.useFakeTimers({ now: Date.UTC(2027, 0, 1, 9, 0, 0) }));
afterEach(() => vi.useRealTimers());

it("reads the time again each minute while counting, and not once it stops", () => {
  const { result, rerender } = renderHook(({ counting }) => useMinutes(counting), {
    initialProps: { counting: true },
  });
  const start = result.current;
  act(() => vi.advanceTimersByTime(60_000));
  expect(result.current).toBe(start + 60_000);
  rerender({ counting: false });
  act(() => vi.advanceTimersByTime(180_000));
  expect(result.current).toBe(start + 60_000);
  expect(vi.getTimerCount()).toBe(0);
});
