// The page's entry. The views arrive with the main view; until then the
// page shows a plain loading line.
const root = document.getElementById("root");
if (!root) throw new Error("Root element not found");
root.textContent = "Loading…";
