// What the texts cost: a label read on every render (formatted once, then
// from its cache), a plural message with its count, a language's first
// format of every message, and the pseudo-language built from English.
import { bench, describe } from "vitest";
import catalogue from "./messages/de.json";
import { pseudoCatalogue } from "./pseudo";
import { ENGLISH, type MessageId, chooseCatalogue, t } from "./translate";

// Every message but those with tags, which only `tRich` formats.
const IDS = (Object.keys(ENGLISH) as MessageId[]).filter((id) => !ENGLISH[id].includes("<"));
// Any placeholder gets a value: a count for plurals, a word for the rest.
const ANY = new Proxy({} as Record<string, string | number>, {
  get: (_, name) => (name === "count" ? 2 : "x"),
  has: () => true,
});

describe("texts", () => {
  bench("a label, formatted before (each render)", () => {
    t("header.timeLeft");
  });
  bench("a plural message with its count", () => {
    t("tasks.showMore", { count: 7 });
  });
  bench("every German message formatted for the first time", () => {
    chooseCatalogue("de", catalogue);
    for (const id of IDS) t(id, ANY);
  });
  bench("the pseudo-language's catalogue", () => {
    pseudoCatalogue();
  });
});
