// How much longer than estimated tasks take, as a distribution of the ratio
// time taken ÷ first estimate. A task that ran out says only that it took
// at least its ratio (a censored sample), so the distribution is the
// Kaplan–Meier estimate: each exact ratio carries the share of tasks still
// "unfinished" at it, and what no exact ratio accounts for is left at the
// largest ratio seen, a lower bound.

export interface RatioSample {
  ratio: number;
  /** Ran out: it took at least `ratio`. */
  ranOut: boolean;
}

export interface RatioStep {
  ratio: number;
  /** The share of tasks done within this ratio, rising to 1 at the last step. */
  cumulative: number;
}

export interface RatioDistribution {
  /** How many tasks it rests on, and how many of them ran out. */
  tasks: number;
  ranOut: number;
  steps: RatioStep[];
  /** The share that exact ratios account for; the rest is at the last step, as "at least". */
  known: number;
}

export function ratioDistribution(samples: readonly RatioSample[]): RatioDistribution {
  const sorted = [...samples].sort((a, b) => a.ratio - b.ratio || Number(a.ranOut) - Number(b.ranOut));
  const steps: RatioStep[] = [];
  let surviving = 1;
  let atRisk = sorted.length;
  for (let i = 0; i < sorted.length;) {
    const ratio = sorted[i]!.ratio;
    let done = 0;
    let censored = 0;
    for (; i < sorted.length && sorted[i]!.ratio === ratio; i++) {
      if (sorted[i]!.ranOut) censored++;
      else done++;
    }
    if (done > 0) {
      surviving *= 1 - done / atRisk;
      steps.push({ ratio, cumulative: 1 - surviving });
    }
    atRisk -= done + censored;
  }
  const known = 1 - surviving;
  const largest = sorted[sorted.length - 1];
  if (largest && surviving > 1e-12) {
    const last = steps[steps.length - 1];
    if (last && last.ratio === largest.ratio) last.cumulative = 1;
    else steps.push({ ratio: largest.ratio, cumulative: 1 });
  }
  if (steps.length > 0) steps[steps.length - 1]!.cumulative = 1;
  return { tasks: samples.length, ranOut: samples.filter((s) => s.ranOut).length, steps, known };
}

/**
 * The smallest ratio within which a share `q` of tasks were done; null
 * when too many ran out to know it (the share lies in the "at least" rest).
 */
export function ratioQuantile(distribution: RatioDistribution, q: number): number | null {
  if (q > distribution.known + 1e-9) return null;
  for (const step of distribution.steps) if (step.cumulative >= q - 1e-9) return step.ratio;
  return null;
}

/** The share of tasks done within `ratio`: 1 when none took longer. */
export function shareWithin(distribution: RatioDistribution, ratio: number): number {
  let share = 0;
  for (const step of distribution.steps) {
    if (step.ratio > ratio) break;
    share = step.cumulative;
  }
  return share;
}

/** How finely a draw resolves the distribution: one ratio per 1/1024th of it. */
export const QUANTILE_STEPS = 1024;
const tables = new WeakMap<RatioDistribution, Float64Array>();

/**
 * The ratio at each 1/1024th of the distribution (at the middle of each):
 * a draw at share u is `table[Math.floor(u * 1024)]`, without a search.
 */
export function quantileTable(distribution: RatioDistribution): Float64Array {
  let table = tables.get(distribution);
  if (table) return table;
  table = new Float64Array(QUANTILE_STEPS);
  const { steps } = distribution;
  let step = 0;
  for (let i = 0; i < QUANTILE_STEPS; i++) {
    const share = (i + 0.5) / QUANTILE_STEPS;
    while (step < steps.length - 1 && steps[step]!.cumulative < share) step++;
    table[i] = steps[step]?.ratio ?? 1;
  }
  tables.set(distribution, table);
  return table;
}
