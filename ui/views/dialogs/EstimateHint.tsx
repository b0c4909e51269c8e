import type { Calibration } from "../../engine/estimates/calibration";
import { estimateHint } from "../../engine/estimates/hint";
import { t } from "../../i18n/translate";

export interface EstimateHintProps {
  calibration: Calibration;
  /**
   * The time the user set by hand in the fields: the hint rests on it,
   * never on a time it suggested.
   */
  seconds: number;
  /** The hint's time was taken ("Use"): it says what it rests on and offers nothing further. */
  used: boolean;
  /** The most the fields take: a longer time is said, not offered. */
  mostMinutes: number;
  /** Sets the fields to this many minutes: only when the user asks. */
  onUse: (minutes: number) => void;
}

/** Under the editor's time fields: what tasks of this size really took the user. */
export function EstimateHint({ calibration, seconds, used, mostMinutes, onUse }: EstimateHintProps) {
  const hint = estimateHint(calibration, seconds);
  if (!hint) return null;
  const { minutes, tookMinutes, withinMinutes, tasks, ranOut } = hint;
  const size = t("estimate.size", { size: hint.size });
  if (used && tookMinutes !== null) {
    return (
      <div className="editor__estimate">
        <p className="editor__estimate-text text-12">
          {t("estimate.based", { took: tookMinutes, size, tasks, minutes })}
        </p>
      </div>
    );
  }
  return (
    <div className="editor__estimate">
      {tookMinutes !== null && (
        <p className="editor__estimate-text text-12">
          {withinMinutes !== null
            ? t("estimate.took", { minutes, size, took: tookMinutes, tasks, within: withinMinutes })
            : t("estimate.tookMedian", { minutes, size, took: tookMinutes, tasks })}
        </p>
      )}
      {ranOut > 0 && (
        <p className="editor__estimate-text text-12">{t("estimate.ranOut", { ranOut, tasks })}</p>
      )}
      {tookMinutes !== null && tookMinutes !== minutes && tookMinutes <= mostMinutes && (
        <button type="button" className="editor__estimate-use text-12" onClick={() => onUse(tookMinutes)}>
          {t("estimate.use", { took: tookMinutes })}
        </button>
      )}
    </div>
  );
}
