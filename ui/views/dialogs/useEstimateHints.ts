import { useEffect, useState } from "react";
import type { Calibration } from "../../engine/estimates/calibration";
import type { EstimateRecord } from "../../engine/estimates/estimateRecord";
import type { HostBridge } from "../../engine/host";
import { loadSettings } from "../../engine/settings";
import { logFailure } from "../../engine/failures";

/**
 * The record the editor's hint reads while `open`, or null while the
 * settings hide it (read at each opening: a change there shows at once).
 */
export function useEstimateHints(
  open: boolean,
  estimates: EstimateRecord | undefined,
  host: HostBridge,
): Calibration | null {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (!open || !estimates) return;
    let current = true;
    loadSettings(host).then(
      (settings) => current && setShown(settings.showEstimateHints !== false),
      (error: unknown) => {
        logFailure("Failed to read the settings")(error);
        if (current) setShown(true);
      },
    );
    return () => {
      current = false;
    };
  }, [open, estimates, host]);
  return open && shown && estimates ? estimates.calibration : null;
}
