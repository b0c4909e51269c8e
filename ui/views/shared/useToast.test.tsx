// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { useToast } from "./useToast";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

it("clears a message 3200 ms after it was set; a new one restarts the time", () => {
  const { result } = renderHook(() => useToast());
  act(() => result.current[1]("first"));
  act(() => vi.advanceTimersByTime(1000));
  act(() => result.current[1]("second"));
  expect(result.current[0]).toBe("second");
  act(() => vi.advanceTimersByTime(3199));
  expect(result.current[0]).toBe("second");
  act(() => vi.advanceTimersByTime(1));
  expect(result.current[0]).toBeNull();
});

it("keeps the running time when the same text is set again", () => {
  const { result } = renderHook(() => useToast());
  act(() => result.current[1]("same"));
  act(() => vi.advanceTimersByTime(2000));
  act(() => result.current[1]("same"));
  act(() => vi.advanceTimersByTime(1200));
  expect(result.current[0]).toBeNull();
});
