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

/**
 * Draws for a task already past `least` of its estimate: each maps a share
 * `u` (0 ≤ u < 1) of the distribution above `least` to its ratio. Null
 * when no ratio lies above it.
 */
export function drawAbove(distribution: RatioDistribution, least: number): ((u: number) => number) | null {
  const { steps } = distribution;
  let first = 0;
  while (first < steps.length && steps[first]!.ratio <= least) first++;
  if (first === steps.length) return null;
  const floor = first === 0 ? 0 : steps[first - 1]!.cumulative;
  return (u) => {
    const target = floor + u * (1 - floor);
    let low = first;
    let high = steps.length - 1;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (steps[middle]!.cumulative > target) high = middle;
      else low = middle + 1;
    }
    return steps[low]!.ratio;
  };
}
