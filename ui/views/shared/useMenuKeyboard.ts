// A menu from the keyboard: while it is open its first item has the focus,
// Up and Down move it round the items, Escape and Tab close the menu, and
// the focus goes back to what opened it. While open it is a layer over the
// page (see layers.ts).
import { type KeyboardEvent, type RefObject, useEffect } from "react";
import { layers } from "./layers";

const ITEMS = "[role=menuitem]";

export function useMenuKeyboard(menu: RefObject<HTMLElement | null>, onDismiss: () => void) {
  useEffect(() => {
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const element = menu.current;
    element?.querySelector<HTMLElement>(ITEMS)?.focus();
    const layer = layers.add("menu");
    return () => {
      layer.close();
      // Only when the focus was still in the menu: a chosen item may have
      // moved it on (into a dialog) on purpose.
      if (
        opener?.isConnected &&
        (!document.activeElement ||
          document.activeElement === document.body ||
          element?.contains(document.activeElement))
      ) {
        opener.focus();
      }
    };
  }, [menu]);

  return (event: KeyboardEvent) => {
    const items = Array.from(menu.current?.querySelectorAll<HTMLElement>(ITEMS) ?? []);
    const at = items.indexOf(document.activeElement as HTMLElement);
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const step = event.key === "ArrowDown" ? 1 : -1;
      items[(at + step + items.length) % items.length]?.focus();
    } else if (event.key === "Escape" || event.key === "Tab") {
      event.preventDefault();
      onDismiss();
    }
  };
}
