// While the desktop shows through the page, the host clears the page's
// pixels after each change by taking one pixel off the view's height and
// then giving it back; the window keeps its size. The page's layout keeps
// the window's height through that, so that nothing on it moves: a view
// one pixel shorter than the height held is the same window.

const PINNED_CLASS = "see-through";
const HEIGHT_PROPERTY = "--see-through-height";

/** The layout's height for a view `viewHeight` tall while `held` is held. */
export function heldHeight(held: number, viewHeight: number): number {
  return viewHeight === held - 1 ? held : viewHeight;
}

export class SeeThroughLayout {
  private held: number | null = null;
  private heldWidth = 0;
  private releasing = false;

  constructor(private readonly win: Window = window) {}

  /** The height the page lays out at: the window's, while held. */
  height(): number {
    return this.held ?? this.win.innerHeight;
  }

  /** Whether the view's size is the held window's: a resize to it only took the pixel off or gave it back. */
  isHeldWindow(): boolean {
    const { innerWidth, innerHeight } = this.win;
    return (
      this.held !== null && innerWidth === this.heldWidth && heldHeight(this.held, innerHeight) === this.held
    );
  }

  hold(): void {
    this.releasing = false;
    if (this.held !== null) return;
    this.apply(this.win.innerHeight);
    this.win.addEventListener("resize", this.onResize);
    this.win.document.documentElement.classList.add(PINNED_CLASS);
  }

  /** Lets go once the view has its full height again (at once if it has). */
  release(): void {
    if (this.held === null) return;
    if (this.win.innerHeight === this.held - 1) {
      this.releasing = true;
      return;
    }
    this.letGo();
  }

  private readonly onResize = () => {
    if (this.held === null) return;
    if (this.releasing && this.win.innerHeight !== this.held - 1) {
      this.letGo();
      return;
    }
    this.apply(heldHeight(this.held, this.win.innerHeight));
  };

  private apply(height: number): void {
    this.heldWidth = this.win.innerWidth;
    if (height === this.held) return;
    this.held = height;
    this.win.document.documentElement.style.setProperty(HEIGHT_PROPERTY, `${height}px`);
  }

  private letGo(): void {
    this.held = null;
    this.releasing = false;
    this.win.removeEventListener("resize", this.onResize);
    const root = this.win.document.documentElement;
    root.classList.remove(PINNED_CLASS);
    root.style.removeProperty(HEIGHT_PROPERTY);
  }
}

/** The page's one window's. */
export const seeThroughLayout = new SeeThroughLayout();
