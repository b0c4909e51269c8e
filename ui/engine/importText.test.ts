import { beforeEach, describe, expect, it, vi } from "vitest";
import { addTasksFromText, importTasksFromFile, parseTaskCsv, parseTaskLines } from "./importText";
import { MAX_TASK_SECONDS } from "./limits";
import { TaskStore } from "./store";
import { refuseUnknown } from "./testing";

describe("parseTaskLines", () => {
  it.each([
    ["Testing123; 15", { title: "Testing123", seconds: 900 }],
    ["Update documentation; 30 mins", { title: "Update documentation", seconds: 1800 }],
    ["a;b; 5", { title: "a;b", seconds: 300 }],
    ["Task;5MIN", { title: "Task", seconds: 300 }],
    ["Task; 0", { title: "Task", seconds: 0 }],
    ["Task; 5 minutes", { title: "Task; 5 minutes" }],
    ["; 5", { title: "; 5" }],
    ["Write report [01:30]", { title: "Write report", seconds: 90 }],
    ["Review presentation [00:45]", { title: "Review presentation", seconds: 45 }],
    ["Long [05:99]", { title: "Long", seconds: 399 }],
    ["Two\rlines [01:30]", { title: "Two\rlines", seconds: 90 }],
    ["Line\u2028separator [00:10]", { title: "Line\u2028separator", seconds: 10 }],
    ["Paragraph\u2029separator [00:10]", { title: "Paragraph\u2029separator", seconds: 10 }],
    ["Report [1:5]", { title: "Report [1:5]" }],
    ["Report [100:30]", { title: "Report [100:30]" }],
    ["[01:30]", { title: "[01:30]" }],
    ["Report [01:30]; 5", { title: "Report [01:30]", seconds: 300 }],
    ["  Plain title\t", { title: "Plain title" }],
  ])("%j", (line, parsed) => {
    expect(parseTaskLines(line)).toEqual([parsed]);
  });

  it("reads CR LF and LF alike and skips blank lines", () => {
    const lf = parseTaskLines("One; 1\n\n  \nTwo [00:30]\n");
    expect(parseTaskLines("One; 1\r\n\r\n  \r\nTwo [00:30]\r\n")).toEqual(lf);
    expect(lf).toHaveLength(2);
  });
});

describe("parseTaskCsv", () => {
  it("skips a header, empty titles and extra fields; reads leading integers", () => {
    const text = [
      "Time sheet review,15",
      "Call John",
      ",30",
      "Buy milk, eggs,10",
      "Call,-5",
      "Task,0",
      "Write, 30 min",
      "Spec,1.5",
      "Odd,abc",
    ].join("\r\n");
    expect(parseTaskCsv(text)).toEqual([
      { title: "Call John" },
      { title: "Buy milk" },
      { title: "Call", seconds: -300 },
      { title: "Task" },
      { title: "Write", seconds: 1800 },
      { title: "Spec", seconds: 60 },
      { title: "Odd" },
    ]);
  });

  it.each([
    ['"Lunch, with Sam",45', [{ title: "Lunch, with Sam", seconds: 2700 }]],
    ['"Say ""hi""",5', [{ title: 'Say "hi"', seconds: 300 }]],
    ['  "Padded" , " 10 "', [{ title: "Padded", seconds: 600 }]],
    [
      '"Two\r\nlines",1\nNext,2',
      [
        { title: "Two\r\nlines", seconds: 60 },
        { title: "Next", seconds: 120 },
      ],
    ],
    [
      '"Unclosed, 5\nNext,2',
      [
        { title: '"Unclosed', seconds: 300 },
        { title: "Next", seconds: 120 },
      ],
    ],
    ['Mid"quote,3', [{ title: 'Mid"quote', seconds: 180 }]],
    ['"",7\n"Kept",', [{ title: "Kept" }]],
    ['"Task","Minutes"\n"Plan",20', [{ title: "Plan", seconds: 1200 }]],
  ])("reads a quoted field by the CSV rules: %j", (text, tasks) => {
    expect(parseTaskCsv(text)).toEqual(tasks);
  });

  it("keeps a first line that is not a header", () => {
    expect(parseTaskCsv("Groceries,20\n")).toEqual([{ title: "Groceries", seconds: 1200 }]);
  });
});

describe("adding and importing", () => {
  let store: TaskStore;

  beforeEach(() => {
    store = new TaskStore({
      invoke: () => new Promise(() => {}),
      listen: () => () => {},
    });
  });

  const file = (name: string, content: BlobPart) => new File([content], name);

  it("adds typed lines in order and says how many", () => {
    expect(addTasksFromText(store, "A; 1\nB")).toEqual({ kind: "added", count: 2 });
    expect(store.state.tasks.map((t) => [t.title, t.timeAssignedSeconds])).toEqual([
      ["A", 60],
      ["B", undefined],
    ]);
    expect(addTasksFromText(store, " \n ")).toEqual({ kind: "noTasks" });
  });

  it("turns 1,000 lines into one save", async () => {
    vi.useFakeTimers();
    const saves: unknown[] = [];
    const saving = new TaskStore({
      invoke: async <T>(command: string, args?: Record<string, unknown>) => {
        refuseUnknown(command);
        if (command === "save_state") saves.push(args?.state);
        return (command === "load_state" ? structuredClone(store.state) : args?.state) as T;
      },
      listen: () => () => {},
    });
    saving.start();
    await vi.advanceTimersByTimeAsync(0);
    addTasksFromText(saving, Array.from({ length: 1000 }, (_, i) => `T${i}; 5`).join("\n"));
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves).toHaveLength(1);
    saving.teardown();
    vi.useRealTimers();
  });

  it("keeps a huge minute count within the longest a task may be", () => {
    addTasksFromText(store, "Forever; 999999999\nBeyond; " + "9".repeat(400));
    expect(store.state.tasks.map((t) => t.timeAssignedSeconds)).toEqual([MAX_TASK_SECONDS, MAX_TASK_SECONDS]);
  });

  it("imports a .csv with the csv rules and anything else with the line rules", async () => {
    expect(await importTasksFromFile(store, file("tasks.csv", "Task,Minutes\nA,30\nB,5\n"))).toEqual({
      kind: "added",
      count: 2,
    });
    await importTasksFromFile(store, file("list.CSV", "Task,30"));
    expect(store.state.tasks.map((t) => t.title)).toEqual(["A", "B", "Task,30"]);
  });

  it("decodes a UTF-16 file by its byte-order mark", async () => {
    const bytes = new Uint8Array([0xff, 0xfe, ...[..."Ünï; 2"].flatMap((c) => [c.charCodeAt(0), 0])]);
    await importTasksFromFile(store, file("u16.txt", bytes));
    expect(store.state.tasks[0]).toMatchObject({ title: "Ünï", timeAssignedSeconds: 120 });
  });

  it.each([
    ["an empty file", file("e.txt", ""), "empty"],
    ["a file of blank lines", file("b.txt", "\n \r\n"), "noTasks"],
  ])("refuses %s", async (_, chosen, kind) => {
    expect(await importTasksFromFile(store, chosen)).toEqual({ kind });
    expect(store.state.tasks).toEqual([]);
  });

  it("says so when the file can't be read", async () => {
    const unreadable = file("x.txt", "A");
    unreadable.arrayBuffer = () => Promise.reject(new Error("gone"));
    expect(await importTasksFromFile(store, unreadable)).toEqual({ kind: "unreadable" });
  });
});
