// A private system bus with python3-dbusmock's logind on it: the program's
// sleep and lock sources talk to it as to the real one, and a test plays
// the machine going to sleep, waking and locking its screen.
import { execFileSync, spawn } from "../programs.mjs";

const MANAGER = "/org/freedesktop/login1";
const SESSION = "/org/freedesktop/login1/session/c1";

async function until(check, ms) {
  const end = Date.now() + ms;
  for (;;) {
    if (check()) return;
    if (Date.now() > end) throw new Error("logind's stand-in didn't come up");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

export async function privateLogind(t) {
  const bus = execFileSync("dbus-daemon", ["--session", "--print-address", "--fork", "--print-pid"], {
    encoding: "utf8",
  });
  const [address, busPid] = bus.trim().split("\n");
  const env = { DBUS_SYSTEM_BUS_ADDRESS: address };
  // Debian's Python, where the package put dbusmock.
  const mock = spawn("/usr/bin/python3", ["-m", "dbusmock", "--template", "logind"], {
    env: { ...process.env, ...env },
    stdio: "ignore",
  });
  t.after(() => {
    mock.kill();
    process.kill(Number(busPid));
  });
  const call = (objectPath, method, ...args) =>
    execFileSync(
      "gdbus",
      [
        "call",
        "--address",
        address,
        "--dest",
        "org.freedesktop.login1",
        "--object-path",
        objectPath,
        "--method",
        method,
        ...args,
      ],
      { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] },
    );
  await until(() => {
    try {
      call(MANAGER, "org.freedesktop.login1.Manager.CanSuspend");
      return true;
    } catch {
      return false;
    }
  }, 10000);
  call(MANAGER, "org.freedesktop.DBus.Mock.AddSession", "c1", "seat0", "1000", "user", "true");
  // The program asks for the session it runs in; the stand-in has one.
  call(
    MANAGER,
    "org.freedesktop.DBus.Mock.AddMethod",
    "org.freedesktop.login1.Manager",
    "GetSessionByPID",
    "u",
    "o",
    `ret = dbus.ObjectPath("${SESSION}")`,
  );
  return {
    env,
    /** logind's PrepareForSleep: true as the machine goes to sleep, false as it wakes. */
    prepareForSleep(starting) {
      call(
        MANAGER,
        "org.freedesktop.DBus.Mock.EmitSignal",
        "org.freedesktop.login1.Manager",
        "PrepareForSleep",
        "b",
        `[<${starting}>]`,
      );
    },
    /** The session's LockedHint, with its PropertiesChanged signal. */
    setLocked(locked) {
      call(
        SESSION,
        "org.freedesktop.DBus.Mock.UpdateProperties",
        "org.freedesktop.login1.Session",
        `{'LockedHint': <${locked}>}`,
      );
    },
    /** Who holds an inhibitor now: "sleep Quorvelle Saving your tasks before sleep delay" each. */
    inhibitors() {
      const listed = call(MANAGER, "org.freedesktop.login1.Manager.ListInhibitors");
      return [...listed.matchAll(/\('([^']*)', '([^']*)', '([^']*)', '([^']*)'/g)].map((m) =>
        m.slice(1, 5).join(" "),
      );
    },
  };
}
