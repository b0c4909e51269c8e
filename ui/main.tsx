// The page's entry: one store, one root view, in the user's language.
import { useSyncExternalStore } from "react";
import { createRoot } from "react-dom/client";
import { AlertWatcher } from "./engine/alerts";
import { installBridge } from "./engine/bridge";
import { realHost } from "./engine/host";
import { EstimateRecord } from "./engine/estimates/estimateRecord";
import { TaskStore } from "./engine/store";
import { SyncSession } from "./engine/sync/syncSession";
import { startLanguage, subscribeLanguage } from "./i18n/pageLanguage";
import { currentLanguage } from "./i18n/translate";
import "./theme/index.css";
import { installDragRegions } from "./views/chrome/dragRegion";
import { MainView } from "./views/main/MainView";

const root = document.getElementById("root");
if (!root) throw new Error("Root element not found");

// Before anything calls the host; the drag regions only where a real window is.
if (installBridge()) installDragRegions((operation) => window.__QUORVELLE__!.window(operation));

const store = new TaskStore();
const alerts = new AlertWatcher(store, realHost);
const estimates = new EstimateRecord(realHost, store);
const sync = new SyncSession(realHost, store);
alerts.start();
sync.start();
store.start();
estimates.start();
window.addEventListener("pagehide", () => {
  alerts.stop();
  estimates.stop();
  sync.stop();
  store.teardown();
});

// A new language renders the view afresh: its texts are read while rendering.
function Root() {
  const language = useSyncExternalStore(subscribeLanguage, currentLanguage);
  return <MainView key={language} store={store} estimates={estimates} sync={sync} />;
}

void startLanguage(realHost).finally(() => createRoot(root).render(<Root />));
