import { type ReactNode, useRef } from "react";
import type { LayerKind } from "./layers";
import { useModalFocus } from "./useModalFocus";

export interface ModalDialogProps {
  /** The overlay's own classes (its look and its place in the layering). */
  overlayClassName: string;
  className: string;
  role?: "dialog" | "alertdialog";
  labelledBy: string;
  describedBy?: string;
  /** Where it lies among what is open over the page; a dialog unless said. */
  layer?: LayerKind;
  /** What Escape does; without it the key does nothing. */
  onEscape?: () => void;
  children: ReactNode;
}

/**
 * A dialog over the page: modal to assistive technology, holding the
 * keyboard focus while open, and no part of it a window drag region (a
 * press on it never moves the window, a double-click never maximises).
 */
export function ModalDialog(props: ModalDialogProps) {
  const card = useRef<HTMLDivElement>(null);
  useModalFocus(card, props.onEscape, props.layer);
  return (
    <div className={`${props.overlayClassName} app-region-no-drag`}>
      <div
        ref={card}
        className={props.className}
        role={props.role ?? "dialog"}
        aria-modal="true"
        aria-labelledby={props.labelledBy}
        aria-describedby={props.describedBy}
        tabIndex={-1}
      >
        {props.children}
      </div>
    </div>
  );
}
