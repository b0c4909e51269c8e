import { DRAG_REGION_ATTRIBUTE } from "../../engine/host";

/** Spread onto an element to let the window be moved by it. */
export const dragRegion = { [DRAG_REGION_ATTRIBUTE]: "" } as const;
