// The page's entry: one store, one root view.
import { createRoot } from "react-dom/client";
import { AlertWatcher } from "./engine/alerts";
import { realHost } from "./engine/host";
import { TaskStore } from "./engine/store";
import "./theme/index.css";
import { MainView } from "./views/main/MainView";

const root = document.getElementById("root");
if (!root) throw new Error("Root element not found");

const store = new TaskStore();
const alerts = new AlertWatcher(store, realHost);
alerts.start();
store.start();
window.addEventListener("pagehide", () => {
  alerts.stop();
  store.teardown();
});
createRoot(root).render(<MainView store={store} />);
