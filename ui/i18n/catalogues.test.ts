// Every catalogue says every message, with the placeholders and tags the
// English source has and valid ICU syntax; plural messages choose the form
// each language's rules ask for.
import { type MessageFormatElement, TYPE, parse } from "@formatjs/icu-messageformat-parser";
import { describe, expect, it } from "vitest";
import { LANGUAGES, PSEUDO_LANGUAGE, pickLanguage } from "./languages";
import { pseudoCatalogue } from "./pseudo";
import { ENGLISH, type MessageId, chooseCatalogue, t } from "./translate";
import { parseTaskLines } from "../engine/importText";

const catalogues: Record<string, Record<string, string>> = Object.fromEntries(
  Object.entries(
    import.meta.glob<Record<string, string>>("./messages/*.json", { eager: true, import: "default" }),
  ).map(([path, catalogue]) => [path.slice("./messages/".length, -".json".length), catalogue]),
);

/** Argument names and tag names anywhere in the message, plural options included. */
function placeholders(elements: MessageFormatElement[], found = new Set<string>()): Set<string> {
  for (const element of elements) {
    if (element.type === TYPE.argument || element.type === TYPE.number || element.type === TYPE.date)
      found.add(element.value);
    if (element.type === TYPE.plural || element.type === TYPE.select) {
      found.add(element.value);
      for (const option of Object.values(element.options)) placeholders(option.value, found);
    }
    if (element.type === TYPE.tag) {
      found.add(`<${element.value}>`);
      placeholders(element.children, found);
    }
  }
  return found;
}

describe("catalogues", () => {
  it("ships a catalogue for every language offered, and no other", () => {
    expect(Object.keys(catalogues).sort()).toEqual(LANGUAGES.map((l) => l.tag).sort());
  });

  for (const [tag, catalogue] of Object.entries(catalogues)) {
    it(`${tag} has every message with English's placeholders`, () => {
      expect(Object.keys(catalogue).sort()).toEqual(Object.keys(ENGLISH).sort());
      for (const [id, english] of Object.entries(ENGLISH)) {
        const own = catalogue[id]!;
        expect(own.trim(), `${tag} ${id}`).not.toBe("");
        expect([...placeholders(parse(own))].sort(), `${tag} ${id}`).toEqual(
          [...placeholders(parse(english))].sort(),
        );
      }
    });
  }

  it("gives a plural message every form its language uses for whole counts", () => {
    // ICU falls back to "other"; a form only fractions or millions take may be left to it.
    const forms = (tag: string) => {
      const rules = new Intl.PluralRules(tag);
      return new Set(["other", ...Array.from({ length: 1000 }, (_, n) => rules.select(n))]);
    };
    for (const [tag, catalogue] of Object.entries(catalogues)) {
      for (const [id, message] of Object.entries(catalogue)) {
        for (const element of parse(message).flatMap(function flat(e): MessageFormatElement[] {
          return e.type === TYPE.tag ? [e, ...e.children.flatMap(flat)] : [e];
        })) {
          if (element.type !== TYPE.plural) continue;
          expect(Object.keys(element.options).sort(), `${tag} ${id}`).toEqual([...forms(tag)].sort());
        }
      }
    }
  });
});

describe("plural tables", () => {
  const counts = [0, 1, 2, 3, 5, 11, 21, 22, 25, 101, 111];
  const table = (tag: string, id: MessageId) => {
    chooseCatalogue(tag, tag === "en" ? {} : catalogues[tag]!);
    try {
      return Object.fromEntries(counts.map((count) => [count, t(id, { count })]));
    } finally {
      chooseCatalogue("en", {});
    }
  };

  it("English: one task, two tasks", () => {
    expect(table("en", "tasks.showMore")).toMatchObject({
      1: "+ Show 1 More Task",
      2: "+ Show 2 More Tasks",
      0: "+ Show 0 More Tasks",
      21: "+ Show 21 More Tasks",
    });
  });

  it("Polish: zadanie, zadania, zadań", () => {
    expect(table("pl", "deleteDialog.delete")).toMatchObject({
      1: "Usuń 1 zadanie",
      2: "Usuń 2 zadania",
      5: "Usuń 5 zadań",
      11: "Usuń 11 zadań",
      21: "Usuń 21 zadań",
      22: "Usuń 22 zadania",
      111: "Usuń 111 zadań",
    });
  });

  it("Russian: задачу, задачи, задач", () => {
    expect(table("ru", "deleteDialog.delete")).toMatchObject({
      1: "Удалить 1 задачу",
      2: "Удалить 2 задачи",
      5: "Удалить 5 задач",
      11: "Удалить 11 задач",
      21: "Удалить 21 задачу",
      22: "Удалить 22 задачи",
      111: "Удалить 111 задач",
    });
  });

  it("Arabic: six forms", () => {
    expect(table("ar", "deleteDialog.delete")).toMatchObject({
      0: "حذف المهام",
      1: "حذف مهمة واحدة",
      2: "حذف مهمتين",
      3: "حذف 3 مهام",
      11: "حذف 11 مهمة",
      101: "حذف 101 مهمة",
    });
  });
});

describe("selects", () => {
  it.each(Object.keys(catalogues))("%s chooses each size by its key, right to left too", (tag) => {
    chooseCatalogue(tag, tag === "en" ? {} : catalogues[tag]!);
    try {
      const sizes = ["short", "medium", "long"].map((size) => t("estimate.size", { size }));
      expect(new Set(sizes).size, tag).toBe(3);
      // A value shown in the sentence is still isolated in Arabic.
      const shown = t("addTime.task", { title: "Write" });
      expect(shown.includes("\u2068Write\u2069")).toBe(tag === "ar");
    } finally {
      chooseCatalogue("en", {});
    }
  });
});

describe("choosing the language", () => {
  it.each([
    ["", ["de_DE.UTF-8"], "de"],
    ["", ["de_AT"], "de"],
    ["", ["pt_PT.UTF-8"], "pt-BR"],
    ["", ["pt_BR"], "pt-BR"],
    ["", ["zh_CN.UTF-8"], "zh-CN"],
    ["", ["zh_TW.UTF-8", "ja_JP"], "ja"],
    ["", ["sv_SE", "fr_FR"], "fr"],
    ["", ["C", "POSIX"], "en"],
    ["", ["sr@latin"], "en"],
    ["", [], "en"],
    ["ru", ["de_DE.UTF-8"], "ru"],
    ["xx", ["it_IT.UTF-8"], "it"],
    [PSEUDO_LANGUAGE, ["de"], PSEUDO_LANGUAGE],
  ])("setting %j with the desktop's %j speaks %s", (setting, desktop, expected) => {
    expect(pickLanguage(setting, desktop)).toBe(expected);
  });
});

describe("the pseudo-language", () => {
  it("brackets, accents and lengthens every message and keeps its placeholders", () => {
    const pseudo = pseudoCatalogue();
    for (const [id, english] of Object.entries(ENGLISH)) {
      const own = pseudo[id as MessageId]!;
      expect(own.startsWith("[") && own.endsWith("]"), id).toBe(true);
      expect([...placeholders(parse(own))].sort(), id).toEqual([...placeholders(parse(english))].sort());
    }
    chooseCatalogue(PSEUDO_LANGUAGE, pseudo);
    try {
      expect(t("deleteDialog.delete", { count: 3 })).toBe("[Đéĺĺéţéé 3 Ţàššķš]");
    } finally {
      chooseCatalogue("en", {});
    }
  });
});

describe("the bulk-add dialog's hint and placeholder say what the import reads", () => {
  it.each(Object.keys(catalogues))("%s", (tag) => {
    const catalogue = tag === "en" ? ENGLISH : catalogues[tag]!;
    const hint = catalogue["bulkAdd.hintClock"]!;
    // The format it names is minutes and seconds, and its example is 25 minutes.
    expect(hint).toContain("[MM:SS]");
    const example = /[^\s"«„“「]+[^"»“”」]*\[\d\d:\d\d\]/.exec(hint)![0];
    expect(parseTaskLines(example)[0]!.seconds, example).toBe(25 * 60);
    const placeholder = parseTaskLines(catalogue["bulkAdd.placeholder"]!);
    expect(placeholder[0]!.seconds).toBe(45 * 60);
    expect(placeholder.map((task) => task.seconds)).toEqual([45 * 60, 15 * 60, undefined, 30 * 60]);
  });
});

it("the translators' notes speak only of messages there are", async () => {
  const notes = (await import("./translator-notes.json")).default as Record<string, string>;
  const { about: _about, ...messages } = notes;
  for (const id of Object.keys(messages)) expect(Object.keys(ENGLISH), id).toContain(id);
});
