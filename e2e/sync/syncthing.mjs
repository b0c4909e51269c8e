// Real Syncthing daemons for the sync suite, each with its own home and
// ports, that talk to each other over loopback only: discovery, relays, NAT
// traversal and usage reports are off before a daemon first starts, so
// nothing ever leaves 127.0.0.1; devices and folders are then set through
// Syncthing's own REST API on loopback.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { randomBytes } from "node:crypto";
import { execFileSync, spawn } from "../programs.mjs";
import { eventually, freePort } from "../desktop/harness.mjs";

const FOLDER_ID = "quorvelle";

// The options that would reach past loopback, set in the generated config.
function keepToLoopback(configFile, listenPort) {
  const set = (text, element, value) =>
    text.replace(new RegExp(`<${element}>[^<]*</${element}>`, "g"), `<${element}>${value}</${element}>`);
  let config = readFileSync(configFile, "utf8");
  for (const [element, value] of [
    ["globalAnnounceEnabled", "false"],
    ["localAnnounceEnabled", "false"],
    ["relaysEnabled", "false"],
    ["natEnabled", "false"],
    ["urAccepted", "-1"],
    ["crashReportingEnabled", "false"],
    ["autoUpgradeIntervalH", "0"],
    ["startBrowser", "false"],
    ["stunKeepaliveStartS", "0"],
    ["listenAddress", `tcp://127.0.0.1:${listenPort}`],
  ]) {
    config = set(config, element, value);
  }
  // Announce servers, relays and the like are named in these; none are asked.
  config = config.replace(/<(globalAnnounceServer|stunServer)>[^<]*<\/\1>/g, "");
  writeFileSync(configFile, config);
}

/** A running Syncthing with its own home, on loopback ports; stopped when `t` ends. */
export async function startSyncthing(t) {
  const home = mkdtempSync(path.join(tmpdir(), "quorvelle-syncthing-"));
  execFileSync("syncthing", ["generate", `--home=${home}`, "--no-default-folder", "--skip-port-probing"], {
    stdio: "ignore",
  });
  const listenPort = await freePort();
  const guiPort = await freePort();
  keepToLoopback(path.join(home, "config.xml"), listenPort);
  const id = execFileSync("syncthing", ["serve", `--home=${home}`, "--device-id"], {
    encoding: "utf8",
  }).trim();
  const apiKey = randomBytes(16).toString("hex");
  let log = "";
  const daemon = spawn(
    "syncthing",
    [
      "serve",
      `--home=${home}`,
      "--no-browser",
      "--no-restart",
      "--no-upgrade",
      `--gui-address=http://127.0.0.1:${guiPort}`,
      `--gui-apikey=${apiKey}`,
    ],
    {
      env: { ...process.env, HOME: home, STNODEFAULTFOLDER: "1", STNOUPGRADE: "1" },
      stdio: ["ignore", "pipe", "pipe"],
    },
  );
  daemon.stdout.on("data", (chunk) => (log += chunk));
  daemon.stderr.on("data", (chunk) => (log += chunk));
  t.after(() => {
    daemon.kill();
    rmSync(home, { recursive: true, force: true });
  });

  const api = async (method, route, body) => {
    const response = await fetch(`http://127.0.0.1:${guiPort}${route}`, {
      method,
      headers: { "X-API-Key": apiKey, "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`${method} ${route}: ${response.status} ${await response.text()}`);
    const text = await response.text();
    return text ? JSON.parse(text) : null;
  };
  await eventually(() => api("GET", "/rest/system/ping").catch(() => false), 30000);

  return {
    id,
    listenAddress: `tcp://127.0.0.1:${listenPort}`,
    log: () => log,
    api,
    /** Knows `other` at its loopback address, and shares the folder at `folder` with it. */
    async share(folder, other) {
      await api("PUT", `/rest/config/devices/${other.id}`, {
        deviceID: other.id,
        name: other.id.slice(0, 7),
        addresses: [other.listenAddress],
        autoAcceptFolders: false,
      });
      await api("PUT", `/rest/config/folders/${FOLDER_ID}`, {
        id: FOLDER_ID,
        label: "Quorvelle",
        path: folder,
        type: "sendreceive",
        devices: [{ deviceID: id }, { deviceID: other.id }],
        fsWatcherEnabled: true,
        fsWatcherDelayS: 1,
        rescanIntervalS: 30,
      });
    },
    pause: (other) => api("POST", `/rest/system/pause?device=${other.id}`),
    resume: (other) => api("POST", `/rest/system/resume?device=${other.id}`),
    /** Whether `other` has everything of the folder this daemon has. */
    async inStep(other) {
      const completion = await api("GET", `/rest/db/completion?folder=${FOLDER_ID}&device=${other.id}`);
      return completion.completion === 100 && completion.needItems === 0;
    },
  };
}
