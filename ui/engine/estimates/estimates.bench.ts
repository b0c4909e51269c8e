// The record's heavy paths: calibrating from a year of History (twenty
// finished tasks a day, some run out, with absences) and forecasting a
// queue of 100 open tasks from it. The forecast runs on a change and at
// most once a minute; its goal is under 5 ms.
import { bench, describe } from "vitest";
import type { HistoryEvent } from "../history";
import { task } from "../testing";
import { calibrate } from "./calibration";
import { forecastQueue } from "./forecast";

const NOW = new Date("2026-12-18T12:00:00.000Z");
const YEAR: HistoryEvent[] = [];
for (let day = 365; day >= 0; day--) {
  for (let i = 0; i < 20; i++) {
    const estimate = [300, 600, 900, 1500, 2700, 3600][(day + i) % 6]!;
    const ranOut = (day * 7 + i) % 9 === 0;
    YEAR.push({
      at: new Date(NOW.getTime() - day * 86_400_000 + i * 1_200_000).toISOString(),
      taskId: `d${day}t${i}`,
      title: `Task ${i}`,
      budgetSeconds: estimate,
      usedSeconds: ranOut ? estimate : Math.round(estimate * (0.6 + ((day * 13 + i * 7) % 20) / 10)),
      kind: ranOut ? "ran_out" : "completed",
      addedSeconds: 0,
      scoreChange: ranOut ? 1 : 2,
    });
  }
}
const QUEUE = Array.from({ length: 100 }, (_, i) =>
  task(`q${i}`, {
    timeAssignedSeconds: [600, 1500, 3600][i % 3],
    remainingSeconds: i === 0 ? 200 : [600, 1500, 3600][i % 3],
  }),
);
const CALIBRATION = calibrate(YEAR, NOW);

describe("estimates", () => {
  bench(`calibrating from a year of History (${YEAR.length} events, 90 days read)`, () => {
    calibrate(YEAR, NOW);
  });
  bench("forecasting 100 open tasks, 2,000 draws", () => {
    forecastQueue(QUEUE, CALIBRATION);
  });
});
