// What lies open over the page, in the order it is stacked: menus under
// the dialogs, the reminder under the dialog it may lie beneath, dialogs
// under the spotlight, and the deletion confirmation over everything. Only
// the topmost layer takes keys (Escape closes that one alone), views that
// would take the window from the user (the automatic spotlight) wait while
// anything is open, and tooltips stay away from whatever opens.

export type LayerKind = "menu" | "reminder" | "dialog" | "spotlight" | "confirm";

const RANK: Record<LayerKind, number> = { menu: 0, reminder: 1, dialog: 2, spotlight: 3, confirm: 4 };

export interface Layer {
  readonly kind: LayerKind;
  /** Takes the layer away; twice is once. */
  close(): void;
}

interface Entry extends Layer {
  readonly order: number;
}

export class Layers {
  private readonly open = new Set<Entry>();
  private readonly listeners = new Set<() => void>();
  private opened = 0;

  add(kind: LayerKind): Layer {
    const entry: Entry = {
      kind,
      order: ++this.opened,
      close: () => {
        if (this.open.delete(entry)) this.changed();
      },
    };
    this.open.add(entry);
    this.changed();
    return entry;
  }

  /** The highest-ranked layer, the latest of its rank; none when nothing is open. */
  topmost(): Layer | undefined {
    let top: Entry | undefined;
    for (const entry of this.open) {
      if (!top || RANK[entry.kind] > RANK[top.kind] || (entry.kind === top.kind && entry.order > top.order))
        top = entry;
    }
    return top;
  }

  isTopmost(layer: Layer): boolean {
    return this.topmost() === layer;
  }

  /** Whether anything but the spotlight is open: a menu, a dialog, the editor. */
  busy(): boolean {
    for (const entry of this.open) if (entry.kind !== "spotlight") return true;
    return false;
  }

  /** Whether any layer is open at all. */
  any(): boolean {
    return this.open.size > 0;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

/** The page's one stack. */
export const layers = new Layers();
