import { expect, it } from "vitest";
import { formatClock, hoursMinutesToSeconds, splitHoursMinutes } from "./time";

it.each([
  [3599, "59:59"],
  [3600, "60:00"],
  [6000, "100:00"],
  [-5, "00:00"],
  [59.9, "00:59"],
  [0, "00:00"],
  [undefined, "---"],
  [Number.NaN, "---"],
])("formatClock(%s) is %s", (seconds, text) => {
  expect(formatClock(seconds)).toBe(text);
});

it.each([
  [3661, { hours: 1, minutes: 1 }],
  [undefined, { hours: 0, minutes: 0 }],
  [0, { hours: 0, minutes: 0 }],
  [-60, { hours: 0, minutes: 0 }],
  [14400, { hours: 4, minutes: 0 }],
])("splitHoursMinutes(%s)", (seconds, parts) => {
  expect(splitHoursMinutes(seconds)).toEqual(parts);
});

it.each([
  [1, 30, 5400],
  [-1, 30, 1800],
  [Number.NaN, 2.9, 120],
  [Number.POSITIVE_INFINITY, 1, 60],
])("hoursMinutesToSeconds(%s, %s) is %s", (hours, minutes, seconds) => {
  expect(hoursMinutesToSeconds(hours, minutes)).toBe(seconds);
});
