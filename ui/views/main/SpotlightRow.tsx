import { memo } from "react";
import "./SpotlightRow.css";

export interface SpotlightRowProps {
  enabled: boolean;
  onSeeSpotlight: () => void;
  onFocusMode: () => void;
}

export const SpotlightRow = memo(function SpotlightRow({
  enabled,
  onSeeSpotlight,
  onFocusMode,
}: SpotlightRowProps) {
  return (
    <div className="spotlight-row">
      <button
        type="button"
        className="spotlight-row__see text-14"
        disabled={!enabled}
        onClick={onSeeSpotlight}
      >
        See Focus Spotlight
      </button>
      <button
        type="button"
        className="spotlight-row__focus text-14"
        disabled={!enabled}
        title="Activate spotlight, minimize window, and move to top-right corner"
        onClick={onFocusMode}
      >
        Focus Mode
      </button>
    </div>
  );
});
