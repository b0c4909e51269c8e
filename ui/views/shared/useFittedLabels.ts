import { type RefObject, useLayoutEffect } from "react";

/** The attribute that marks a one-line label which may shrink to fit its control. */
export const FIT_ATTRIBUTE = "data-fit";

function fit(control: HTMLElement, smallest: number): void {
  // Measured at once, not through the control's transitions.
  control.style.transition = "none";
  control.style.fontSize = "";
  let size = Number.parseFloat(getComputedStyle(control).fontSize);
  while (control.scrollWidth > control.clientWidth && size > smallest) {
    size -= 0.5;
    control.style.fontSize = `${size}px`;
  }
  control.style.transition = "";
}

/**
 * Controls under `root` marked `data-fit` keep their label on one line: a
 * label longer than its control (German, French, a narrow window) is set a
 * little smaller, down to `smallest` pixels, rather than cut. Fitted again
 * whenever the root's width changes; a new language renders the view anew.
 */
export function useFittedLabels(root: RefObject<HTMLElement | null>, smallest = 9): void {
  useLayoutEffect(() => {
    const element = root.current;
    if (!element) return;
    const fitAll = () => {
      for (const control of element.querySelectorAll<HTMLElement>(`[${FIT_ATTRIBUTE}]`))
        fit(control, smallest);
    };
    fitAll();
    // Where nothing reports sizes (a test's document), the first fit stands.
    if (typeof ResizeObserver === "undefined") return;
    let width = element.clientWidth;
    const observer = new ResizeObserver(() => {
      if (element.clientWidth === width) return;
      width = element.clientWidth;
      fitAll();
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [root, smallest]);
}
