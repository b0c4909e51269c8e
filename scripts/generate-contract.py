#!/usr/bin/env python3
"""Writes the host's side of src/contract/contract.json as a C++ header.

    generate-contract.py CONTRACT OUTPUT
    generate-contract.py --catalogues CONTRACT   the catalogues' names, one a line


The page reads the same file as a module (ui/contract/contract.ts), so a
name, a default, a limit or a timing is written once, there. The header
checks what must hold between the timings (the host waits longer than the
page) at compile time.
"""
import json
import re
import sys


def camel(key):
    """"timerTick" -> "TimerTick"."""
    return key[0].upper() + key[1:]


def text(value):
    return json.dumps(value, ensure_ascii=False)


def scalar(value):
    if isinstance(value, bool):
        return ("bool", "true" if value else "false")
    if isinstance(value, int):
        return ("int", str(value))
    if isinstance(value, str):
        return ("std::string_view", text(value))
    raise SystemExit(f"contract: a setting's default must be a boolean, a whole number or text: {value!r}")


def header(contract):
    out = [
        "// Generated from src/contract/contract.json by scripts/generate-contract.py.",
        "// Edit the contract, not this file.",
        "#pragma once",
        "",
        "#include <array>",
        "#include <cstddef>",
        "#include <string_view>",
        "",
        "namespace quorvelle {",
        "",
        "// WebKit's message channel for page calls, and the page's function that",
        "// takes events.",
        f"inline constexpr std::string_view kBridgeChannel = {text(contract['bridge']['channel'])};",
        f"inline constexpr std::string_view kDeliverFunction = {text(contract['bridge']['deliver'])};",
        "",
        "// Host events.",
    ]
    for key, event in contract["events"].items():
        out.append(f"inline constexpr std::string_view k{camel(key)}Event = {text(event['name'])};")

    out += ["", "namespace contract {", ""]
    commands = contract["commands"]
    out += [
        "// A page command, and whether it works on the state file (such",
        "// commands run one at a time, in the order they came).",
        "struct PageCommand {",
        "  std::string_view name;",
        "  bool stateFile;",
        "};",
        f"inline constexpr std::array<PageCommand, {len(commands)}> kPageCommands{{{{",
    ]
    for name, command in commands.items():
        state_file = "true" if command.get("stateFile", False) else "false"
        out.append(f"    {{{text(name)}, {state_file}}},")
    out += ["}};", ""]
    operations = contract["windowOperations"]
    out.append("// The window operations the page may call; every other name is refused.")
    out.append(f"inline constexpr std::array<std::string_view, {len(operations)}> kWindowOperations{{")
    out += [f"    {text(name)}," for name in operations]
    out += ["};", ""]

    out.append("// The settings' defaults, and the range of each number.")
    out.append("namespace settings {")
    for key, setting in contract["settings"].items():
        kind, value = scalar(setting["default"])
        out.append(f"inline constexpr {kind} k{camel(key)} = {value};")
        if "least" in setting:
            out.append(f"inline constexpr int k{camel(key)}Least = {int(setting['least'])};")
            out.append(f"inline constexpr int k{camel(key)}Most = {int(setting['most'])};")
    out += ["}  // namespace settings", ""]

    languages = contract["languages"]
    out += [
        "// The languages shipped: a BCP 47 tag and the language's name in itself.",
        "struct Language {",
        "  std::string_view tag;",
        "  std::string_view name;",
        "};",
        f"inline constexpr std::array<Language, {len(languages)}> kLanguages{{{{",
    ]
    out += [f"    {{{text(l['tag'])}, {text(l['name'])}}}," for l in languages]
    out += ["}};", "", "}  // namespace contract", ""]

    changing = [name for name, line in contract["commandLines"].items() if name != "about" and line["changesTasks"]]
    out += [
        "namespace contract {",
        "",
        "// The command lines the page answers that change the tasks: each is",
        "// answered once saved, and may carry a request id.",
        f"inline constexpr std::array<std::string_view, {len(changing)}> kChangingCommandLines{{{{",
        *[f"    {text(name)}," for name in changing],
        "}};",
        "",
        "}  // namespace contract",
        "",
    ]

    limits = contract["limits"]
    out += [
        "// A state file larger than this is refused on load rather than read into",
        "// memory, and never written: the writer and the page's imports keep under",
        "// it, so whatever is saved loads again.",
        f"inline constexpr std::size_t kMaxStateFileBytes = {limits['stateFileBytes']};",
        "// The longest title or task id a History event keeps, in bytes of UTF-8.",
        f"inline constexpr std::size_t kMaxHistoryTextBytes = {limits['historyTextBytes']};",
        "// The most History events one append_history call takes; the page sends more in turns.",
        f"inline constexpr std::size_t kMaxHistoryEventsPerCall = {limits['historyEventsPerCall']};",
        "// What \"+5 min\" adds, from the notification, the tray and the command line.",
        f"inline constexpr int kQuickAddSeconds = {limits['quickAddSeconds']};",
        "// A device's sync log: a new file every this many records, and a record's longest line.",
        f"inline constexpr unsigned long long kSyncRecordsPerLogFile = {limits['syncRecordsPerLogFile']};",
        f"inline constexpr std::size_t kSyncRecordBytes = {limits['syncRecordBytes']};",
        "// The most time one task may have.",
        f"inline constexpr long long kMaxTaskSeconds = {limits['taskSeconds']};",
        "",
    ]
    timings = contract["timings"]
    out += [
        "// How long the page may take to save before it lets the program end.",
        f"inline constexpr int kPageFlushMs = {timings['pageFlushMs']};",
        "// How long the host waits for that before it ends anyway.",
        f"inline constexpr int kCloseGraceMs = {timings['closeGraceMs']};",
        "static_assert(kCloseGraceMs > kPageFlushMs, \"the host must wait longer than the page's flush\");",
        "// How long a command line waits for the page's answer.",
        f"inline constexpr int kPageAnswerMs = {timings['pageAnswerMs']};",
        "// How long a reader of the status waits for the running copy, which gives",
        "// its page the time above.",
        f"inline constexpr int kStatusReadMs = {timings['statusReadMs']};",
        "static_assert(kStatusReadMs > kPageAnswerMs, \"a reader must wait longer than the page may take\");",
        "// The longest the page may ask the clock to hold its ticks back.",
        f"inline constexpr long long kTickPaceMostMs = {timings['tickPaceMostMs']};",
        "",
        "}  // namespace quorvelle",
        "",
    ]
    return "\n".join(out)


def check(contract):
    for section in ("commands", "windowOperations"):
        for name in contract[section]:
            if not re.fullmatch(r"[a-z][a-z_]*", name):
                raise SystemExit(f"contract: {section} name {name!r} is not snake_case")
    for key, event in contract["events"].items():
        if not re.fullmatch(r"[a-z][a-z-]*", event["name"]):
            raise SystemExit(f"contract: event {key!r} has a bad name {event['name']!r}")


def catalogues(contract):
    """The languages shipped but English, named as their .po files are: "pt-BR" -> "pt_BR"."""
    return [l["tag"].replace("-", "_") for l in contract["languages"] if l["tag"] != "en"]


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--catalogues":
        with open(sys.argv[2], encoding="utf-8") as source:
            print("\n".join(catalogues(json.load(source))))
        return
    if len(sys.argv) != 3:
        raise SystemExit("usage: generate-contract.py CONTRACT OUTPUT | --catalogues CONTRACT")
    with open(sys.argv[1], encoding="utf-8") as source:
        contract = json.load(source)
    check(contract)
    generated = header(contract)
    try:
        with open(sys.argv[2], encoding="utf-8") as existing:
            if existing.read() == generated:
                return  # unchanged: nothing that includes it is rebuilt
    except OSError:
        pass
    with open(sys.argv[2], "w", encoding="utf-8") as target:
        target.write(generated)


if __name__ == "__main__":
    main()
