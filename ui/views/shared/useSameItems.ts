import { useRef } from "react";

/**
 * `items`, or the array returned last time when that holds the same items in
 * the same order. Derived lists are rebuilt on every clock tick; keeping
 * their identity lets memoised children skip ticks that don't touch them.
 */
export function useSameItems<Items extends readonly unknown[]>(items: Items): Items {
  const previous = useRef(items);
  const last = previous.current;
  if (last.length !== items.length || items.some((item, index) => item !== last[index])) {
    previous.current = items;
  }
  return previous.current;
}
