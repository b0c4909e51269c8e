// The generator's one export the page's tests call (see generate-contract-types.mjs).
export function contractTypes(contract: unknown): Promise<string>;
export const CONTRACT: string;
export const OUTPUT: string;
