import { memo, useRef } from "react";
import { useFittedLabels } from "../shared/useFittedLabels";
import "./SpotlightRow.css";
import { t } from "../../i18n/translate";
import { useTooltip } from "../shared/useTooltip";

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
  const row = useRef<HTMLDivElement>(null);
  useFittedLabels(row);
  const tip = useTooltip();
  return (
    <div className="spotlight-row" ref={row}>
      <button
        type="button"
        className="spotlight-row__see text-14"
        data-fit
        disabled={!enabled}
        onClick={onSeeSpotlight}
      >
        {t("spotlightRow.see")}
      </button>
      <button
        type="button"
        className="spotlight-row__focus text-14"
        data-fit
        disabled={!enabled}
        title={tip(t("spotlightRow.focusTip"))}
        onClick={onFocusMode}
      >
        {t("spotlightRow.focus")}
      </button>
    </div>
  );
});
