// Keyboard focus for a modal view: it moves in when the view opens (to the
// element marked data-autofocus, else the first control), Tab and Shift+Tab
// stay inside while it is open, Escape calls `onEscape` when given, and
// focus returns to what had it before once the view closes.
//
// A view that opens while another modal view has the focus (the reminder,
// which lies beneath an open editor) leaves the focus there and handles no
// key until the focus comes to it.
import { type RefObject, useEffect, useRef } from "react";

const FOCUSABLE =
  'button:not([disabled]), input:not([disabled]), textarea:not([disabled]), select:not([disabled]), [href], [tabindex]:not([tabindex="-1"])';

/** Whether the focus is inside another open modal view than `root`. */
function focusInAnotherModal(root: HTMLElement): boolean {
  const active = document.activeElement;
  return (
    active instanceof Element && !root.contains(active) && active.closest('[aria-modal="true"]') !== null
  );
}

function focusables(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => !element.hasAttribute("hidden"),
  );
}

export function useModalFocus(root: RefObject<HTMLElement | null>, onEscape?: () => void) {
  const escape = useRef(onEscape);
  escape.current = onEscape;

  useEffect(() => {
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const element = root.current;
    if (element && !focusInAnotherModal(element)) {
      const first =
        element.querySelector<HTMLElement>("[data-autofocus]") ?? focusables(element)[0] ?? element;
      first.focus();
    }
    const onKeyDown = (event: KeyboardEvent) => {
      const current = root.current;
      if (!current || focusInAnotherModal(current)) return;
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
      if (opener?.isConnected) opener.focus();
    };
  }, [root]);
}
