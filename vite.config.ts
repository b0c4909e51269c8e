import { defineConfig } from "vitest/config";

// The page is built into dist/, which the host compiles into the program.
export default defineConfig({
  root: "ui",
  base: "./",
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
  },
  test: {
    root: ".",
    include: ["ui/**/*.test.ts", "ui/**/*.test.tsx"],
    environment: "node",
    benchmark: { include: ["ui/**/*.bench.ts"] },
  },
});
