// Keyboard focus for a modal view: it moves in when the view opens on top
// (to the element marked data-autofocus, else the first control), Tab and
// Shift+Tab stay inside while it is the topmost layer, Escape calls
// `onEscape` when given, and focus returns to what had it before once the
// view closes.
//
// Only the topmost layer of the page's stack takes keys: Escape with the
// spotlight over an open editor closes the spotlight alone, and the editor
// keeps what was typed. A view that opens beneath another (the reminder,
// which lies beneath an open editor) leaves the focus where it is.
import { type RefObject, useEffect, useRef } from "react";
import { type LayerKind, layers } from "./layers";

const FOCUSABLE =
  'button:not([disabled]), input:not([disabled]), textarea:not([disabled]), select:not([disabled]), [href], [tabindex]:not([tabindex="-1"])';

function focusables(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => !element.hasAttribute("hidden"),
  );
}

/** Whether the focus is inside an open modal view other than `root` (typing would go there). */
function focusInAnotherModal(root: HTMLElement): boolean {
  const active = document.activeElement;
  return (
    active instanceof Element && !root.contains(active) && active.closest('[aria-modal="true"]') !== null
  );
}

/**
 * `takeFocus`: "always" (a dialog), or "fromModal" (the spotlight, which
 * needs no focus of its own for its keys: it takes it only from a dialog it
 * covers, where typing would go on unseen).
 */
export function useModalFocus(
  root: RefObject<HTMLElement | null>,
  onEscape?: () => void,
  kind: LayerKind = "dialog",
  takeFocus: "always" | "fromModal" = "always",
) {
  const escape = useRef(onEscape);
  escape.current = onEscape;

  useEffect(() => {
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const layer = layers.add(kind);
    const element = root.current;
    if (element && layers.isTopmost(layer) && (takeFocus === "always" || focusInAnotherModal(element))) {
      const first =
        element.querySelector<HTMLElement>("[data-autofocus]") ?? focusables(element)[0] ?? element;
      first.focus();
    }
    const onKeyDown = (event: KeyboardEvent) => {
      const current = root.current;
      if (!current || !layers.isTopmost(layer)) return;
      if (event.key === "Escape" && escape.current) {
        event.preventDefault();
        escape.current();
        return;
      }
      if (event.key !== "Tab") return;
      const items = focusables(current);
      if (items.length === 0) {
        event.preventDefault();
        return;
      }
      const first = items[0]!;
      const last = items[items.length - 1]!;
      const inside = current.contains(document.activeElement);
      if (event.shiftKey && (document.activeElement === first || !inside)) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (document.activeElement === last || !inside)) {
        event.preventDefault();
        first.focus();
      }
    };
    document.addEventListener("keydown", onKeyDown, true);
    return () => {
      document.removeEventListener("keydown", onKeyDown, true);
      const wasTopmost = layers.isTopmost(layer);
      layer.close();
      // Back to the opener only from the top: a layer closing beneath
      // another leaves the focus to the one above.
      if (wasTopmost && opener?.isConnected) opener.focus();
    };
  }, [root, kind, takeFocus]);
}
