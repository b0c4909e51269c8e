import { useCallback, useSyncExternalStore } from "react";
import { layers } from "./layers";

const subscribe = (listener: () => void) => layers.subscribe(listener);
const anyOpen = () => layers.any();

/**
 * The tooltip text of an element of the page beneath every layer: none
 * while a menu, a dialog or the spotlight lies open over the page, so that
 * no tooltip covers what opened or lingers over it (the element's title
 * goes, and with it the desktop's tooltip).
 */
export function useTooltip(): (text: string | undefined | null) => string | undefined {
  const covered = useSyncExternalStore(subscribe, anyOpen);
  return useCallback((text) => (covered || !text ? undefined : text), [covered]);
}
